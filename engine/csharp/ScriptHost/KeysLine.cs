using System;

namespace Vantorel.ScriptHost;

/// <summary>
/// Reads "KEYS|&lt;code&gt;:&lt;presses&gt;:&lt;repeats&gt;,...", which the engine sends before a FRAME
/// where both sides agreed to the keys feature and a key went down since the previous FRAME.
/// </summary>
internal static class KeysLine
{
    public static ReadOnlySpan<byte> Prefix => "KEYS|"u8;

    private static readonly string[] FieldNames = ["key code", "press count", "repeat count"];

    /// <summary>
    /// Parses a KEYS line into the counts by code (both spans 256 long, cleared first). On failure
    /// <paramref name="error"/> says why and both spans are all 0.
    /// </summary>
    public static bool TryParse(ReadOnlySpan<byte> line, Span<byte> presses, Span<byte> repeats, out string error)
    {
        presses.Clear();
        repeats.Clear();
        error = string.Empty;
        if (!line.StartsWith(Prefix))
        {
            error = $"not a KEYS line: '{FrameLine.Show(line)}'";
            return false;
        }

        Span<bool> seen = stackalloc bool[KeyboardState.KeyCount];
        ReadOnlySpan<byte> entries = line[Prefix.Length..];
        while (!entries.IsEmpty)
        {
            int comma = entries.IndexOf((byte)',');
            ReadOnlySpan<byte> entry = comma < 0 ? entries : entries[..comma];
            if (!TryParseEntry(entry, out int code, out byte pressCount, out byte repeatCount, out string why))
            {
                error = $"KEYS line with {why}: '{FrameLine.Show(entry)}' in '{FrameLine.Show(line)}'";
                break;
            }

            if (seen[code])
            {
                error = $"KEYS line that counts key {code} twice: '{FrameLine.Show(line)}'";
                break;
            }

            seen[code] = true;
            presses[code] = pressCount;
            repeats[code] = repeatCount;
            if (comma < 0)
            {
                return true;
            }

            entries = entries[(comma + 1)..];
            if (entries.IsEmpty)
            {
                error = $"KEYS line whose list ends with a comma: '{FrameLine.Show(line)}'";
                break;
            }
        }

        if (error.Length == 0)
        {
            return true; // "KEYS|": nothing counted
        }

        presses.Clear();
        repeats.Clear();
        return false;
    }

    /// <summary>"code:presses:repeats", three numbers from 0 to 255.</summary>
    private static bool TryParseEntry(ReadOnlySpan<byte> entry, out int code, out byte presses, out byte repeats, out string why)
    {
        code = 0;
        presses = 0;
        repeats = 0;
        why = string.Empty;
        Span<int> values = stackalloc int[3];
        for (int field = 0; field < 3; field++)
        {
            int colon = entry.IndexOf((byte)':');
            bool last = field == 2;
            if (last != colon < 0)
            {
                why = last ? "an entry of more than three fields" : $"an entry of {field + 1} field{(field == 0 ? "" : "s")} where 3 belong";
                return false;
            }

            ReadOnlySpan<byte> text = last ? entry : entry[..colon];
            if (!Fields.TryParseByte(text, out values[field]))
            {
                why = $"a {FieldNames[field]} that is not a number from 0 to 255";
                return false;
            }

            entry = last ? default : entry[(colon + 1)..];
        }

        (code, presses, repeats) = (values[0], (byte)values[1], (byte)values[2]);
        return true;
    }
}
