using System;
using System.Collections.Concurrent;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;

namespace Vantorel.ScriptHost;

/// <summary>
/// The game's <see cref="Image"/> calls and <see cref="Graphics.DrawImage"/> as IMAGE, IMAGE_FREE and
/// SPRITE lines, written into the <see cref="ProtocolWriter"/>'s buffer in order with the drawing.
/// Any thread may call; a load always goes out before the sprites that use it.
/// </summary>
/// <remarks>
/// Loads and frees from before READY (a game's constructor) and from other threads wait in a queue,
/// which goes out before the next sprite the main thread draws and at the writer's next chance
/// (a token, a flush). Without <c>image</c> agreed nothing is sent, with one warning for the run; the
/// mistakes in a draw (no image, a disposed one, NaN or infinite numbers) are each warned about once.
/// </remarks>
internal sealed class ImageLines
{
    internal const string ImageNotSupported = "Drawing images needs an engine that offers them; DrawImage draws nothing here.";

    internal const string NoImage = "DrawImage was given no image (null); nothing is drawn.";

    internal const string ImageDisposed = "DrawImage was given an image that was disposed; nothing is drawn.";

    internal const string ImageNotFinite = "DrawImage was given a position or size that is NaN or infinite; such images are not drawn.";

    // "SPRITE|", the id, eight floats, four bytes, twelve more bars and the line feed.
    private const int MaxSpriteLineLength = 7 + ProtocolNumbers.MaxIdLength + 8 * ProtocolNumbers.MaxFloatLength + 4 * 3 + 12 + 1;

    private readonly ProtocolWriter writer;
    private readonly OutputBuffer output;

    // IMAGE and IMAGE_FREE (a null path) lines waiting to go out: loads from before READY (a game's
    // constructor) and from other threads. Each goes out before the next sprite the main thread draws.
    private readonly ConcurrentQueue<(int Id, string? Path)> waiting = new();

    private int unsupportedWarned;
    private int noImageWarned;
    private int disposedWarned;
    private int notFiniteWarned;

    /// <summary>Image lines written through <paramref name="writer"/>.</summary>
    /// <param name="writer">Whose thread, queue, READY and log the lines go through.</param>
    /// <param name="output">The buffer the lines are formatted into.</param>
    public ImageLines(ProtocolWriter writer, OutputBuffer output)
    {
        this.writer = writer;
        this.output = output;
    }

    /// <summary>Whether the engine agreed to images; <see cref="ProtocolWriter.Level"/> sets it before the game is created.</summary>
    public bool Agreed { get; set; }

    /// <summary>Image.Load, from any thread: an IMAGE line, in order before any sprite of it.</summary>
    public void Load(int id, string path)
    {
        if (!Agreed)
        {
            writer.WarnOnce(ref unsupportedWarned, ImageNotSupported);
            return;
        }

        WriteCommand(id, path);
    }

    /// <summary>Image.Dispose, from any thread: an IMAGE_FREE line.</summary>
    public void Free(int id)
    {
        if (Agreed)
        {
            WriteCommand(id, null);
        }
    }

    /// <summary>
    /// Graphics.DrawImage: one SPRITE line, or nothing for an image or numbers that cannot draw
    /// anything (the mistakes among them warned about once per run).
    /// </summary>
    public void Draw(Image? image, float sourceX, float sourceY, float sourceWidth, float sourceHeight, float x, float y, float width, float height, Color tint)
    {
        if (tint.A == 0)
        {
            return;
        }

        if (!Agreed)
        {
            writer.WarnOnce(ref unsupportedWarned, ImageNotSupported);
            return;
        }

        if (!IsDrawable(image))
        {
            return;
        }

        // A finite number times 0 is 0 (or -0); NaN and the infinities give NaN, which no sum of them can hide.
        if (sourceX * 0 + sourceY * 0 + sourceWidth * 0 + sourceHeight * 0 + x * 0 + y * 0 + width * 0 + height * 0 != 0)
        {
            writer.WarnOnce(ref notFiniteWarned, ImageNotFinite);
            return;
        }

        // Written so that NaN fails too; an empty rectangle (a bar shrunk to nothing) is no mistake.
        if (!(sourceWidth > 0 && sourceHeight > 0 && width > 0 && height > 0))
        {
            return;
        }

        if (!writer.OnOwnerThread)
        {
            Queue(image, sourceX, sourceY, sourceWidth, sourceHeight, x, y, width, height, tint);
            return;
        }

        // Before READY there is no frame to draw into.
        if (!writer.ReadySent)
        {
            return;
        }

        if (!waiting.IsEmpty)
        {
            WriteWaiting();
        }

        WriteSprite(image.Id, sourceX, sourceY, sourceWidth, sourceHeight, x, y, width, height, tint);
    }

