using System;
using System.IO;

namespace Vantorel.ScriptHost;

/// <summary>
/// The script host: <c>dotnet Vantorel.ScriptHost.dll &lt;game assembly&gt; &lt;main class&gt;</c>,
/// started by the engine in the project folder, speaking the line protocol on stdin and stdout.
/// </summary>
internal static class Program
{
    private static int Main(string[] args)
    {
        // The real stdout belongs to the protocol; game code's console output is rerouted into LOG lines.
        var writer = new ProtocolWriter(Console.OpenStandardOutput()) { Level = ProtocolLevel.FromEnvironment() };
        var standardOut = new ConsoleLogWriter(writer, LogLevel.Info);
        var standardError = new ConsoleLogWriter(writer, LogLevel.Error);
        Console.SetOut(standardOut);
        Console.SetError(standardError);
        // The engine's commands are not game input: a game reading the console sees an empty one.
        Console.SetIn(TextReader.Null);
        GameOutput.Current = writer;
        GameAudio.Current = writer.Sounds;
        AppDomain.CurrentDomain.UnhandledException += (_, e) =>
        {
            writer.WriteErrorNow("Unhandled exception on a game thread: "
                + (e.ExceptionObject is Exception exception ? Errors.Describe(exception) : Convert.ToString(e.ExceptionObject)));
        };

        int exitCode = Run(args, writer, standardOut, standardError);
        // Leave no game thread behind: the engine must never wait on a finished script host.
        Environment.Exit(exitCode);
        return exitCode;
    }

    private static int Run(string[] args, ProtocolWriter writer, ConsoleLogWriter standardOut, ConsoleLogWriter standardError)
    {
        if (args.Length != 2)
        {
            writer.WriteError($"Usage: dotnet Vantorel.ScriptHost.dll <game assembly> <main class> (got {args.Length} argument{(args.Length == 1 ? "" : "s")}).");
            writer.Flush();
            return 2;
        }

        bool reloadable = ReloadWatcher.IsEnabled();
        bool waitForDebugger = DebuggerWait.IsRequested();
        Stream? input = Console.OpenStandardInput();
        if (waitForDebugger)
        {
            if (!WriteReady(writer, DebuggerWait.Announcement()))
            {
                return 0;
            }

            // The engine's lines that come meanwhile are kept for the session; the end of them
            // (the engine gone) ends the wait, as it would end the session.
            input = DebuggerWait.Wait(input);
            if (input is null)
            {
                return 0;
            }
        }

        if (!GameLoader.TryLoad(args[0], args[1], reloadable, out Game? game, out GameLoadContext? context, out string error,
                writer.WriteError, message => writer.Log(LogLevel.Warn, message)))
        {
            standardOut.FlushPartialLine();
            standardError.FlushPartialLine();
            writer.WriteError(error);
            writer.Flush();
            return 1;
        }

        standardOut.FlushPartialLine();
        standardError.FlushPartialLine();
        if (!waitForDebugger && !WriteReady(writer, null))
        {
            return 0;
        }

        var session = new HostSession(game!, new LineReader(input), writer, standardOut, standardError);
        if (reloadable)
        {
            // After READY: the watch costs the engine's first frame nothing.
            var watcher = new ReloadWatcher(Path.GetFullPath(args[0]), args[1], game!.GetType().Assembly.GetName().Name ?? args[1],
                context!.Files!, writer.WriteError);
            session.ReloadFrom(watcher, context);
            watcher.Start();
        }

        // Held by the session alone, so that a reload can let the first build go.
        game = null;
        context = null;
        session.Run();
        return 0;
    }

    /// <summary>
    /// READY, after the answer to the engine's offer if it made one (a base-level engine sees no new
    /// line) and an info line if given; false when the engine is gone.
    /// </summary>
    private static bool WriteReady(ProtocolWriter writer, string? info)
    {
        if (writer.Level.AnswerLine is { } answer)
        {
            writer.WriteToken(System.Text.Encoding.ASCII.GetBytes(answer));
        }

        if (info is not null)
        {
            writer.Log(LogLevel.Info, info);
        }

        writer.WriteReady();
        return writer.Flush();
    }
}
