using System;
using System.IO;
using System.Text;

namespace Vantorel;

/// <summary>
/// Reads values out of project.json the way the native engine does, so that a game sees the same
/// window size and settings as the engine. The file is not parsed as JSON: each key is a search over
/// the raw bytes for <c>"key"</c>, optional white space, a colon, optional white space and a value
/// (a double-quoted string without escapes, or a run of decimal digits). The first place that fits
/// wins; a place whose value has the wrong form is skipped.
/// </summary>
internal static class ProjectFile
{
    public const string FileName = "project.json";

    public const int DefaultWidth = 1280;

    public const int DefaultHeight = 720;

    public const string DefaultTitle = "Vantorel";

    public enum IntResult
    {
        Found,
        Missing,

        /// <summary>The digits exceed 4294967295; the engine refuses such a project.</summary>
        OutOfRange,
    }

    /// <summary>The bytes of project.json in <paramref name="folder"/>, or null when it cannot be read.</summary>
    public static byte[]? ReadBytes(string folder)
    {
        try
        {
            return File.ReadAllBytes(Path.Combine(folder, FileName));
        }
        catch (Exception exception) when (exception is IOException or UnauthorizedAccessException or ArgumentException or NotSupportedException)
        {
            return null;
        }
    }

    public static bool TryGetString(ReadOnlySpan<byte> text, string key, out string value)
    {
        byte[] quotedKey = QuoteKey(key);
        int start = 0;
        while (TryFindValueStart(text, quotedKey, ref start, out int valueStart))
        {
            if (valueStart < text.Length && text[valueStart] == (byte)'"')
            {
                int length = text[(valueStart + 1)..].IndexOf((byte)'"');
                if (length >= 0)
                {
                    value = Encoding.UTF8.GetString(text.Slice(valueStart + 1, length));
                    return true;
                }
            }
        }

        value = string.Empty;
        return false;
    }

    public static IntResult TryGetInt(ReadOnlySpan<byte> text, string key, out int value)
    {
        byte[] quotedKey = QuoteKey(key);
        int start = 0;
        while (TryFindValueStart(text, quotedKey, ref start, out int valueStart))
        {
            int end = valueStart;
            while (end < text.Length && IsDigit(text[end]))
            {
                end++;
            }

            if (end > valueStart)
            {
                return ParseUInt32Bits(text[valueStart..end], out value) ? IntResult.Found : IntResult.OutOfRange;
            }
        }

        value = 0;
        return IntResult.Missing;
    }

    /// <summary>The client size the engine opens its window with, or the defaults when the engine would refuse the file.</summary>
    public static (int Width, int Height) ReadClientSize(ReadOnlySpan<byte> text)
    {
        IntResult widthResult = TryGetInt(text, "width", out int width);
        IntResult heightResult = TryGetInt(text, "height", out int height);
        if (widthResult == IntResult.OutOfRange || heightResult == IntResult.OutOfRange)
        {
            return (DefaultWidth, DefaultHeight);
        }

        if (widthResult == IntResult.Missing)
        {
            width = DefaultWidth;
        }

        if (heightResult == IntResult.Missing)
        {
            height = DefaultHeight;
        }

        return (width, height);
    }

    /// <summary>
    /// Finds the next place at or after <paramref name="start"/> where <c>"key"</c>, white space, a
    /// colon and white space stand; <paramref name="valueStart"/> is the index after them.
    /// </summary>
    private static bool TryFindValueStart(ReadOnlySpan<byte> text, ReadOnlySpan<byte> keyBytes, ref int start, out int valueStart)
    {
        while (start < text.Length)
        {
            int found = text[start..].IndexOf(keyBytes);
            if (found < 0)
            {
                break;
            }

            int position = start + found;
            // Overlapping occurrences are possible, so resume just past this one's first byte.
            start = position + 1;
            int index = SkipWhiteSpace(text, position + keyBytes.Length);
            if (index < text.Length && text[index] == (byte)':')
            {
                valueStart = SkipWhiteSpace(text, index + 1);
                return true;
            }
        }

        start = text.Length;
        valueStart = 0;
        return false;
    }

    private static byte[] QuoteKey(string key)
    {
        int length = Encoding.UTF8.GetByteCount(key);
        byte[] bytes = new byte[length + 2];
        bytes[0] = (byte)'"';
        Encoding.UTF8.GetBytes(key, bytes.AsSpan(1));
        bytes[^1] = (byte)'"';
        return bytes;
    }

    private static int SkipWhiteSpace(ReadOnlySpan<byte> text, int index)
    {
        // Blank, tab, line feed, vertical tab, form feed, carriage return: nothing beyond ASCII.
        while (index < text.Length && (text[index] == (byte)' ' || (text[index] >= 0x09 && text[index] <= 0x0D)))
        {
            index++;
        }

        return index;
    }

    private static bool IsDigit(byte value) => value >= (byte)'0' && value <= (byte)'9';

    /// <summary>Reads unsigned decimal digits as 32 bits and returns those bits as a signed number.</summary>
    private static bool ParseUInt32Bits(ReadOnlySpan<byte> digits, out int value)
    {
        ulong number = 0;
        foreach (byte digit in digits)
        {
            number = number * 10 + (ulong)(digit - '0');
            if (number > uint.MaxValue)
            {
                value = 0;
                return false;
            }
        }

        value = unchecked((int)(uint)number);
        return true;
    }
}
