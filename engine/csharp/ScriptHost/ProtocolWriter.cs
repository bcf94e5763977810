using System;
using System.Collections.Concurrent;
using System.Globalization;
using System.IO;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

namespace Vantorel.ScriptHost;

/// <summary>
/// Everything the script host says to the engine goes through here: lines are formatted straight
/// into byte buffers that go out in a single write at each flush (once per frame).
/// Game output (rectangles, text, images, log lines) arrives through <see cref="IGameOutput"/>.
/// </summary>
/// <remarks>
/// The thread that created the writer (the host's main thread, which runs every game hook) writes
/// rectangles, text and tokens into the main buffer without locking: that is the per-rectangle path.
/// Rectangles and text from other threads (a game's tasks and timers) are queued and go out with the next
/// flush. Log and error lines, from any thread, go into a small locked buffer of their own, which
/// every flush sends ahead of the main buffer, and which <see cref="SendLogsNow"/> can send from
/// another thread while a hook is still running: so a game stuck in its update is still heard.
/// Log lines keep their order among themselves; inside one frame they may come before
/// rectangles drawn earlier, which the engine cannot tell apart (it draws at the frame's end).
/// No text from game code can end up at the start of a line other than behind a LOG| prefix.
/// </remarks>
internal sealed class ProtocolWriter : IGameOutput
{
    // The longest float text ("-1.17549435E-38" and the like) with room to spare.
    internal const int MaxFloatLength = 16;

    // "RECT|", four floats, three bytes (written three at a time), six more bars and the line feed.
    private const int MaxRectLineLength = 5 + 4 * MaxFloatLength + 3 * 3 + 6 + 1;

    // FILL is RECT with one more bar and byte.
    private const int MaxFillLineLength = MaxRectLineLength + 1 + 3;

    // "TEXT|", three floats, four bytes and seven more bars: everything before the text.
    private const int MaxTextHeaderLength = 5 + 3 * MaxFloatLength + 4 * 3 + 7;

    // "SPRITE|", the id, eight floats, four bytes, twelve more bars and the line feed.
    private const int MaxSpriteLineLength = 7 + 10 + 8 * MaxFloatLength + 4 * 3 + 12 + 1;

    // The largest line height the engine draws text at.
    internal const float MaxTextSize = 1024f;

    // Decimal text of every byte value, four bytes each: up to three digits, then the digit count.
    private static readonly byte[] ByteText = BuildByteText();

    // "00" to "99".
    private static readonly byte[] DigitPairs = BuildDigitPairs();

    /// <summary>Pending bytes past which a frame's output is sent ahead of its end.</summary>
    internal const int SendAheadBytes = 16 * 1024;

    internal const string QuitNotSupported = "Game.Quit() is not supported by this engine; the game keeps running.";

    internal const string AlphaNotSupported = "Transparent colours need an engine that offers them; FillRect with alpha below 255 draws nothing here.";

    internal const string TitleNotSupported = "Setting Window.Title needs an engine that offers it; the window keeps its title.";

    internal const string TextNotSupported = "Drawing text needs an engine that offers it; DrawText draws nothing here.";

    internal const string TextSizeOutOfRange = "DrawText size must be more than 0 and at most 1024; text at other sizes is not drawn.";

    internal const string ImageNotSupported = "Drawing images needs an engine that offers them; DrawImage draws nothing here.";

    internal const string NoImage = "DrawImage was given no image (null); nothing is drawn.";

    internal const string ImageDisposed = "DrawImage was given an image that was disposed; nothing is drawn.";

    internal const string ImageNotFinite = "DrawImage was given a position or size that is NaN or infinite; such images are not drawn.";

    private readonly Stream output;

    // Held for every write to the output, and for the use of `outgoing`.
    private readonly object outputGate = new();
    private readonly Thread owner = Thread.CurrentThread;
    private readonly ConcurrentQueue<Action<ProtocolWriter>> foreign = new();
    private byte[] buffer;
    private int length;
    private bool engineGone;

    // Log and error lines waiting to go out; any thread appends under logGate. Nothing slow
    // happens under it (no write to the output), so logging never waits for the engine to read.
    private readonly object logGate = new();
    private byte[] logLines = new byte[1024];
    private int logLength;

    // Where a flush puts the log lines (and, behind them, the main buffer) for its single write.
    private byte[] outgoing = new byte[1024];

    private int quitWarned;
    private volatile bool quitRequested;
    private bool quitSent;

