using System.Collections.Generic;
using Xunit;

namespace Vantorel.Tests;

/// <summary>The INPUT line through the real host: the mouse, the wheel, typed text and the live window size as a game sees them.</summary>
public sealed class MouseAndTextTests
{
    private static HostProcess StartMouseGame(TempFolder project, string? offer, out List<string> startLines)
    {
        project.File("project.json", "{ \"width\": 640, \"height\": 480 }");
        return HostProcess.StartedTestGame("MouseGame", out startLines, project.Path, offer);
    }

    private static string Seen(string mouse, string left, string right, string middle, int wheel, string size, string text) =>
        $"LOG|Info|mouse {mouse} left {left} right {right} middle {middle} wheel {wheel} size {size} text [{text}]";

    [Fact]
    public void EachFrameSeesTheInputLineBeforeIt()
    {
        using var project = new TempFolder();
        using HostProcess host = StartMouseGame(project, "2:quit,input,alpha,window", out List<string> startLines);
        // Before the first frame the size is project.json's.
        Assert.Equal(new[] { "LOG|Info|start size 640x480" }, startLines);

        (string Input, string[] Expected)[] frames =
        [
            ("INPUT|12|99.5|0|0|640|480|", [Seen("12 99.5", "-", "-", "-", 0, "640x480", "")]),
            // Odd numbers, a resize, a click starting and typed text with bars and more than ASCII.
            ("INPUT|-3|1e-05|1|2|800|600|hé|llo ✓😀|", [Seen("-3 1E-05", "DP", "-", "-", 2, "800x600", "hé|llo ✓😀|")]),
            ("INPUT|900|5|1|-1|800|600|", [Seen("900 5", "D", "-", "-", -1, "800x600", "")]),
            ("INPUT|900|5|0|0|800|600|", [Seen("900 5", "R", "-", "-", 0, "800x600", "")]),
            // Clicks shorter than a frame: down (pressed) in one frame, released in the next.
            ("INPUT|1|2|5|0|800|600|", [Seen("1 2", "DP", "-", "DP", 0, "800x600", "")]),
            ("INPUT|1|2|0|0|800|600|", [Seen("1 2", "R", "-", "R", 0, "800x600", "")]),
            ("INPUT|50|60|2|3|800|600|a", [Seen("50 60", "-", "DP", "-", 3, "800x600", "a")]),
            // A malformed line: one error, and the mouse stays as the last good line left it.
            ("INPUT|51|61|2|x|1024|768|b",
            [
                "ERROR|Malformed input skipped: INPUT line with a wheel that is not a whole number: 'x' in 'INPUT|51|61|2|x|1024|768|b'",
                Seen("50 60", "-", "D", "-", 0, "800x600", ""),
            ]),
            ("INPUT|52|62|0|0|1024|768|", [Seen("52 62", "-", "R", "-", 0, "1024x768", "")]),
            // A frame with no line before it repeats the last state, with no new edges, wheel or text.
            (null!, [Seen("52 62", "-", "-", "-", 0, "1024x768", "")]),
        ];
        foreach ((string input, string[] expected) in frames)
        {
            if (input is not null)
            {
                host.Send(input);
            }

            Assert.Equal(expected, host.Frame());
        }
    }

    [Theory]
    [InlineData(null)]
    [InlineData("2:quit,alpha,window")]
    public void WithoutTheInputFeatureTheLineIsAnUnknownCommandAndTheMouseReadsNothing(string? offer)
    {
        using var project = new TempFolder();
        using HostProcess host = StartMouseGame(project, offer, out _);
        host.Send("INPUT|12|99|1|2|800|600|abc");
        Assert.Equal(
            new[]
            {
                "ERROR|Unknown command from the engine: 'INPUT|12|99|1|2|800|600|abc'",
                Seen("0 0", "-", "-", "-", 0, "640x480", ""),
            },
            host.Frame());
        Assert.Equal(new[] { Seen("0 0", "-", "-", "-", 0, "640x480", "") }, host.Frame());
    }
}
