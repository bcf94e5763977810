using System;
using System.Collections.Concurrent;
using System.Linq;
using System.Threading;

namespace Vantorel;

/// <summary>
/// An image file loaded once by the engine and drawn with <see cref="Graphics.DrawImage(Image, float, float, Color?)"/>
/// as often as the game likes: each draw is a short command, the pixels stay in the engine.
/// </summary>
/// <remarks>
/// The engine reads PNG, JPEG, BMP, GIF (its first frame) and TGA files of up to 8192 by 8192
/// pixels. A file it cannot use is reported by the engine in one error line naming the file, and
/// the image then draws nothing. <see cref="Dispose"/> frees the image in the engine; images the
/// game never disposes are freed when the game ends, or when a new build of it takes over.
/// There is no finalizer: an image is freed at a moment the game chooses, never in the middle of
/// a frame because the garbage collector ran.
/// </remarks>
/// <example>
/// <code>
/// private Image player = null!;
///
/// protected override void Start() => player = Image.Load("assets/player.png");
///
/// protected override void Update(float deltaSeconds) =>
///     Graphics.DrawImage(player, (Window.Width - player.Width) / 2, 100);
/// </code>
/// </example>
public sealed class Image : IDisposable
{
    // The last id handed out; ids go up from 1 and are never used twice in a run.
    private static long lastId;

    // Every image not yet freed, so that a new build's swap can free the old game's.
    private static readonly ConcurrentDictionary<int, Image> Loaded = new();

    private int disposed;

    internal Image(int id, string path, int width, int height)
    {
        Id = id;
        Path = path;
        Width = width;
        Height = height;
    }

    /// <summary>The width in pixels, from the file's header; 0 when the header could not be read.</summary>
    public int Width { get; }

    /// <summary>The height in pixels, from the file's header; 0 when the header could not be read.</summary>
    public int Height { get; }

    /// <summary>The path the image was loaded from, as the game gave it.</summary>
    public string Path { get; }

    /// <summary>The engine's name for the image: 1 and up; 0 for an image that was never sent.</summary>
    internal int Id { get; }

    internal bool IsDisposed => Volatile.Read(ref disposed) != 0;

    /// <summary>The last id handed out so far in this run.</summary>
    internal static long LastId => Interlocked.Read(ref lastId);

    /// <summary>
    /// Loads an image file: the engine decodes it once, and the game draws it every frame from then on.
    /// Returns at once, with <see cref="Width"/> and <see cref="Height"/> read from the file's header.
    /// </summary>
    /// <param name="path">The file, relative to the project folder (the game's working folder) or absolute.</param>
    /// <returns>The image; never null. A file that is missing or not an image gives an image that draws nothing.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="path"/> is null.</exception>
    /// <remarks>
    /// Callable from any thread, and already in the game's constructor: the engine gets the image
    /// before anything draws it. An engine too old to draw images loads nothing (one warning for
    /// the run), but the size is still read from the file.
    /// </remarks>
    /// <example>
    /// <code>
    /// Image sheet = Image.Load("sprites.png");
    /// Log.Info($"the sheet is {sheet.Width} by {sheet.Height}");
    /// </code>
    /// </example>
    public static Image Load(string path)
    {
        ArgumentNullException.ThrowIfNull(path);
        long next = Interlocked.Increment(ref lastId);
        if (next > int.MaxValue)
        {
            Log.Error($"Cannot load image \"{Shown(path)}\": more than {int.MaxValue} images were loaded in this run.");
            return Unsent(path);
        }

        if (path.AsSpan().IndexOfAny('\r', '\n') >= 0)
        {
            // The engine's commands are lines: such a path cannot reach it, so it is said here.
            Log.Error($"Cannot load image \"{Shown(path)}\": the path holds a line break.");
            return Unsent(path);
        }

        (int width, int height) = ImageHeader.ReadFile(path);
        var image = new Image((int)next, path, width, height);
        Loaded[image.Id] = image;
        GameOutput.Current.LoadImage(image.Id, path);
        return image;
    }

    /// <summary>
    /// Frees the image in the engine; drawing it afterwards draws nothing. Calling it again does nothing.
    /// Callable from any thread.
    /// </summary>
    public void Dispose()
    {
        if (Interlocked.Exchange(ref disposed, 1) != 0 || Id == 0)
        {
            return;
        }

        Loaded.TryRemove(Id, out _);
        GameOutput.Current.FreeImage(Id);
    }

    /// <summary>Shows the path and size, for logs and the debugger.</summary>
    public override string ToString() => $"Image(\"{Path}\", {Width}x{Height})";

    /// <summary>Frees every image still loaded whose id is in <paramref name="first"/> to <paramref name="last"/>; a reload frees the old game's this way.</summary>
    internal static void FreeLoaded(long first, long last)
    {
        // In id order, so the lines come out the same in every run.
        foreach (Image image in Loaded.Values.Where(image => image.Id >= first && image.Id <= last).OrderBy(image => image.Id))
        {
            image.Dispose();
        }
    }

    // Its 0 by 0 size makes every draw of it a no-op, without a warning: the error was said.
    private static Image Unsent(string path) => new(0, path, 0, 0);

    private static string Shown(string path) => path.Replace("\r", "\\r").Replace("\n", "\\n");
}
