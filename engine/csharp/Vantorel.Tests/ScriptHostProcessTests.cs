using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using Xunit;

namespace Vantorel.Tests;

/// <summary>The script host as the engine sees it: a dotnet child process speaking lines.</summary>
public sealed class ScriptHostProcessTests
{
    [Fact]
    public void HandshakeRunsStartAndFramesCarryDeltaAndKeys()
    {
        using HostProcess host = HostProcess.StartTestGame("EchoGame");
        Assert.Empty(host.ReadUntil("READY"));

        host.Send("START");
        Assert.Equal(new[] { "LOG|Info|echo started" }, host.ReadUntil("STARTED"));

        Assert.Equal(
            new[] { "RECT|1|2.25|0.0166667|-4|1|128|255", "RECT|37|0|1|1|255|255|255", "RECT|65|0|1|1|255|255|255", "LOG|Info|pressed 37", "LOG|Info|pressed 65" }
                .OrderBy(line => line),
            host.Frame("0.0166667", "37,65").OrderBy(line => line));

        // Frame times in exponent form, keys let go and held.
        Assert.Equal(
            new[] { "RECT|2|2.25|1E-05|-4|1|128|255", "RECT|65|0|1|1|255|255|255", "LOG|Info|released 37" }.OrderBy(line => line),
            host.Frame("1e-05", "65").OrderBy(line => line));

        Assert.Equal(
            new[] { "RECT|3|2.25|0|-4|1|128|255", "LOG|Info|released 65" }.OrderBy(line => line),
            host.Frame("0", "").OrderBy(line => line));
        Assert.Equal("", host.StandardError);
    }

    [Fact]
    public void RectanglesKeepTheOrderTheyWereDrawnIn()
    {
        using HostProcess host = HostProcess.StartedTestGame("EchoGame", out _);
        List<string> rects = host.Frame("0.5", "9,8,200").Where(line => line.StartsWith("RECT|", StringComparison.Ordinal)).ToList();
        Assert.Equal(new[] { "RECT|1|2.25|0.5|-4|1|128|255", "RECT|8|0|1|1|255|255|255", "RECT|9|0|1|1|255|255|255", "RECT|200|0|1|1|255|255|255" }, rects);
    }

    public static TheoryData<string, string, string[]> WrongStarts()
    {
        string games = TestPaths.TestGamesDll;
        return new TheoryData<string, string, string[]>
        {
            { "missing.dll", "Vantorel.TestGames.EchoGame", new[] { "Game assembly not found", "missing.dll" } },
            { "", "Vantorel.TestGames.EchoGame", new[] { "game assembly path is empty" } },
            { "<folder>", "Vantorel.TestGames.EchoGame", new[] { "is a folder" } },
            { "<garbage>", "Vantorel.TestGames.EchoGame", new[] { "Not a .NET assembly", "garbage.dll" } },
            { "<empty>", "Vantorel.TestGames.EchoGame", new[] { "Not a .NET assembly", "empty.dll" } },
            { games, "Vantorel.TestGames.NoSuchGame", new[] { "'Vantorel.TestGames.NoSuchGame' was not found", games, "Vantorel.TestGames.EchoGame" } },
            { games, "EchoGame", new[] { "'EchoGame' was not found", "Game subclasses in it:" } },
            { games, "", new[] { "main class name is empty" } },
            { games, "Vantorel.TestGames.NotAGame", new[] { "'Vantorel.TestGames.NotAGame'", games, "does not derive from Vantorel.Game" } },
            { games, "Vantorel.TestGames.CountingGame", new[] { "'Vantorel.TestGames.CountingGame'", "is abstract" } },
            { games, "Vantorel.TestGames.GenericGame`1", new[] { "is generic" } },
            { games, "Vantorel.TestGames.NoParameterlessConstructorGame", new[] { "NoParameterlessConstructorGame", "no public parameterless constructor" } },
            { games, "Vantorel.TestGames.PrivateConstructorGame", new[] { "PrivateConstructorGame", "no public parameterless constructor" } },
            { games, "Vantorel.TestGames.ConstructorThrowsGame", new[] { "constructor of main class 'Vantorel.TestGames.ConstructorThrowsGame' threw", "System.FormatException: bad settings in the constructor" } },
            { TestPaths.ScriptHostDll.Replace("Vantorel.ScriptHost.dll", "Vantorel.dll"), "Vantorel.Game", new[] { "is the Vantorel game API itself" } },
        };
    }

