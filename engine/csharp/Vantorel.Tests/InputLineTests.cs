using System;
using System.Linq;
using System.Text;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

/// <summary>The INPUT line the engine sends before each FRAME, and the mouse state it feeds.</summary>
public sealed class InputLineTests
{
    [Theory]
    [InlineData("INPUT|12|99.5|0|0|1280|720|", 12f, 99.5f, 0, 0, 1280, 720, "")]
    [InlineData("INPUT|-3|1e-05|7|-3|0|0|x", -3f, 1e-05f, 7, -3, 0, 0, "x")]
    [InlineData("INPUT|1e+06|-0|1|2147483647|1|1|a", 1e6f, -0f, 1, 2147483647, 1, 1, "a")]
    [InlineData("INPUT|-1.5E+3|3.40282e+38|2|-2147483648|7680|4320|", -1500f, 3.40282e+38f, 2, int.MinValue, 7680, 4320, "")]
    // Bits the host does not know yet are kept here; the mouse state ignores them.
    [InlineData("INPUT|0|0|255|0|1|1|", 0f, 0f, 255, 0, 1, 1, "")]
    // The text is everything after the sixth bar, bars and blanks included.
    [InlineData("INPUT|0|0|0|0|1|1||", 0f, 0f, 0, 0, 1, 1, "|")]
    [InlineData("INPUT|0|0|0|0|1|1|a|b||c| ", 0f, 0f, 0, 0, 1, 1, "a|b||c| ")]
    [InlineData("INPUT|0|0|0|0|1|1|ä€😀 |", 0f, 0f, 0, 0, 1, 1, "ä€😀 |")]
    [InlineData("INPUT|0|0|0|0|1|1|INPUT|1|2|3|4|5|6|", 0f, 0f, 0, 0, 1, 1, "INPUT|1|2|3|4|5|6|")]
    public void GoodLinesGiveEveryField(string line, float x, float y, int buttons, int wheel, int width, int height, string text)
    {
        Assert.True(InputLine.TryParse(Encoding.UTF8.GetBytes(line), out FrameInput input, out string error), error);
        Assert.Equal(new FrameInput(x, y, buttons, wheel, width, height, text), input);
        Assert.Equal(BitConverter.SingleToInt32Bits(x), BitConverter.SingleToInt32Bits(input.MouseX));
    }

    [Fact]
    public void HugeTextWithBarsComesThroughWhole()
    {
        string text = string.Concat(Enumerable.Range(0, 20000).Select(i => i % 3 == 0 ? "|" : i % 3 == 1 ? "é" : "😀"));
        Assert.True(InputLine.TryParse(Encoding.UTF8.GetBytes("INPUT|1|2|0|0|3|4|" + text), out FrameInput input, out _));
        Assert.Equal(text, input.Text);
        Assert.Equal((1f, 2f, 3, 4), (input.MouseX, input.MouseY, input.Width, input.Height));
    }

    [Fact]
    public void TextThatIsNotUtf8BecomesReplacementCharacters()
    {
        byte[] line = [.. "INPUT|0|0|0|0|1|1|a"u8, 0xFF, 0xC3, (byte)'b'];
        Assert.True(InputLine.TryParse(line, out FrameInput input, out _));
        Assert.Equal("a\uFFFD\uFFFDb", input.Text);
    }

    [Theory]
    [InlineData("INPUT|", "with 1 field where 7 belong")]
    [InlineData("INPUT|1|2|0|0|800", "with 5 fields where 7 belong")]
    [InlineData("INPUT|1|2|0|0|800|600", "with 6 fields where 7 belong")]
    [InlineData("INPUT||2|0|0|1|1|", "mouse x")]
    [InlineData("INPUT|x|2|0|0|1|1|", "mouse x")]
    [InlineData("INPUT| 1|2|0|0|1|1|", "mouse x")]
    [InlineData("INPUT|1,5|2|0|0|1|1|", "mouse x")]
    [InlineData("INPUT|inf|2|0|0|1|1|", "mouse x")]
    [InlineData("INPUT|Infinity|2|0|0|1|1|", "mouse x")]
    [InlineData("INPUT|1e39|2|0|0|1|1|", "mouse x")]
    [InlineData("INPUT|1|nan|0|0|1|1|", "mouse y")]
    [InlineData("INPUT|1|NaN|0|0|1|1|", "mouse y")]
    [InlineData("INPUT|1|0x10|0|0|1|1|", "mouse y")]
    [InlineData("INPUT|1|2||0|1|1|", "buttons")]
    [InlineData("INPUT|1|2|-1|0|1|1|", "buttons")]
    [InlineData("INPUT|1|2|1.0|0|1|1|", "buttons")]
    [InlineData("INPUT|1|2|0x1|0|1|1|", "buttons")]
    [InlineData("INPUT|1|2|0|1.5|1|1|", "wheel")]
    [InlineData("INPUT|1|2|0|-|1|1|", "wheel")]
    [InlineData("INPUT|1|2|0|--1|1|1|", "wheel")]
    [InlineData("INPUT|1|2|0|2147483648|1|1|", "wheel")]
    [InlineData("INPUT|1|2|0|-2147483649|1|1|", "wheel")]
    [InlineData("INPUT|1|2|0|99999999999|1|1|", "wheel")]
    [InlineData("INPUT|1|2|0|0|-5|1|", "width")]
    [InlineData("INPUT|1|2|0|0|4294967296|1|", "width")]
    [InlineData("INPUT|1|2|0|0|1| 1|", "height")]
    [InlineData("INPUT|1|2|0|0|1|1 |", "height")]
    public void MalformedLinesAreRefusedWithTheFieldNamed(string line, string fragment)
    {
        Assert.False(InputLine.TryParse(Encoding.UTF8.GetBytes(line), out FrameInput input, out string error));
        Assert.Equal(default, input);
        Assert.Contains(fragment, error, StringComparison.Ordinal);
        Assert.Contains(line, error, StringComparison.Ordinal);
    }

