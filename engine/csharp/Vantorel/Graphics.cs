namespace Vantorel;

/// <summary>
/// Drawing for the current frame. The engine clears the window before each frame and then fills
/// the rectangles in the order they were drawn, so later ones cover earlier ones.
/// </summary>
public static class Graphics
{
    /// <summary>Fills a rectangle with a solid colour.</summary>
    /// <param name="x">The left edge, in window pixels from the left of the client area.</param>
    /// <param name="y">The top edge, in window pixels from the top of the client area (y grows downwards).</param>
    /// <param name="width">The width in pixels.</param>
    /// <param name="height">The height in pixels.</param>
    /// <param name="color">The fill colour.</param>
    /// <remarks>
    /// The engine turns the edges into whole pixels by dropping the fraction, so draw at whole
    /// numbers for crisp results.
    /// </remarks>
    public static void FillRect(float x, float y, float width, float height, Color color) =>
        GameOutput.Current.FillRect(x, y, width, height, color);
}
