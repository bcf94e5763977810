using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

/// <summary>The host's input side: line framing and the FRAME command.</summary>
public sealed class ReaderTests
{
    private static List<string> Lines(string input, int chunkSize, out List<bool> tooLong)
    {
        var reader = new LineReader(new TrickleStream(Encoding.UTF8.GetBytes(input), chunkSize));
        var lines = new List<string>();
        tooLong = new List<bool>();
        while (reader.TryReadLine(out ReadOnlySpan<byte> line))
        {
            lines.Add(Encoding.UTF8.GetString(line));
            tooLong.Add(reader.LastLineTooLong);
        }

        return lines;
    }

    public static TheoryData<string, string[]> Framing() => new()
    {
        { "START\n", new[] { "START" } },
        { "START\r\nFRAME|0|\n", new[] { "START", "FRAME|0|" } },
        { "a\r\r\n", new[] { "a\r" } },          // only one carriage return is dropped
        { "\n\r\n", new[] { "", "" } },
        { " spaced \n", new[] { " spaced " } },  // nothing else is trimmed
        { "done\npartial", new[] { "done" } },   // a line never finished is not a line
        { "", Array.Empty<string>() },
        { "é✓|x\n", new[] { "é✓|x" } },
    };

    [Theory]
    [MemberData(nameof(Framing))]
    public void LinesEndAtLineFeedsWhateverTheReadSizes(string input, string[] expected)
    {
        foreach (int chunk in new[] { 1, 2, 3, 7, 4096 })
        {
            Assert.Equal(expected, Lines(input, chunk, out _));
        }
    }

    [Fact]
    public void LongLinesAreReadWholeAndOverlongOnesAreSkipped()
    {
        string big = new string('x', 100_000);
        Assert.Equal(new[] { big, "after" }, Lines(big + "\nafter\n", 4096, out _));

        string huge = new string('y', LineReader.MaxLineLength + 10);
        List<string> lines = Lines("before\n" + huge + "\nafter\n", 65536, out List<bool> tooLong);
        Assert.Equal(new[] { "before", "", "after" }, lines);
        Assert.Equal(new[] { false, true, false }, tooLong);
    }

    public static TheoryData<string, float, int[]> GoodFrames() => new()
    {
        { "FRAME|0.0166667|", 0.0166667f, Array.Empty<int>() },
        { "FRAME|0|", 0f, Array.Empty<int>() },
        { "FRAME|1e-05|37,65", 1e-05f, new[] { 37, 65 } },
        { "FRAME|2|0,255", 2f, new[] { 0, 255 } },
        { "FRAME|0.25|16,17,39,39", 0.25f, new[] { 16, 17, 39, 39 } },
    };

    [Theory]
    [MemberData(nameof(GoodFrames))]
    public void FrameLinesGiveTheDeltaAndTheKeys(string line, float delta, int[] keys)
    {
        var codes = new int[256];
        Assert.True(FrameLine.TryParse(Encoding.ASCII.GetBytes(line), out float parsed, codes, out int count, out string error), error);
        Assert.Equal(delta, parsed);
        Assert.Equal(keys, codes.Take(count));
    }

    [Theory]
    [InlineData("FRAME|", "without a key field")]
    [InlineData("FRAME||", "not a number")]
    [InlineData("FRAME|abc|", "not a number")]
    [InlineData("FRAME|NaN|", "not a number")]
    [InlineData("FRAME|Infinity|", "not a number")]
    [InlineData("FRAME|0.1|37,", "ends with a comma")]
    [InlineData("FRAME|0.1|,37", "key code that is not a number from 0 to 255: ''")]
    [InlineData("FRAME|0.1|37, 65", "key code that is not a number from 0 to 255: ' 65'")]
    [InlineData("FRAME|0.1|-1", "'-1'")]
    [InlineData("FRAME|0.1|256", "'256'")]
    [InlineData("FRAME|0.1|0065", "'0065'")]
    [InlineData("FRAME|0.1|37|65", "'37|65'")]
    [InlineData("FRAMES|0.1|", "not a FRAME line")]
    public void MalformedFrameLinesSayWhatIsWrong(string line, string expectedFragment)
    {
        Assert.False(FrameLine.TryParse(Encoding.ASCII.GetBytes(line), out _, new int[256], out _, out string error));
        Assert.Contains(expectedFragment, error);
    }

    [Fact]
    public void MoreCodesThanTheTableHoldsIsAnError()
    {
        string line = "FRAME|0.1|" + string.Join(",", Enumerable.Repeat("65", 257));
        Assert.False(FrameLine.TryParse(Encoding.ASCII.GetBytes(line), out _, new int[256], out _, out string error));
        Assert.Contains("more than 256 key codes", error);
    }

    [Fact]
    public void ShownLinesAreShortened()
    {
        Assert.Equal(new string('z', 120) + "...", FrameLine.Show(Encoding.ASCII.GetBytes(new string('z', 500))));
    }

    /// <summary>Hands out its bytes a few at a time, like a pipe under load.</summary>
    private sealed class TrickleStream : MemoryStream
    {
        private readonly int chunkSize;

        public TrickleStream(byte[] bytes, int chunkSize)
            : base(bytes)
        {
            this.chunkSize = chunkSize;
        }

        public override int Read(byte[] buffer, int offset, int count) => base.Read(buffer, offset, Math.Min(count, chunkSize));
    }
}
