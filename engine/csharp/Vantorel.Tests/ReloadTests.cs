using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Runtime.CompilerServices;
using System.Text.RegularExpressions;
using System.Threading;
using Vantorel.ScriptHost;
using Xunit;
using Xunit.Abstractions;

namespace Vantorel.Tests;

/// <summary>A running game's file is overwritten by a new build, and the host swaps the new build in between frames.</summary>
public sealed class ReloadTests
{
    private const string Failed = "ERROR|Reload of ReloadGame failed, the old game keeps running: ";

    private static readonly Regex ReloadedLine = new(@"^LOG\|Info\|Reloaded ReloadGame in \d+ ms\.$");

    private static readonly byte[] Version1 = GameBuilds.Game(1);

    private static readonly byte[] Version2 = GameBuilds.Game(2);

    private static readonly byte[] Version3 = GameBuilds.Game(3);

    private readonly ITestOutputHelper output;

    public ReloadTests(ITestOutputHelper output)
    {
        this.output = output;
    }

    private static string Rect(int x) => $"RECT|{x}|0|1|1|255|255|255";

    [Fact]
    public void ANewBuildTakesOverBetweenFramesAfterTheOldGameShutsDown()
    {
        using var run = ReloadRun.Start(Version1);
        Assert.Equal(new[] { Rect(1) }, run.Host.Frame());

        run.Write(Version2);
        List<List<string>> frames = run.FramesUntil(line => line.StartsWith("LOG|Info|Reloaded", StringComparison.Ordinal));
        Assert.All(frames.SkipLast(1), frame => Assert.Equal(new[] { Rect(1) }, frame));
        List<string> swap = frames[^1];
        Assert.Matches(ReloadedLine, swap[2]);
        swap[2] = "<reloaded>";
        Assert.Equal(new[] { "LOG|Info|shutdown v1", "LOG|Info|start v2", "<reloaded>", Rect(2) }, swap);
        Assert.Equal(new[] { Rect(2) }, run.Host.Frame());

        // And again: the second build's context is as reloadable as the first.
        run.Write(Version3);
        swap = run.FramesUntil(line => line.StartsWith("LOG|Info|Reloaded", StringComparison.Ordinal))[^1];
        Assert.Equal(new[] { "LOG|Info|shutdown v2", "LOG|Info|start v3" }, swap.Take(2));
        Assert.Equal(Rect(3), swap[^1]);
        Assert.Equal("", run.Host.StandardError);
    }

    public static TheoryData<string, string> BadBuilds() => new()
    {
        { "missing main class", "Main class 'ReloadGame.Main' was not found in <game>. Game subclasses in it: ReloadGame.Other." },
        { "constructor throws", "The constructor of main class 'ReloadGame.Main' threw System.FormatException: bad v2" },
        { "bad image", "Not a .NET assembly: <game>" },
        { "empty file", "Not a .NET assembly: <game>" },
        { "Start throws", "ReloadGame.Main.Start threw System.InvalidOperationException: start v2 failed" },
        { "RestoreState throws", "ReloadGame.Main.RestoreState threw System.InvalidOperationException: v2 cannot read v1" },
    };