    [Theory]
    [MemberData(nameof(WrongStarts))]
    public void WrongStartIsOneErrorLineAndAFailingExit(string assembly, string className, string[] expectedFragments)
    {
        using var temp = new TempFolder();
        File.WriteAllBytes(temp.File("garbage.dll"), Enumerable.Range(0, 4096).Select(i => (byte)(i * 7919 >> 3)).ToArray());
        File.WriteAllBytes(temp.File("empty.dll"), Array.Empty<byte>());
        Directory.CreateDirectory(temp.File("folder.dll"));
        string path = assembly switch
        {
            "<folder>" => temp.File("folder.dll"),
            "<garbage>" => temp.File("garbage.dll"),
            "<empty>" => temp.File("empty.dll"),
            _ => assembly,
        };

        using HostProcess host = HostProcess.Start(temp.Path, path, className);
        List<string> output = host.ReadToEnd();
        host.WaitForExit();

        string error = Assert.Single(output);
        Assert.StartsWith("ERROR|", error);
        foreach (string fragment in expectedFragments)
        {
            Assert.Contains(fragment, error);
        }

        Assert.NotEqual(0, host.ExitCode);
        Assert.Equal("", host.StandardError);
    }

    [Theory]
    [InlineData("")]
    [InlineData("only-one-argument.dll")]
    [InlineData("a.dll A.Game extra")]
    public void WrongArgumentCountIsAUsageError(string spaceSeparatedArguments)
    {
        string[] arguments = spaceSeparatedArguments.Split(' ', StringSplitOptions.RemoveEmptyEntries);
        using HostProcess host = HostProcess.Start(TestPaths.TestGamesFolder, arguments);
        string error = Assert.Single(host.ReadToEnd());
        host.WaitForExit();
        Assert.StartsWith("ERROR|Usage: dotnet Vantorel.ScriptHost.dll <game assembly> <main class>", error);
        Assert.Contains($"got {arguments.Length} argument", error);
        Assert.NotEqual(0, host.ExitCode);
    }

    [Fact]
    public void ExceptionInStartIsReportedAndTheGameStillStartsAndRuns()
    {
        using HostProcess host = HostProcess.StartedTestGame("ThrowInStartGame", out List<string> startLines);
        string error = Assert.Single(startLines);
        Assert.StartsWith("ERROR|Vantorel.TestGames.ThrowInStartGame.Start threw System.InvalidOperationException: start failed on purpose", error);
        Assert.Equal(new[] { "RECT|1|0|10|10|0|255|0" }, host.Frame());
    }

    [Fact]
    public void ExceptionInUpdateEndsThatFrameAndTheNextFrameWorks()
    {
        using HostProcess host = HostProcess.StartedTestGame("ThrowInUpdateGame", out _);
        List<string> failed = host.Frame();
        Assert.Equal(2, failed.Count);
        // What was drawn before the throw still counts; the error stays on one line (and, like
        // every log line, goes ahead of the frame's rectangles).
        Assert.StartsWith("ERROR|Vantorel.TestGames.ThrowInUpdateGame.Update threw System.ArgumentOutOfRangeException: update failed on purpose", failed[0]);
        Assert.Equal("RECT|1|0|10|10|0|255|0", failed[1]);
        Assert.Equal(new[] { "RECT|2|0|10|10|0|255|0" }, host.Frame());
    }

    [Fact]
    public void ExceptionInShutdownIsReportedAndTheHostStillExits()
    {
        using HostProcess host = HostProcess.StartedTestGame("ThrowInShutdownGame", out _);
        host.Frame();
        host.Send("SHUTDOWN");
        string error = Assert.Single(host.ReadToEnd());
        Assert.StartsWith("ERROR|Vantorel.TestGames.ThrowInShutdownGame.Shutdown threw System.NotSupportedException: shutdown failed on purpose", error);
        host.WaitForExit();
        Assert.Equal(0, host.ExitCode);
    }