    private ProtocolLevel level = ProtocolLevel.Base;
    private bool alphaAgreed;
    private bool windowAgreed;
    private bool textAgreed;
    private int alphaWarned;
    private int titleWarned;
    private int textWarned;
    private int textSizeWarned;
    private bool imageAgreed;
    private int imageWarned;
    private int noImageWarned;
    private int imageDisposedWarned;
    private int imageNotFiniteWarned;

    // IMAGE and IMAGE_FREE (a null path) lines waiting to go out: loads from before READY (a game's
    // constructor) and from other threads. Each goes out before the next sprite the main thread draws.
    private readonly ConcurrentQueue<(int Id, string? Path)> imageCommands = new();

    // Set once READY is written: before it, the engine takes no line of a feature.
    private volatile bool readySent;

    // The title the game set last, waiting for the end of the frame; null when there is none.
    private string? pendingTitle;

    // The title last sent; null while none was (the window shows project.json's).
    private string? sentTitle;

    public ProtocolWriter(Stream output, int initialCapacity = 64 * 1024)
    {
        this.output = output;
        buffer = new byte[initialCapacity];
        Sounds = new SoundLines(this);
    }

    /// <summary>The game's sounds: their lines go out through this writer, in order with the drawing.</summary>
    public SoundLines Sounds { get; }

    /// <summary>What the engine and the host agreed beyond the base lines; set before the game is created.</summary>
    public ProtocolLevel Level
    {
        get => level;
        set
        {
            level = value;
            alphaAgreed = value.Supports(ProtocolLevel.Alpha);
            windowAgreed = value.Supports(ProtocolLevel.Window);
            textAgreed = value.Supports(ProtocolLevel.Text);
            imageAgreed = value.Supports(ProtocolLevel.Image);
        }
    }

    /// <summary>The bytes waiting for the next flush: the log lines, then the main buffer.</summary>
    public ReadOnlySpan<byte> Pending
    {
        get
        {
            lock (logGate)
            {
                byte[] all = new byte[logLength + length];
                logLines.AsSpan(0, logLength).CopyTo(all);
                buffer.AsSpan(0, length).CopyTo(all.AsSpan(logLength));
                return all;
            }
        }
    }

    /// <summary>Writes a whole-line token such as READY or END_FRAME.</summary>
    public void WriteToken(ReadOnlySpan<byte> token)
    {
        DrainForeign();
        Span<byte> span = Reserve(token.Length + 1);
        token.CopyTo(span);
        span[token.Length] = (byte)'\n';
        length += token.Length + 1;
    }

    /// <summary>Writes READY: from here on the engine takes the lines of the agreed features, so loads waiting for it go out next.</summary>
    public void WriteReady()
    {
        WriteToken("READY"u8);
        readySent = true;
    }

    /// <summary>
    /// Writes one whole line, its line feed included, in order with the drawing: at once on the main
    /// thread (behind what other threads queued before), with the next flush from any other.
    /// </summary>
    public void WriteLine(byte[] line)
    {
        if (Thread.CurrentThread != owner)
        {
            QueueLine(line);
            return;
        }

        DrainForeign();
        AppendLine(line);
    }

    private void AppendLine(byte[] line)
    {
        line.CopyTo(Reserve(line.Length));
        length += line.Length;
    }

    /// <summary>Writes an ERROR line, from any thread; line breaks in the message become spaces so that it stays one line.</summary>
    public void WriteError(string message)
    {
        lock (logGate)
        {
            AppendLogLine("ERROR|"u8, message.AsSpan(), replaceLineBreaks: true);
        }
    }

    /// <summary>
    /// Sends an ERROR line at once from any thread, behind the log lines waiting before it: for a
    /// process that is about to die. The main buffer (rectangles, tokens) stays where it is.
    /// </summary>
    public void WriteErrorNow(string message)
    {
        WriteError(message);
        lock (outputGate)
        {
            try
            {
                int count = TakeLogLines();
                output.Write(outgoing, 0, count);
                output.Flush();
            }
            catch (Exception exception) when (exception is IOException or ObjectDisposedException)
            {
            }
        }
    }

    public void FillRect(float x, float y, float width, float height, Color color)
    {
        // One compare on the opaque path; everything about transparency lives out of line.
        if (color.A != 255)
        {
            FillTranslucent(x, y, width, height, color);
            return;
        }

        if (Thread.CurrentThread != owner)
        {
            QueueRect(x, y, width, height, color);
            return;
        }

        WriteBox("RECT"u8, MaxRectLineLength, x, y, width, height, color, withAlpha: false);
    }

