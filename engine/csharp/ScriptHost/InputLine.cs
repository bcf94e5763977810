using System;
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

        if (!Fields.TryParseFloat(rest[fields[0]], out float mouseX))
        {
            return Fail(0, rest[fields[0]], line, out error);
        }

        if (!Fields.TryParseFloat(rest[fields[1]], out float mouseY))
        {
            return Fail(1, rest[fields[1]], line, out error);
        }

        // Buttons, wheel, width, height. Only the wheel turns both ways; the others are never negative.
        Span<int> whole = stackalloc int[4];
        for (int field = 2; field < 6; field++)
        {
            int value;
            bool parsed = field == 3 ? Fields.TryParseSigned(rest[fields[field]], out value) : Fields.TryParseDecimal(rest[fields[field]], int.MaxValue, out value);
            if (!parsed)
            {
                return Fail(field, rest[fields[field]], line, out error);
            }

            whole[field - 2] = value;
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
}
