using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

/// <summary>
/// The buffer under the writer: what waits, when it goes out and in how many writes, log lines from
/// any thread, an engine that has gone. Driven through the writer, as the host drives it.
/// </summary>
public sealed class OutputBufferTests
{
    private static string Written(Action<ProtocolWriter> write)
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream, initialCapacity: 16);
        write(writer);
        Assert.True(writer.Flush());
        return Encoding.UTF8.GetString(stream.ToArray());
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
        Assert.InRange(stream.Writes, 2, all.Length / OutputBuffer.SendAheadBytes + 2);
        Assert.All(stream.WriteEnds, end => Assert.Equal((byte)'\n', all[end - 1]));
        string[] lines = Encoding.UTF8.GetString(all).Split('\n');
        Assert.Equal(10002, lines.Length);
        Assert.Equal("RECT|9999|9999|4|4|255|255|255", lines[9999]);
        Assert.Equal("END_FRAME", lines[10000]);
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