    /// <summary>
    /// Graphics.DrawText: one TEXT line per non-empty line of the text, line i at y + i * size,
    /// each cut to 4096 bytes of UTF-8 and stripped of control characters (the engine draws none,
    /// and no line break from the game may reach the protocol).
    /// </summary>
    public void DrawText(string text, float x, float y, float size, Color color)
    {
        if (color.A == 0)
        {
            return;
        }

        if (!textAgreed)
        {
            // Once per run, like the other missing features: a score drawn every frame must not flood the log.
            WarnOnce(ref textWarned, TextNotSupported);
            return;
        }

        // Written so that NaN fails too.
        if (!(size > 0f && size <= MaxTextSize))
        {
            WarnOnce(ref textSizeWarned, TextSizeOutOfRange);
            return;
        }

        if (Thread.CurrentThread != owner)
        {
            QueueText(text, x, y, size, color);
            return;
        }

        ReadOnlySpan<char> rest = text;
        for (int index = 0; ; index++)
        {
            int lineFeed = rest.IndexOf('\n');
            ReadOnlySpan<char> line = lineFeed < 0 ? rest : rest[..lineFeed];
            if (!line.IsEmpty)
            {
                WriteTextLine(line, x, y + index * size, size, color);
            }

            if (lineFeed < 0)
            {
                return;
            }

            rest = rest[(lineFeed + 1)..];
        }
    }

