using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using Xunit;

namespace Vantorel.Tests;

/// <summary>Translucent fills and the window title through the real host, on engines that offer them and on engines that do not.</summary>
public sealed class OverlayAndTitleTests
{
    private const string AlphaWarning = "LOG|Warn|Transparent colours need an engine that offers them; FillRect with alpha below 255 draws nothing here.";
    private const string TitleWarning = "LOG|Warn|Setting Window.Title needs an engine that offers it; the window keeps its title.";

    [Theory]
    [InlineData(null, false, false)]
    [InlineData("2:quit,input", false, false)]
    [InlineData("2:alpha", true, false)]
    [InlineData("2:window", false, true)]
    [InlineData("2:quit,input,alpha,window", true, true)]
    public void FillsAndTitlesGoOutWhereAgreedAndWarnOnceWhereNot(string? offer, bool alpha, bool window)
    {
        using HostProcess host = HostProcess.StartedTestGame("OverlayGame", out List<string> startLines, protocolOffer: offer);
        Assert.Equal(
            (window ? new string[0] : new[] { TitleWarning })
                .Append("LOG|Info|title starting culture  1.5")
                .Concat(window ? new[] { "TITLE|starting" } : new string[0]),
            startLines);

        for (int frame = 1; frame <= 3; frame++)
        {
            var expected = new List<string>();
            if (!alpha && frame == 1)
            {
                expected.Add(AlphaWarning);
            }

            string level = frame == 3 ? "2" : "1";
            expected.Add("LOG|Info|title level " + level);
            expected.Add("RECT|1.5|-2.25|3|4|10|20|30");
            if (alpha)
            {
                expected.Add("FILL|1.5|-2.25|3|4|10|20|30|128");
                expected.Add("FILL|5|6|7|8|255|255|255|1");
            }

            // Frame 2 sets the title it already has: no line.
            if (window && frame != 2)
            {
                expected.Add("TITLE|level " + level);
            }

            Assert.Equal(expected, host.Frame());
        }
    }

    [Fact]
    public void TitlesGoOutCleanedAndCutAtACharacterWithin1024Bytes()
    {
        using HostProcess host = HostProcess.StartedTestGame("TitleGame", out _, protocolOffer: "2:window");
        (string Title, int Chars)[] expected =
        [
            ("two lines  and|bars", 19),
            ("a" + new string('é', 511), 512),
            (new string('x', 1021), 1021),
            ("Ünïcödé ✓", 9),
        ];
        foreach ((string title, int chars) in expected)
        {
            List<string> lines = host.Frame();
            Assert.Equal(new[] { $"LOG|Info|title {chars} chars", "TITLE|" + title }, lines);
            Assert.InRange(Encoding.UTF8.GetByteCount(lines[1]) - "TITLE|".Length, 1, 1024);
        }
    }

    [Fact]
    public void FillsStayInvariantUnderAGameThatSwitchedToGerman()
    {
        using var copy = new TempFolder();
        foreach (string file in Directory.GetFiles(TestPaths.TestGamesFolder))
        {
            File.Copy(file, Path.Combine(copy.Path, Path.GetFileName(file)));
        }

        File.WriteAllText(
            Path.Combine(copy.Path, "Vantorel.TestGames.runtimeconfig.json"),
            "{ \"runtimeOptions\": { \"tfm\": \"net8.0\", \"configProperties\": { \"System.Globalization.Invariant\": false } } }");
        using HostProcess host = HostProcess.StartWithEnvironment(
            new Dictionary<string, string?> { ["VANTOREL_PROTOCOL"] = "2:alpha,window" },
            copy.Path,
            Path.Combine(copy.Path, "Vantorel.TestGames.dll"),
            "Vantorel.TestGames.OverlayGame");
        Assert.Equal(new[] { "PROTOCOL|2|alpha,window" }, host.ReadUntil("READY"));
        host.Send("START");
        Assert.Equal(new[] { "LOG|Info|title starting culture de-DE 1,5", "TITLE|starting" }, host.ReadUntil("STARTED"));
        Assert.Equal(
            new[] { "LOG|Info|title level 1", "RECT|1.5|-2.25|3|4|10|20|30", "FILL|1.5|-2.25|3|4|10|20|30|128", "FILL|5|6|7|8|255|255|255|1", "TITLE|level 1" },
            host.Frame());
    }
}
