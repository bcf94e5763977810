using System;
using System.Collections.Concurrent;
using System.IO;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

namespace Vantorel.ScriptHost;

/// <summary>
/// Everything the script host says to the engine goes through here: lines are formatted straight
/// into the <see cref="OutputBuffer"/>, which sends them in a single write at each flush (once per frame).
/// Game output (rectangles, text, images, log lines) arrives through <see cref="IGameOutput"/>; the
/// writers of each feature's lines (<see cref="Text"/>, <see cref="Images"/>, <see cref="Sounds"/>, <see cref="Draw"/>)
/// sit beside this one.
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
    internal const string QuitNotSupported = "Game.Quit() is not supported by this engine; the game keeps running.";

    internal const string AlphaNotSupported = "Transparent colours need an engine that offers them; FillRect with alpha below 255 draws nothing here.";

    internal const string TitleNotSupported = "Setting Window.Title needs an engine that offers it; the window keeps its title.";

    // "RECT|", four floats, three bytes (written three at a time), six more bars and the line feed.
    private const int MaxRectLineLength = 5 + 4 * ProtocolNumbers.MaxFloatLength + 3 * 3 + 6 + 1;

    // FILL is RECT with one more bar and byte.
    private const int MaxFillLineLength = MaxRectLineLength + 1 + 3;

    private readonly OutputBuffer output;
    private readonly Thread owner = Thread.CurrentThread;
    private readonly ConcurrentQueue<Action<ProtocolWriter>> foreign = new();

    private int quitWarned;
    private volatile bool quitRequested;
    private bool quitSent;

    private ProtocolLevel level = ProtocolLevel.Base;
    private bool alphaAgreed;
    private bool windowAgreed;
    private int alphaWarned;
    private int titleWarned;

    // Set once READY is written: before it, the engine takes no line of a feature.
    private volatile bool readySent;

    // The title the game set last, waiting for the end of the frame; null when there is none.
    private string? pendingTitle;

    // The title last sent; null while none was (the window shows project.json's).
    private string? sentTitle;

    /// <summary>A writer to <paramref name="output"/>, owned by the calling thread; the main buffer starts at <paramref name="initialCapacity"/> bytes.</summary>
    public ProtocolWriter(Stream output, int initialCapacity = 64 * 1024)
    {
        this.output = new OutputBuffer(output, initialCapacity);
        Sounds = new SoundLines(this);
        Text = new TextLines(this, this.output);
        Images = new ImageLines(this, this.output);
        Draw = new DrawLines(this, this.output);
    }

    /// <summary>The game's sounds: their lines go out through this writer, in order with the drawing.</summary>
    public SoundLines Sounds { get; }

    /// <summary>The game's text: its TEXT lines go into this writer's buffer, in order with the drawing.</summary>
    public TextLines Text { get; }

    /// <summary>The game's images: their IMAGE, IMAGE_FREE and SPRITE lines go into this writer's buffer, in order with the drawing.</summary>
    public ImageLines Images { get; }

    /// <summary>The game's transform stack, clip, blend mode and shapes: their lines go into this writer's buffer, in order with the drawing.</summary>
    public DrawLines Draw { get; }

    /// <summary>Graphics' transforms, clip, blend mode and shapes, through <see cref="Draw"/>.</summary>
    public IDrawOutput Drawing => Draw;

    /// <summary>What the engine and the host agreed beyond the base lines; set before the game is created.</summary>
    public ProtocolLevel Level
    {
        get => level;
        set
        {
            level = value;
            alphaAgreed = value.Supports(ProtocolLevel.Alpha);
            windowAgreed = value.Supports(ProtocolLevel.Window);
            Text.Agreed = value.Supports(ProtocolLevel.Text);
            Images.Agreed = value.Supports(ProtocolLevel.Image);
            Draw.Agreed = value.Supports(ProtocolLevel.Draw);
        }
    }

    /// <summary>The bytes waiting for the next flush: the log lines, then the main buffer.</summary>
    public ReadOnlySpan<byte> Pending => output.Pending;

    /// <summary>True on the thread that created the writer, which writes into the main buffer; others queue.</summary>
    internal bool OnOwnerThread => Thread.CurrentThread == owner;

    /// <summary>True once READY is written: the engine takes the lines of the agreed features from here on.</summary>
    internal bool ReadySent => readySent;

    /// <summary>Writes a whole-line token such as READY or END_FRAME.</summary>
    public void WriteToken(ReadOnlySpan<byte> token)
    {
        DrainForeign();
        Span<byte> span = output.Reserve(token.Length + 1);
        token.CopyTo(span);
        span[token.Length] = (byte)'\n';
        output.Commit(token.Length + 1);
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
        output.Append(line);
    }

    /// <summary>Writes an ERROR line, from any thread; line breaks in the message become spaces so that it stays one line.</summary>
    public void WriteError(string message) => output.AddSingleLogLine("ERROR|"u8, message);

    /// <summary>
    /// Sends an ERROR line at once from any thread, behind the log lines waiting before it: for a
    /// process that is about to die. The main buffer (rectangles, tokens) stays where it is.
    /// </summary>
    public void WriteErrorNow(string message)
    {
        WriteError(message);
        output.SendLogsBeforeExit();
    }

    /// <summary>Graphics.FillRect: a RECT line, or FILL for a translucent colour where the engine agreed to alpha.</summary>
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

    /// <summary>Graphics.DrawText, through <see cref="TextLines.Draw"/>.</summary>
    public void DrawText(string text, float x, float y, float size, Color color) => Text.Draw(text, x, y, size, color);

    /// <summary>Image.Load, through <see cref="ImageLines.Load"/>.</summary>
    public void LoadImage(int id, string path) => Images.Load(id, path);

    /// <summary>Image.Dispose, through <see cref="ImageLines.Free"/>.</summary>
    public void FreeImage(int id) => Images.Free(id);

    /// <summary>Graphics.DrawImage, through <see cref="ImageLines.Draw"/>.</summary>
    public void DrawImage(Image? image, float sourceX, float sourceY, float sourceWidth, float sourceHeight, float x, float y, float width, float height, Color tint) =>
        Images.Draw(image, sourceX, sourceY, sourceWidth, sourceHeight, x, y, width, height, tint);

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
        Span<byte> span = output.Reserve(prefix.Length + Encoding.UTF8.GetMaxByteCount(title.Length) + 1);
        prefix.CopyTo(span);
        int at = prefix.Length;
        int encoded = Encoding.UTF8.GetBytes(title, span[at..]);
        // Window cleaned it already; a line break must still never reach the engine.
        span.Slice(at, encoded).Replace((byte)'\n', (byte)' ');
        span.Slice(at, encoded).Replace((byte)'\r', (byte)' ');
        at += encoded;
        span[at++] = (byte)'\n';
        output.Commit(at);
    }

    /// <summary>Logs the warning the first time only, from any thread: a call made every frame must not flood the log.</summary>
    internal void WarnOnce(ref int warned, string message)
    {
        if (Interlocked.Exchange(ref warned, 1) == 0)
        {
            Log(LogLevel.Warn, message);
        }
    }

    /// <summary>FillRect below full alpha: nothing when invisible or not agreed, else a FILL line.</summary>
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
        // The transform, clip and blend mode it is drawn with go first, when they changed.
        if (Draw.Pending)
        {
            Draw.WriteState();
        }

        // Reserve guarantees room for the longest line, so the fields are written without range checks.
        ref byte line = ref MemoryMarshal.GetReference(output.Reserve(maxLength));
        Unsafe.WriteUnaligned(ref line, Unsafe.ReadUnaligned<uint>(ref MemoryMarshal.GetReference(tag)));
        int at = 4;
        at += ProtocolNumbers.WriteBoxFields(ref Unsafe.Add(ref line, at), x, y, width, height);
        at += ProtocolNumbers.WriteChannelsAndEnd(ref Unsafe.Add(ref line, at), color, withAlpha);
        output.Commit(at);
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
        output.AddLogLines(prefix, message);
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
        output.AddLogLines(prefix, message);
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
    public void SendLogsNow() => output.SendLogsNow();

    /// <summary>Sends everything written so far in one write. Returns false when the engine has gone.</summary>
    public bool Flush()
    {
        DrainForeign();
        return output.Flush();
    }

    /// <summary>Queues a write from another thread for the owner thread's next token, line or flush.</summary>
    internal void Enqueue(Action<ProtocolWriter> write) => foreign.Enqueue(write);

    // The lambdas live in methods of their own: a lambda in the hot methods would make the compiler
    // allocate its closure on every call, owner thread or not.
    private void QueueRect(float x, float y, float width, float height, Color color) =>
        foreign.Enqueue(writer => writer.FillRect(x, y, width, height, color));

    private void QueueLine(byte[] line) =>
        foreign.Enqueue(writer => writer.output.Append(line));

    /// <summary>Writes what other threads queued, image loads first. Owner thread; elsewhere it does nothing.</summary>
    private void DrainForeign()
    {
        if (Thread.CurrentThread != owner)
        {
            return;
        }

        // Loads first: a thread that loads an image and then draws it queued both in that order.
        if (readySent)
        {
            Images.WriteWaiting();
        }

        while (foreign.TryDequeue(out Action<ProtocolWriter>? write))
        {
            write(this);
        }
    }
}
