using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using System.Threading;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

/// <summary>DrawText's TEXT lines, as the writer formats them.</summary>
public sealed class TextLineTests
{
    private const string TextWarning = "LOG|Warn|Drawing text needs an engine that offers it; DrawText draws nothing here.\n";
    private const string SizeWarning = "LOG|Warn|DrawText size must be more than 0 and at most 1024; text at other sizes is not drawn.\n";

    private static readonly Color Ink = new(10, 200, 7, 128);

    private static string Written(Action<ProtocolWriter> write, string? offer = "2:text")
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream, initialCapacity: 16) { Level = ProtocolLevel.Parse(offer) };
        write(writer);
        Assert.True(writer.Flush());
        return Encoding.UTF8.GetString(stream.ToArray());
    }

    private static string Line(string x, string y, string size, string text) => $"TEXT|{x}|{y}|{size}|10|200|7|128|{text}\n";

    public static TheoryData<string, float, float, float, string> Lines() => new()
    {
        { "Score 10", 1.5f, -2.25f, 16, Line("1.5", "-2.25", "16", "Score 10") },
        // Floats the short way that reads back, as in RECT.
        { "x", 0.1f, 1e10f, 0.0166667f, Line("0.1", "1E+10", "0.0166667", "x") },
        { "x", -0f, 16777216f, 1024, Line("-0", "16777216", "1024", "x") },
        // The text is the last field: bars in it are text.
        { "a|b||c|", 0, 0, 8, Line("0", "0", "8", "a|b||c|") },
        { "é ✓ 😀 ß", 0, 0, 8, Line("0", "0", "8", "é ✓ 😀 ß") },
        // Lines go down by the size, empty ones are skipped but still take their place.
        { "one\ntwo\n\nfour\n", 3, 100, 1.5f, Line("3", "100", "1.5", "one") + Line("3", "101.5", "1.5", "two") + Line("3", "104.5", "1.5", "four") },
        // y + i * size in float: 0.1f + 0.2f is the float nearest 0.3 (the doubles would not be).
        { "a\nb", 0, 0.1f, 0.2f, Line("0", "0.1", "0.2", "a") + Line("0", "0.3", "0.2", "b") },
        // Control characters are not drawn: removed, so no carriage return ever reaches the engine.
        { "a\tb\r\nc\u0001\u007F\u0080\u009Fd\u00A0e\r", 0, 0, 8, Line("0", "0", "8", "ab") + Line("0", "8", "8", "cd\u00A0e") },
        // A line of nothing but control characters is no line.
        { "\r\n\t\u0085\nz", 0, 0, 8, Line("0", "16", "8", "z") },
        // An unpaired surrogate goes out as UTF-8 sends it: U+FFFD.
        { "a\uD800b\uDC00", 0, 0, 8, Line("0", "0", "8", "a\uFFFDb\uFFFD") },
        { "", 0, 0, 8, "" },
    };

    [Theory]
    [MemberData(nameof(Lines))]
    public void TextLinesCarryPlaceSizeChannelsAndTheDrawnText(string text, float x, float y, float size, string expected) =>
        Assert.Equal(expected, Written(writer => writer.DrawText(text, x, y, size, Ink)));

    public static TheoryData<string, string> Cuts() => new()
    {
        { new string('x', 4096), new string('x', 4096) },
        { new string('x', 5000), new string('x', 4096) },
        { new string('é', 2048), new string('é', 2048) },
        { new string('é', 2049), new string('é', 2048) },
        { "x" + new string('é', 2048), "x" + new string('é', 2047) },
        // A four-byte character is kept whole or left out whole, with everything after it.
        { new string('x', 4092) + "😀y", new string('x', 4092) + "😀" },
        { new string('x', 4093) + "😀y", new string('x', 4093) },
        { new string('x', 4095) + "✓", new string('x', 4095) },
        // The cut counts the line as the game gave it; its control characters are removed after.
        { new string('\t', 4096) + "lost", "" },
        { new string('\t', 4000) + "kept" + new string('y', 200), "kept" + new string('y', 92) },
    };

    [Theory]
    [MemberData(nameof(Cuts))]
    public void EachLineIsCutTo4096BytesOnACharacterBoundary(string line, string expected)
    {
        string text = Written(writer => writer.DrawText(line + "\n" + line, 0, 0, 10, Ink));
        string expectedText = expected.Length == 0 ? "" : Line("0", "0", "10", expected) + Line("0", "10", "10", expected);
        Assert.Equal(expectedText, text);
        foreach (string sent in text.Split('\n', StringSplitOptions.RemoveEmptyEntries))
        {
            Assert.InRange(Encoding.UTF8.GetByteCount(sent[(sent.LastIndexOf("|128|", StringComparison.Ordinal) + 5)..]), 1, 4096);
        }

        // What is measured is what is sent.
        var font = new FontAdvances(1, "one each");
        Assert.Equal(new TextSize(FontAdvances.Width(font.AdvanceSum(expected), 10), 20), font.Measure(line + "\n" + line, 10));
    }

    [Theory]
    [InlineData(null)]
    [InlineData("2:quit,input,alpha,window")]
    public void OnAnEngineWithoutTextNothingIsSentAndOneWarningIsLogged(string? offer) =>
        Assert.Equal(
            TextWarning + "RECT|1|1|1|1|255|0|0\n",
            Written(
                writer =>
                {
                    for (int i = 0; i < 3; i++)
                    {
                        writer.DrawText("score", 1, 2, 16, Color.White);
                        writer.DrawText("half", 1, 2, 16, Color.White.WithAlpha(100));
                    }

                    writer.FillRect(1, 1, 1, 1, Color.Red);
                },
                offer));

    [Fact]
    public void BadSizesDrawNothingWithOneWarningAndInvisibleTextIsNotEvenWarnedAbout()
    {
        float[] bad = [float.NaN, 0, -0f, -1, float.BitIncrement(1024), float.PositiveInfinity, float.NegativeInfinity];
        Assert.Equal(
            SizeWarning + Line("0", "0", "1024", "big") + Line("0", "0", "1E-45", "tiny"),
            Written(writer =>
            {
                foreach (float size in bad)
                {
                    writer.DrawText("x", 0, 0, size, Ink);
                }

                writer.DrawText("big", 0, 0, 1024, Ink);
                writer.DrawText("tiny", 0, 0, float.Epsilon, Ink);
                writer.DrawText("invisible", 0, 0, 16, Color.White.WithAlpha(0));
            }));
        Assert.Equal("", Written(writer => writer.DrawText("invisible", 0, 0, float.NaN, Color.White.WithAlpha(0)), offer: null));
    }

    [Fact]
    public void TextFromOtherThreadsGoesOutWithTheNextFlush()
    {
        Assert.Equal(
            "RECT|1|1|1|1|255|0|0\n" + "TEXT|2|3|4|0|0|255|255|from a thread\n" + "TEXT|2|7|4|0|0|255|255|second\n",
            Written(writer =>
            {
                writer.FillRect(1, 1, 1, 1, Color.Red);
                var other = new Thread(() => writer.DrawText("from a thread\nsecond", 2, 3, 4, Color.Blue));
                other.Start();
                other.Join();
            }));
    }

    [Fact]
    public void AFrameOfManyTextsGoesOutWhole()
    {
        // Past the send-ahead mark: the lines still arrive complete and in order.
        string text = Written(writer =>
        {
            for (int i = 0; i < 2000; i++)
            {
                writer.DrawText("line " + i + " é", i, 0, 16, Ink);
            }
        });
        Assert.Equal(Enumerable.Range(0, 2000).Select(i => $"TEXT|{i}|0|16|10|200|7|128|line {i} é"), text.TrimEnd('\n').Split('\n'));
    }
}