    /// <summary>
    /// Whether a sprite of <paramref name="image"/> can be drawn at all: images agreed, an image given,
    /// not disposed, its file readable. Each mistake is warned about once. Any thread.
    /// </summary>
    public bool CanDraw(Image? image)
    {
        if (!Agreed)
        {
            writer.WarnOnce(ref unsupportedWarned, ImageNotSupported);
            return false;
        }

        return IsDrawable(image);
    }

    /// <summary>Writes the queued IMAGE and IMAGE_FREE lines if there are any: a load goes before the first sprite of it. Main thread, after READY.</summary>
    public void WriteWaitingIfAny()
    {
        if (!waiting.IsEmpty)
        {
            WriteWaiting();
        }
    }

    /// <summary>Writes the queued IMAGE and IMAGE_FREE lines. Main thread, after READY.</summary>
    public void WriteWaiting()
    {
        while (waiting.TryDequeue(out (int Id, string? Path) command))
        {
            WriteLine(command.Id, command.Path);
        }
    }

    private bool IsDrawable([System.Diagnostics.CodeAnalysis.NotNullWhen(true)] Image? image)
    {
        if (image is null)
        {
            writer.WarnOnce(ref noImageWarned, NoImage);
            return false;
        }

        if (image.IsDisposed)
        {
            writer.WarnOnce(ref disposedWarned, ImageDisposed);
            return false;
        }

        // An unreadable file (width 0) was said once already, by the engine or Image.Load.
        return image.Width != 0;
    }

    // In a method of its own: a lambda in Draw would make the compiler allocate its closure on every call.
    private void Queue(Image image, float sourceX, float sourceY, float sourceWidth, float sourceHeight, float x, float y, float width, float height, Color tint) =>
        writer.Enqueue(main => main.DrawImage(image, sourceX, sourceY, sourceWidth, sourceHeight, x, y, width, height, tint));

    /// <summary>One SPRITE line. Main thread, after READY.</summary>
    private void WriteSprite(int id, float sourceX, float sourceY, float sourceWidth, float sourceHeight, float x, float y, float width, float height, Color tint)
    {
        if (writer.Draw.Pending)
        {
            writer.Draw.WriteState();
        }

        ref byte line = ref MemoryMarshal.GetReference(output.Reserve(MaxSpriteLineLength));
        "SPRITE|"u8.CopyTo(MemoryMarshal.CreateSpan(ref line, 7));
        int at = 7;
        at += ProtocolNumbers.WriteId(id, ref Unsafe.Add(ref line, at));
        at += ProtocolNumbers.WriteBoxFields(ref Unsafe.Add(ref line, at), sourceX, sourceY, sourceWidth, sourceHeight);
        at += ProtocolNumbers.WriteBoxFields(ref Unsafe.Add(ref line, at), x, y, width, height);
        at += ProtocolNumbers.WriteChannelsAndEnd(ref Unsafe.Add(ref line, at), tint, withAlpha: true);
        output.Commit(at);
    }

    /// <summary>An IMAGE (with a path) or IMAGE_FREE line: written now on the main thread after READY, else queued for the next chance.</summary>
    private void WriteCommand(int id, string? path)
    {
        if (!writer.OnOwnerThread || !writer.ReadySent)
        {
            waiting.Enqueue((id, path));
            return;
        }

        // Whatever waited goes first, so a free never overtakes its load.
        WriteWaiting();
        WriteLine(id, path);
    }

    /// <summary>One IMAGE line, or IMAGE_FREE for a null path. Main thread, after READY.</summary>
    private void WriteLine(int id, string? path)
    {
        ReadOnlySpan<byte> prefix = path is null ? "IMAGE_FREE|"u8 : "IMAGE|"u8;
        int most = prefix.Length + ProtocolNumbers.MaxIdLength + (path is null ? 0 : 1 + Encoding.UTF8.GetMaxByteCount(path.Length)) + 1;
        Span<byte> span = output.Reserve(most);
        prefix.CopyTo(span);
        int at = prefix.Length;
        at += ProtocolNumbers.WriteId(id, ref span[at]);
        if (path is not null)
        {
            span[at++] = (byte)'|';
            // Image.Load sends no path with a line break in it.
            at += Encoding.UTF8.GetBytes(path, span[at..]);
        }

        span[at++] = (byte)'\n';
        output.Commit(at);
    }
}
