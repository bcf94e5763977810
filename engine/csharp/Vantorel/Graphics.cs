namespace Vantorel;

/// <summary>
/// Drawing for the current frame. The engine clears the window before each frame and then fills
/// the rectangles in the order they were drawn, so later ones cover earlier ones.
/// </summary>
public static class Graphics
{
    /// <summary>Fills a rectangle with a colour: opaque, or blended over what is below it.</summary>
    /// <param name="x">The left edge, in window pixels from the left of the client area.</param>
    /// <param name="y">The top edge, in window pixels from the top of the client area (y grows downwards).</param>
    /// <param name="width">The width in pixels.</param>
    /// <param name="height">The height in pixels.</param>
    /// <param name="color">The fill colour; its alpha says how much of what is below shows through.</param>
    /// <remarks>
    /// The engine turns the edges into whole pixels by dropping the fraction, so draw at whole
    /// numbers for crisp results. A colour with alpha 0 draws nothing. A colour with alpha between
    /// 1 and 254 needs an engine that offers transparency; an older engine draws nothing for it
    /// and the game logs one warning for the whole run.
    /// </remarks>
    /// <example>
    /// <code>
    /// Graphics.FillRect(0, 0, Window.Width, Window.Height, Color.CornflowerBlue);
    /// // A half-transparent shadow under the player.
    /// Graphics.FillRect(playerX + 4, playerY + 4, 32, 32, new Color(0, 0, 0, 128));
    /// </code>
    /// </example>
    public static void FillRect(float x, float y, float width, float height, Color color) =>
        GameOutput.Current.FillRect(x, y, width, height, color);
}