/// <summary>The engine's font table, read from FONT and ADVANCES lines, and measuring with it.</summary>
public sealed class FontTableTests
{
    public static TheoryData<string, int, string?> FontLinesRead() => new()
    {
        { "FONT|500|Vantorel Sans", 500, "Vantorel Sans" },
        { "FONT|0|", 0, "" },
        { "FONT|65534|a|b|c", 65534, "a|b|c" },
        { "FONT|007|Ünï", 7, "Ünï" },
        { "FONT|65535|too wide", -1, null },
        { "FONT|99999999999999999999|x", -1, null },
        { "FONT||x", -1, null },
        { "FONT|500", -1, null },
        { "FONT|-1|x", -1, null },
        { "FONT|+5|x", -1, null },
        { "FONT| 5|x", -1, null },
        { "FONT|5.0|x", -1, null },
        { "FONTS|5|x", -1, null },
    };

    [Theory]
    [MemberData(nameof(FontLinesRead))]
    public void FontLinesGiveTheFallbackAndTheName(string line, int fallback, string? name)
    {
        bool read = FontLines.TryParseFont(Encoding.UTF8.GetBytes(line), out ushort gotFallback, out string gotName);
        Assert.Equal(name is not null, read);
        if (read)
        {
            Assert.Equal(fallback, gotFallback);
            Assert.Equal(name, gotName);
        }
    }

