using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Xunit;

namespace Vantorel.Tests;

/// <summary>The two samples, run by the real script host the way the engine runs them.</summary>
public sealed class SampleTests
{
    /// <summary>Starts a sample from its own project.json: the assembly and class the engine would pass.</summary>
    private static HostProcess StartSample(string name, string? workingFolder = null, string? protocolOffer = null)
    {
        string folder = Path.Combine(TestPaths.SamplesFolder, name);
        byte[] project = File.ReadAllBytes(Path.Combine(folder, "project.json"));
        Assert.True(ProjectFile.TryGetString(project, "mainAssembly", out string assembly));
        Assert.True(ProjectFile.TryGetString(project, "mainClass", out string mainClass));
        var environment = new Dictionary<string, string?> { ["VANTOREL_PROTOCOL"] = protocolOffer };
        return HostProcess.StartWithEnvironment(environment, workingFolder ?? folder, Path.Combine(folder, assembly), mainClass);
    }

    private static float[] Fields(string rect) =>
        rect.Split('|').Skip(1).Select(field => float.Parse(field, CultureInfo.InvariantCulture)).ToArray();

    [Theory]
    [InlineData("BasicGame")]
    [InlineData("RectBench")]
    public void ASampleBuildCarriesItsOwnFilesButNotTheApi(string name)
    {
        // EnableDynamicLoading copies a game's packages beside it; the API reference must still stay out.
        string bin = Path.Combine(TestPaths.SamplesFolder, name, "bin", "Debug", "net8.0");
        Assert.True(File.Exists(Path.Combine(bin, name + ".dll")));
        Assert.True(File.Exists(Path.Combine(bin, name + ".runtimeconfig.json")));
        Assert.False(File.Exists(Path.Combine(bin, "Vantorel.dll")));
    }

    [Fact]
    public void BasicGameWritesHowToPlayInAStripThePlayerNeverEnters()
    {
        using HostProcess host = StartSample("BasicGame", protocolOffer: "2:text");
        host.ReadUntil("READY");
        host.Send("START");
        host.ReadUntil("STARTED");

        // Down held long enough to cross the window many times (each frame's step is capped).
        List<string> frame = host.Frame("0.1", "40");
        for (int i = 0; i < 30; i++)
        {
            frame = host.Frame("0.1", "40");
        }

        string text = Assert.Single(frame, line => line.StartsWith("TEXT|", StringComparison.Ordinal));
        string[] fields = text.Split('|', 9);
        Assert.StartsWith("Arrow keys or WASD: move", fields[8]);
        float textTop = float.Parse(fields[2], CultureInfo.InvariantCulture);
        float textSize = float.Parse(fields[3], CultureInfo.InvariantCulture);
        Assert.True(textTop + textSize <= 600f, text);

        float[] player = Fields(frame.Last(line => line.StartsWith("RECT|", StringComparison.Ordinal)));
        Assert.Equal((40f, 40f), (player[2], player[3]));
        Assert.True(player[1] + player[3] <= textTop, $"the player's bottom {player[1] + player[3]} reaches the text at {textTop}");
        Assert.True(player[1] + player[3] >= textTop - 12f, $"the player stopped at {player[1]}, far above the strip");
    }

    [Fact]
    public void BasicGamePlayerStartsInTheMiddleAndMovesWhileRightOrDIsHeld()
    {
        using HostProcess host = StartSample("BasicGame");
        host.ReadUntil("READY");
        host.Send("START");
        Assert.Contains(host.ReadUntil("STARTED"), line => line.StartsWith("LOG|Info|BasicGame started in a 800x600 window", StringComparison.Ordinal));

        // The player is the last rectangle drawn, 40 by 40.
        float[] Player(List<string> frame)
        {
            float[] fields = Fields(frame.Last(line => line.StartsWith("RECT|", StringComparison.Ordinal)));
            Assert.Equal((40f, 40f), (fields[2], fields[3]));
            return fields;
        }

        float[] start = Player(host.Frame("0.05", ""));
        Assert.Equal(((800f - 40) / 2, (600f - 40) / 2), (start[0], start[1]));
        float[] right = Player(host.Frame("0.05", "39"));
        float[] d = Player(host.Frame("0.05", "68"));
        float[] still = Player(host.Frame("0.05", ""));
        float[] down = Player(host.Frame("0.05", "40"));
        Assert.True(right[0] > start[0], $"{right[0]} > {start[0]}");
        Assert.True(d[0] > right[0], $"{d[0]} > {right[0]}");
        Assert.Equal(d[0], still[0]);
        Assert.Equal((still[0], true), (down[0], down[1] > still[1]));

        host.Send("SHUTDOWN");
        Assert.Contains(host.ReadToEnd(), line => line.StartsWith("LOG|Info|BasicGame finished", StringComparison.Ordinal));
        host.WaitForExit();
        Assert.Equal(0, host.ExitCode);
    }

