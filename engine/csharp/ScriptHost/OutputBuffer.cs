using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;
using System.Threading;

namespace Vantorel.ScriptHost;

/// <summary>
/// The bytes on their way to the engine: a main buffer that the thread which created this fills
/// without locking, and a locked buffer of log lines that any thread may fill. A flush sends the log
/// lines, then the main buffer, in a single write.
/// </summary>
/// <remarks>
/// Lines go into the main buffer through <see cref="Reserve"/> and <see cref="Commit"/>, so a line is
/// formatted straight into the bytes that go out. A very large frame goes out in pieces at line
/// boundaries once <see cref="SendAheadBytes"/> are waiting. The log lines can also be sent alone,
/// from any thread (<see cref="SendLogsNow"/>), while the main buffer is being filled. Once a write
/// fails the engine is taken as gone: later flushes send nothing and report it.
/// </remarks>
internal sealed class OutputBuffer
{
    /// <summary>Pending bytes past which a frame's output is sent ahead of its end.</summary>
    internal const int SendAheadBytes = 16 * 1024;

    private readonly Stream output;

    // Held for every write to the output, and for the use of `outgoing`.
    private readonly object outputGate = new();
    private readonly Thread owner = Thread.CurrentThread;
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

    /// <summary>A buffer for <paramref name="output"/>, filled by the calling thread.</summary>
    /// <param name="output">Where the bytes go: the engine's end of the pipe.</param>
    /// <param name="initialCapacity">The main buffer's first size; it grows as a frame needs.</param>
    public OutputBuffer(Stream output, int initialCapacity)
    {
        this.output = output;
        buffer = new byte[initialCapacity];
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

    /// <summary>
    /// Room for at least <paramref name="count"/> bytes at the end of the main buffer; the bytes
    /// written there count once <see cref="Commit"/> is called. Owner thread.
    /// </summary>
    public Span<byte> Reserve(int count)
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

    /// <summary>Adds the first <paramref name="count"/> bytes of the last <see cref="Reserve"/> to the main buffer.</summary>
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    public void Commit(int count) => length += count;

    /// <summary>Adds a whole line, its line feed included, to the main buffer. Owner thread.</summary>
    public void Append(ReadOnlySpan<byte> line)
    {
        line.CopyTo(Reserve(line.Length));
        length += line.Length;
    }

    /// <summary>
    /// Adds one log line per line of <paramref name="message"/>, each behind <paramref name="prefix"/>,
    /// from any thread: a break (\n, \r or \r\n) starts a new line, one at the very end starts none.
    /// </summary>
    public void AddLogLines(ReadOnlySpan<byte> prefix, ReadOnlySpan<char> message)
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

    /// <summary>Adds <paramref name="message"/> behind <paramref name="prefix"/> as one log line, its line breaks as spaces; any thread.</summary>
    public void AddSingleLogLine(ReadOnlySpan<byte> prefix, ReadOnlySpan<char> message)
    {
        lock (logGate)
        {
            AppendLogLine(prefix, message, replaceLineBreaks: true);
        }
    }

    /// <summary>
    /// Sends the log lines waiting so far, from any thread, without touching the main buffer. Sends
    /// nothing once the engine is gone.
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

    /// <summary>
    /// Sends the log lines waiting so far at once, from any thread, for a process that is about to
    /// die: tried even when the engine looked gone, since these lines are the last word.
    /// </summary>
    public void SendLogsBeforeExit()
    {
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

    /// <summary>Sends everything waiting in one write and empties both buffers. False when the engine has gone.</summary>
    public bool Flush()
    {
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

    /// <summary>The log lines, then the main buffer, in one write. Owner thread, holding outputGate.</summary>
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

    /// <summary>Sends what waits in the middle of a frame, at a line boundary. Owner thread.</summary>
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
