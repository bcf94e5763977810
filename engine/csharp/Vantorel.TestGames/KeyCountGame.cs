using System;

namespace Vantorel.TestGames;

/// <summary>
/// Logs, once per frame, what it sees of A and Backspace: each key's press count and flags (D
/// down, P pressed, T pressed or auto-repeated, R released, - none), then running totals: A's
/// presses and the frames in which A was pressed, Backspace's presses and the frames in which it
/// only auto-repeated.
/// </summary>
public sealed class KeyCountGame : Game
{
    private int presses;
    private int pressedFrames;
    private int backPresses;
    private int backRepeatFrames;

    protected override void Start() => Log.Info("key counts started");

    protected override void Update(float deltaSeconds)
    {
        presses += Input.PressCount(Key.A);
        pressedFrames += Input.IsKeyPressed(Key.A) ? 1 : 0;
        backPresses += Input.PressCount(Key.Back);
        backRepeatFrames += Input.IsKeyPressed(Key.Back, repeat: true) && !Input.IsKeyPressed(Key.Back) ? 1 : 0;
        Log.Info(FormattableString.Invariant(
            $"keys A {Input.PressCount(Key.A)} {Flags(Key.A)} Back {Input.PressCount(Key.Back)} {Flags(Key.Back)} totals A {presses} in {pressedFrames} Back {backPresses} repeats {backRepeatFrames}"));
    }

    private static string Flags(Key key)
    {
        string flags = (Input.IsKeyDown(key) ? "D" : "") + (Input.IsKeyPressed(key) ? "P" : "")
            + (Input.IsKeyPressed(key, repeat: true) ? "T" : "") + (Input.IsKeyReleased(key) ? "R" : "");
        return flags.Length == 0 ? "-" : flags;
    }
}
