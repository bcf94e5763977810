namespace Vantorel;

/// <summary>The game window as the engine opens it, from the project's project.json.</summary>
public static class Window
{
    /// <summary>The width of the drawing area (the client area) in pixels; 1280 unless project.json says otherwise.</summary>
    public static int Width => Size.Width;

    /// <summary>The height of the drawing area (the client area) in pixels; 720 unless project.json says otherwise.</summary>
    public static int Height => Size.Height;

    /// <summary>The window title; "Vantorel" unless project.json says otherwise.</summary>
    public static string Title => Project.GetString("title", ProjectFile.DefaultTitle);

    /// <summary>Worked out on first use, from the same bytes as <see cref="Project"/>.</summary>
    private static class Size
    {
        internal static readonly int Width;
        internal static readonly int Height;

        static Size() => (Width, Height) = ProjectFile.ReadClientSize(Project.Bytes);
    }
}
