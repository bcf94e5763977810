using System;
using System.IO;

namespace Vantorel.ScriptHost;

/// <summary>
/// Splits the engine's input into lines without decoding it: each line ends with a line feed,
/// and one carriage return before it is dropped too.
/// </summary>
internal sealed class LineReader
{
    // No real command comes near this; a longer line is garbage and is skipped, not buffered for ever.
    public const int MaxLineLength = 1 << 20;

    private readonly Stream input;
    private byte[] buffer = new byte[16 * 1024];
    private int start;
    private int end;
    private bool endOfInput;

    public LineReader(Stream input)
    {
        this.input = input;
    }

    /// <summary>Set when the last line returned was cut short because it was too long.</summary>
    public bool LastLineTooLong { get; private set; }

    /// <summary>Blocks until a whole line is in; false at the end of the input.</summary>
    /// <remarks>Text after the last line feed at the end of the input is not a line and is dropped, as the engine does.</remarks>
    public bool TryReadLine(out ReadOnlySpan<byte> line)
    {
        LastLineTooLong = false;
        bool skipping = false;
        while (true)
        {
            int lineFeed = buffer.AsSpan(start, end - start).IndexOf((byte)'\n');
            if (lineFeed >= 0)
            {
                int lineEnd = start + lineFeed;
                int lineStart = start;
                start = lineEnd + 1;
                if (skipping)
                {
                    LastLineTooLong = true;
                    line = ReadOnlySpan<byte>.Empty;
                    return true;
                }

                if (lineEnd > lineStart && buffer[lineEnd - 1] == (byte)'\r')
                {
                    lineEnd--;
                }

                line = buffer.AsSpan(lineStart, lineEnd - lineStart);
                return true;
            }

            if (endOfInput)
            {
                line = ReadOnlySpan<byte>.Empty;
                return false;
            }

            if (end - start >= MaxLineLength)
            {
                skipping = true;
                start = end;
            }

            MakeRoom();
            int read;
            try
            {
                read = input.Read(buffer, end, buffer.Length - end);
            }
            catch (IOException)
            {
                read = 0;
            }

            if (read == 0)
            {
                endOfInput = true;
            }

            end += read;
        }
    }

    private void MakeRoom()
    {
        if (start == end)
        {
            start = end = 0;
        }

        if (end < buffer.Length)
        {
            return;
        }

        int pending = end - start;
        if (pending * 2 > buffer.Length)
        {
            byte[] larger = new byte[buffer.Length * 2];
            buffer.AsSpan(start, pending).CopyTo(larger);
            buffer = larger;
        }
        else
        {
            buffer.AsSpan(start, pending).CopyTo(buffer);
        }

        start = 0;
        end = pending;
    }
}