    public static TheoryData<string, int, int[]?> AdvancesLinesRead() => new()
    {
        { "ADVANCES|65|700", 65, [700] },
        { "ADVANCES|0|1,2,3", 0, [1, 2, 3] },
        { "ADVANCES|1114111|0", 0x10FFFF, [0] },
        { "ADVANCES|1114110|4,65534", 0x10FFFE, [4, 65534] },
        { "ADVANCES|128512|" + string.Join(',', Enumerable.Repeat("9", 256)), 0x1F600, Enumerable.Repeat(9, 256).ToArray() },
        { "ADVANCES|32|" + string.Join(',', Enumerable.Repeat("9", 257)), 0, null },
        { "ADVANCES|1114111|1,2", 0, null },
        { "ADVANCES|1114112|1", 0, null },
        { "ADVANCES|65|65535", 0, null },
        { "ADVANCES|65|", 0, null },
        { "ADVANCES|65|1,,2", 0, null },
        { "ADVANCES|65|1,2,", 0, null },
        { "ADVANCES|65|1, 2", 0, null },
        { "ADVANCES|65|-1", 0, null },
        { "ADVANCES||1", 0, null },
        { "ADVANCES|0x41|1", 0, null },
        { "ADVANCES|65", 0, null },
        { "ADVANCES|65|1|2", 0, null },
    };

    [Theory]
    [MemberData(nameof(AdvancesLinesRead))]
    public void AdvancesLinesAreReadWholeOrNotAtAll(string line, int first, int[]? advances)
    {
        Span<ushort> buffer = stackalloc ushort[FontLines.MaxRun];
        bool read = FontLines.TryParseAdvances(Encoding.ASCII.GetBytes(line), out int gotFirst, buffer, out int count);
        Assert.Equal(advances is not null, read);
        if (advances is not null)
        {
            Assert.Equal(first, gotFirst);
            Assert.Equal(advances, buffer[..count].ToArray().Select(a => (int)a));
        }
    }

    [Fact]
    public void AFontLineStartsANewTableThatTheGameGetsBeforeItsNextHook()
    {
        var installed = new List<FontAdvances>();
        var lines = new FontLines(installed.Add);
        void Read(string line) => Assert.True(lines.TryRead(Encoding.UTF8.GetBytes(line)));

        // Advances before any font belong to nothing; malformed lines change nothing.
        Read("ADVANCES|65|10");
        Read("FONT|x|broken");
        lines.Publish();
        Assert.Empty(installed);

        Read("FONT|600|first");
        Read("ADVANCES|65|700,710");
        Read("ADVANCES|66|1,2,");
        Read("ADVANCES|128512|1000");
        Read("ADVANCES|9|50");
        lines.Publish();
        lines.Publish();
        FontAdvances first = Assert.Single(installed);
        Assert.Equal(("first", 600), (first.Name, (int)first.Fallback));
        Assert.Equal(new[] { 700, 710, 600, 1000, 0 }, new[] { 'A', 'B', 'C', 0x1F600, '\t' }.Select(c => (int)first.Advance(c)));

        // A second font forgets everything the first said.
        Read("FONT|300|second");
        Read("ADVANCES|67|5");
        Assert.False(lines.TryRead("FRAME|0|"u8));
        lines.Publish();
        Assert.Equal(2, installed.Count);
        Assert.Equal(new[] { 300, 300, 5, 300 }, new[] { 'A', 'B', 'C', 0x1F600 }.Select(c => (int)installed[1].Advance(c)));
    }

    private static FontAdvances Font()
    {
        var font = new FontAdvances(600, "test");
        font.Set('A', 700);
        font.Set('i', 250);
        font.Set('é', 550);
        font.Set(0x1F600, 1000);
        font.Set(0xFFFD, 900);
        // The engine never draws control characters, whatever its font says.
        font.Set('\r', 4000);
        return font;
    }

