using System;
using System.Diagnostics;
using System.Globalization;
using System.Reflection;

namespace Vantorel.ScriptHost;

/// <summary>
/// One conversation with the engine, after READY: START runs the game's start hook, each FRAME
/// one update, SHUTDOWN the shutdown hook. Game exceptions are reported and the game goes on.
/// With a reload watch, a new build of the game takes over between two frames.
/// </summary>
internal sealed class HostSession
{
    private Game game;
    private readonly LineReader reader;
    private readonly ProtocolWriter writer;
    private readonly ConsoleLogWriter[] consoleWriters;
    private readonly HookWatch watch;
    private readonly int[] keys = new int[KeyboardState.KeyCount];
    private string gameName;
    private readonly bool inputAgreed;
    private readonly bool keysAgreed;
    private readonly bool textAgreed;
    private readonly FontLines fonts;
    private bool started;

    // The running build's context and the watch for the next build; null while reloading is off.
    private GameLoadContext? context;
    private ReloadWatcher? reload;

    // The INPUT line's report for the next FRAME, if one came since the last frame ran.
    private FrameInput pendingInput;
    private bool hasPendingInput;

    // The KEYS line's counts for the next FRAME, by key code; all 0 when none came.
    private readonly byte[] pendingPresses = new byte[KeyboardState.KeyCount];
    private readonly byte[] pendingRepeats = new byte[KeyboardState.KeyCount];

    public HostSession(Game game, LineReader reader, ProtocolWriter writer, params ConsoleLogWriter[] consoleWriters)
    {
        this.game = game;
        this.reader = reader;
        this.writer = writer;
        this.consoleWriters = consoleWriters;
        watch = new HookWatch(writer);
        gameName = game.GetType().FullName ?? game.GetType().Name;
        inputAgreed = writer.Level.Supports(ProtocolLevel.Input);
        keysAgreed = writer.Level.Supports(ProtocolLevel.Keys);
        textAgreed = writer.Level.Supports(ProtocolLevel.Text);
        fonts = new FontLines(table => FontAdvances.Current = table);
    }

    /// <summary>Lets new builds replace the game, which runs in <paramref name="running"/> (a reloadable context).</summary>
    public void ReloadFrom(ReloadWatcher watcher, GameLoadContext running)
    {
        reload = watcher;
        context = running;
    }

    /// <summary>Serves commands until SHUTDOWN or the end of the input.</summary>
    /// <returns>True after SHUTDOWN, false when the engine went away.</returns>
    public bool Run()
    {
        // READY is out: the sounds the game loaded in its constructor go with the first answer.
        writer.Sounds.Open();
        while (reader.TryReadLine(out ReadOnlySpan<byte> line))
        {
            if (reader.LastLineTooLong)
            {
                writer.WriteError($"Ignored a command longer than {LineReader.MaxLineLength} bytes.");
            }
            else if (line.StartsWith(FrameLine.Prefix))
            {
                RunFrame(line);
            }
            else if (inputAgreed && line.StartsWith(InputLine.Prefix))
            {
                // Belongs to the FRAME that follows: nothing to answer yet, and any error goes out with that frame.
                ReadInput(line);
                continue;
            }
            else if (keysAgreed && line.StartsWith(KeysLine.Prefix))
            {
                // Also the next FRAME's, like INPUT.
                ReadKeys(line);
                continue;
            }
            else if (textAgreed && fonts.TryRead(line))
            {
                // The font table comes unasked (after READY, normally before START): no answer.
                continue;
            }
            else if (line.SequenceEqual("START"u8))
            {
                RunStart();
            }
            else if (line.SequenceEqual("SHUTDOWN"u8))
            {
                // A game that never started has nothing to shut down.
                if (started)
                {
                    RunHook(Hook.Shutdown);
                }

                EndOutput();
                return true;
            }
            else if (!line.IsEmpty)
            {
                writer.WriteError($"Unknown command from the engine: '{FrameLine.Show(line)}'");
            }

            if (!EndOutput())
            {
                return false;
            }
        }

        return false;
    }

