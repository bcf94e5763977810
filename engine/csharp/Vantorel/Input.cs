namespace Vantorel;

/// <summary>
/// The keyboard, the mouse and the typed text as the engine saw them at the start of the current
/// frame. Call it from <see cref="Game.Update"/>; the state changes only between frames.
/// </summary>
/// <remarks>
/// The mouse and the typed text need an engine that offers them; on an older engine the mouse
/// stays at 0, 0 with no button down, <see cref="MouseWheel"/> is 0 and <see cref="TextTyped"/> is
/// empty. The keys work everywhere; on an older engine a key tapped again before the next frame,
/// or auto-repeated, is not seen again (see <see cref="PressCount"/>).
/// </remarks>
public static class Input
{
    internal static KeyboardState State { get; } = new();

    internal static MouseInput Mouse { get; } = new();

    /// <summary>Whether the key is held down in this frame.</summary>
    /// <param name="key">The key to test.</param>
    /// <returns>True while the key is down.</returns>
    /// <example>
    /// <code>
    /// if (Input.IsKeyDown(Key.Right))
    /// {
    ///     playerX += 200 * deltaSeconds;
    /// }
    /// </code>
    /// </example>
    public static bool IsKeyDown(Key key) => State.IsDown(key);

    /// <summary>Whether the key is up in this frame.</summary>
    /// <param name="key">The key to test.</param>
    /// <returns>True while the key is not down.</returns>
    /// <example><c>bool idle = Input.IsKeyUp(Key.Left) &amp;&amp; Input.IsKeyUp(Key.Right);</c></example>
    public static bool IsKeyUp(Key key) => !State.IsDown(key);

    /// <summary>
    /// Whether the key went down since the previous frame. That includes a key that was down in
    /// the previous frame too, if it was released and pressed again in between, so no tap is lost
    /// however fast the taps come; <see cref="PressCount"/> says how many there were. The OS's
    /// auto-repeats of a held key do not count: ask <see cref="IsKeyPressed(Key, bool)"/> for them.
    /// On an engine that does not count presses, a press is down now and up in the previous frame.
    /// </summary>
    /// <param name="key">The key to test.</param>
    /// <returns>True in each frame in which the key was pressed.</returns>
    /// <example><c>if (Input.IsKeyPressed(Key.Space)) { Jump(); }</c></example>
    public static bool IsKeyPressed(Key key) => State.IsPressed(key);

    /// <summary>
    /// Whether the key went down since the previous frame, as <see cref="IsKeyPressed(Key)"/>, and
    /// with <paramref name="repeat"/> true also in each frame that had one of the auto-repeats the
    /// OS sends while a key is held (after a delay, at the user's repeat rate): what a text field
    /// wants, so a held Backspace goes on deleting. Needs an engine that counts presses for the
    /// repeats (else it is <see cref="IsKeyPressed(Key)"/>).
    /// </summary>
    /// <param name="key">The key to test.</param>
    /// <param name="repeat">True to count the auto-repeats too; false is <see cref="IsKeyPressed(Key)"/>.</param>
    /// <returns>True in each frame in which the key was pressed or, with <paramref name="repeat"/>, auto-repeated.</returns>
    /// <example>
    /// <code>
    /// if (Input.IsKeyPressed(Key.Back, repeat: true) &amp;&amp; playerName.Length > 0)
    /// {
    ///     playerName = playerName[..^1];
    /// }
    /// </code>
    /// </example>
    public static bool IsKeyPressed(Key key, bool repeat) => State.IsPressed(key, repeat);

    /// <summary>
    /// How often the key went down since the previous frame: 0 when it did not, 2 or more for taps
    /// faster than the frames (at most 255 counted), auto-repeats left out. On an engine that does
    /// not count presses, 1 in the frame in which <see cref="IsKeyPressed(Key)"/> is true.
    /// </summary>
    /// <param name="key">The key to count.</param>
    /// <returns>The presses since the previous frame, 0 to 255.</returns>
    /// <example>
    /// <code>
    /// shotsFired += Input.PressCount(Key.Space); // every tap a shot, however fast
    /// </code>
    /// </example>
    public static int PressCount(Key key) => State.PressCount(key);

