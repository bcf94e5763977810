using System;

namespace Vantorel.ScriptHost;

/// <summary>
/// One conversation with the engine, after READY: START runs the game's start hook, each FRAME
/// one update, SHUTDOWN the shutdown hook. Game exceptions are reported and the game goes on.
/// </summary>
internal sealed class HostSession
{
    private readonly Game game;
    private readonly LineReader reader;
    private readonly ProtocolWriter writer;
    private readonly ConsoleLogWriter[] consoleWriters;
    private readonly HookWatch watch;
    private readonly int[] keys = new int[KeyboardState.KeyCount];
    private readonly string gameName;
    private readonly bool inputAgreed;
    private readonly bool textAgreed;
    private readonly FontLines fonts;
    private bool started;

    // The INPUT line's report for the next FRAME, if one came since the last frame ran.
    private FrameInput pendingInput;
    private bool hasPendingInput;

    public HostSession(Game game, LineReader reader, ProtocolWriter writer, params ConsoleLogWriter[] consoleWriters)
    {
        this.game = game;
        this.reader = reader;
        this.writer = writer;
        this.consoleWriters = consoleWriters;
        watch = new HookWatch(writer);
        gameName = game.GetType().FullName ?? game.GetType().Name;
        inputAgreed = writer.Level.Supports(ProtocolLevel.Input);
        textAgreed = writer.Level.Supports(ProtocolLevel.Text);
        fonts = new FontLines(table => FontAdvances.Current = table);
    }

    /// <summary>Serves commands until SHUTDOWN or the end of the input.</summary>
    /// <returns>True after SHUTDOWN, false when the engine went away.</returns>
    public bool Run()
    {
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
        if (!started)
        {
            writer.WriteError("FRAME arrived before START; the frame was skipped.");
        }
        else if (FrameLine.TryParse(line, out float deltaSeconds, keys, out int keyCount, out string error))
        {
            Input.State.NextFrame(keys.AsSpan(0, keyCount));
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

        EndAnswer("END_FRAME"u8);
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
            Input.Pointer.RepeatFrame();
            return;
        }

        FrameInput input = pendingInput;
        Input.Pointer.NextFrame(input.MouseX, input.MouseY, input.Buttons, input.Wheel, input.Text);
        Window.SetClientSize(input.Width, input.Height);
        pendingInput = default;
        hasPendingInput = false;
    }

    private void RunStart()
    {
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

    private void RunHook(Hook hook, float deltaSeconds = 0f)
    {
        // A table that came since the last hook is complete by now: the game measures with it from here on.
        fonts.Publish();
        watch.HookStarted();
        try
        {
            switch (hook)
            {
                case Hook.Start:
                    game.RunStart();
                    break;
                case Hook.Update:
                    game.RunUpdate(deltaSeconds);
                    break;
                case Hook.Shutdown:
                    game.RunShutdown();
                    break;
            }
        }
        catch (Exception exception) when (MissingAssemblies.Explains(exception))
        {
            // Said once already, with the fix; the same exception every frame would bury it.
        }
        catch (Exception exception)
        {
            writer.WriteError($"{gameName}.{hook} threw {Errors.Describe(exception)}");
        }
        finally
        {
            watch.HookEnded();
        }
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
    }
}
