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
    private readonly int[] keys = new int[KeyboardState.KeyCount];
    private readonly string gameName;
    private bool started;

    public HostSession(Game game, LineReader reader, ProtocolWriter writer, params ConsoleLogWriter[] consoleWriters)
    {
        this.game = game;
        this.reader = reader;
        this.writer = writer;
        this.consoleWriters = consoleWriters;
        gameName = game.GetType().FullName ?? game.GetType().Name;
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

    /// <summary>Runs one frame: RECT and LOG lines, then END_FRAME, in one write.</summary>
    internal void RunFrame(ReadOnlySpan<byte> line)
    {
        if (!started)
        {
            writer.WriteError("FRAME arrived before START; the frame was skipped.");
        }
        else if (FrameLine.TryParse(line, out float deltaSeconds, keys, out int keyCount, out string error))
        {
            Input.State.NextFrame(keys.AsSpan(0, keyCount));
            RunHook(Hook.Update, deltaSeconds);
        }
        else
        {
            writer.WriteError($"Malformed frame skipped: {error}");
        }

        FlushConsoleWriters();
        writer.WriteToken("END_FRAME"u8);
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

        FlushConsoleWriters();
        writer.WriteToken("STARTED"u8);
    }

    private void RunHook(Hook hook, float deltaSeconds = 0f)
    {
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
        catch (Exception exception)
        {
            writer.WriteError($"{gameName}.{hook} threw {Errors.Describe(exception)}");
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
