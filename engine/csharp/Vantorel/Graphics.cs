namespace Vantorel;

/// <summary>
/// Drawing for the current frame. The engine clears the window before each frame and then draws
/// the rectangles, the text and the images in the order they were drawn, so later ones cover earlier ones.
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

    /// <summary>Draws a whole image at its own size, its top-left corner at (<paramref name="x"/>, <paramref name="y"/>).</summary>
    /// <param name="image">An image from <see cref="Image.Load"/>. Null or a disposed image draws nothing (one warning for the run).</param>
    /// <param name="x">The left edge, in window pixels.</param>
    /// <param name="y">The top edge, in window pixels (y grows downwards).</param>
    /// <param name="tint">Multiplies every pixel, alpha included: white (the default) leaves the image as it is,
    /// <c>Color.White.WithAlpha(128)</c> draws it half-transparent, <c>Color.Red</c> keeps only its red.</param>
    /// <remarks>
    /// The image's transparent pixels show what is below. An image whose file could not be read
    /// (its size is 0 by 0) draws nothing; the engine said why when it was loaded. So does an
    /// engine that cannot draw images, with one warning for the run.
    /// </remarks>
    /// <example>
    /// <code>
    /// Image ship = Image.Load("ship.png");   // once, in Start
    /// Graphics.DrawImage(ship, shipX, shipY); // every frame
    /// Graphics.DrawImage(ship, shipX + 4, shipY + 4, new Color(0, 0, 0, 96)); // its shadow
    /// </code>
    /// </example>
    public static void DrawImage(Image image, float x, float y, Color? tint = null)
    {
        float width = image?.Width ?? 0;
        float height = image?.Height ?? 0;
        GameOutput.Current.DrawImage(image, 0, 0, width, height, x, y, width, height, tint ?? Color.White);
    }

    /// <summary>Draws a whole image scaled to <paramref name="width"/> by <paramref name="height"/> pixels (nearest neighbour: pixel art stays crisp).</summary>
    /// <param name="image">An image from <see cref="Image.Load"/>. Null or a disposed image draws nothing (one warning for the run).</param>
    /// <param name="x">The left edge, in window pixels.</param>
    /// <param name="y">The top edge, in window pixels (y grows downwards).</param>
    /// <param name="width">The width drawn, in pixels; 0 or less draws nothing.</param>
    /// <param name="height">The height drawn, in pixels; 0 or less draws nothing.</param>
    /// <param name="tint">Multiplies every pixel, alpha included; white (the default) leaves the image as it is.</param>
    /// <remarks>
    /// The image covers the pixels whose centres fall inside the rectangle (at whole numbers exactly
    /// the pixels <see cref="FillRect"/> would), and each shows only the image's own pixels. A
    /// position or size that is NaN or infinite draws nothing, with one warning for the run.
    /// </remarks>
    /// <example>
    /// <code>
    /// // A 16 by 16 tile, four times as large.
    /// Graphics.DrawImage(tile, 0, 0, 64, 64);
    /// </code>
    /// </example>
    public static void DrawImage(Image image, float x, float y, float width, float height, Color? tint = null) =>
        GameOutput.Current.DrawImage(image, 0, 0, image?.Width ?? 0, image?.Height ?? 0, x, y, width, height, tint ?? Color.White);

    /// <summary>
    /// Draws one part of an image (a cell of a sprite sheet, say) into a rectangle of the window,
    /// scaled to it nearest-neighbour.
    /// </summary>
    /// <param name="image">An image from <see cref="Image.Load"/>. Null or a disposed image draws nothing (one warning for the run).</param>
    /// <param name="sourceX">The left edge of the part, in the image's pixels from its left.</param>
    /// <param name="sourceY">The top edge of the part, in the image's pixels from its top.</param>
    /// <param name="sourceWidth">The width of the part in the image's pixels; 0 or less draws nothing.</param>
    /// <param name="sourceHeight">The height of the part in the image's pixels; 0 or less draws nothing.</param>
    /// <param name="x">The left edge drawn to, in window pixels.</param>
    /// <param name="y">The top edge drawn to, in window pixels (y grows downwards).</param>
    /// <param name="width">The width drawn, in pixels; 0 or less draws nothing.</param>
    /// <param name="height">The height drawn, in pixels; 0 or less draws nothing.</param>
    /// <param name="tint">Multiplies every pixel, alpha included; white (the default) leaves the image as it is.</param>
    /// <remarks>
    /// The part covers the pixels whose centres fall inside the rectangle drawn to, and each of them
    /// shows a pixel of the part only, never of a neighbouring cell, at any position and scale.
    /// Where the part reaches past the image's edges, nothing is drawn and what is below shows. A
    /// number that is NaN or infinite draws nothing, with one warning for the run.
    /// </remarks>
    /// <example>
    /// <code>
    /// // A sheet of 32 by 32 cells in a row: cell `frame`, drawn twice as large.
    /// int frame = (int)(time * 8) % 4;
    /// Graphics.DrawImage(sheet, frame * 32, 0, 32, 32, playerX, playerY, 64, 64);
    /// // The same cell, red and half-transparent.
    /// Graphics.DrawImage(sheet, frame * 32, 0, 32, 32, ghostX, ghostY, 64, 64, Color.Red.WithAlpha(128));
    /// </code>
    /// </example>
    public static void DrawImage(Image image, float sourceX, float sourceY, float sourceWidth, float sourceHeight,
        float x, float y, float width, float height, Color? tint = null) =>
        GameOutput.Current.DrawImage(image, sourceX, sourceY, sourceWidth, sourceHeight, x, y, width, height, tint ?? Color.White);
}
