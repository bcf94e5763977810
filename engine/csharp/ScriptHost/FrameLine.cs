using System;
using System.Text;

namespace Vantorel.ScriptHost;

/// <summary>Reads "FRAME|&lt;seconds&gt;|&lt;key codes&gt;", the engine's per-frame command.</summary>
internal static class FrameLine
{
    public static ReadOnlySpan<byte> Prefix => "FRAME|"u8;

    /// <summary>
    /// Parses a FRAME line. The codes of the keys held down go into <paramref name="keys"/>
    /// (256 entries are enough for every distinct code); on failure <paramref name="error"/> says why.
    /// </summary>
    public static bool TryParse(ReadOnlySpan<byte> line, out float deltaSeconds, Span<int> keys, out int keyCount, out string error)
    {
        deltaSeconds = 0f;
        keyCount = 0;
        error = string.Empty;
        if (!line.StartsWith(Prefix))
        {
            error = $"not a FRAME line: '{Show(line)}'";
            return false;
        }

        ReadOnlySpan<byte> rest = line[Prefix.Length..];
        int bar = rest.IndexOf((byte)'|');
        if (bar < 0)
        {
            error = $"FRAME line without a key field: '{Show(line)}'";
            return false;
        }

        ReadOnlySpan<byte> delta = rest[..bar];
        if (!Fields.TryParseFloat(delta, out deltaSeconds))
        {
            error = $"FRAME line with a frame time that is not a number: '{Show(line)}'";
            return false;
        }

        ReadOnlySpan<byte> codes = rest[(bar + 1)..];
        while (!codes.IsEmpty)
        {
            int comma = codes.IndexOf((byte)',');
            ReadOnlySpan<byte> code = comma < 0 ? codes : codes[..comma];
            if (!Fields.TryParseByte(code, out int value))
            {
                error = $"FRAME line with a key code that is not a number from 0 to 255: '{Show(code)}' in '{Show(line)}'";
                return false;
            }

            if (keyCount == keys.Length)
            {
                error = $"FRAME line with more than {keys.Length} key codes";
                return false;
            }

            keys[keyCount++] = value;
            if (comma < 0)
            {
                break;
            }

            codes = codes[(comma + 1)..];
            if (codes.IsEmpty)
            {
                error = $"FRAME line whose key list ends with a comma: '{Show(line)}'";
                return false;
            }
        }

        return true;
    }

    /// <summary>Shows received bytes in a message, shortened so a garbage line cannot flood the log.</summary>
    public static string Show(ReadOnlySpan<byte> bytes)
    {
        const int Limit = 120;
        return bytes.Length <= Limit
            ? Encoding.UTF8.GetString(bytes)
            : Encoding.UTF8.GetString(bytes[..Limit]) + "...";
    }
}
