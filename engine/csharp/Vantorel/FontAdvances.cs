using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Threading;

namespace Vantorel;

/// <summary>
/// How far each character moves the pen, in thousandths of the line height: the engine's font
/// table, sent after READY, so that <see cref="Graphics.MeasureText"/> gives the width the engine
/// draws. Until the engine sends one, every drawn character is 500 wide.
/// </summary>
/// <remarks>
/// The table holds the advance each character is measured with, already resolved: the fallback
/// for a character the font does not list, 0 for a control character (never drawn). So measuring
/// is one load per character. The script host fills a table before it installs it and only adds
/// to it afterwards; a game thread measuring meanwhile sees each advance either old or new, never torn.
/// </remarks>
internal sealed class FontAdvances
{
    /// <summary>The largest advance a table may hold; 65535 means "not listed" on the engine's side.</summary>
    public const ushort MaxAdvance = 65534;

    public const int LastCodepoint = 0x10FFFF;

    /// <summary>What a character measures before the engine has sent its font.</summary>
    public const ushort DefaultAdvance = 500;

    /// <summary>The most UTF-8 bytes of one line of text; the engine draws no more.</summary>
    public const int MaxLineBytes = 4096;

    private const int PageBits = 8;
    private const int PageSize = 1 << PageBits;

    // Lines this short cannot reach the cut: no UTF-16 unit takes more than three bytes of UTF-8.
    private const int NeverCutLength = MaxLineBytes / 3;

    private static FontAdvances current = new(DefaultAdvance, string.Empty);

    // The Basic Multilingual Plane, one entry a codepoint.
    private readonly ushort[] plane = new ushort[0x10000];

    // Codepoints above it, 256 a page; a page nobody set is null, and all fallback.
    private readonly ushort[]?[] pages = new ushort[]?[(LastCodepoint >> PageBits) + 1];

    public FontAdvances(ushort fallback, string name)
    {
        Fallback = Math.Min(fallback, MaxAdvance);
        Name = name;
        plane.AsSpan().Fill(Fallback);
        plane.AsSpan(0, 0x20).Clear();
        plane.AsSpan(0x7F, 0x9F - 0x7F + 1).Clear();
    }

    /// <summary>The table <see cref="Graphics.MeasureText"/> uses: the engine's, once it sent one.</summary>
    public static FontAdvances Current
    {
        get => Volatile.Read(ref current);
        set => Volatile.Write(ref current, value ?? throw new ArgumentNullException(nameof(value)));
    }

    /// <summary>The advance of every character the font does not list.</summary>
    public ushort Fallback { get; }

    /// <summary>What the font calls itself, for messages.</summary>
    public string Name { get; }

    /// <summary>Control characters are not drawn and do not move the pen.</summary>
    public static bool IsDrawn(int codepoint) => codepoint >= 0x20 && (uint)(codepoint - 0x7F) > 0x9F - 0x7F;

    /// <summary>Sets one character's advance; codepoints past U+10FFFF, advances above <see cref="MaxAdvance"/> and control characters are ignored.</summary>
    public void Set(int codepoint, ushort advance)
    {
        if ((uint)codepoint > LastCodepoint || advance > MaxAdvance || !IsDrawn(codepoint))
        {
            return;
        }

        if (codepoint < plane.Length)
        {
            Volatile.Write(ref plane[codepoint], advance);
            return;
        }

        int index = codepoint >> PageBits;
        ushort[]? page = Volatile.Read(ref pages[index]);
        if (page is null)
        {
            // Filled before it is published, so a reader never sees a page of zeros.
            page = new ushort[PageSize];
            page.AsSpan().Fill(Fallback);
            page[codepoint & (PageSize - 1)] = advance;
            Volatile.Write(ref pages[index], page);
            return;
        }

        Volatile.Write(ref page[codepoint & (PageSize - 1)], advance);
    }

    /// <summary>The advance a character is measured with: its own, the fallback, or 0 for a control character.</summary>
    public ushort Advance(int codepoint)
    {
        if ((uint)codepoint < (uint)plane.Length)
        {
            return plane[codepoint];
        }

        if ((uint)codepoint > LastCodepoint)
        {
            return Fallback;
        }

        ushort[]? page = Volatile.Read(ref pages[codepoint >> PageBits]);
        return page is null ? Fallback : page[codepoint & (PageSize - 1)];
    }

    /// <summary>
    /// The size of text drawn at <paramref name="size"/>: the widest line's width (each line cut
    /// to <see cref="MaxLineBytes"/> first), and the line count times the size.
    /// </summary>
    public TextSize Measure(ReadOnlySpan<char> text, float size)
    {
        if (float.IsNaN(size) || float.IsNegative(size))
        {
            return default;
        }

        ulong widest = 0;
        int lines = 1;
        while (true)
        {
            int lineFeed = text.IndexOf('\n');
            ReadOnlySpan<char> line = lineFeed < 0 ? text : text[..lineFeed];
            widest = Math.Max(widest, AdvanceSum(line[..CutLength(line)]));
            if (lineFeed < 0)
            {
                break;
            }

            text = text[(lineFeed + 1)..];
            lines++;
        }

        // One rounding is monotonic in the sum, so the widest sum gives the widest width.
        return new TextSize(Width(widest, size), lines * size);
    }

    /// <summary>sum * size / 1000 in double, given as float: the engine computes the same, bit for bit.</summary>
    public static float Width(ulong sum, float size) => (float)((double)sum * (double)size / 1000.0);

    /// <summary>The sum of the advances of the drawn characters of one line; a lone surrogate is U+FFFD.</summary>
    public ulong AdvanceSum(ReadOnlySpan<char> line)
    {
        ulong sum = 0;
        ref ushort advances = ref MemoryMarshal.GetArrayDataReference(plane);
        for (int i = 0; i < line.Length; i++)
        {
            char c = line[i];
            if (!char.IsSurrogate(c))
            {
                sum += Unsafe.Add(ref advances, c);
            }
            else if (char.IsHighSurrogate(c) && i + 1 < line.Length && char.IsLowSurrogate(line[i + 1]))
            {
                sum += Advance(char.ConvertToUtf32(c, line[++i]));
            }
            else
            {
                sum += Unsafe.Add(ref advances, 0xFFFD);
            }
        }

        return sum;
    }

    /// <summary>
    /// How many UTF-16 units of the line fit in <see cref="MaxLineBytes"/> bytes of UTF-8 without
    /// cutting a character: a character that would cross the limit is left out whole, and all after it.
    /// </summary>
    public static int CutLength(ReadOnlySpan<char> line)
    {
        if (line.Length <= NeverCutLength)
        {
            return line.Length;
        }

        int bytes = 0;
        for (int i = 0; i < line.Length; i++)
        {
            char c = line[i];
            int width = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
            int units = 1;
            if (char.IsHighSurrogate(c) && i + 1 < line.Length && char.IsLowSurrogate(line[i + 1]))
            {
                width = 4;
                units = 2;
            }

            if (bytes + width > MaxLineBytes)
            {
                return i;
            }

            bytes += width;
            i += units - 1;
        }

        return line.Length;
    }
}