    /// <summary>Whether the key went up in this frame: up now, down in the previous frame.</summary>
    /// <param name="key">The key to test.</param>
    /// <returns>True in the one frame in which the key was released.</returns>
    /// <example><c>if (Input.IsKeyReleased(Key.Space)) { EndJump(); }</c></example>
    public static bool IsKeyReleased(Key key) => State.IsReleased(key);

    /// <summary>
    /// The pointer's x in client-area pixels from the left edge. Outside the window (while a button
    /// is held and dragged out) it may be negative or beyond <see cref="Window.Width"/>; before the
    /// pointer was ever over the window it is 0. Needs an engine that offers the mouse (else 0).
    /// </summary>
    /// <example>
    /// <code>
    /// Graphics.FillRect(Input.MouseX - 4, Input.MouseY - 4, 8, 8, Color.White); // a cursor
    /// </code>
    /// </example>
    public static float MouseX => Mouse.X;

    /// <summary>
    /// The pointer's y in client-area pixels from the top edge (y grows downwards); see
    /// <see cref="MouseX"/>. Needs an engine that offers the mouse (else 0).
    /// </summary>
    /// <example><c>bool inTopHalf = Input.MouseY &lt; Window.Height / 2;</c></example>
    public static float MouseY => Mouse.Y;

    /// <summary>
    /// Whether the button is down in this frame. A click shorter than a frame still counts as down
    /// in one frame. Needs an engine that offers the mouse (else false).
    /// </summary>
    /// <param name="button">The button to test.</param>
    /// <returns>True while the button is down.</returns>
    /// <example>
    /// <code>
    /// if (Input.IsMouseDown(MouseButton.Left))
    /// {
    ///     Paint(Input.MouseX, Input.MouseY);
    /// }
    /// </code>
    /// </example>
    public static bool IsMouseDown(MouseButton button) => Mouse.IsDown(button);

    /// <summary>
    /// Whether the button went down in this frame: down now, up in the previous frame. Needs an
    /// engine that offers the mouse (else false).
    /// </summary>
    /// <param name="button">The button to test.</param>
    /// <returns>True in the one frame in which the button was pressed.</returns>
    /// <example>
    /// <code>
    /// if (Input.IsMousePressed(MouseButton.Left) &amp;&amp; button.Contains(Input.MouseX, Input.MouseY))
    /// {
    ///     StartGame();
    /// }
    /// </code>
    /// </example>
    public static bool IsMousePressed(MouseButton button) => Mouse.IsPressed(button);

    /// <summary>
    /// Whether the button went up in this frame: up now, down in the previous frame. A click
    /// shorter than a frame is pressed in one frame and released in the next. Needs an engine that
    /// offers the mouse (else false).
    /// </summary>
    /// <param name="button">The button to test.</param>
    /// <returns>True in the one frame in which the button was released.</returns>
    /// <example><c>if (Input.IsMouseReleased(MouseButton.Left)) { Drop(dragged); }</c></example>
    public static bool IsMouseReleased(MouseButton button) => Mouse.IsReleased(button);

    /// <summary>
    /// The wheel notches turned since the previous frame: positive away from the user (scrolling
    /// up), negative towards; 0 when the wheel did not turn. Needs an engine that offers the mouse
    /// (else 0).
    /// </summary>
    /// <example><c>zoom *= MathF.Pow(1.1f, Input.MouseWheel);</c></example>
    public static int MouseWheel => Mouse.Wheel;

    /// <summary>
    /// The characters typed since the previous frame, in the user's keyboard layout (accents and
    /// other scripts included); "" when none. Enter, Tab, Backspace, Escape and Delete are keys,
    /// never text: ask <see cref="IsKeyPressed(Key, bool)"/> for them. Needs an engine that offers typed
    /// text (else always "").
    /// </summary>
    /// <example>
    /// <code>
    /// playerName += Input.TextTyped;
    /// if (Input.IsKeyPressed(Key.Back, repeat: true) &amp;&amp; playerName.Length > 0)
    /// {
    ///     playerName = playerName[..^1];
    /// }
    /// </code>
    /// </example>
    public static string TextTyped => Mouse.Text;
}
