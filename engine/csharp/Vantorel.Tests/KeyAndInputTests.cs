using System;
using System.Linq;
using Xunit;

namespace Vantorel.Tests;

public sealed class KeyAndInputTests
{
    [Theory]
    [InlineData(Key.Back, 8)]
    [InlineData(Key.Tab, 9)]
    [InlineData(Key.Enter, 13)]
    [InlineData(Key.Shift, 16)]
    [InlineData(Key.Control, 17)]
    [InlineData(Key.Escape, 27)]
    [InlineData(Key.Space, 32)]
    [InlineData(Key.Left, 37)]
    [InlineData(Key.Up, 38)]
    [InlineData(Key.Right, 39)]
    [InlineData(Key.Down, 40)]
    [InlineData(Key.Delete, 46)]
    [InlineData(Key.NumPad0, 96)]
    [InlineData(Key.F10, 121)]
    [InlineData(Key.OemComma, 188)]
    public void KeysAreWindowsVirtualKeyCodes(Key key, int code) => Assert.Equal(code, (int)key);

    [Theory]
    [InlineData('A', 'Z', Key.A)]
    [InlineData('0', '9', Key.D0)]
    public void LettersAndDigitsAreTheirAsciiCodes(char first, char last, Key firstKey)
    {
        for (char c = first; c <= last; c++)
        {
            Key key = firstKey + (c - first);
            Assert.Equal(c, (int)key);
            Assert.Equal(first == 'A' ? c.ToString() : "D" + c, key.ToString());
        }
    }

    [Fact]
    public void FunctionKeysRunFromF1To112()
    {
        for (int n = 1; n <= 24; n++)
        {
            Assert.Equal(111 + n, (int)Enum.Parse<Key>("F" + n));
        }
    }

    [Fact]
    public void EveryKeyHasItsOwnCode()
    {
        Key[] keys = Enum.GetValues<Key>();
        Assert.Equal(keys.Length, keys.Distinct().Count());
        Assert.All(keys, key => Assert.InRange((int)key, 0, 255));
    }

    /// <summary>
    /// One key (Right, 39) through successive frames: the keys held in each frame, and what
    /// IsDown / IsPressed / IsReleased say about it in that frame.
    /// </summary>
    public static TheoryData<int[][], string> EdgeSequences() => new()
    {
        // Frames are separated by spaces; in each: D down, P pressed, R released, - nothing.
        { new[] { new[] { 39 } }, "DP" },
        { new[] { Array.Empty<int>() }, "-" },
        { new[] { new[] { 39 }, new[] { 39 }, new[] { 39 } }, "DP D D" },
        { new[] { new[] { 39 }, Array.Empty<int>(), Array.Empty<int>() }, "DP R -" },
        { new[] { new[] { 39 }, Array.Empty<int>(), new[] { 39 } }, "DP R DP" },
        { new[] { new[] { 37 }, new[] { 37, 39 }, new[] { 39, 65 }, new[] { 65 } }, "- DP D R" },
        { new[] { new[] { 39, 39 }, new[] { 39 } }, "DP D" },
        // Codes out of range are dropped without touching the others.
        { new[] { new[] { 39, 300, -1 }, new[] { 1000 } }, "DP R" },
    };

    [Theory]
    [MemberData(nameof(EdgeSequences))]
    public void EdgesComeFromSuccessiveFrames(int[][] frames, string expected)
    {
        var state = new KeyboardState();
        string seen = string.Join(" ", frames.Select(keys =>
        {
            state.NextFrame(keys);
            string flags = (state.IsDown(Key.Right) ? "D" : "") + (state.IsPressed(Key.Right) ? "P" : "") + (state.IsReleased(Key.Right) ? "R" : "");
            return flags.Length == 0 ? "-" : flags;
        }));
        Assert.Equal(expected, seen);
    }

    [Fact]
    public void KeysOutsideTheTableAreNeverDown()
    {
        var state = new KeyboardState();
        state.NextFrame(new[] { 255 });
        Assert.True(state.IsDown((Key)255));
        Assert.False(state.IsDown((Key)256));
        Assert.False(state.IsPressed((Key)(-1)));
        Assert.False(state.IsReleased((Key)int.MaxValue));
    }

    [Fact]
    public void ResetForgetsBothFrames()
    {
        var state = new KeyboardState();
        state.NextFrame(new[] { 65 });
        state.Reset();
        Assert.False(state.IsDown(Key.A));
        state.NextFrame(new[] { 65 });
        Assert.True(state.IsPressed(Key.A));
    }

    [Fact]
    public void InputReadsTheSharedState()
    {
        // The static facade over the state the script host updates.
        Input.State.Reset();
        Input.State.NextFrame(new[] { (int)Key.Space });
        Assert.True(Input.IsKeyDown(Key.Space));
        Assert.False(Input.IsKeyUp(Key.Space));
        Assert.True(Input.IsKeyPressed(Key.Space));
        Input.State.NextFrame(ReadOnlySpan<int>.Empty);
        Assert.True(Input.IsKeyUp(Key.Space));
        Assert.True(Input.IsKeyReleased(Key.Space));
        Input.State.Reset();
    }
}
