namespace Vantorel;

/// <summary>
/// The mouse and the typed text of this frame, with the buttons of the previous frame:
/// pressed and released are the edges between the two, as for keys.
/// </summary>
internal sealed class MouseInput
{
    // Bit n is MouseButton n: 1 left, 2 right, 4 middle, as the engine sends them.
    private const int KnownButtons = 0b111;

    private int current;
    private int previous;

    public float X { get; private set; }

    public float Y { get; private set; }

    public int Wheel { get; private set; }

    public string Text { get; private set; } = string.Empty;

    /// <summary>
    /// Moves to a new frame with the engine's report for it. Buttons is the bitmask of those down
    /// (or pressed since the last frame); unknown bits are ignored.
    /// </summary>
    public void NextFrame(float x, float y, int buttons, int wheel, string text)
    {
        previous = current;
        current = buttons & KnownButtons;
        X = x;
        Y = y;
        Wheel = wheel;
        Text = text;
    }

    /// <summary>
    /// Moves to a new frame that brought no report of its own: position and buttons stay as they
    /// were (so nothing is pressed or released), and nothing was scrolled or typed.
    /// </summary>
    public void RepeatFrame() => NextFrame(X, Y, current, 0, string.Empty);

    /// <summary>Forgets everything, as before the first frame.</summary>
    public void Reset() => (current, previous, X, Y, Wheel, Text) = (0, 0, 0f, 0f, 0, string.Empty);

    public bool IsDown(MouseButton button) => (current & Bit(button)) != 0;

    public bool IsPressed(MouseButton button) => (current & ~previous & Bit(button)) != 0;

    public bool IsReleased(MouseButton button) => (~current & previous & Bit(button)) != 0;

    private static int Bit(MouseButton button) => (uint)button < 3 ? 1 << (int)button : 0;
}
