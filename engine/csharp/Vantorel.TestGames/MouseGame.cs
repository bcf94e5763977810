using System;

namespace Vantorel.TestGames;

/// <summary>
/// Logs what it sees of the mouse, the typed text and the window size: once in Start, then once
/// per frame; a button's flags are D (down), P (pressed), R (released) or - (none).
/// </summary>
public sealed class MouseGame : Game
{
    protected override void Start() => Log.Info(FormattableString.Invariant($"start size {Window.Width}x{Window.Height}"));

    protected override void Update(float deltaSeconds) =>
        Log.Info(FormattableString.Invariant(
            $"mouse {Input.MouseX} {Input.MouseY} left {Flags(MouseButton.Left)} right {Flags(MouseButton.Right)} middle {Flags(MouseButton.Middle)} wheel {Input.MouseWheel} size {Window.Width}x{Window.Height} text [{Input.TextTyped}]"));

    private static string Flags(MouseButton button)
    {
        string flags = (Input.IsMouseDown(button) ? "D" : "") + (Input.IsMousePressed(button) ? "P" : "") + (Input.IsMouseReleased(button) ? "R" : "");
        return flags.Length == 0 ? "-" : flags;
    }
}