    [Fact]
    public void ConsoleOutputBecomesLogLinesThatCannotForgeProtocolLines()
    {
        using HostProcess host = HostProcess.StartTestGame("ConsoleGame");
        Assert.Equal(new[] { "LOG|Info|constructing" }, host.ReadUntil("READY"));
        host.Send("START");
        // A started line without its break goes out with the reply, not later.
        Assert.Equal(new[] { "LOG|Info|start partial" }, host.ReadUntil("STARTED"));

        List<string> frame = host.Frame();
        Assert.Equal(
            new[]
            {
                "LOG|Info|out line",
                "LOG|Error|error line",
                "LOG|Info|one",
                "LOG|Info|RECT|1|2|3|4|5|6|7",
                "LOG|Info|END_FRAME",
                "LOG|Info|two",
                "LOG|Warn|warn",
                "LOG|Warn|END_FRAME",
                "LOG|Warn|",
                "LOG|Warn|STARTED|x",
                "LOG|Error|ERROR|forged",
                "LOG|Error|READY",
                "LOG|Info|bars | stay | inside",
                "LOG|Info|ünïcödé ✓",
                "LOG|Info|console input: none",
                "RECT|7|7|7|7|0|0|0",
            },
            frame);
        Assert.Equal("", host.StandardError);
    }

    [Fact]
    public void OutputFromOtherThreadsArrivesWithTheFrame()
    {
        using HostProcess host = HostProcess.StartedTestGame("ThreadOutputGame", out _);
        Assert.Equal(
            new[] { "LOG|Info|from a thread", "LOG|Info|console from a thread", "RECT|1|1|1|1|255|0|0", "RECT|2|2|2|2|0|0|255" },
            host.Frame());
    }

    [Fact]
    public void AnUnhandledExceptionOnAGameThreadIsReportedBeforeTheHostDies()
    {
        using HostProcess host = HostProcess.StartedTestGame("BackgroundCrashGame", out _);
        host.Send("FRAME|0.1|");
        List<string> output = host.ReadToEnd();
        host.WaitForExit();
        Assert.Contains(output, line => line.StartsWith("ERROR|Unhandled exception on a game thread: System.InvalidOperationException: background thread failed", StringComparison.Ordinal));
        Assert.NotEqual(0, host.ExitCode);
    }

    [Fact]
    public void ShutdownRunsTheShutdownHookAndExitsAtOnce()
    {
        using HostProcess host = HostProcess.StartedTestGame("EchoGame", out _);
        host.Frame();
        host.Send("SHUTDOWN");
        Assert.Equal(new[] { "LOG|Warn|echo shutdown ran" }, host.ReadToEnd());
        TimeSpan exit = host.WaitForExit();
        Assert.Equal(0, host.ExitCode);
        // Not a benchmark, a hang guard with room to spare: the engine only waits 300 ms.
        Assert.True(exit < TimeSpan.FromSeconds(5), $"exit took {exit.TotalMilliseconds} ms");
    }

    [Fact]
    public void ShutdownBeforeStartExitsWithoutRunningTheShutdownHook()
    {
        using HostProcess host = HostProcess.StartTestGame("EchoGame");
        host.ReadUntil("READY");
        host.Send("SHUTDOWN");
        Assert.Empty(host.ReadToEnd());
        host.WaitForExit();
        Assert.Equal(0, host.ExitCode);
    }

    [Theory]
    [InlineData(false)]
    [InlineData(true)]
    public void EndOfInputEndsTheHostWithoutRunningShutdown(bool afterStart)
    {
        using HostProcess host = afterStart ? HostProcess.StartedTestGame("EchoGame", out _) : HostProcess.StartTestGame("EchoGame");
        if (!afterStart)
        {
            host.ReadUntil("READY");
        }

        host.CloseInput();
        Assert.Empty(host.ReadToEnd());
        host.WaitForExit();
        Assert.Equal(0, host.ExitCode);
    }

