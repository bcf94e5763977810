using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;

namespace Vantorel.ScriptHost;

/// <summary>
/// The game's <see cref="Graphics.DrawText"/> calls as TEXT lines, formatted straight into the
/// <see cref="ProtocolWriter"/>'s buffer in order with the drawing. Any thread may call: text from
/// another thread goes out with the next flush, like its rectangles.
/// </summary>
/// <remarks>
/// Each non-empty line of the text is one TEXT line, cut to what the engine draws. Without
/// <c>text</c> agreed nothing is sent, with one warning for the run; so is a size the engine does not
/// draw. Invisible text (alpha 0) sends nothing and warns about nothing.
/// </remarks>
internal sealed class TextLines
{
    internal const string TextNotSupported = "Drawing text needs an engine that offers it; DrawText draws nothing here.";

    internal const string TextSizeOutOfRange = "DrawText size must be more than 0 and at most 1024; text at other sizes is not drawn.";

    /// <summary>The largest line height the engine draws text at.</summary>
    internal const float MaxTextSize = 1024f;

    // "TEXT|", three floats, four bytes and seven more bars: everything before the text.
    private const int MaxTextHeaderLength = 5 + 3 * ProtocolNumbers.MaxFloatLength + 4 * 3 + 7;

    private readonly ProtocolWriter writer;
    private readonly OutputBuffer output;
    private int unsupportedWarned;
    private int sizeWarned;

    /// <summary>Text lines written through <paramref name="writer"/>.</summary>
    /// <param name="writer">Whose thread, queue and log the lines go through.</param>
    /// <param name="output">The buffer the lines are formatted into.</param>
    public TextLines(ProtocolWriter writer, OutputBuffer output)
    {
        this.writer = writer;
        this.output = output;
    }

    /// <summary>Whether the engine agreed to text; <see cref="ProtocolWriter.Level"/> sets it before the game is created.</summary>
    public bool Agreed { get; set; }

    /// <summary>
    /// Graphics.DrawText: one TEXT line per non-empty line of the text, line i at y + i * size,
    /// each cut to 4096 bytes of UTF-8 and stripped of control characters (the engine draws none,
    /// and no line break from the game may reach the protocol).
    /// </summary>
    public void Draw(string text, float x, float y, float size, Color color)
    {
        if (color.A == 0)
        {
            return;
        }

        if (!Agreed)
        {
            // Once per run, like the other missing features: a score drawn every frame must not flood the log.
            writer.WarnOnce(ref unsupportedWarned, TextNotSupported);
            return;
        }

        // Written so that NaN fails too.
        if (!(size > 0f && size <= MaxTextSize))
        {
            writer.WarnOnce(ref sizeWarned, TextSizeOutOfRange);
            return;
        }

        if (!writer.OnOwnerThread)
        {
            Queue(text, x, y, size, color);
            return;
        }

        ReadOnlySpan<char> rest = text;
        for (int index = 0; ; index++)
        {
            int lineFeed = rest.IndexOf('\n');
            ReadOnlySpan<char> line = lineFeed < 0 ? rest : rest[..lineFeed];
            if (!line.IsEmpty)
            {
                WriteLine(line, x, y + index * size, size, color);
            }

            if (lineFeed < 0)
            {
                return;
            }

            rest = rest[(lineFeed + 1)..];
        }
    }

    // In a method of its own: a lambda in Draw would make the compiler allocate its closure on every call.
    private void Queue(string text, float x, float y, float size, Color color) =>
        writer.Enqueue(main => main.DrawText(text, x, y, size, color));

    /// <summary>One TEXT line, or none when nothing in it is drawn. Owner thread.</summary>
    private void WriteLine(ReadOnlySpan<char> line, float x, float y, float size, Color color)
    {
        line = line[..FontAdvances.CutLength(line)];
        if (writer.Draw.Pending)
        {
            writer.Draw.WriteState();
        }

        // Cut, the text takes at most 4096 bytes, and never more than three a UTF-16 unit.
        int most = MaxTextHeaderLength + Math.Min(line.Length * 3, FontAdvances.MaxLineBytes) + 1;
        ref byte start = ref MemoryMarshal.GetReference(output.Reserve(most));
        Unsafe.WriteUnaligned(ref start, Unsafe.ReadUnaligned<uint>(ref MemoryMarshal.GetReference("TEXT"u8)));
        int at = 4;
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += ProtocolNumbers.WriteFloat(x, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += ProtocolNumbers.WriteFloat(y, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += ProtocolNumbers.WriteFloat(size, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += ProtocolNumbers.WriteByte(color.R, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += ProtocolNumbers.WriteByte(color.G, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += ProtocolNumbers.WriteByte(color.B, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        at += ProtocolNumbers.WriteByte(color.A, ref Unsafe.Add(ref start, at));
        Unsafe.Add(ref start, at++) = (byte)'|';
        int encoded = WriteDrawnText(line, MemoryMarshal.CreateSpan(ref Unsafe.Add(ref start, at), most - at));
        if (encoded == 0)
        {
            // Nothing in it is drawn (only control characters): no line.
            return;
        }

        at += encoded;
        Unsafe.Add(ref start, at++) = (byte)'\n';
        output.Commit(at);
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
}
