using System;
using System.IO;
using System.Text;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

public sealed class ProtocolWriterTests
{
    private static string Written(Action<ProtocolWriter> write, string? offer = null)
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream, initialCapacity: 16) { Level = ProtocolLevel.Parse(offer) };
        write(writer);
        Assert.True(writer.Flush());
        return Encoding.UTF8.GetString(stream.ToArray());
    }

    [Fact]
    public void RectLinesCarryCoordinatesAndChannels()
    {
        Assert.Equal(
            "RECT|10|20|30|40|255|0|0\nRECT|1.5|-2.25|0.1|1E+10|0|128|7\n",
            Written(writer =>
            {
                writer.FillRect(10, 20, 30, 40, Color.Red);
                writer.FillRect(1.5f, -2.25f, 0.1f, 1e10f, new Color(0, 128, 7));
            }));
    }

    [Theory]
    // Opaque colours go out as RECT, byte for byte as before alpha, whatever was agreed.
    [InlineData(null, 255, "RECT|1.5|-2.25|0.1|1E+10|10|200|7\n")]
    [InlineData("2:alpha", 255, "RECT|1.5|-2.25|0.1|1E+10|10|200|7\n")]
    [InlineData("2:alpha", 254, "FILL|1.5|-2.25|0.1|1E+10|10|200|7|254\n")]
    [InlineData("2:alpha", 128, "FILL|1.5|-2.25|0.1|1E+10|10|200|7|128\n")]
    [InlineData("2:alpha", 1, "FILL|1.5|-2.25|0.1|1E+10|10|200|7|1\n")]
    // Nothing to blend: no line, and nothing to warn about.
    [InlineData("2:alpha", 0, "")]
    [InlineData(null, 0, "")]
    [InlineData("2:quit", 0, "")]
    public void AlphaDecidesBetweenRectFillAndNothing(string? offer, byte alpha, string expected) =>
        Assert.Equal(expected, Written(writer => writer.FillRect(1.5f, -2.25f, 0.1f, 1e10f, new Color(10, 200, 7, alpha)), offer));

    [Theory]
    [InlineData(null)]
    [InlineData("2:quit,input,window")]
    public void TranslucentFillsOnAnEngineWithoutAlphaDrawNothingAndWarnOnce(string? offer)
    {
        string text = Written(
            writer =>
            {
                for (int i = 0; i < 3; i++)
                {
                    writer.FillRect(1, 2, 3, 4, new Color(1, 2, 3, 100));
                    writer.FillRect(5, 6, 7, 8, Color.Red);
                    writer.FillRect(1, 2, 3, 4, Color.White.WithAlpha(254));
                    writer.Flush();
                }
            },
            offer);
        Assert.Equal(
            "LOG|Warn|Transparent colours need an engine that offers them; FillRect with alpha below 255 draws nothing here.\n"
            + "RECT|5|6|7|8|255|0|0\nRECT|5|6|7|8|255|0|0\nRECT|5|6|7|8|255|0|0\n",
            text);
    }

    [Fact]
    public void TranslucentFillsFromOtherThreadsAreQueuedLikeRects()
    {
        Assert.Equal(
            "RECT|1|1|1|1|255|0|0\nFILL|2|2|2|2|0|0|255|9\n",
            Written(
                writer =>
                {
                    writer.FillRect(1, 1, 1, 1, Color.Red);
                    var other = new System.Threading.Thread(() => writer.FillRect(2, 2, 2, 2, Color.Blue.WithAlpha(9)));
                    other.Start();
                    other.Join();
                },
                "2:alpha"));
    }

    [Fact]
    public void TheLastTitleOfAnAnswerGoesOutOncePerChange()
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream) { Level = ProtocolLevel.Parse("2:window") };
        void Answer(params string[] titles)
        {
            foreach (string title in titles)
            {
                writer.SetTitle(title);
            }

            writer.WriteTitleIfChanged();
            writer.WriteToken("END_FRAME"u8);
            writer.Flush();
        }

        Answer("first", "Score: 1 | Lives: 3");
        Answer("Score: 1 | Lives: 3");
        Answer();
        Answer("é ✓ 😀");
        Answer("x", "é ✓ 😀");
        Assert.Equal(
            "TITLE|Score: 1 | Lives: 3\nEND_FRAME\nEND_FRAME\nEND_FRAME\nTITLE|é ✓ 😀\nEND_FRAME\nEND_FRAME\n",
            Encoding.UTF8.GetString(stream.ToArray()));
    }

    [Theory]
    [InlineData(null)]
    [InlineData("2:quit,input,alpha")]
    public void TitlesOnAnEngineWithoutWindowSendNothingAndWarnOnce(string? offer) =>
        Assert.Equal(
            "LOG|Warn|Setting Window.Title needs an engine that offers it; the window keeps its title.\n",
            Written(
                writer =>
                {
                    for (int i = 0; i < 3; i++)
                    {
                        writer.SetTitle("title " + i);
                        writer.WriteTitleIfChanged();
                    }
                },
                offer));

    public static TheoryData<string, string> Titles() => new()
    {
        { "", "" },
        { "Score 10", "Score 10" },
        { "a|b", "a|b" },
        { "two\nlines", "two lines" },
        { "crlf\r\nand\rcr\n", "crlf  and cr " },
        { new string('x', 1024), new string('x', 1024) },
        { new string('x', 1025), new string('x', 1024) },
        // Two-byte characters: 512 fit exactly; of 513, the last goes.
        { new string('é', 512), new string('é', 512) },
        { new string('é', 513), new string('é', 512) },
        { "a" + new string('é', 600), "a" + new string('é', 511) },
        // A three-byte character and a four-byte one (two UTF-16 units) are kept whole or dropped whole.
        { new string('x', 1021) + "✓", new string('x', 1021) + "✓" },
        { new string('x', 1022) + "✓", new string('x', 1022) },
        { new string('x', 1020) + "😀", new string('x', 1020) + "😀" },
        { new string('x', 1021) + "😀y", new string('x', 1021) },
        // An unpaired surrogate is what UTF-8 would send for it: U+FFFD.
        { "a\uD800b", "a\uFFFDb" },
    };

    [Theory]
    [MemberData(nameof(Titles))]
    public void TitlesLoseTheirLineBreaksAndAreCutAtACharacterWithin1024Bytes(string title, string expected)
    {
        string clean = Window.CleanTitle(title);
        Assert.Equal(expected, clean);
        Assert.InRange(Encoding.UTF8.GetByteCount(clean), 0, Window.MaxTitleBytes);
    }

    [Fact]
    public void DrawingAndLoggingOnTheOwnerThreadAllocateNothing()
    {
        var writer = new ProtocolWriter(Stream.Null, initialCapacity: 1 << 20);
        void Frame()
        {
            for (int i = 0; i < 1000; i++)
            {
                writer.FillRect(i, i + 0.5f, 4, -35, new Color(1, 2, 3));
            }

            writer.Log(LogLevel.Info, "a line\nand another");
            writer.WriteToken("END_FRAME"u8);
            writer.Flush();
        }

        Frame();
        long before = GC.GetAllocatedBytesForCurrentThread();
        Frame();
        Assert.Equal(0, GC.GetAllocatedBytesForCurrentThread() - before);
    }

    [Fact]
    public void TranslucentFillsOnTheOwnerThreadAllocateNothingEither()
    {
        foreach (string? offer in new[] { "2:alpha", null })
        {
            var writer = new ProtocolWriter(Stream.Null, initialCapacity: 1 << 20) { Level = ProtocolLevel.Parse(offer) };
            void Frame()
            {
                for (int i = 0; i < 1000; i++)
                {
                    writer.FillRect(i, i + 0.5f, 4, -35, new Color(1, 2, 3, (byte)i));
                }

                writer.WriteToken("END_FRAME"u8);
                writer.Flush();
            }

            // The first frame warns on an engine without alpha; after that nothing is allocated.
            Frame();
            long before = GC.GetAllocatedBytesForCurrentThread();
            Frame();
            Assert.Equal(0, GC.GetAllocatedBytesForCurrentThread() - before);
        }
    }

    [Fact]
    public void OutputFromOtherThreadsIsQueuedForTheNextFlush()
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream);
        writer.FillRect(1, 1, 1, 1, Color.Red);
        var other = new System.Threading.Thread(() =>
        {
            writer.Log(LogLevel.Warn, "from a task\nsecond line");
            writer.FillRect(2, 2, 2, 2, Color.Blue);
            writer.WriteError("task error");
        });
        other.Start();
        other.Join();
        // Log lines are waiting already, in the locked buffer; the rectangle is still queued.
        Assert.Equal("LOG|Warn|from a task\nLOG|Warn|second line\nERROR|task error\nRECT|1|1|1|1|255|0|0\n", Encoding.UTF8.GetString(writer.Pending));
        writer.Flush();
        Assert.Equal(
            "LOG|Warn|from a task\nLOG|Warn|second line\nERROR|task error\nRECT|1|1|1|1|255|0|0\nRECT|2|2|2|2|0|0|255\n",
            Encoding.UTF8.GetString(stream.ToArray()));
    }
}