    public static TheoryData<string, float, float, float> Measures() => new()
    {
        { "", 20, 0, 20 },
        { "Ai", 20, 19, 20 },
        { "zz", 10, 12, 10 },
        { "Aé😀", 100, 225, 100 },
        // A lone surrogate, either half, is U+FFFD.
        { "\uD83D", 100, 90, 100 },
        { "\uDE00A", 100, 160, 100 },
        { "A\uD83D\uD83D\uDE00", 100, 260, 100 },
        // Control characters take no room; a line feed starts a line, even at the end.
        { "A\r\nii", 10, 7, 20 },
        { "\t\u0085\u007F", 10, 0, 10 },
        { "i\n", 8, 2, 16 },
        { "\n\n", 8, 0, 24 },
        { "i\nAAA\nii", 10, 21, 30 },
        { "Ai", 0, 0, 0 },
        // The cut applies: 4096 of 4097 one-byte characters count.
        { new string('A', 4097), 1, 2867.2f, 1 },
        { new string('A', 4097) + "\nA", 1, 2867.2f, 2 },
    };

    [Theory]
    [MemberData(nameof(Measures))]
    public void MeasuresAreTheWidestLineAndTheLineCount(string text, float size, float width, float height) =>
        Assert.Equal(new TextSize(width, height), Font().Measure(text, size));

    [Theory]
    [InlineData(float.NaN)]
    [InlineData(-1f)]
    [InlineData(-0f)]
    [InlineData(float.NegativeInfinity)]
    public void ANegativeOrNaNSizeMeasuresNothing(float size) =>
        Assert.Equal(default, Font().Measure("Ai\nA", size));

    [Fact]
    public void MeasuresMatchTheRuneByRuneSumBitForBit()
    {
        FontAdvances font = Font();
        string[] pieces = ["A", "i", "é", "z", "😀", "\uD83D", "\uDE00", "\r", "\t", "\n", "\u0085", "\u00A0", "✓", " "];
        var random = new Random(1234);
        for (int round = 0; round < 3000; round++)
        {
            var text = new StringBuilder();
            int count = random.Next(0, round % 50 == 0 ? 3000 : 30);
            for (int i = 0; i < count; i++)
            {
                text.Append(pieces[random.Next(pieces.Length)]);
            }

            float size = round % 7 == 0 ? random.Next(1, 200) : (float)(random.NextDouble() * 1024);
            Assert.Equal(Reference(font, text.ToString(), size), font.Measure(text.ToString(), size));
        }
    }

    /// <summary>The same measure spelled out over Runes, with the cut counted by the UTF-8 encoder.</summary>
    private static TextSize Reference(FontAdvances font, string text, float size)
    {
        string[] lines = text.Split('\n');
        float widest = 0;
        foreach (string line in lines)
        {
            ulong sum = 0;
            int bytes = 0;
            foreach (Rune rune in line.EnumerateRunes())
            {
                bytes += rune.Utf8SequenceLength;
                if (bytes > 4096)
                {
                    break;
                }

                if (rune.Value >= 0x20 && !(rune.Value >= 0x7F && rune.Value <= 0x9F))
                {
                    sum += rune.Value switch
                    {
                        'A' => 700UL,
                        'i' => 250UL,
                        'é' => 550UL,
                        0x1F600 => 1000UL,
                        0xFFFD => 900UL,
                        _ => 600UL,
                    };
                }
            }

            widest = Math.Max(widest, (float)((double)sum * (double)size / 1000.0));
        }

        return new TextSize(widest, lines.Length * size);
    }

    [Fact]
    public void WidthsAreTheDoubleProductRoundedOnceNotFloatArithmetic()
    {
        // Three advances of 1000 at 16.6: float arithmetic rounds twice and lands one float higher.
        var font = new FontAdvances(1000, "");
        float width = font.Measure("abc", 16.6f).Width;
        Assert.Equal(BitConverter.SingleToInt32Bits((float)(3000 * (double)16.6f / 1000)), BitConverter.SingleToInt32Bits(width));
        Assert.NotEqual(BitConverter.SingleToInt32Bits(3000f * 16.6f / 1000f), BitConverter.SingleToInt32Bits(width));
    }