    [Theory]
    [MemberData(nameof(BadBuilds))]
    public void ABuildThatFailsIsOneErrorLineAndTheOldGameKeepsRunning(string bad, string expected)
    {
        const string Keeps = ", Vantorel.IReloadable";
        const string Saves = "public string SaveState() => \"v1 state\"; public void RestoreState(string s) => Log.Info(\"restore v1 from \" + s);";
        byte[] first = bad switch
        {
            "RestoreState throws" => GameBuilds.Game(1, interfaces: Keeps, members: Saves),
            _ => Version1,
        };
        byte[] next = bad switch
        {
            "missing main class" => GameBuilds.Game(2, className: "Other"),
            "constructor throws" => GameBuilds.Game(2, constructor: "throw new FormatException(\"bad v2\");"),
            "bad image" => Enumerable.Range(0, 4096).Select(i => (byte)(i * 7919 >> 3)).ToArray(),
            "empty file" => Array.Empty<byte>(),
            "Start throws" => GameBuilds.Game(2, start: "throw new InvalidOperationException(\"start v2 failed\");"),
            "RestoreState throws" => GameBuilds.Game(2, interfaces: Keeps,
                members: "public string SaveState() => null; public void RestoreState(string s) => throw new InvalidOperationException(\"v2 cannot read v1\");"),
            _ => Version2,
        };

        using var run = ReloadRun.Start(first);
        run.Host.Frame();
        run.Write(next);
        List<string> lines = run.FramesUntil(line => line.StartsWith("ERROR|", StringComparison.Ordinal)).SelectMany(frame => frame).ToList();
        // A little longer: a second error, or a reload after all, would show here.
        lines.AddRange(run.FramesFor(TimeSpan.FromMilliseconds(600)).SelectMany(frame => frame));

        // A game's exception ends with where it was thrown.
        Assert.StartsWith(Failed + expected.Replace("<game>", run.GamePath), Assert.Single(lines, line => line.StartsWith("ERROR|", StringComparison.Ordinal)));
        Assert.DoesNotContain(lines, line => line.Contains("Reloaded", StringComparison.Ordinal));
        // Up to the error only the old game drew; after it, the old game draws again.
        Assert.Equal(Rect(1), lines.Last());
        Assert.DoesNotContain(Rect(2), lines);
        string[] logs = lines.Where(line => line.StartsWith("LOG|", StringComparison.Ordinal)).ToArray();
        string[] expectedLogs = bad switch
        {
            // Shut down already when the new build failed: the old build starts again, with its state where it keeps one.
            "Start throws" => new[] { "LOG|Info|shutdown v1", "LOG|Info|start v2", "LOG|Info|start v1" },
            "RestoreState throws" => new[] { "LOG|Info|shutdown v1", "LOG|Info|restore v1 from v1 state", "LOG|Info|start v1" },
            _ => Array.Empty<string>(),
        };
        Assert.Equal(expectedLogs, logs);

        // The next good build goes in as usual.
        run.Write(Version3);
        List<string> swap = run.FramesUntil(line => line.StartsWith("LOG|Info|Reloaded", StringComparison.Ordinal))[^1];
        Assert.Equal(Rect(3), swap[^1]);
        Assert.Equal("", run.Host.StandardError);
    }

    [Fact]
    public void ABuildWrittenInPiecesIsLoadedOnceWhole()
    {
        using var run = ReloadRun.Start(Version1);
        run.Host.Frame();
        var writer = new Thread(() =>
        {
            // Pauses shorter than a build's finish is waited for, as a slow disk or a copy over the network gives.
            // Well shorter: a busy machine stretches each one. Each piece reaches the file system, not the disk,
            // since that is what the watch sees, and a sync's time on a busy disk has no bound.
            using var file = new FileStream(run.GamePath, FileMode.Create, FileAccess.Write, FileShare.ReadWrite);
            int piece = Version2.Length / 10 + 1;
            for (int at = 0; at < Version2.Length; at += piece)
            {
                file.Write(Version2, at, Math.Min(piece, Version2.Length - at));
                file.Flush();
                Thread.Sleep(30);
            }
        });
        writer.Start();
        List<string> lines = run.FramesUntil(line => line.StartsWith("LOG|Info|Reloaded", StringComparison.Ordinal)).SelectMany(frame => frame).ToList();
        writer.Join();
        lines.AddRange(run.FramesFor(TimeSpan.FromMilliseconds(600)).SelectMany(frame => frame));

        Assert.DoesNotContain(lines, line => line.StartsWith("ERROR|", StringComparison.Ordinal));
        Assert.Single(lines, line => line.StartsWith("LOG|Info|Reloaded", StringComparison.Ordinal));
        Assert.Single(lines, line => line == "LOG|Info|start v2");
        Assert.Equal(Rect(2), lines.Last());
    }

    [Theory]
    [InlineData(false)]
    [InlineData(true)]
    public void StateGoesFromTheOldGameToTheNewOneAroundShutdownAndStart(bool saveThrows)
    {
        const string Keeps = ", Vantorel.IReloadable";
        byte[] first = GameBuilds.Game(1, interfaces: Keeps, members: $$"""
            public string SaveState() { Log.Info("save v1"); {{(saveThrows ? "throw new InvalidOperationException(\"no save\");" : "")}} return "frames=" + frames; }
            public void RestoreState(string s) { }
            """);
        byte[] next = GameBuilds.Game(2, interfaces: Keeps, members: """
            public string SaveState() => null;
            public void RestoreState(string s) => Log.Info("restore v2 from " + (s ?? "nothing"));
            """);
        using var run = ReloadRun.Start(first);
        run.Host.Frame();
        run.Host.Frame();
        run.Write(next);
        List<List<string>> frames = run.FramesUntil(line => line.StartsWith("LOG|Info|Reloaded", StringComparison.Ordinal));
        int oldUpdates = 2 + frames.Count - 1;
        List<string> swap = frames[^1].Take(5).ToList();
        if (saveThrows)
        {
            // Only the state is lost: the new build goes in.
            Assert.StartsWith("ERROR|ReloadGame.Main.SaveState threw System.InvalidOperationException: no save", swap[1]);
            Assert.EndsWith(" The new build starts without the old state.", swap[1]);
            swap.RemoveAt(1);
        }

        Assert.Equal(
            new[] { "LOG|Info|save v1", "LOG|Info|shutdown v1", "LOG|Info|restore v2 from " + (saveThrows ? "nothing" : $"frames={oldUpdates}"), "LOG|Info|start v2" },
            swap.Take(4));
    }

