using System;
using System.Globalization;
using System.IO;
using System.Text;

namespace Vantorel.ScriptHost;

/// <summary>
/// Everything the script host says to the engine goes through here: lines are formatted straight
/// into one byte buffer and the buffer goes out in a single write at each flush (once per frame).
/// Game output (rectangles, log lines) arrives through <see cref="IGameOutput"/>.
/// </summary>
/// <remarks>
/// Thread-safe, since game code may log from its own threads; such lines go out with the next flush.
/// No text from game code can end up at the start of a line other than behind a LOG| prefix.
/// </remarks>
internal sealed class ProtocolWriter : IGameOutput
{
    // "RECT|" + four floats of at most 15 bytes + three bytes of 3 + seven separators + "\n".
    private const int MaxRectLineLength = 5 + 4 * 16 + 3 * 4 + 1;

    private readonly Stream output;
    private readonly object gate = new();
    private byte[] buffer;
    private int length;

    public ProtocolWriter(Stream output, int initialCapacity = 64 * 1024)
    {
        this.output = output;
        buffer = new byte[initialCapacity];
    }

    /// <summary>The bytes waiting for the next flush.</summary>
    public ReadOnlySpan<byte> Pending => buffer.AsSpan(0, length);

    /// <summary>Writes a whole-line token such as READY or END_FRAME.</summary>
    public void WriteToken(ReadOnlySpan<byte> token)
    {
        lock (gate)
        {
            Span<byte> span = Reserve(token.Length + 1);
            token.CopyTo(span);
            span[token.Length] = (byte)'\n';
            length += token.Length + 1;
        }
    }

    /// <summary>Writes an ERROR line; line breaks in the message become spaces so that it stays one line.</summary>
    public void WriteError(string message)
    {
        lock (gate)
        {
            AppendPrefixed("ERROR|"u8, message.AsSpan(), replaceLineBreaks: true);
        }
    }

    public void FillRect(float x, float y, float width, float height, Color color)
    {
        lock (gate)
        {
            Span<byte> span = Reserve(MaxRectLineLength);
            "RECT|"u8.CopyTo(span);
            int at = 5;
            at += WriteFloat(x, span[at..]);
            span[at++] = (byte)'|';
            at += WriteFloat(y, span[at..]);
            span[at++] = (byte)'|';
            at += WriteFloat(width, span[at..]);
            span[at++] = (byte)'|';
            at += WriteFloat(height, span[at..]);
            span[at++] = (byte)'|';
            at += WriteByte(color.R, span[at..]);
            span[at++] = (byte)'|';
            at += WriteByte(color.G, span[at..]);
            span[at++] = (byte)'|';
            at += WriteByte(color.B, span[at..]);
            span[at++] = (byte)'\n';
            length += at;
        }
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
        lock (gate)
        {
            while (true)
            {
                int lineBreak = message.IndexOfAny('\r', '\n');
                if (lineBreak < 0)
                {
                    AppendPrefixed(prefix, message, replaceLineBreaks: false);
                    return;
                }

                AppendPrefixed(prefix, message[..lineBreak], replaceLineBreaks: false);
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

    /// <summary>Sends everything written so far in one write. Returns false when the engine has gone.</summary>
    public bool Flush()
    {
        lock (gate)
        {
            try
            {
                if (length > 0)
                {
                    output.Write(buffer, 0, length);
                }

                output.Flush();
                return true;
            }
            catch (IOException)
            {
                return false;
            }
            catch (ObjectDisposedException)
            {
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
        // Most coordinates are whole pixels: skip the general formatter for them. -0 keeps its sign below.
        int whole = (int)value;
        if (whole == value && whole > -10_000_000 && whole < 10_000_000 && (whole != 0 || !float.IsNegative(value)))
        {
            return WriteInt(whole, destination);
        }

        value.TryFormat(destination, out int written, default, CultureInfo.InvariantCulture);
        return written;
    }

    private static int WriteInt(int value, Span<byte> destination)
    {
        int at = 0;
        uint magnitude = (uint)value;
        if (value < 0)
        {
            destination[at++] = (byte)'-';
            magnitude = (uint)-value;
        }

        return at + WriteUInt(magnitude, destination[at..]);
    }

    private static int WriteByte(byte value, Span<byte> destination) => WriteUInt(value, destination);

    private static int WriteUInt(uint value, Span<byte> destination)
    {
        int digits = 1;
        for (uint rest = value / 10; rest != 0; rest /= 10)
        {
            digits++;
        }

        for (int index = digits - 1; index >= 0; index--)
        {
            destination[index] = (byte)('0' + value % 10);
            value /= 10;
        }

        return digits;
    }

    private void AppendPrefixed(ReadOnlySpan<byte> prefix, ReadOnlySpan<char> text, bool replaceLineBreaks)
    {
        Span<byte> span = Reserve(prefix.Length + Encoding.UTF8.GetMaxByteCount(text.Length) + 1);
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
        length += at;
    }

    private Span<byte> Reserve(int count)
    {
        if (buffer.Length - length < count)
        {
            byte[] larger = new byte[Math.Max(buffer.Length * 2, length + count)];
            buffer.AsSpan(0, length).CopyTo(larger);
            buffer = larger;
        }

        return buffer.AsSpan(length);
    }
}
