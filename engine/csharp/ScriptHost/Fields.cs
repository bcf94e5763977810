using System;
using System.Globalization;

namespace Vantorel.ScriptHost;

/// <summary>
/// The fields of the lines the engine writes (FRAME, INPUT, KEYS, FONT, ADVANCES), one reader per
/// kind of field, so that every line reads a number by the same rule: as the engine writes it and
/// nothing else (no blank, no plus sign, no other notation).
/// </summary>
internal static class Fields
{
    /// <summary>
    /// A float as C's %g writes it in the C locale (12, 99.5, -3, 1e-05, 1e+06): an optional minus,
    /// digits, a point, an exponent; finite. False for anything else.
    /// </summary>
    public static bool TryParseFloat(ReadOnlySpan<byte> text, out float value)
    {
        value = 0f;
        // float.TryParse takes a leading plus sign, which %g never writes before the digits.
        return !text.IsEmpty && text[0] != (byte)'+'
            && float.TryParse(text, NumberStyles.AllowLeadingSign | NumberStyles.AllowDecimalPoint | NumberStyles.AllowExponent, CultureInfo.InvariantCulture, out value)
            && float.IsFinite(value);
    }

    /// <summary>
    /// Decimal digits only, worth at most <paramref name="most"/>, and no more digits than
    /// <paramref name="most"/> has (leading zeros within that): no sign, no blank. False otherwise.
    /// </summary>
    public static bool TryParseDecimal(ReadOnlySpan<byte> text, int most, out int value)
    {
        value = 0;
        if (!TryParseDigits(text, DigitCount(most), out long total) || total > most)
        {
            return false;
        }

        value = (int)total;
        return true;
    }

    /// <summary>A number from 0 to 255: key codes and the KEYS line's counts.</summary>
    public static bool TryParseByte(ReadOnlySpan<byte> text, out int value) => TryParseDecimal(text, 255, out value);

    /// <summary>An optional leading minus, then digits by the rule of <see cref="TryParseDecimal"/>; within 32 bits.</summary>
    public static bool TryParseSigned(ReadOnlySpan<byte> text, out int value)
    {
        value = 0;
        bool negative = !text.IsEmpty && text[0] == (byte)'-';
        if (!TryParseDigits(negative ? text[1..] : text, DigitCount(int.MaxValue), out long magnitude))
        {
            return false;
        }

        long total = negative ? -magnitude : magnitude;
        if (total < int.MinValue || total > int.MaxValue)
        {
            return false;
        }

        value = (int)total;
        return true;
    }

    /// <summary>One to <paramref name="maxDigits"/> decimal digits and nothing else.</summary>
    private static bool TryParseDigits(ReadOnlySpan<byte> text, int maxDigits, out long total)
    {
        total = 0;
        if (text.IsEmpty || text.Length > maxDigits)
        {
            return false;
        }

        foreach (byte digit in text)
        {
            if (digit < (byte)'0' || digit > (byte)'9')
            {
                return false;
            }

            total = total * 10 + (digit - '0');
        }

        return true;
    }

    private static int DigitCount(int value)
    {
        int count = 1;
        for (; value >= 10; value /= 10)
        {
            count++;
        }

        return count;
    }
}