    public static TheoryData<string, string> BadCommands() => new()
    {
        { "HELLO", "ERROR|Unknown command from the engine: 'HELLO'" },
        { "start", "ERROR|Unknown command from the engine: 'start'" },
        { "FRAME|abc|", "ERROR|Malformed frame skipped: FRAME line with a frame time that is not a number: 'FRAME|abc|'" },
        { "FRAME|0.1", "ERROR|Malformed frame skipped: FRAME line without a key field: 'FRAME|0.1'" },
        { "FRAME|0.1|37,x", "ERROR|Malformed frame skipped: FRAME line with a key code that is not a number from 0 to 255: 'x' in 'FRAME|0.1|37,x'" },
        { "FRAME|0.1|256", "ERROR|Malformed frame skipped: FRAME line with a key code that is not a number from 0 to 255: '256' in 'FRAME|0.1|256'" },
        { "START", "ERROR|START arrived twice; the game was already started." },
    };

    [Theory]
    [MemberData(nameof(BadCommands))]
    public void BadCommandIsOneErrorLineAndTheGameGoesOn(string command, string expectedError)
    {
        using HostProcess host = HostProcess.StartedTestGame("EchoGame", out _);
        host.Send(command);
        string reply = host.ReadLine();
        Assert.Equal(expectedError, reply);
        if (command.StartsWith("FRAME|", StringComparison.Ordinal) || command == "START")
        {
            // A frame or start that is refused is still answered, so the engine does not wait.
            Assert.Equal(command == "START" ? "STARTED" : "END_FRAME", host.ReadLine());
        }

        Assert.Contains("RECT|1|2.25|0.25|-4|1|128|255", host.Frame("0.25", ""));
    }

    [Fact]
    public void FrameBeforeStartIsRefusedButAnswered()
    {
        using HostProcess host = HostProcess.StartTestGame("EchoGame");
        host.ReadUntil("READY");
        Assert.Equal(new[] { "ERROR|FRAME arrived before START; the frame was skipped." }, host.Frame());
    }

    [Fact]
    public void CarriageReturnBeforeTheLineFeedIsAccepted()
    {
        using HostProcess host = HostProcess.StartTestGame("EchoGame");
        host.ReadUntil("READY");
        host.Send("START\r");
        Assert.Equal(new[] { "LOG|Info|echo started" }, host.ReadUntil("STARTED"));
    }

    [Fact]
    public void GameSeesItsProjectFolderAndLoadsItsOwnDependencies()
    {
        using var project = new TempFolder();
        project.File("project.json", "{ \"title\": \"Test Title\", \"width\": 640, \"height\": 480, \"level\": 7 }");
        using HostProcess host = HostProcess.Start(project.Path, TestPaths.TestGamesDll, "Vantorel.TestGames.ProjectGame");
        host.ReadUntil("READY");
        host.Send("START");
        Assert.Equal(
            new[] { "LOG|Info|window 640x480 'Test Title' level 7", "LOG|Info|hello from Vantorel.TestGames.Helper to ProjectGame" },
            host.ReadUntil("STARTED"));
    }

    [Fact]
    public void ACopyOfTheApiBesideTheGameIsNotUsed()
    {
        // A game built without Private=false carries its own Vantorel.dll; the host must still share its own.
        using var copy = new TempFolder();
        foreach (string file in Directory.GetFiles(TestPaths.TestGamesFolder))
        {
            File.Copy(file, Path.Combine(copy.Path, Path.GetFileName(file)));
        }

        File.Copy(Path.Combine(Path.GetDirectoryName(TestPaths.ScriptHostDll)!, "Vantorel.dll"), Path.Combine(copy.Path, "Vantorel.dll"));
        using HostProcess host = HostProcess.Start(copy.Path, Path.Combine(copy.Path, "Vantorel.TestGames.dll"), "Vantorel.TestGames.EchoGame");
        Assert.Empty(host.ReadUntil("READY"));
    }
}
