using System;

namespace Vantorel;

/// <summary>
/// Key-down flags of this frame and the previous one, indexed by virtual-key code, with the
/// presses and auto-repeats the engine counted since the previous frame (where it counts them).
/// Pressed is a counted press or an edge between the two frames; released is an edge.
/// </summary>
internal sealed class KeyboardState
{
    public const int KeyCount = 256;

    private bool[] current = new bool[KeyCount];
    private bool[] previous = new bool[KeyCount];
    private readonly byte[] presses = new byte[KeyCount];
    private readonly byte[] repeats = new byte[KeyCount];

    /// <summary>Moves to a new frame in which exactly <paramref name="downKeys"/> are held, with no counts.</summary>
    /// <remarks>Codes outside 0 to 255 are ignored; the caller reports them.</remarks>
    public void NextFrame(ReadOnlySpan<int> downKeys) => NextFrame(downKeys, default, default);

    /// <summary>
    /// Moves to a new frame in which exactly <paramref name="downKeys"/> are held, each key pressed
    /// and auto-repeated as often as the counts (indexed by code; shorter spans, empty ones
    /// included, count 0 for the codes beyond them) say.
    /// </summary>
    public void NextFrame(ReadOnlySpan<int> downKeys, ReadOnlySpan<byte> pressCounts, ReadOnlySpan<byte> repeatCounts)
    {
        (previous, current) = (current, previous);
        Array.Clear(current);
        foreach (int code in downKeys)
        {
            if ((uint)code < KeyCount)
            {
                current[code] = true;
            }
        }

        Array.Clear(presses);
        Array.Clear(repeats);
        pressCounts[..Math.Min(pressCounts.Length, KeyCount)].CopyTo(presses);
        repeatCounts[..Math.Min(repeatCounts.Length, KeyCount)].CopyTo(repeats);
    }

    /// <summary>Forgets everything, as before the first frame.</summary>
    public void Reset()
    {
        Array.Clear(current);
        Array.Clear(previous);
        Array.Clear(presses);
        Array.Clear(repeats);
    }

    public bool IsDown(Key key) => Get(current, key);

    /// <summary>
    /// A press the engine counted, or (where it counts none, or a count was lost) down now and up
    /// in the previous frame: the edge alone misses a key released and pressed again between two frames.
    /// </summary>
    public bool IsPressed(Key key) => PressCount(key) > 0;

    /// <summary>As <see cref="IsPressed(Key)"/>, or, with <paramref name="repeat"/>, an auto-repeat of the held key.</summary>
    public bool IsPressed(Key key, bool repeat) => IsPressed(key) || repeat && Count(repeats, key) > 0;

    /// <summary>The presses counted since the previous frame; at least 1 on an edge.</summary>
    public int PressCount(Key key) => Math.Max(Count(presses, key), IsEdge(key) ? 1 : 0);

    public bool IsReleased(Key key) => !Get(current, key) && Get(previous, key);

    private bool IsEdge(Key key) => Get(current, key) && !Get(previous, key);

    private static bool Get(bool[] flags, Key key) => (uint)key < KeyCount && flags[(int)key];

    private static int Count(byte[] counts, Key key) => (uint)key < KeyCount ? counts[(int)key] : 0;
}