    [Fact]
    public void ADependencyBesideTheGameRebuiltAloneReloadsTheGame()
    {
        byte[] Helper(int x) => GameBuilds.Compile("ReloadHelper", $"public static class Spot {{ public static int X => {x}; }}");
        byte[] helper7 = Helper(7);
        byte[] game = GameBuilds.Game(1, x: "Spot.X", references: helper7);
        using var run = ReloadRun.Start(game, ("ReloadHelper.dll", helper7));
        Assert.Equal(new[] { Rect(7) }, run.Host.Frame());

        File.WriteAllBytes(Path.Combine(Path.GetDirectoryName(run.GamePath)!, "ReloadHelper.dll"), Helper(8));
        List<string> swap = run.FramesUntil(line => line.StartsWith("LOG|Info|Reloaded", StringComparison.Ordinal))[^1];
        Assert.Equal(Rect(8), swap[^1]);
        Assert.Equal(new[] { Rect(8) }, run.Host.Frame());
    }

    [Fact]
    public void OnTheSecondLevelAReloadIsANoticeTheEngineNeverFolds()
    {
        using var run = ReloadRun.Start(Version1, environment: new Dictionary<string, string?> { ["VANTOREL_PROTOCOL"] = "2:" });
        run.Host.Frame();
        run.Write(Version2);
        List<string> swap = run.FramesUntil(line => line.Contains("Reloaded", StringComparison.Ordinal))[^1];
        Assert.Contains(swap, line => Regex.IsMatch(line, @"^NOTICE\|Info\|Reloaded ReloadGame in \d+ ms\.$"));
        Assert.DoesNotContain(swap, line => line.StartsWith("LOG|Info|Reloaded", StringComparison.Ordinal));
        // The game's own log lines stay LOG lines.
        Assert.Contains("LOG|Info|start v2", swap);
    }

    [Fact]
    public void ReloadingIsOffWhenTheEnvironmentSaysZero()
    {
        using var run = ReloadRun.Start(Version1, environment: new Dictionary<string, string?> { [ReloadWatcher.Switch] = "0" });
        run.Host.Frame();
        run.Write(Version2);
        List<string> lines = run.FramesFor(ReloadWatcher.PollInterval * 4).SelectMany(frame => frame).ToList();
        Assert.All(lines, line => Assert.Equal(Rect(1), line));
    }

    [Fact]
    public void FiftyReloadsLeaveOneGameContextAndFlatMemory()
    {
        // Each build counts, in its first frame, the game contexts still alive after collecting.
        const string Census = """
            if (frames == 1)
            {
                for (int i = 0; i < 20 && Live() > 1; i++) { GC.Collect(); GC.WaitForPendingFinalizers(); }
                GC.Collect();
                Log.Info("contexts " + Live() + " memory " + GC.GetTotalMemory(true) + " working set " + Environment.WorkingSet);
            }
            """;
        const string Live = "private static int Live() => AssemblyLoadContext.All.Count(c => c.Name == \"Game\");";
        byte[][] builds = { GameBuilds.Game(1, update: Census, members: Live), GameBuilds.Game(2, update: Census, members: Live) };
        using var run = ReloadRun.Start(builds[0]);
        var censusLine = new Regex(@"^LOG\|Info\|contexts (\d+) memory (\d+) working set (\d+)$");
        var figures = new List<(int Contexts, long Memory, long WorkingSet)>();
        for (int reload = 0; reload <= 50; reload++)
        {
            if (reload > 0)
            {
                run.Write(builds[reload % 2]);
            }

            List<string> lines = run.FramesUntil(censusLine.IsMatch).SelectMany(frame => frame).ToList();
            Assert.DoesNotContain(lines, line => line.StartsWith("ERROR|", StringComparison.Ordinal));
            Assert.Equal(reload > 0 ? 1 : 0, lines.Count(ReloadedLine.IsMatch));
            Match census = censusLine.Match(lines.Single(censusLine.IsMatch));
            figures.Add((int.Parse(census.Groups[1].Value), long.Parse(census.Groups[2].Value), long.Parse(census.Groups[3].Value)));
        }

        foreach (int reload in new[] { 0, 1, 10, 25, 50 })
        {
            output.WriteLine($"after {reload} reloads: {figures[reload].Contexts} game context(s), managed heap {figures[reload].Memory / 1024} KiB, working set {figures[reload].WorkingSet / 1024} KiB");
        }

        Assert.All(figures, figure => Assert.Equal(1, figure.Contexts));
        // Past the first few reloads (code warming up) the heap stays where it is.
        Assert.InRange(figures[50].Memory - figures[10].Memory, long.MinValue, 2L << 20);
    }