    [Fact]
    public void BeforeAnyFontEveryCharacterIsHalfTheSize()
    {
        Assert.Equal(new TextSize(20, 40), new FontAdvances(FontAdvances.DefaultAdvance, "").Measure("ab\r\né", 20));
        Assert.Equal(new TextSize(0, 10), new FontAdvances(FontAdvances.DefaultAdvance, "").Measure((string?)null, 10));
    }

    [Fact]
    public void TextSizesCompareAndShowTheirNumbers()
    {
        Assert.Equal("TextSize(120, 16)", new TextSize(120, 16).ToString());
        Assert.Equal("TextSize(391.2, 0.5)", new TextSize(391.2f, 0.5f).ToString());
        Assert.True(new TextSize(1, 2) == new TextSize(1, 2));
        Assert.True(new TextSize(1, 2) != new TextSize(2, 1));
        Assert.Equal(new TextSize(0, 0), default);
    }
}

/// <summary>Text through the real host process: the font the engine sends, the lines the game draws.</summary>
public sealed class TextHostTests
{
    private const string Offer = "2:quit,input,alpha,window,text";

    [Fact]
    public void AHostFedAFontMeasuresWithItFromStartOn()
    {
        using HostProcess host = HostProcess.StartTestGame("TextGame", Offer, null);
        Assert.Equal(new[] { "PROTOCOL|2|quit,input,alpha,window,text" }, host.ReadUntil("READY"));
        // "Hello, Vantorel!": H 700, three l at 200, the space 250, the other eleven at the fallback 600.
        host.Send("FONT|600|Test Sans");
        host.Send("ADVANCES|72|700");
        host.Send("ADVANCES|108|200");
        host.Send("ADVANCES|32|250,");
        host.Send("ADVANCES|32|250");
        host.Send("ADVANCES|33|garbage");
        host.Send("START");
        Assert.Equal(new[] { "LOG|Info|measured 391.2 48" }, host.ReadUntil("STARTED"));
        Assert.Equal(
            new[] { "LOG|Info|measured 391.2 48", "RECT|20|40|600|88|0|0|128", "TEXT|32|60|48|255|255|0|255|Hello, Vantorel!" },
            host.Frame());

        // A font is taken at any time, unanswered.
        host.Send("FONT|1000|Wide");
        host.Send("ADVANCES|65|1");
        Assert.Equal(new[] { "RECT|20|40|600|88|0|0|128", "TEXT|32|60|48|255|255|0|255|Hello, Vantorel!" }, host.Frame());
        host.Send("SHUTDOWN");
        host.WaitForExit();
        Assert.Equal("", host.StandardError);
    }

    [Fact]
    public void TwoLinesOfTranslucentTextGoOutOneLineApart()
    {
        using HostProcess host = HostProcess.StartedTestGame("TextLinesGame", out List<string> startLines, protocolOffer: "2:text");
        // No font sent: every character 500, so the widest line (9 characters) is 108 at size 24.
        Assert.Equal(new[] { "LOG|Info|measured 108 48" }, startLines);
        Assert.Equal(
            new[]
            {
                "LOG|Info|measured 108 48",
                "RECT|10|190|400|80|0|0|0",
                "TEXT|16.5|200.25|24|255|255|255|128|Ünïcödé ✓",
                "TEXT|16.5|224.25|24|255|255|255|128|line two",
            },
            host.Frame());
    }

    [Fact]
    public void OnAnEngineWithoutTextTheGameMeasuresHalfWidthsAndDrawsNothing()
    {
        using HostProcess host = HostProcess.StartedTestGame("TextGame", out List<string> startLines, protocolOffer: "2:alpha");
        Assert.Equal(new[] { "LOG|Info|measured 384 48" }, startLines);
        Assert.Equal(
            new[] { "LOG|Info|measured 384 48", "LOG|Warn|Drawing text needs an engine that offers it; DrawText draws nothing here.", "RECT|20|40|600|88|0|0|128" },
            host.Frame());
        Assert.Equal(new[] { "RECT|20|40|600|88|0|0|128" }, host.Frame());
        // Not agreed, a font line is a command this host does not know.
        host.Send("FONT|600|x");
        Assert.Equal(new[] { "ERROR|Unknown command from the engine: 'FONT|600|x'", "RECT|20|40|600|88|0|0|128" }, host.Frame());
    }
}