    [Fact]
    public void BasicGamePlayerStaysInsideTheWindow()
    {
        using HostProcess host = StartSample("BasicGame");
        host.ReadUntil("READY");
        host.Send("START");
        host.ReadUntil("STARTED");
        List<string> frame = new();
        for (int i = 0; i < 40; i++)
        {
            frame = host.Frame("0.1", "37,38"); // left and up for four seconds
        }

        float[] player = Fields(frame.Last(line => line.StartsWith("RECT|", StringComparison.Ordinal)));
        Assert.Equal((0f, 0f), (player[0], player[1]));
    }

    [Fact]
    public void BasicGameCollectingASquareScoresLogsAndFillsTheBar()
    {
        using HostProcess host = StartSample("BasicGame");
        host.ReadUntil("READY");
        host.Send("START");
        host.ReadUntil("STARTED");
        const string BarSegment = "|24|16|120|230|120";
        Assert.DoesNotContain(host.Frame("0.1", ""), line => line.EndsWith(BarSegment, StringComparison.Ordinal));

        // Up and to the right towards the first square, then right onto it.
        var seen = new List<string>();
        for (int i = 0; i < 5; i++)
        {
            seen.AddRange(host.Frame("0.1", "38,39"));
        }

        for (int i = 0; i < 3; i++)
        {
            seen.AddRange(host.Frame("0.1", "39"));
        }

        Assert.Single(seen, line => line == "LOG|Info|Collected square 1.");
        List<string> after = host.Frame("0.1", "");
        Assert.Single(after, line => line.EndsWith(BarSegment, StringComparison.Ordinal));
        // The border flashes for a moment after a square is collected.
        Assert.Contains(seen, line => line.StartsWith("RECT|0|0|800|6|", StringComparison.Ordinal));
    }

    [Fact]
    public void RectBenchDrawsTheCountFromProjectJsonPlacedByParkMillerAndShiftedEachFrame()
    {
        using var project = new TempFolder();
        project.File("project.json", "{ \"rectCount\": 5 }");
        using HostProcess host = StartSample("RectBench", project.Path);
        host.ReadUntil("READY");
        host.Send("START");
        Assert.Equal(new[] { "LOG|Info|RectBench draws 5 rectangles per frame." }, host.ReadUntil("STARTED"));

        long state = 12345;
        long Next() => state = state * 16807 % 2147483647;
        var scene = Enumerable.Range(0, 5)
            .Select(_ => (X: Next() % 720, Y: Next() % 560, W: 4 + Next() % 32, H: 4 + Next() % 32, R: Next() % 256, G: Next() % 256, B: Next() % 256))
            .ToList();
        Assert.All(scene, rect => Assert.InRange(rect.W, 4, 35));

        for (int frame = 0; frame < 42; frame++)
        {
            List<string> lines = host.Frame();
            int shift = frame % 40;
            Assert.Equal(scene.Select(r => FormattableString.Invariant($"RECT|{r.X + shift}|{r.Y + shift}|{r.W}|{r.H}|{r.R}|{r.G}|{r.B}")), lines);
        }
    }

    [Fact]
    public void RectBenchDefaultsToTenThousandRectangles()
    {
        using var project = new TempFolder();
        project.File("project.json", "{ \"mainClass\": \"RectBench.BenchGame\" }");
        using HostProcess host = StartSample("RectBench", project.Path);
        host.ReadUntil("READY");
        host.Send("START");
        host.ReadUntil("STARTED");
        Assert.Equal(10000, host.Frame().Count(line => line.StartsWith("RECT|", StringComparison.Ordinal)));
    }
}
