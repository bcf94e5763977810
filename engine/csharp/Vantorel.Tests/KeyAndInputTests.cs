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

    /// <summary>
    /// Backspace (8) through successive frames, each given as the keys held, then Backspace's
    /// presses and auto-repeats as the engine counted them (null: Backspace held, nothing counted).
    /// Seen in each frame: the press count, then D down, P pressed, T pressed with repeats, R released.
    /// </summary>
    public static TheoryData<string, (int[] Down, int Presses, int Repeats)?[], string> CountedSequences() => new()
    {
        { "held, then auto-repeated", [([8], 1, 0), ([8], 0, 0), ([8], 0, 1), ([8], 0, 2), ([], 0, 0)], "1DPT 0D 0DT 0DT 0R" },
        { "a tap in each of two frames in a row", [([8], 1, 0), ([8], 1, 0), ([], 0, 0)], "1DPT 1DPT 0R" },
        { "taps faster than the frames", [([8], 3, 0), ([], 0, 0), ([8], 255, 0)], "3DPT 0R 255DPT" },
        { "pressed again while held, with repeats", [([8], 1, 2), ([8], 2, 5)], "1DPT 2DPT" },
        { "repeats of a key new to the frames: its edge presses it", [([8], 0, 3)], "1DPT" },
        // Without counts (null: Backspace held, from an older engine or a KEYS line that was lost) the edges press, once.
        { "no counts: the edges", [null, null, ([], 0, 0), null], "1DPT 0D 0R 1DPT" },
        { "no counts, a missing count", [([8], 0, 0), null], "1DPT 0D" },
    };

    [Theory]
    [MemberData(nameof(CountedSequences))]
    public void CountedPressesAndRepeatsComeOnTopOfTheEdges(string name, (int[] Down, int Presses, int Repeats)?[] frames, string expected)
    {
        var state = new KeyboardState();
        var presses = new byte[KeyboardState.KeyCount];
        var repeats = new byte[KeyboardState.KeyCount];
        string seen = string.Join(" ", frames.Select(frame =>
        {
            if (frame is { } counted)
            {
                presses[8] = (byte)counted.Presses;
                repeats[8] = (byte)counted.Repeats;
                state.NextFrame(counted.Down, presses, repeats);
            }
            else
            {
                state.NextFrame(new[] { 8 });
            }

            string flags = (state.IsDown(Key.Back) ? "D" : "") + (state.IsPressed(Key.Back) ? "P" : "")
                + (state.IsPressed(Key.Back, repeat: true) ? "T" : "") + (state.IsReleased(Key.Back) ? "R" : "");
            Assert.Equal(state.IsPressed(Key.Back), state.IsPressed(Key.Back, repeat: false));
            return state.PressCount(Key.Back) + (flags.Length == 0 ? "-" : flags);
        }));
        Assert.True(expected == seen, $"{name}: expected {expected}, saw {seen}");
    }

    [Fact]
    public void CountsAreEachKeysOwnAndLastOneFrame()
    {
        var state = new KeyboardState();
        var presses = new byte[KeyboardState.KeyCount];
        var repeats = new byte[KeyboardState.KeyCount];
        presses[65] = 2;
        repeats[255] = 4;
        repeats[0] = 1;
        // Held already, so no edge presses them.
        state.NextFrame(new[] { 65, 255, 0 });
        state.NextFrame(new[] { 65, 255, 0 }, presses, repeats);
        Assert.Equal((2, true, false), (state.PressCount(Key.A), state.IsPressed(Key.A), state.IsPressed((Key)255)));
        Assert.True(state.IsPressed((Key)255, repeat: true));
        Assert.Equal(0, state.PressCount(Key.B));
        Assert.False(state.IsPressed((Key)256, repeat: true));
        Assert.Equal(0, state.PressCount((Key)(-1)));
        // Short spans count 0 beyond their end.
        state.NextFrame(new[] { 65, 255, 0 }, presses.AsSpan(0, 1), ReadOnlySpan<byte>.Empty);
        Assert.Equal((0, false, false), (state.PressCount(Key.A), state.IsPressed(Key.A), state.IsPressed((Key)255, repeat: true)));
        state.NextFrame(new[] { 65, 255, 0 }, presses, repeats);
        state.Reset();
        Assert.Equal((0, false), (state.PressCount(Key.A), state.IsPressed((Key)255, repeat: true)));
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
        var presses = new byte[KeyboardState.KeyCount];
        var repeats = new byte[KeyboardState.KeyCount];
        presses[(int)Key.Space] = 3;
        repeats[(int)Key.Back] = 1;
        Input.State.NextFrame(new[] { (int)Key.Back });
        Input.State.NextFrame(new[] { (int)Key.Back }, presses, repeats);
        Assert.Equal(3, Input.PressCount(Key.Space));
        Assert.True(Input.IsKeyPressed(Key.Space, repeat: false));
        Assert.False(Input.IsKeyPressed(Key.Back));
        Assert.True(Input.IsKeyPressed(Key.Back, repeat: true));
        Input.State.Reset();
    }
}
