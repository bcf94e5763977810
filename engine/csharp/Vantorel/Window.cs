using System;
using System.Text;
using System.Threading;

namespace Vantorel;

/// <summary>The game window: its drawing area's size and its title.</summary>
public static class Window
{
    /// <summary>The most UTF-8 bytes of a title; a longer one is cut at a character boundary.</summary>
    internal const int MaxTitleBytes = 1024;

    // The client size the engine reported for this frame: width in the high 32 bits, height in
    // the low ones, so a game thread never sees one half of a resize; -1 until the first report.
    private static long clientSize = -1;

    private static readonly object TitleGate = new();

    // The title the game set; null while it has set none (the window shows project.json's).
    private static string? title;

    /// <summary>
    /// The width of the drawing area (the client area) in pixels, as it is in this frame: a resize
    /// is seen from the next frame on. Before the first frame, and on an engine that does not report
    /// the size, it is project.json's width (1280 unless it says otherwise).
    /// </summary>
    /// <example>
    /// <code>
    /// // A bar along the bottom, whatever the window's size.
    /// Graphics.FillRect(0, Window.Height - 20, Window.Width, 20, Color.DarkGray);
    /// </code>
    /// </example>
    public static int Width
    {
        get
        {
            long size = Volatile.Read(ref clientSize);
            return size < 0 ? ProjectSize.Width : (int)(size >> 32);
        }
    }

    /// <summary>
    /// The height of the drawing area (the client area) in pixels, as it is in this frame; see
    /// <see cref="Width"/>. Before the first frame, and on an engine that does not report the size,
    /// it is project.json's height (720 unless it says otherwise).
    /// </summary>
    /// <example><c>float centreY = Window.Height / 2f;</c></example>
    public static int Height
    {
        get
        {
            long size = Volatile.Read(ref clientSize);
            return size < 0 ? ProjectSize.Height : (int)size;
        }
    }

    /// <summary>
    /// The window title: project.json's ("Vantorel" unless it says otherwise) until the game sets
    /// one. Setting it changes the window's title after the current frame; setting the same text
    /// again changes nothing. Line breaks become spaces, and a title longer than 1024 bytes of
    /// UTF-8 is cut at a character boundary; the getter returns the title as the window shows it.
    /// </summary>
    /// <remarks>
    /// Changing the title needs an engine that offers it; an older engine keeps its title (the
    /// getter still returns the new one) and the game logs one warning for the whole run.
    /// </remarks>
    /// <exception cref="ArgumentNullException">The value set is null.</exception>
    /// <example>
    /// <code>
    /// Window.Title = $"Asteroids - score {score}";
    /// </code>
    /// </example>
    public static string Title
    {
        get => title ?? ProjectTitle;
        set
        {
            ArgumentNullException.ThrowIfNull(value);
            string clean = CleanTitle(value);
            // Under the lock, so that the engine is told the titles in the order the getter had them.
            lock (TitleGate)
            {
                if (clean == Title)
                {
                    return;
                }

                title = clean;
                GameOutput.Current.SetTitle(clean);
            }
        }
    }

    /// <summary>The title the engine gave the window, from project.json.</summary>
    internal static string ProjectTitle => Project.GetString("title", ProjectFile.DefaultTitle);

    /// <summary>Takes the client size the engine reported for the frame about to run.</summary>
    internal static void SetClientSize(int width, int height) =>
        Volatile.Write(ref clientSize, ((long)width << 32) | (uint)height);

    /// <summary>
    /// The title as a window can show it and one protocol line can carry it: each line break
    /// becomes a space, and it is cut to at most <see cref="MaxTitleBytes"/> bytes of UTF-8
    /// without splitting a character. Unpaired surrogates become U+FFFD, as UTF-8 would send them.
    /// </summary>
    internal static string CleanTitle(string text)
    {
        var clean = new StringBuilder(Math.Min(text.Length, MaxTitleBytes));
        Span<char> units = stackalloc char[2];
        int bytes = 0;
        foreach (Rune rune in text.EnumerateRunes())
        {
            bytes += rune.Utf8SequenceLength;
            if (bytes > MaxTitleBytes)
            {
                break;
            }

            if (rune.Value is '\n' or '\r')
            {
                clean.Append(' ');
            }
            else
            {
                clean.Append(units[..rune.EncodeToUtf16(units)]);
            }
        }

        return clean.Length == text.Length && clean.Equals(text.AsSpan()) ? text : clean.ToString();
    }

    /// <summary>Worked out on first use, from the same bytes as <see cref="Project"/>.</summary>
    private static class ProjectSize
    {
        internal static readonly int Width;
        internal static readonly int Height;

        static ProjectSize() => (Width, Height) = ProjectFile.ReadClientSize(Project.Bytes);
    }
}
