namespace Vantorel;

/// <summary>
/// Drawing for the current frame. The engine clears the window before each frame and then draws
/// the rectangles and the text in the order they were drawn, so later ones cover earlier ones.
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

    /// <summary>Draws text in one colour, its top-left corner at (<paramref name="x"/>, <paramref name="y"/>).</summary>
    /// <param name="text">The text; each '\n' starts a new line one <paramref name="size"/> further down. Null draws nothing.</param>
    /// <param name="x">The left edge of the text, in window pixels.</param>
    /// <param name="y">The top edge of the first line, in window pixels (y grows downwards).</param>
    /// <param name="size">The line height in pixels, more than 0 and at most 1024; the letters scale with it.</param>
    /// <param name="color">The colour of the letters; alpha below 255 blends them over what is below.</param>
    /// <remarks>
    /// The text covers no more than the box <see cref="MeasureText"/> gives, from (x, y). Control
    /// characters (tab, carriage return and the like) are not drawn and take no room; a character
    /// the engine's font lacks is drawn as its placeholder. A line longer than 4096 bytes of UTF-8
    /// is cut at a character boundary. A size outside 0 to 1024 (or NaN) draws nothing, with one
    /// warning for the run; so does an engine that cannot draw text.
    /// </remarks>
    /// <example>
    /// <code>
    /// // The score, centred at the top of the window.
    /// string score = $"Score {points}";
    /// TextSize size = Graphics.MeasureText(score, 32);
    /// Graphics.DrawText(score, (Window.Width - size.Width) / 2, 16, 32, Color.White);
    /// </code>
    /// </example>
    public static void DrawText(string text, float x, float y, float size, Color color) =>
        GameOutput.Current.DrawText(text ?? string.Empty, x, y, size, color);

    /// <summary>
    /// The size <see cref="DrawText"/> gives the same text at the same size: the width of the
    /// widest line and the height of all lines (line count times <paramref name="size"/>).
    /// </summary>
    /// <param name="text">The text; each '\n' starts a new line. Null and "" are one empty line.</param>
    /// <param name="size">The line height in pixels.</param>
    /// <returns>The size in pixels; <c>default</c> (0 by 0) for a negative or NaN size.</returns>
    /// <remarks>
    /// The widths come from the engine's font, which it sends before the game starts, so Start can
    /// already measure; the width is exactly the one the engine lays the text out with. On an engine
    /// that cannot draw text every character is half the size wide. Safe to call from any thread.
    /// </remarks>
    /// <example>
    /// <code>
    /// // The score, centred at the top of the window.
    /// string score = $"Score {points}";
    /// TextSize size = Graphics.MeasureText(score, 32);
    /// Graphics.DrawText(score, (Window.Width - size.Width) / 2, 16, 32, Color.White);
    /// </code>
    /// </example>
    public static TextSize MeasureText(string text, float size) =>
        FontAdvances.Current.Measure(text, size);
}