    /// <summary>Runs one frame: LOG and RECT lines, then END_FRAME, in one write (unless it runs long).</summary>
    internal void RunFrame(ReadOnlySpan<byte> line)
    {
        // The engine has reset the drawing state for this answer; so does the game's stack.
        writer.Draw.StartFrame();
        if (started && reload is not null)
        {
            SwapIfReady();
        }

        if (!started)
        {
            writer.WriteError("FRAME arrived before START; the frame was skipped.");
        }
        else if (FrameLine.TryParse(line, out float deltaSeconds, keys, out int keyCount, out string error))
        {
            Input.State.NextFrame(keys.AsSpan(0, keyCount), pendingPresses, pendingRepeats);
            if (inputAgreed)
            {
                TakeInput();
            }

            RunHook(Hook.Update, deltaSeconds);
        }
        else
        {
            writer.WriteError($"Malformed frame skipped: {error}");
        }

        // The counts belong to this FRAME alone, run or skipped: the next one brings its own.
        Array.Clear(pendingPresses);
        Array.Clear(pendingRepeats);
        EndAnswer("END_FRAME"u8);
    }

    internal void ReadKeys(ReadOnlySpan<byte> line)
    {
        if (!KeysLine.TryParse(line, pendingPresses, pendingRepeats, out string error))
        {
            // The counts are 0 then: the frame's presses are its edges, as on an engine that counts none.
            writer.WriteError($"Malformed key counts skipped: {error}");
        }
    }

    internal void ReadInput(ReadOnlySpan<byte> line)
    {
        if (InputLine.TryParse(line, out FrameInput input, out string error))
        {
            pendingInput = input;
            hasPendingInput = true;
        }
        else
        {
            // The mouse stays as the last good line left it.
            writer.WriteError($"Malformed input skipped: {error}");
        }
    }

    /// <summary>Moves the mouse, the typed text and the window size on to the frame about to run.</summary>
    private void TakeInput()
    {
        if (!hasPendingInput)
        {
            Input.Mouse.RepeatFrame();
            return;
        }

        FrameInput input = pendingInput;
        Input.Mouse.NextFrame(input.MouseX, input.MouseY, input.Buttons, input.Wheel, input.Text);
        Window.SetClientSize(input.Width, input.Height);
        pendingInput = default;
        hasPendingInput = false;
    }

    private void RunStart()
    {
        writer.Draw.StartFrame();
        if (started)
        {
            writer.WriteError("START arrived twice; the game was already started.");
        }
        else
        {
            started = true;
            RunHook(Hook.Start);
        }

        EndAnswer("STARTED"u8);
    }

    /// <summary>Closes the answer to START or FRAME: a started console line, a new title, QUIT if the game asked, the token.</summary>
    private void EndAnswer(ReadOnlySpan<byte> token)
    {
        FlushConsoleWriters();
        writer.WriteTitleIfChanged();
        writer.WriteQuitIfRequested();
        writer.WriteToken(token);
    }

    private void RunHook(Hook hook, float deltaSeconds = 0f, string? state = null)
    {
        if (!TryRunHook(game, gameName, hook, deltaSeconds, ref state, out string? failure) && failure is not null)
        {
            writer.WriteError(failure);
        }
    }

    /// <summary>Runs one hook of <paramref name="target"/>; on an exception, says what it threw (null when said already).</summary>
    /// <param name="state">What SaveState returned, or what RestoreState is given.</param>
    private bool TryRunHook(Game target, string targetName, Hook hook, float deltaSeconds, ref string? state, out string? failure)
    {
        failure = null;
        // A table that came since the last hook is complete by now: the game measures with it from here on.
        fonts.Publish();
        watch.HookStarted();
        try
        {
            switch (hook)
            {
                case Hook.Start:
                    target.RunStart();
                    break;
                case Hook.Update:
                    target.RunUpdate(deltaSeconds);
                    break;
                case Hook.Shutdown:
                    target.RunShutdown();
                    break;
                case Hook.SaveState:
                    state = ((IReloadable)target).SaveState();
                    break;
                case Hook.RestoreState:
                    ((IReloadable)target).RestoreState(state);
                    break;
            }

            return true;
        }
        catch (Exception exception) when (MissingAssemblies.Explains(exception))
        {
            // Said once already, with the fix; the same exception every frame would bury it.
            return false;
        }
        catch (Exception exception)
        {
            failure = $"{targetName}.{hook} threw {Errors.Describe(exception)}";
            return false;
        }
        finally
        {
            watch.HookEnded();
        }
    }