    private void WriteTextLine(ReadOnlySpan<char> line, float x, float y, float size, Color color)
    {
        line = line[..FontAdvances.CutLength(line)];
        // Cut, the text takes at most 4096 bytes, and never more than three a UTF-16 unit.
        int most = MaxTextHeaderLength + Math.Min(line.Length * 3, FontAdvances.MaxLineBytes) + 1;
        ref byte start = ref MemoryMarshal.GetReference(Reserve(most));
        Unsafe.WriteUnaligned(ref start, Unsafe.ReadUnaligned<uint>(ref MemoryMarshal.GetReference("TEXT"u8)));
        int at = 4;
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += WriteFloat(x, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += WriteFloat(y, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += WriteFloat(size, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += WriteByte(color.R, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += WriteByte(color.G, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += WriteByte(color.B, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += WriteByte(color.A, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        int encoded = WriteDrawnText(line, MemoryMarshal.CreateSpan(ref Unsafe.Add(ref start, at), most - at));
        if (encoded == 0)
        {
            // Nothing in it is drawn (only control characters): no line.
            return;
        }

        at += encoded;
        Unsafe.Add(ref start, at++) = (byte)'\n';
        length += at;
    }

    /// <summary>UTF-8 of the characters the engine draws: control characters left out, a lone surrogate as U+FFFD.</summary>
    private static int WriteDrawnText(ReadOnlySpan<char> text, Span<byte> destination)
    {
        // Most game text is printable ASCII: one vectorised check, one vectorised narrowing.
        if (!text.ContainsAnyExceptInRange(' ', '~'))
        {
            Ascii.FromUtf16(text, destination, out int written);
            return written;
        }

        int at = 0;
        for (int i = 0; i < text.Length; i++)
        {
            char c = text[i];
            if (c < 0x80)
            {
                if (c >= 0x20 && c != 0x7F)
                {
                    destination[at++] = (byte)c;
                }
            }
            else if (c < 0x800)
            {
                if (c > 0x9F)
                {
                    destination[at++] = (byte)(0xC0 | (c >> 6));
                    destination[at++] = (byte)(0x80 | (c & 0x3F));
                }
            }
            else if (char.IsHighSurrogate(c) && i + 1 < text.Length && char.IsLowSurrogate(text[i + 1]))
            {
                int codepoint = char.ConvertToUtf32(c, text[++i]);
                destination[at++] = (byte)(0xF0 | (codepoint >> 18));
                destination[at++] = (byte)(0x80 | ((codepoint >> 12) & 0x3F));
                destination[at++] = (byte)(0x80 | ((codepoint >> 6) & 0x3F));
                destination[at++] = (byte)(0x80 | (codepoint & 0x3F));
            }
            else
            {
                int codepoint = char.IsSurrogate(c) ? 0xFFFD : c;
                destination[at++] = (byte)(0xE0 | (codepoint >> 12));
                destination[at++] = (byte)(0x80 | ((codepoint >> 6) & 0x3F));
                destination[at++] = (byte)(0x80 | (codepoint & 0x3F));
            }
        }

        return at;
    }

    /// <summary>
    /// Window.Title's setter, from any thread: the title goes out with the current frame's answer
    /// (<see cref="WriteTitleIfChanged"/>), the last one set winning, where the engine agreed to it.
    /// </summary>
    public void SetTitle(string title)
    {
        if (!windowAgreed)
        {
            WarnOnce(ref titleWarned, TitleNotSupported);
            return;
        }

        Volatile.Write(ref pendingTitle, title);
    }

    /// <summary>Writes TITLE if the game set a title other than the window's. The main thread calls this before STARTED and END_FRAME.</summary>
    public void WriteTitleIfChanged()
    {
        string? title = Interlocked.Exchange(ref pendingTitle, null);
        if (title is null || title == (sentTitle ?? Window.ProjectTitle))
        {
            return;
        }

        sentTitle = title;
        ReadOnlySpan<byte> prefix = "TITLE|"u8;
        Span<byte> span = Reserve(prefix.Length + Encoding.UTF8.GetMaxByteCount(title.Length) + 1);
        prefix.CopyTo(span);
        int at = prefix.Length;
        int encoded = Encoding.UTF8.GetBytes(title, span[at..]);
        // Window cleaned it already; a line break must still never reach the engine.
        span.Slice(at, encoded).Replace((byte)'\n', (byte)' ');
        span.Slice(at, encoded).Replace((byte)'\r', (byte)' ');
        at += encoded;
        span[at++] = (byte)'\n';
        length += at;
    }

    /// <summary>Image.Load, from any thread: an IMAGE line, in order before any sprite of it.</summary>
    public void LoadImage(int id, string path)
    {
        if (!imageAgreed)
        {
            WarnOnce(ref imageWarned, ImageNotSupported);
            return;
        }

        WriteImageCommand(id, path);
    }

    /// <summary>Image.Dispose, from any thread: an IMAGE_FREE line.</summary>
    public void FreeImage(int id)
    {
        if (imageAgreed)
        {
            WriteImageCommand(id, null);
        }
    }

    /// <summary>
    /// Graphics.DrawImage: one SPRITE line, or nothing for an image or numbers that cannot draw
    /// anything (the mistakes among them warned about once per run).
    /// </summary>
    public void DrawImage(Image? image, float sourceX, float sourceY, float sourceWidth, float sourceHeight, float x, float y, float width, float height, Color tint)
    {
        if (tint.A == 0)
        {
            return;
        }

        if (!imageAgreed)
        {
            WarnOnce(ref imageWarned, ImageNotSupported);
            return;
        }

        if (image is null)
        {
            WarnOnce(ref noImageWarned, NoImage);
            return;
        }

        if (image.IsDisposed)
        {
            WarnOnce(ref imageDisposedWarned, ImageDisposed);
            return;
        }

        if (image.Width == 0)
        {
            // Its file could not be read; the engine (or Image.Load) said so once already.
            return;
        }

        // A finite number times 0 is 0 (or -0); NaN and the infinities give NaN, which no sum of them can hide.
        if (sourceX * 0 + sourceY * 0 + sourceWidth * 0 + sourceHeight * 0 + x * 0 + y * 0 + width * 0 + height * 0 != 0)
        {
            WarnOnce(ref imageNotFiniteWarned, ImageNotFinite);
            return;
        }

        // Written so that NaN fails too; an empty rectangle (a bar shrunk to nothing) is no mistake.
        if (!(sourceWidth > 0 && sourceHeight > 0 && width > 0 && height > 0))
        {
            return;
        }

        if (Thread.CurrentThread != owner)
        {
            QueueSprite(image, sourceX, sourceY, sourceWidth, sourceHeight, x, y, width, height, tint);
            return;
        }

        // Before READY there is no frame to draw into.
        if (!readySent)
        {
            return;
        }

        if (!imageCommands.IsEmpty)
        {
            WriteImageCommands();
        }

        WriteSprite(image.Id, sourceX, sourceY, sourceWidth, sourceHeight, x, y, width, height, tint);
    }

    private void WriteSprite(int id, float sourceX, float sourceY, float sourceWidth, float sourceHeight, float x, float y, float width, float height, Color tint)
    {
        ref byte line = ref MemoryMarshal.GetReference(Reserve(MaxSpriteLineLength));
        "SPRITE|"u8.CopyTo(MemoryMarshal.CreateSpan(ref line, 7));
        int at = 7;
        at += WriteId(id, ref Unsafe.Add(ref line, at));
        at += WriteBoxFields(ref Unsafe.Add(ref line, at), sourceX, sourceY, sourceWidth, sourceHeight);
        at += WriteBoxFields(ref Unsafe.Add(ref line, at), x, y, width, height);
        at += WriteChannelsAndEnd(ref Unsafe.Add(ref line, at), tint, withAlpha: true);
        length += at;
    }

    /// <summary>An IMAGE (with a path) or IMAGE_FREE line: written now on the main thread after READY, else queued for the next chance.</summary>
    private void WriteImageCommand(int id, string? path)
    {
        if (Thread.CurrentThread != owner || !readySent)
        {
            imageCommands.Enqueue((id, path));
            return;
        }

        // Whatever waited goes first, so a free never overtakes its load.
        WriteImageCommands();
        WriteImageLine(id, path);
    }

    /// <summary>Writes the queued IMAGE and IMAGE_FREE lines. Main thread, after READY.</summary>
    private void WriteImageCommands()
    {
        while (imageCommands.TryDequeue(out (int Id, string? Path) command))
        {
            WriteImageLine(command.Id, command.Path);
        }
    }

    private void WriteImageLine(int id, string? path)
    {
        ReadOnlySpan<byte> prefix = path is null ? "IMAGE_FREE|"u8 : "IMAGE|"u8;
        int most = prefix.Length + 10 + (path is null ? 0 : 1 + Encoding.UTF8.GetMaxByteCount(path.Length)) + 1;
        Span<byte> span = Reserve(most);
        prefix.CopyTo(span);
        int at = prefix.Length;
        at += WriteId(id, ref span[at]);
        if (path is not null)
        {
            span[at++] = (byte)'|';
            // Image.Load sends no path with a line break in it.
            at += Encoding.UTF8.GetBytes(path, span[at..]);
        }

        span[at++] = (byte)'\n';
        length += at;
    }

    /// <summary>Decimal digits of an id (1 to 2147483647), into at least ten bytes.</summary>
    private static int WriteId(int id, ref byte destination)
    {
        if ((uint)id < 100_000)
        {
            return WriteSmall((uint)id, ref destination);
        }

        id.TryFormat(MemoryMarshal.CreateSpan(ref destination, 10), out int written, default, CultureInfo.InvariantCulture);
        return written;
    }

    /// <summary>Logs the warning the first time only, from any thread: a call made every frame must not flood the log.</summary>
    private void WarnOnce(ref int warned, string message)
    {
        if (Interlocked.Exchange(ref warned, 1) == 0)
        {
            Log(LogLevel.Warn, message);
        }
    }

    private void FillTranslucent(float x, float y, float width, float height, Color color)
    {
        if (color.A == 0)
        {
            // Blending with nothing changes nothing: no line at all, on any engine.
            return;
        }

        if (!alphaAgreed)
        {
            // Once per run: a game drawing a translucent overlay every frame must not flood the log.
            WarnOnce(ref alphaWarned, AlphaNotSupported);
            return;
        }

        if (Thread.CurrentThread != owner)
        {
            QueueRect(x, y, width, height, color);
            return;
        }

        WriteBox("FILL"u8, MaxFillLineLength, x, y, width, height, color, withAlpha: true);
    }

    /// <summary>Writes a RECT or FILL line: the four-letter tag, the box, the channels, with alpha for FILL.</summary>
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    private void WriteBox(ReadOnlySpan<byte> tag, int maxLength, float x, float y, float width, float height, Color color, bool withAlpha)
    {
        // Reserve guarantees room for the longest line, so the fields are written without range checks.
        ref byte line = ref MemoryMarshal.GetReference(Reserve(maxLength));
        Unsafe.WriteUnaligned(ref line, Unsafe.ReadUnaligned<uint>(ref MemoryMarshal.GetReference(tag)));
        int at = 4;
        at += WriteBoxFields(ref Unsafe.Add(ref line, at), x, y, width, height);
        at += WriteChannelsAndEnd(ref Unsafe.Add(ref line, at), color, withAlpha);
        length += at;
    }

    /// <summary>"|x|y|width|height" at <paramref name="line"/>; returns its length.</summary>
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    private static int WriteBoxFields(ref byte line, float x, float y, float width, float height)
    {
        int at = 0;
        Unsafe.Add(ref line, at++) = (byte)'|';
        at += WriteFloat(x, ref Unsafe.Add(ref line, at));
        Unsafe.Add(ref line, at++) = (byte)'|';
        at += WriteFloat(y, ref Unsafe.Add(ref line, at));
        Unsafe.Add(ref line, at++) = (byte)'|';
        at += WriteFloat(width, ref Unsafe.Add(ref line, at));
        Unsafe.Add(ref line, at++) = (byte)'|';
        at += WriteFloat(height, ref Unsafe.Add(ref line, at));
        return at;
    }

    /// <summary>"|r|g|b", "|a" with alpha, and the line's end at <paramref name="line"/>; returns its length.</summary>
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    private static int WriteChannelsAndEnd(ref byte line, Color color, bool withAlpha)
    {
        int at = 0;
        Unsafe.Add(ref line, at++) = (byte)'|';
        at += WriteByte(color.R, ref Unsafe.Add(ref line, at));
        Unsafe.Add(ref line, at++) = (byte)'|';
        at += WriteByte(color.G, ref Unsafe.Add(ref line, at));
        Unsafe.Add(ref line, at++) = (byte)'|';
        at += WriteByte(color.B, ref Unsafe.Add(ref line, at));
        if (withAlpha)
        {
            Unsafe.Add(ref line, at++) = (byte)'|';
            at += WriteByte(color.A, ref Unsafe.Add(ref line, at));
        }

        Unsafe.Add(ref line, at++) = (byte)'\n';
        return at;
    }

    /// <summary>Writes one LOG line per line of the message: a break (\n, \r or \r\n) starts a new LOG line.</summary>
    public void Log(LogLevel level, ReadOnlySpan<char> message)
    {
        ReadOnlySpan<byte> prefix = level switch
        {
            LogLevel.Warn => "LOG|Warn|"u8,
            LogLevel.Error => "LOG|Error|"u8,
            _ => "LOG|Info|"u8,
        };
        WriteLogLines(prefix, message);
    }

    /// <summary>
    /// A line of the host's own, such as a reload: a NOTICE line, which the engine never folds into
    /// a repeat count, on an engine that offered the second level; else the same as <see cref="Log"/>.
    /// </summary>
    public void Notice(LogLevel level, ReadOnlySpan<char> message)
    {
        if (!this.level.SecondLevel)
        {
            Log(level, message);
            return;
        }

        ReadOnlySpan<byte> prefix = level switch
        {
            LogLevel.Warn => "NOTICE|Warn|"u8,
            LogLevel.Error => "NOTICE|Error|"u8,
            _ => "NOTICE|Info|"u8,
        };
        WriteLogLines(prefix, message);
    }

    private void WriteLogLines(ReadOnlySpan<byte> prefix, ReadOnlySpan<char> message)
    {
        lock (logGate)
        {
            while (true)
            {
                int lineBreak = message.IndexOfAny('\r', '\n');
                if (lineBreak < 0)
                {
                    AppendLogLine(prefix, message, replaceLineBreaks: false);
                    return;
                }

                AppendLogLine(prefix, message[..lineBreak], replaceLineBreaks: false);
                int next = lineBreak + 1;
                if (message[lineBreak] == '\r' && next < message.Length && message[next] == '\n')
                {
                    next++;
                }

                message = message[next..];
                if (message.IsEmpty)
                {
                    // A message that ends with its line break is one line, not two.
                    return;
                }
            }
        }
    }

    /// <summary>
    /// Game.Quit: asks the engine to end after this frame, where the engine agreed to it. Any
    /// thread; the QUIT line goes out with the next answer (<see cref="WriteQuitIfRequested"/>).
    /// </summary>
    public void Quit()
    {
        if (!Level.Supports(ProtocolLevel.Quit))
        {
            // Once per run: a game that calls it every frame must not flood the engine's log.
            WarnOnce(ref quitWarned, QuitNotSupported);
            return;
        }

        quitRequested = true;
    }

    /// <summary>Writes QUIT, once per run, if the game asked for it. The main thread calls this before STARTED and END_FRAME.</summary>
    public void WriteQuitIfRequested()
    {
        if (quitRequested && !quitSent)
        {
            quitSent = true;
            WriteToken("QUIT"u8);
        }
    }

    /// <summary>
    /// Sends the log and error lines waiting so far, from any thread, without touching the main
    /// buffer: the host's watch over a long-running hook calls this.
    /// </summary>
    public void SendLogsNow()
    {
        lock (outputGate)
        {
            if (engineGone)
            {
                return;
            }

            int count = TakeLogLines();
            if (count == 0)
            {
                return;
            }

            try
            {
                output.Write(outgoing, 0, count);
                output.Flush();
            }
            catch (Exception exception) when (exception is IOException or ObjectDisposedException)
            {
                engineGone = true;
            }
        }
    }

    /// <summary>Sends everything written so far in one write. Returns false when the engine has gone.</summary>
    public bool Flush()
    {
        DrainForeign();
        lock (outputGate)
        {
            try
            {
                if (engineGone)
                {
                    TakeLogLines();
                    return false;
                }

                WriteOut();
                output.Flush();
                return true;
            }
            catch (Exception exception) when (exception is IOException or ObjectDisposedException)
            {
                engineGone = true;
                return false;
            }
            finally
            {
                length = 0;
            }
        }
    }

    /// <summary>Formats a float the short way that reads back to the same value; whole numbers without a fraction.</summary>
    internal static int WriteFloat(float value, Span<byte> destination)
    {
        Span<byte> scratch = stackalloc byte[MaxFloatLength];
        int written = WriteFloat(value, ref MemoryMarshal.GetReference(scratch));
        scratch[..written].CopyTo(destination);
        return written;
    }

    /// <summary>As above, into at least <see cref="MaxFloatLength"/> bytes at <paramref name="destination"/>.</summary>
    private static int WriteFloat(float value, ref byte destination)
    {
        // Most coordinates are whole pixels: skip the general formatter for them. -0 keeps its sign below.
        int whole = (int)value;
        if (whole == value && (uint)whole < 100_000 && (whole != 0 || !float.IsNegative(value)))
        {
            return WriteSmall((uint)whole, ref destination);
        }

        value.TryFormat(MemoryMarshal.CreateSpan(ref destination, MaxFloatLength), out int written, default, CultureInfo.InvariantCulture);
        return written;
    }

    /// <summary>Decimal digits of a value below 100000.</summary>
    private static int WriteSmall(uint value, ref byte destination)
    {
        if (value < 10)
        {
            destination = (byte)('0' + value);
            return 1;
        }

        if (value < 100)
        {
            WritePair(value, ref destination);
            return 2;
        }

        if (value < 1000)
        {
            uint hundreds = value / 100;
            destination = (byte)('0' + hundreds);
            WritePair(value - hundreds * 100, ref Unsafe.Add(ref destination, 1));
            return 3;
        }

        uint high = value / 100;
        int digits = WriteSmall(high, ref destination);
        WritePair(value - high * 100, ref Unsafe.Add(ref destination, digits));
        return digits + 2;
    }

    private static void WritePair(uint value, ref byte destination) =>
        Unsafe.WriteUnaligned(ref destination, Unsafe.ReadUnaligned<ushort>(ref Unsafe.Add(ref MemoryMarshal.GetArrayDataReference(DigitPairs), (int)value * 2)));

    private static int WriteByte(byte value, ref byte destination)
    {
        ref byte text = ref Unsafe.Add(ref MemoryMarshal.GetArrayDataReference(ByteText), value * 4);
        // Copy three bytes whatever the length; the count says how many of them count.
        Unsafe.WriteUnaligned(ref destination, Unsafe.ReadUnaligned<ushort>(ref text));
        Unsafe.Add(ref destination, 2) = Unsafe.Add(ref text, 2);
        return Unsafe.Add(ref text, 3);
    }

    private static byte[] BuildDigitPairs()
    {
        var table = new byte[200];
        for (int value = 0; value < 100; value++)
        {
            table[value * 2] = (byte)('0' + value / 10);
            table[value * 2 + 1] = (byte)('0' + value % 10);
        }

        return table;
    }

    private static byte[] BuildByteText()
    {
        var table = new byte[256 * 4];
        for (int value = 0; value < 256; value++)
        {
            string digits = value.ToString(CultureInfo.InvariantCulture);
            for (int i = 0; i < digits.Length; i++)
            {
                table[value * 4 + i] = (byte)digits[i];
            }

            table[value * 4 + 3] = (byte)digits.Length;
        }

        return table;
    }

    // The lambdas live in methods of their own: a lambda in the hot methods would make the compiler
    // allocate its closure on every call, owner thread or not.
    private void QueueRect(float x, float y, float width, float height, Color color) =>
        foreign.Enqueue(writer => writer.FillRect(x, y, width, height, color));

    private void QueueText(string text, float x, float y, float size, Color color) =>
        foreign.Enqueue(writer => writer.DrawText(text, x, y, size, color));

    private void QueueSprite(Image image, float sourceX, float sourceY, float sourceWidth, float sourceHeight, float x, float y, float width, float height, Color tint) =>
        foreign.Enqueue(writer => writer.DrawImage(image, sourceX, sourceY, sourceWidth, sourceHeight, x, y, width, height, tint));

    private void QueueLine(byte[] line) =>
        foreign.Enqueue(writer => writer.AppendLine(line));

    private void DrainForeign()
    {
        if (Thread.CurrentThread != owner)
        {
            return;
        }

        // Loads first: a thread that loads an image and then draws it queued both in that order.
        if (readySent)
        {
            WriteImageCommands();
        }

        while (foreign.TryDequeue(out Action<ProtocolWriter>? write))
        {
            write(this);
        }
    }

    /// <summary>Appends one line to the log lines; the caller holds logGate.</summary>
    private void AppendLogLine(ReadOnlySpan<byte> prefix, ReadOnlySpan<char> text, bool replaceLineBreaks)
    {
        int most = prefix.Length + Encoding.UTF8.GetMaxByteCount(text.Length) + 1;
        if (logLines.Length - logLength < most)
        {
            Array.Resize(ref logLines, Math.Max(logLines.Length * 2, logLength + most));
        }

        Span<byte> span = logLines.AsSpan(logLength);
        prefix.CopyTo(span);
        int at = prefix.Length;
        int encoded = Encoding.UTF8.GetBytes(text, span[at..]);
        if (replaceLineBreaks)
        {
            Span<byte> written = span.Slice(at, encoded);
            written.Replace((byte)'\n', (byte)' ');
            written.Replace((byte)'\r', (byte)' ');
        }

        at += encoded;
        span[at++] = (byte)'\n';
        logLength += at;
    }

    /// <summary>Moves the waiting log lines to the front of `outgoing`; returns their length. The caller holds outputGate.</summary>
    private int TakeLogLines()
    {
        lock (logGate)
        {
            int count = logLength;
            if (outgoing.Length < count)
            {
                outgoing = new byte[Math.Max(outgoing.Length * 2, count)];
            }

            logLines.AsSpan(0, count).CopyTo(outgoing);
            logLength = 0;
            return count;
        }
    }

    /// <summary>The log lines, then the main buffer, in one write. Main thread, holding outputGate.</summary>
    private void WriteOut()
    {
        int count = TakeLogLines();
        if (count == 0)
        {
            if (length > 0)
            {
                output.Write(buffer, 0, length);
            }

            return;
        }

        if (outgoing.Length < count + length)
        {
            byte[] larger = new byte[Math.Max(outgoing.Length * 2, count + length)];
            outgoing.AsSpan(0, count).CopyTo(larger);
            outgoing = larger;
        }

        buffer.AsSpan(0, length).CopyTo(outgoing.AsSpan(count));
        output.Write(outgoing, 0, count + length);
    }

    private Span<byte> Reserve(int count)
    {
        // A frame normally goes out in one write when it ends. A very large one also goes out in
        // pieces as it is drawn, at line boundaries, so the engine reads the first rectangles while
        // the game is still drawing the rest instead of waiting for all of them.
        if (length >= SendAheadBytes && Thread.CurrentThread == owner)
        {
            SendAhead();
        }

        if (buffer.Length - length < count)
        {
            byte[] larger = new byte[Math.Max(buffer.Length * 2, length + count)];
            buffer.AsSpan(0, length).CopyTo(larger);
            buffer = larger;
        }

        return buffer.AsSpan(length);
    }

    private void SendAhead()
    {
        lock (outputGate)
        {
            try
            {
                if (!engineGone)
                {
                    WriteOut();
                    output.Flush();
                }
            }
            catch (Exception exception) when (exception is IOException or ObjectDisposedException)
            {
                engineGone = true;
            }
            finally
            {
                length = 0;
            }
        }
    }
}
