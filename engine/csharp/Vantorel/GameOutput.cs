using System;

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
