using System;
using System.Globalization;
using System.Text;

namespace Vantorel.ScriptHost;

/// <summary>What one INPUT line says about the frame that follows it.</summary>
internal readonly record struct FrameInput(float MouseX, float MouseY, int Buttons, int Wheel, int Width, int Height, string Text);

/// <summary>
/// Reads "INPUT|&lt;mouseX&gt;|&lt;mouseY&gt;|&lt;buttons&gt;|&lt;wheel&gt;|&lt;width&gt;|&lt;height&gt;|&lt;text&gt;",
/// which the engine sends before each FRAME where both sides agreed to the input feature.
/// The text is the last field and keeps every bar in it.
/// </summary>
internal static class InputLine
{
    public static ReadOnlySpan<byte> Prefix => "INPUT|"u8;

    private static readonly string[] FieldNames = ["mouse x", "mouse y", "buttons", "wheel", "width", "height"];

    /// <summary>Parses an INPUT line; on failure <paramref name="error"/> says why and <paramref name="input"/> is default.</summary>
    public static bool TryParse(ReadOnlySpan<byte> line, out FrameInput input, out string error)
    {
        input = default;
        error = string.Empty;
        if (!line.StartsWith(Prefix))
        {
            error = $"not an INPUT line: '{FrameLine.Show(line)}'";
            return false;
        }

        // Six numbers, each ended by a bar; whatever follows the sixth bar is the text.
        ReadOnlySpan<byte> rest = line[Prefix.Length..];
        Span<Range> fields = stackalloc Range[6];
        int offset = 0;
        for (int field = 0; field < fields.Length; field++)
        {
            int bar = rest[offset..].IndexOf((byte)'|');
            if (bar < 0)
            {
                error = $"INPUT line with {field + 1} field{(field == 0 ? "" : "s")} where 7 belong: '{FrameLine.Show(line)}'";
                return false;
            }

            fields[field] = new Range(offset, offset + bar);
            offset += bar + 1;
        }

        if (!TryParseFloat(rest[fields[0]], out float mouseX))
        {
            return Fail(0, rest[fields[0]], line, out error);
        }

        if (!TryParseFloat(rest[fields[1]], out float mouseY))
        {
            return Fail(1, rest[fields[1]], line, out error);
        }

        // Buttons, wheel, width, height. Only the wheel turns both ways; the others are never negative.
        Span<int> whole = stackalloc int[4];
        for (int field = 2; field < 6; field++)
        {
            if (!TryParseInt(rest[fields[field]], allowMinus: field == 3, out whole[field - 2]))
            {
                return Fail(field, rest[fields[field]], line, out error);
            }
        }

        ReadOnlySpan<byte> text = rest[offset..];
        input = new FrameInput(mouseX, mouseY, whole[0], whole[1], whole[2], whole[3], text.IsEmpty ? string.Empty : Encoding.UTF8.GetString(text));
        return true;
    }

    private static bool Fail(int field, ReadOnlySpan<byte> value, ReadOnlySpan<byte> line, out string error)
    {
        error = $"INPUT line with a {FieldNames[field]} that is not {(field < 2 ? "a finite number" : field == 3 ? "a whole number" : "a whole number of 0 or more")}: '{FrameLine.Show(value)}' in '{FrameLine.Show(line)}'";
        return false;
    }

    /// <summary>C's %g as the engine writes it: 12, 99.5, -3, 1e-05. Infinity and NaN are no position.</summary>
    private static bool TryParseFloat(ReadOnlySpan<byte> text, out float value) =>
        float.TryParse(text, NumberStyles.AllowLeadingSign | NumberStyles.AllowDecimalPoint | NumberStyles.AllowExponent, CultureInfo.InvariantCulture, out value)
        && float.IsFinite(value);

    /// <summary>Decimal digits, with a leading minus where allowed, fitting in 32 bits; nothing else.</summary>
    private static bool TryParseInt(ReadOnlySpan<byte> text, bool allowMinus, out int value)
    {
        value = 0;
        bool negative = allowMinus && !text.IsEmpty && text[0] == (byte)'-';
        ReadOnlySpan<byte> digits = negative ? text[1..] : text;
        if (digits.IsEmpty || digits.Length > 10)
        {
            return false;
        }

        long total = 0;
        foreach (byte digit in digits)
        {
            if (digit < (byte)'0' || digit > (byte)'9')
            {
                return false;
            }

            total = total * 10 + (digit - '0');
        }

        total = negative ? -total : total;
        if (total < int.MinValue || total > int.MaxValue)
        {
            return false;
        }

        value = (int)total;
        return true;
    }
}
