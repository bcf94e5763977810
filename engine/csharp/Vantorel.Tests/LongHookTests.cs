using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using Xunit;

namespace Vantorel.Tests;

/// <summary>A hook that runs long: what the game logged reaches the engine while it still runs.</summary>
public sealed class LongHookTests
{
    [Fact]
    public void LogLinesOfAStuckUpdateArriveBeforeItEndsAndNothingIsSentTwice()
    {
        using var folder = new TempFolder();
        using HostProcess host = HostProcess.StartedTestGame("StallGame", out _, folder.Path);

        // Frame 1 logs, draws and then spins until released: its log line must come without END_FRAME.
        var clock = Stopwatch.StartNew();
        host.Send("FRAME|0.0166667|");
        Assert.Equal("LOG|Info|about to stall", host.ReadLine());
        TimeSpan arrived = clock.Elapsed;
        // Not a timing benchmark: a guard that the line came from the watch and not from a late frame end.
        Assert.True(arrived < TimeSpan.FromSeconds(10), $"the line took {arrived.TotalMilliseconds} ms");

        File.WriteAllText(folder.File("release"), "");
        // What is left of the frame: the line logged after the release, the rectangle, the end.
        Assert.Equal(new[] { "LOG|Info|released", "RECT|1|1|1|1|255|0|0" }, host.ReadUntil("END_FRAME"));

        // Frame 2 logs three lines 250 ms apart: each goes out while the update still sleeps.
        host.Send("FRAME|0.0166667|");
        var times = new List<double>();
        clock.Restart();
        for (int tick = 1; tick <= 3; tick++)
        {
            Assert.Equal($"LOG|Info|tick {tick}", host.ReadLine());
            times.Add(clock.Elapsed.TotalMilliseconds);
        }

        Assert.Equal("END_FRAME", host.ReadLine());
        double ended = clock.Elapsed.TotalMilliseconds;
        Assert.True(times[0] < times[1] && times[1] < times[2] && times[2] < ended, string.Join(" ", times) + " " + ended);
        // The first two ticks cannot have waited for the end of the frame, 750 ms in.
        Assert.True(times[1] < ended - 100, string.Join(" ", times) + " " + ended);

        // A quick frame goes out as it always did: log, rectangle, end, all in one answer.
        Assert.Equal(new[] { "LOG|Info|quick 3", "RECT|3|2|3|4|0|0|255" }, host.Frame());
        Assert.Equal(new[] { "LOG|Info|quick 4", "RECT|4|2|3|4|0|0|255" }, host.Frame());
        Assert.Equal("", host.StandardError);
    }
}