    /// <summary>
    /// Swaps in a new build if one is ready. Everything that can fail before the old game is
    /// touched (loading the build, creating the new main class) leaves the old game running as it
    /// was; a SaveState that throws only loses the state. Once the old game has shut down, a new build whose RestoreState or Start throws
    /// is dropped and the old build starts again, as a new instance of its main class given the same state.
    /// </summary>
    private void SwapIfReady()
    {
        if (reload!.TakeReady() is not { } build)
        {
            return;
        }

        MainClass main = build.Main;
        string name = main.GameName;
        // Images up to here are the old game's; the new one's constructor may load its own.
        long oldImages = Image.LastId;
        // Sounds from here on are the new build's (ids count up): the old game's are the ones below.
        long firstNewSound = writer.Sounds.NextId;
        if (!GameLoader.TryCreate(main, out Game? fresh, out string error))
        {
            writer.Sounds.FreeLoaded(firstNewSound, long.MaxValue);
            build.Discard();
            Image.FreeLoaded(oldImages + 1, Image.LastId);
            writer.WriteError(ReloadWatcher.Failed(name, error));
            return;
        }

        string? state = null;
        if (game is IReloadable && !TryRunHook(game, gameName, Hook.SaveState, 0f, ref state, out string? saveFailure))
        {
            // Refusing the reload would leave a game with a broken SaveState stuck on its old build for good.
            state = null;
            writer.WriteError((saveFailure ?? $"{gameName}.SaveState needs an assembly that could not be loaded.") + " The new build starts without the old state.");
        }

        // The old game's own error, if it has one, is its own line: the new build goes in all the same.
        RunHook(Hook.Shutdown);
        // The old game's sounds go with it: a loop it left playing would play on for good, and nothing could free it.
        writer.Sounds.FreeLoaded(0, firstNewSound);
        Type oldType = game.GetType();
        GameLoadContext oldContext = context!;
        Use(fresh!, main.Context);
        if (!TryStart(state, out string failure))
        {
            writer.WriteError(ReloadWatcher.Failed(name, failure));
            long failedImages = Image.LastId;
            if (TryRestart(oldType, oldContext, state, firstNewSound))
            {
                // The dropped build's images go; the old build's stay, since its statics may still hold them.
                Image.FreeLoaded(oldImages + 1, failedImages);
                build.Discard();
                return;
            }

            Image.FreeLoaded(1, oldImages);
        }
        else
        {
            // The old game is gone for good: its images would only pile up in the engine.
            Image.FreeLoaded(1, oldImages);
            double milliseconds = Stopwatch.GetElapsedTime(build.StableAt).TotalMilliseconds;
            writer.Notice(LogLevel.Info, $"Reloaded {name} in {Math.Round(milliseconds).ToString(CultureInfo.InvariantCulture)} ms.");
        }

        oldContext.Unload();
        reload.Follow(main.Context.Files!);
    }

    private void Use(Game running, GameLoadContext runningContext)
    {
        game = running;
        gameName = running.GetType().FullName ?? running.GetType().Name;
        context = runningContext;
    }

    /// <summary>RestoreState (for a game that keeps state), then Start, of the game now in use.</summary>
    private bool TryStart(string? state, out string failure)
    {
        string? said = null;
        bool done = (game is not IReloadable || TryRunHook(game, gameName, Hook.RestoreState, 0f, ref state, out said))
            && TryRunHook(game, gameName, Hook.Start, 0f, ref state, out said);
        failure = said ?? $"{gameName} needs an assembly that could not be loaded.";
        return done;
    }

    /// <summary>The old build again, after a new one failed to start: false (and said why) when even that fails.</summary>
    private bool TryRestart(Type oldType, GameLoadContext oldContext, string? state, long firstNewSound)
    {
        Game? again;
        long firstRestartedSound = writer.Sounds.NextId;
        try
        {
            again = (Game)oldType.GetConstructor(BindingFlags.Public | BindingFlags.Instance, Type.EmptyTypes)!.Invoke(null);
        }
        catch (Exception exception)
        {
            writer.WriteError($"The old game could not be created again, so the new build runs without a finished Start: {Errors.Describe(exception)}");
            return false;
        }

        // The dropped build's sounds go with it; the old game loads its own again.
        writer.Sounds.FreeLoaded(firstNewSound, firstRestartedSound);
        Use(again, oldContext);
        // Its errors, if any, are the old game's own lines, as at any start.
        if (game is IReloadable)
        {
            RunHook(Hook.RestoreState, state: state);
        }

        RunHook(Hook.Start);
        return true;
    }

    private void FlushConsoleWriters()
    {
        foreach (ConsoleLogWriter consoleWriter in consoleWriters)
        {
            consoleWriter.FlushPartialLine();
        }
    }

    private bool EndOutput()
    {
        FlushConsoleWriters();
        return writer.Flush();
    }

    private enum Hook
    {
        Start,
        Update,
        Shutdown,
        SaveState,
        RestoreState,
    }
}
