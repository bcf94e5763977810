using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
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

    [Theory]
    [InlineData(0f, "0")]
    [InlineData(-0f, "-0")]
    [InlineData(10f, "10")]
    [InlineData(-250f, "-250")]
    [InlineData(1.5f, "1.5")]
    [InlineData(0.1f, "0.1")]
    [InlineData(2.25f, "2.25")]
    [InlineData(0.0166667f, "0.0166667")]
    [InlineData(1e-05f, "1E-05")]
    [InlineData(9999999f, "9999999")]
    [InlineData(16777216f, "16777216")]
    [InlineData(1e10f, "1E+10")]
    [InlineData(float.MaxValue, "3.4028235E+38")]
    [InlineData(-float.Epsilon, "-1E-45")]
    [InlineData(float.NaN, "NaN")]
    [InlineData(float.PositiveInfinity, "Infinity")]
    [InlineData(float.NegativeInfinity, "-Infinity")]
    public void FloatsAreShortInvariantText(float value, string expected)
    {
        Span<byte> text = stackalloc byte[32];
        int length = ProtocolWriter.WriteFloat(value, text);
        Assert.Equal(expected, Encoding.ASCII.GetString(text[..length]));
    }

    [Fact]
    public void FloatsReadBackToTheSameValue()
    {
        // Park-Miller values spread over many magnitudes, including fractions of whole pixels.
        long state = 12345;
        Span<byte> text = stackalloc byte[32];
        for (int i = 0; i < 20000; i++)
        {
            state = state * 16807 % 2147483647;
            float value = BitConverter.Int32BitsToSingle((int)(state * 2)) is var bits && float.IsFinite(bits) ? bits : i / 7f;
            int length = ProtocolWriter.WriteFloat(value, text);
            float back = float.Parse(Encoding.ASCII.GetString(text[..length]), CultureInfo.InvariantCulture);
            Assert.Equal(BitConverter.SingleToInt32Bits(value), BitConverter.SingleToInt32Bits(back));
        }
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
    public void ManyRectsGrowTheBufferAndGoOutInOrder()
    {
        string text = Written(writer =>
        {
            for (int i = 0; i < 5000; i++)
            {
                writer.FillRect(i, i * 0.5f, 4, 35, new Color((byte)i, (byte)(i >> 8), 9));
            }
        });
        string[] lines = text.Split('\n');
        Assert.Equal(5001, lines.Length);
        Assert.Equal("", lines[^1]);
        for (int i = 0; i < 5000; i += 997)
        {
            Assert.Equal(FormattableString.Invariant($"RECT|{i}|{i * 0.5f}|4|35|{(byte)i}|{(byte)(i >> 8)}|9"), lines[i]);
        }
    }

    [Theory]
    [InlineData("Info", "hello", "LOG|Info|hello\n")]
    [InlineData("Warn", "disk low", "LOG|Warn|disk low\n")]
    [InlineData("Error", "a|b", "LOG|Error|a|b\n")]
    [InlineData("Info", "", "LOG|Info|\n")]
    [InlineData("Info", "ends with a break\n", "LOG|Info|ends with a break\n")]
    [InlineData("Info", "a\nb", "LOG|Info|a\nLOG|Info|b\n")]
    [InlineData("Info", "a\r\nb", "LOG|Info|a\nLOG|Info|b\n")]
    [InlineData("Info", "a\rb", "LOG|Info|a\nLOG|Info|b\n")]
    [InlineData("Info", "a\n\rb", "LOG|Info|a\nLOG|Info|\nLOG|Info|b\n")]
    [InlineData("Warn", "a\n\nb", "LOG|Warn|a\nLOG|Warn|\nLOG|Warn|b\n")]
    [InlineData("Info", "x\nEND_FRAME\nRECT|1|2|3|4|5|6|7", "LOG|Info|x\nLOG|Info|END_FRAME\nLOG|Info|RECT|1|2|3|4|5|6|7\n")]
    [InlineData("Info", "é ✓", "LOG|Info|é ✓\n")]
    public void LogMessagesBecomeOneLogLinePerLine(string level, string message, string expected) =>
        Assert.Equal(expected, Written(writer => writer.Log(Enum.Parse<LogLevel>(level), message)));

    [Theory]
    [InlineData("plain", "ERROR|plain\n")]
    [InlineData("two\nlines", "ERROR|two lines\n")]
    [InlineData("crlf\r\nand\rcr", "ERROR|crlf  and cr\n")]
    [InlineData("", "ERROR|\n")]
    public void ErrorsStayOnOneLine(string message, string expected) =>
        Assert.Equal(expected, Written(writer => writer.WriteError(message)));

    [Fact]
    public void NothingGoesOutBeforeTheFlushAndAFlushEmptiesTheBuffer()
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream);
        writer.Log(LogLevel.Info, "x");
        writer.WriteToken("READY"u8);
        Assert.Equal(0, stream.Length);
        Assert.Equal("LOG|Info|x\nREADY\n", Encoding.UTF8.GetString(writer.Pending));
        writer.Flush();
        Assert.Equal(0, writer.Pending.Length);
        writer.WriteToken("END_FRAME"u8);
        writer.Flush();
        Assert.Equal("LOG|Info|x\nREADY\nEND_FRAME\n", Encoding.UTF8.GetString(stream.ToArray()));
    }

    [Fact]
    public void LogLinesGoAheadOfTheRectanglesOfTheirFlushInTheirOwnOrder()
    {
        // The engine logs lines as they come and draws at the frame's end, so only the log lines'
        // own order and the token's place at the end can be seen.
        Assert.Equal(
            "LOG|Info|one\nERROR|two\nLOG|Warn|three\nRECT|1|1|1|1|255|0|0\nRECT|2|2|2|2|0|0|255\nEND_FRAME\n",
            Written(writer =>
            {
                writer.FillRect(1, 1, 1, 1, Color.Red);
                writer.Log(LogLevel.Info, "one");
                writer.WriteError("two");
                writer.FillRect(2, 2, 2, 2, Color.Blue);
                writer.Log(LogLevel.Warn, "three");
                writer.WriteToken("END_FRAME"u8);
            }));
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
    public void AnOrdinaryFrameGoesOutInOneWrite()
    {
        var stream = new CountingStream();
        var writer = new ProtocolWriter(stream);
        for (int i = 0; i < 300; i++)
        {
            writer.FillRect(i, i, 4, 4, Color.White);
        }

        writer.Log(LogLevel.Info, "frame done");
        writer.WriteToken("END_FRAME"u8);
        Assert.Equal(0, stream.Writes);
        writer.Flush();
        Assert.Equal(1, stream.Writes);
    }

    [Fact]
    public void AHugeFrameIsSentAheadInWholeLines()
    {
        var stream = new CountingStream();
        var writer = new ProtocolWriter(stream);
        for (int i = 0; i < 10000; i++)
        {
            writer.FillRect(i, i, 4, 4, Color.White);
        }

        writer.WriteToken("END_FRAME"u8);
        writer.Flush();

        // A few large writes, never one per line, each ending on a line feed.
        byte[] all = stream.ToArray();
        Assert.InRange(stream.Writes, 2, all.Length / ProtocolWriter.SendAheadBytes + 2);
        Assert.All(stream.WriteEnds, end => Assert.Equal((byte)'\n', all[end - 1]));
        string[] lines = Encoding.UTF8.GetString(all).Split('\n');
        Assert.Equal(10002, lines.Length);
        Assert.Equal("RECT|9999|9999|4|4|255|255|255", lines[9999]);
        Assert.Equal("END_FRAME", lines[10000]);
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

    [Fact]
    public void LogLinesSentFromAnotherThreadMidFrameStayWholeInOrderAndAreNeverSentTwice()
    {
        // The hook watch sends log lines while the main thread is still drawing and sending ahead.
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream, initialCapacity: 256);
        using var stop = new System.Threading.ManualResetEventSlim();
        using var sending = new System.Threading.ManualResetEventSlim();
        int sends = 0;
        var watch = new System.Threading.Thread(() =>
        {
            while (!stop.IsSet)
            {
                writer.SendLogsNow();
                sends++;
                sending.Set();
            }
        });
        watch.Start();
        // On a busy machine the thread may start late: the frame begins once it sends.
        Assert.True(sending.Wait(TimeSpan.FromSeconds(30)));
        for (int i = 0; i < 20000; i++)
        {
            writer.FillRect(i, 0, 1, 1, Color.White);
            if (i % 7 == 0)
            {
                writer.Log(LogLevel.Info, FormattableString.Invariant($"line {i}\nsecond {i}"));
            }
        }

        stop.Set();
        watch.Join();
        writer.WriteToken("END_FRAME"u8);
        writer.Flush();

        string[] lines = Encoding.UTF8.GetString(stream.ToArray()).Split('\n');
        Assert.Equal("", lines[^1]);
        Assert.Equal("END_FRAME", lines[^2]);
        Assert.Equal(
            Enumerable.Range(0, 20000).Select(i => FormattableString.Invariant($"RECT|{i}|0|1|1|255|255|255")),
            lines.Where(line => line.StartsWith("RECT|", StringComparison.Ordinal)));
        Assert.Equal(
            Enumerable.Range(0, 20000).Where(i => i % 7 == 0).SelectMany(i => new[] { FormattableString.Invariant($"LOG|Info|line {i}"), FormattableString.Invariant($"LOG|Info|second {i}") }),
            lines.Where(line => line.StartsWith("LOG|", StringComparison.Ordinal)));
        Assert.Equal(lines.Length - 2, lines.Count(line => line.StartsWith("RECT|", StringComparison.Ordinal) || line.StartsWith("LOG|", StringComparison.Ordinal)));
        Assert.True(sends > 0);
    }

    [Fact]
    public void AClosedOutputIsReportedNotThrown()
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream);
        stream.Dispose();
        writer.WriteToken("READY"u8);
        Assert.False(writer.Flush());
    }

    private sealed class CountingStream : MemoryStream
    {
        public int Writes { get; private set; }

        /// <summary>The stream length after each write.</summary>
        public List<int> WriteEnds { get; } = new();

        public override void Write(byte[] buffer, int offset, int count)
        {
            Writes++;
            base.Write(buffer, offset, count);
            WriteEnds.Add((int)Length);
        }

        public override void Write(ReadOnlySpan<byte> buffer)
        {
            Writes++;
            base.Write(buffer);
            WriteEnds.Add((int)Length);
        }
    }
}
