using System;
using System.Numerics;

namespace Vantorel;

/// <summary>The level of a log line.</summary>
internal enum LogLevel
{
    Info,
    Warn,
    Error,
}

/// <summary>
/// Where <see cref="Graphics"/> and <see cref="Log"/> send their output. The script host installs
/// the protocol writer here; outside it, rectangles, text and images are dropped and log lines go to the console.
/// </summary>
internal interface IGameOutput
{
    void FillRect(float x, float y, float width, float height, Color color);

    /// <summary>Draws text (never null; may hold line feeds) with its top-left corner at x, y.</summary>
    void DrawText(string text, float x, float y, float size, Color color);

    void Log(LogLevel level, ReadOnlySpan<char> message);

    /// <summary>Asks the engine to end the game after the current frame.</summary>
    void Quit();

    /// <summary>Asks the engine to show a new window title (already cleaned by <see cref="Window"/>) after the current frame.</summary>
    void SetTitle(string title);

    // Images, by default dropped (an output with nowhere to load them); an image keeps the size its header gave.

    /// <summary>Asks the engine to load the image file at <paramref name="path"/> (no line break in it) as image <paramref name="id"/>; any thread.</summary>
    void LoadImage(int id, string path)
    {
    }

    /// <summary>Asks the engine to free image <paramref name="id"/>; any thread.</summary>
    void FreeImage(int id)
    {
    }

    /// <summary>Draws the source rectangle of <paramref name="image"/> (null, disposed or unreadable draws nothing) into the destination, tinted.</summary>
    void DrawImage(Image? image, float sourceX, float sourceY, float sourceWidth, float sourceHeight, float x, float y, float width, float height, Color tint)
    {
    }

    /// <summary>The transform stack, the clip, the blend mode and the shapes; by default an output that keeps no state and draws nothing.</summary>
    IDrawOutput Drawing => NoDrawing.Instance;
}

/// <summary>
/// The drawing state of the frame and the calls that need it: what <see cref="Graphics"/> forwards
/// beyond rectangles, text and plain images. Checks and warnings are the output's.
/// </summary>
internal interface IDrawOutput
{
    /// <summary>The current transform: the product of the stack. Setting one that is not finite or cannot be undone is refused.</summary>
    Matrix3x2 Transform { get; set; }

    BlendMode BlendMode { get; set; }

    bool Antialias { get; set; }

    void Push();

    void Pop();

    void Translate(float dx, float dy);

    void Rotate(float radians);

    void Scale(float sx, float sy);

    void ResetTransform();

    void SetClip(float x, float y, float width, float height);

    void ClearClip();

    void Clear(Color color);

    void DrawLine(float x1, float y1, float x2, float y2, Color color, float width);

    void DrawRect(float x, float y, float width, float height, Color color, float lineWidth);

    /// <summary>A disc for <paramref name="filled"/>, else a ring <paramref name="lineWidth"/> wide inside the radius.</summary>
    void DrawCircle(float centerX, float centerY, float radius, Color color, float lineWidth, bool filled);

    /// <summary>The polygon filled for <paramref name="filled"/>, else its closed outline.</summary>
    void DrawPolygon(ReadOnlySpan<Vector2> points, Color color, float lineWidth, bool filled);

    void DrawImage(Image? image, float x, float y, in DrawOptions options);
}

/// <summary>Drawing that goes nowhere: no state kept, nothing drawn (the game runs outside the script host).</summary>
internal sealed class NoDrawing : IDrawOutput
{
    public static readonly NoDrawing Instance = new();

    public Matrix3x2 Transform
    {
        get => Matrix3x2.Identity;
        set { }
    }

    public BlendMode BlendMode
    {
        get => BlendMode.Alpha;
        set { }
    }

    public bool Antialias
    {
        get => true;
        set { }
    }

    public void Push()
    {
    }

    public void Pop()
    {
    }

    public void Translate(float dx, float dy)
    {
    }

    public void Rotate(float radians)
    {
    }

    public void Scale(float sx, float sy)
    {
    }

    public void ResetTransform()
    {
    }

    public void SetClip(float x, float y, float width, float height)
    {
    }

    public void ClearClip()
    {
    }

    public void Clear(Color color)
    {
    }

    public void DrawLine(float x1, float y1, float x2, float y2, Color color, float width)
    {
    }

    public void DrawRect(float x, float y, float width, float height, Color color, float lineWidth)
    {
    }

    public void DrawCircle(float centerX, float centerY, float radius, Color color, float lineWidth, bool filled)
    {
    }

    public void DrawPolygon(ReadOnlySpan<Vector2> points, Color color, float lineWidth, bool filled)
    {
    }

    public void DrawImage(Image? image, float x, float y, in DrawOptions options)
    {
    }
}

internal static class GameOutput
{
    private static IGameOutput current = ConsoleOutput.Instance;

    public static IGameOutput Current
    {
        get => current;
        set => current = value ?? ConsoleOutput.Instance;
    }

    private sealed class ConsoleOutput : IGameOutput
    {
        public static readonly ConsoleOutput Instance = new();

        public void FillRect(float x, float y, float width, float height, Color color)
        {
        }

        public void DrawText(string text, float x, float y, float size, Color color)
        {
        }

        public void Log(LogLevel level, ReadOnlySpan<char> message) =>
            Console.Out.WriteLine($"[{level}] {message}");

        // Without an engine there is no run to end, and no window to name.
        public void Quit()
        {
        }

        public void SetTitle(string title)
        {
        }
    }
}
