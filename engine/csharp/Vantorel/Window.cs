using System;

namespace Vantorel;

/// <summary>The game window as the engine opens it, from the project's project.json.</summary>
public static class Window
{
    private static readonly Lazy<(int Width, int Height)> Size = new(() => ProjectFile.ReadClientSize(Project.Bytes));

    /// <summary>The width of the drawing area (the client area) in pixels; 1280 unless project.json says otherwise.</summary>
    public static int Width => Size.Value.Width;

    /// <summary>The height of the drawing area (the client area) in pixels; 720 unless project.json says otherwise.</summary>
    public static int Height => Size.Value.Height;

    /// <summary>The window title; "Vantorel" unless project.json says otherwise.</summary>
    public static string Title => Project.GetString("title", ProjectFile.DefaultTitle);
}
