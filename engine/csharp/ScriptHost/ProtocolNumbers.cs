using System;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace Vantorel.ScriptHost;

/// <summary>
/// The numbers in the host's lines, as the engine reads them whatever culture the game set: decimal
/// digits with a point, a minus sign, no group separators. Floats go out the short way that reads back
/// to the same value, whole pixels, bytes and ids through small tables instead of the general formatter.
/// </summary>
/// <remarks>
/// The <c>ref byte</c> writers write without range checks: the caller has room for the longest text
/// (<see cref="MaxFloatLength"/>, three bytes for a byte, <see cref="MaxIdLength"/> for an id).
/// Each returns the count of bytes it wrote.
/// </remarks>
internal static class ProtocolNumbers
{
    /// <summary>The longest float text ("-1.17549435E-38" and the like) with room to spare.</summary>
    internal const int MaxFloatLength = 16;

    /// <summary>The longest id text: 2147483647.</summary>
    internal const int MaxIdLength = 10;

    // Decimal text of every byte value, four bytes each: up to three digits, then the digit count.
    private static readonly byte[] ByteText = BuildByteText();

    // ".125" to ".875", four bytes for each eighth; and how many of them count.
    private static readonly byte[] EighthText = "\0\0\0\0.125.25\0.375.5\0\0.625.75\0.875"u8.ToArray();
    private static readonly byte[] EighthLength = [0, 4, 3, 4, 2, 4, 3, 4];

    // "00" to "99".
    private static readonly byte[] DigitPairs = BuildDigitPairs();

    /// <summary>Formats a float the short way that reads back to the same value; whole numbers without a fraction.</summary>
    internal static int WriteFloat(float value, Span<byte> destination)
    {
        Span<byte> scratch = stackalloc byte[MaxFloatLength];
        int written = WriteFloat(value, ref MemoryMarshal.GetReference(scratch));
        scratch[..written].CopyTo(destination);
        return written;
    }

    /// <summary>As above, into at least <see cref="MaxFloatLength"/> bytes at <paramref name="destination"/>.</summary>
    internal static int WriteFloat(float value, ref byte destination)
    {
        // Most coordinates are whole pixels: skip the general formatter for them. -0 keeps its sign below.
        int whole = (int)value;
        if (whole == value && (uint)whole < 100_000 && (whole != 0 || !float.IsNegative(value)))
        {
            return WriteSmall((uint)whole, ref destination);
        }

        // Half, quarter and eighth pixels (a centred sprite, a line at y + 0.5) are common too. Below
        // 65536 such a value's exact decimals are also its shortest text that reads back (the floats
        // there lie closer together than the 0.005 to any shorter decimal), so the text is the
        // general formatter's. Multiplying by 8 is exact; 0 and -0 were handled above or go below.
        float eighths = value * 8;
        int count = (int)eighths;
        if (count == eighths && count != 0 && (uint)(count + MaxEighths) <= 2 * MaxEighths)
        {
            return WriteEighths(count, ref destination);
        }

        value.TryFormat(MemoryMarshal.CreateSpan(ref destination, MaxFloatLength), out int written, default, CultureInfo.InvariantCulture);
        return written;
    }

    /// <summary>Decimal digits of a byte, into at least three bytes at <paramref name="destination"/>.</summary>
    internal static int WriteByte(byte value, ref byte destination)
    {
        ref byte text = ref Unsafe.Add(ref MemoryMarshal.GetArrayDataReference(ByteText), value * 4);
        // Copy three bytes whatever the length; the count says how many of them count.
        Unsafe.WriteUnaligned(ref destination, Unsafe.ReadUnaligned<ushort>(ref text));
        Unsafe.Add(ref destination, 2) = Unsafe.Add(ref text, 2);
        return Unsafe.Add(ref text, 3);
    }

    /// <summary>Decimal digits of an id (1 to 2147483647), into at least <see cref="MaxIdLength"/> bytes.</summary>
    internal static int WriteId(int id, ref byte destination)
    {
        if ((uint)id < 100_000)
        {
            return WriteSmall((uint)id, ref destination);
        }

        id.TryFormat(MemoryMarshal.CreateSpan(ref destination, MaxIdLength), out int written, default, CultureInfo.InvariantCulture);
        return written;
    }

    /// <summary>"|x|y|width|height" at <paramref name="line"/>: the box of a RECT, FILL or SPRITE line.</summary>
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    internal static int WriteBoxFields(ref byte line, float x, float y, float width, float height)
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

    /// <summary>"|r|g|b", "|a" with alpha, and the line's end at <paramref name="line"/>.</summary>
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    internal static int WriteChannelsAndEnd(ref byte line, Color color, bool withAlpha)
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

    /// <summary>Eighths of magnitude below 65536: 8 × 65536 − 1.</summary>
    private const int MaxEighths = 524_287;

    /// <summary>A sign, the whole part and up to three decimals of <paramref name="count"/> eighths (not 0).</summary>
    private static int WriteEighths(int count, ref byte destination)
    {
        int at = 0;
        if (count < 0)
        {
            destination = (byte)'-';
            at = 1;
            count = -count;
        }

        at += WriteSmall((uint)count >> 3, ref Unsafe.Add(ref destination, at));
        int fraction = count & 7;
        if (fraction == 0)
        {
            return at;
        }

        // ".125", ".25", ... ".875": four bytes each, the unused ones past the length.
        Unsafe.WriteUnaligned(ref Unsafe.Add(ref destination, at), Unsafe.ReadUnaligned<uint>(ref Unsafe.Add(ref MemoryMarshal.GetArrayDataReference(EighthText), fraction * 4)));
        return at + EighthLength[fraction];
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

    /// <summary>The two digits of a value below 100, leading zero included.</summary>
    private static void WritePair(uint value, ref byte destination) =>
        Unsafe.WriteUnaligned(ref destination, Unsafe.ReadUnaligned<ushort>(ref Unsafe.Add(ref MemoryMarshal.GetArrayDataReference(DigitPairs), (int)value * 2)));

    /// <summary>The table behind <see cref="WritePair"/>.</summary>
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

    /// <summary>The table behind <see cref="WriteByte"/>.</summary>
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
}