    [Fact]
    public void AnUnloadedBuildIsCollected()
    {
        using var temp = new TempFolder();
        string path = temp.File("ReloadGame.dll");
        File.WriteAllBytes(path, Version1);
        WeakReference context = LoadRunAndUnload(path);
        for (int i = 0; i < 20 && context.IsAlive; i++)
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        Assert.False(context.IsAlive, "the build's load context is still alive after unloading");
    }

    [MethodImpl(MethodImplOptions.NoInlining)]
    private static WeakReference LoadRunAndUnload(string path)
    {
        Assert.True(GameLoader.TryLoadBuild(path, "ReloadGame.Main", _ => { }, out MainClass main, out string error), error);
        Assert.True(GameLoader.TryCreate(main, out Game? game, out error), error);
        game!.RunUpdate(0.016f);
        var context = new WeakReference(main.Context);
        main.Context.Unload();
        return context;
    }
}

/// <summary>A reloadable game in a folder of its own, running in a real script host.</summary>
internal sealed class ReloadRun : IDisposable
{
    private static readonly TimeSpan Patience = TimeSpan.FromSeconds(15);

    private readonly TempFolder folder;

    private ReloadRun(TempFolder folder, HostProcess host, string gamePath)
    {
        this.folder = folder;
        Host = host;
        GamePath = gamePath;
    }

    public HostProcess Host { get; }

    public string GamePath { get; }

    public static ReloadRun Start(byte[] game, params (string Name, byte[] Image)[] beside) => Start(game, null, beside);

    public static ReloadRun Start(byte[] game, IReadOnlyDictionary<string, string?>? environment, params (string Name, byte[] Image)[] beside)
    {
        var folder = new TempFolder();
        string bin = Path.Combine(folder.Path, "bin");
        Directory.CreateDirectory(bin);
        string gamePath = Path.Combine(bin, "ReloadGame.dll");
        File.WriteAllBytes(gamePath, game);
        foreach ((string name, byte[] image) in beside)
        {
            File.WriteAllBytes(Path.Combine(bin, name), image);
        }

        HostProcess host = HostProcess.StartWithEnvironment(environment, folder.Path, gamePath, "ReloadGame.Main");
        host.ReadUntil("READY");
        host.Send("START");
        Assert.Equal(new[] { "LOG|Info|start v1" }, host.ReadUntil("STARTED"));
        return new ReloadRun(folder, host, gamePath);
    }

    /// <summary>Overwrites the game assembly in place, as a build does.</summary>
    public void Write(byte[] image) => File.WriteAllBytes(GamePath, image);

    /// <summary>Frames, at about a hundred a second, until one has a line that matches; all of them, in order.</summary>
    public List<List<string>> FramesUntil(Func<string, bool> match)
    {
        var frames = new List<List<string>>();
        var clock = Stopwatch.StartNew();
        while (true)
        {
            List<string> frame = Host.Frame();
            frames.Add(frame);
            if (frame.Any(match))
            {
                return frames;
            }

            Assert.True(clock.Elapsed < Patience, $"no such line in {Patience.TotalSeconds} s of frames:\n" + string.Join("\n", frames.SelectMany(f => f).Distinct()));
            Thread.Sleep(10);
        }
    }

    public List<List<string>> FramesFor(TimeSpan time)
    {
        var frames = new List<List<string>>();
        var clock = Stopwatch.StartNew();
        while (clock.Elapsed < time)
        {
            frames.Add(Host.Frame());
            Thread.Sleep(10);
        }

        return frames;
    }

    public void Dispose()
    {
        Host.Dispose();
        folder.Dispose();
    }
}
