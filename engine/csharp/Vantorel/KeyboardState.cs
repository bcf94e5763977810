using System;

namespace Vantorel;

/// <summary>
/// Key-down flags of this frame and the previous one, indexed by virtual-key code.
/// Pressed and released are the edges between the two.
/// </summary>
internal sealed class KeyboardState
{
    public const int KeyCount = 256;

    private bool[] current = new bool[KeyCount];
    private bool[] previous = new bool[KeyCount];

    /// <summary>Moves to a new frame in which exactly <paramref name="downKeys"/> are held.</summary>
    /// <remarks>Codes outside 0 to 255 are ignored; the caller reports them.</remarks>
    public void NextFrame(ReadOnlySpan<int> downKeys)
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
    }

    /// <summary>Forgets everything, as before the first frame.</summary>
    public void Reset()
    {
        Array.Clear(current);
        Array.Clear(previous);
    }

    public bool IsDown(Key key) => Get(current, key);

    public bool IsPressed(Key key) => Get(current, key) && !Get(previous, key);

    public bool IsReleased(Key key) => !Get(current, key) && Get(previous, key);

    private static bool Get(bool[] flags, Key key) => (uint)key < KeyCount && flags[(int)key];
}
