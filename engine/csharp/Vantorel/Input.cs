namespace Vantorel;

/// <summary>
/// The keyboard as the engine saw it at the start of the current frame. Call it from
/// <see cref="Game.Update"/>; the state changes only between frames.
/// </summary>
public static class Input
{
    internal static KeyboardState State { get; } = new();

    /// <summary>Whether the key is held down in this frame.</summary>
    /// <param name="key">The key to test.</param>
    /// <returns>True while the key is down.</returns>
    public static bool IsKeyDown(Key key) => State.IsDown(key);

    /// <summary>Whether the key is up in this frame.</summary>
    /// <param name="key">The key to test.</param>
    /// <returns>True while the key is not down.</returns>
    public static bool IsKeyUp(Key key) => !State.IsDown(key);

    /// <summary>Whether the key went down in this frame: down now, up in the previous frame.</summary>
    /// <param name="key">The key to test.</param>
    /// <returns>True in the one frame in which the key was pressed.</returns>
    public static bool IsKeyPressed(Key key) => State.IsPressed(key);

    /// <summary>Whether the key went up in this frame: up now, down in the previous frame.</summary>
    /// <param name="key">The key to test.</param>
    /// <returns>True in the one frame in which the key was released.</returns>
    public static bool IsKeyReleased(Key key) => State.IsReleased(key);
}