    [Fact]
    public void AGarbageLineIsShownShortened()
    {
        string line = "INPUT|" + new string('9', 5000) + "|0|0|0|1|1|";
        Assert.False(InputLine.TryParse(Encoding.ASCII.GetBytes(line), out _, out string error));
        Assert.InRange(error.Length, 1, 400);
    }

    /// <summary>
    /// The left button through successive frames: the bitmask of each frame (-1: a frame without a
    /// good INPUT line, which repeats the last state), and what the state says about it.
    /// </summary>
    public static TheoryData<int[], string> EdgeSequences() => new()
    {
        // Frames are separated by spaces; in each: D down, P pressed, R released, - nothing.
        { new[] { 1 }, "DP" },
        { new[] { 0 }, "-" },
        { new[] { 1, 1, 1 }, "DP D D" },
        // A click shorter than a frame: down in one frame, up in the next.
        { new[] { 1, 0, 0 }, "DP R -" },
        { new[] { 1, 0, 1, 0 }, "DP R DP R" },
        // Other buttons do not touch the left one; unknown bits are ignored.
        { new[] { 2, 3, 7, 6, 8 }, "- DP D R -" },
        { new[] { 9, 8, 9 }, "DP R DP" },
        // A frame without a report keeps a held button down without a new edge.
        { new[] { 1, -1, -1, 0 }, "DP D D R" },
        { new[] { 1, 0, -1 }, "DP R -" },
    };

    [Theory]
    [MemberData(nameof(EdgeSequences))]
    public void ButtonEdgesComeFromSuccessiveFrames(int[] frames, string expected)
    {
        var state = new MouseInput();
        string seen = string.Join(" ", frames.Select(buttons =>
        {
            if (buttons < 0)
            {
                state.RepeatFrame();
            }
            else
            {
                state.NextFrame(0, 0, buttons, 0, "");
            }

            string flags = (state.IsDown(MouseButton.Left) ? "D" : "") + (state.IsPressed(MouseButton.Left) ? "P" : "") + (state.IsReleased(MouseButton.Left) ? "R" : "");
            return flags.Length == 0 ? "-" : flags;
        }));
        Assert.Equal(expected, seen);
    }

    [Fact]
    public void EachButtonHasItsBitAndOthersAreNeverDown()
    {
        var state = new MouseInput();
        foreach ((int bits, MouseButton button) in new[] { (1, MouseButton.Left), (2, MouseButton.Right), (4, MouseButton.Middle) })
        {
            state.NextFrame(0, 0, bits, 0, "");
            Assert.Equal(new[] { button }, Enum.GetValues<MouseButton>().Where(state.IsDown));
        }

        state.NextFrame(0, 0, -1, 0, "");
        Assert.False(state.IsDown((MouseButton)3));
        Assert.False(state.IsDown((MouseButton)(-1)));
        Assert.False(state.IsPressed((MouseButton)31));
    }

    [Fact]
    public void AFrameWithoutAReportKeepsThePositionAndForgetsWheelAndText()
    {
        var state = new MouseInput();
        state.NextFrame(10.5f, -3f, 2, 4, "hé");
        Assert.Equal((10.5f, -3f, 4, "hé"), (state.X, state.Y, state.Wheel, state.Text));
        state.RepeatFrame();
        Assert.Equal((10.5f, -3f, 0, ""), (state.X, state.Y, state.Wheel, state.Text));
        Assert.True(state.IsDown(MouseButton.Right));
        state.Reset();
        Assert.Equal((0f, 0f, 0, ""), (state.X, state.Y, state.Wheel, state.Text));
        Assert.False(state.IsDown(MouseButton.Right));
    }
}
