using System;

namespace Vantorel.ScriptHost;

/// <summary>
/// Values out of the game's .runtimeconfig.json, read at every start before READY. Plain loops
/// over the raw bytes: a JSON parser, or even the vectorised span searches, cost milliseconds of
/// start-up to load and compile, and this file is small and machine-written. The first place
/// where the quoted key, a colon and a value of the wanted kind stand wins.
/// </summary>
internal static class RuntimeConfigText
{
    /// <summary>The string value of <paramref name="key"/> (ASCII, no escapes), or null.</summary>
    public static string? GetString(ReadOnlySpan<byte> text, string key)
    {
        for (int at = 0; (at = FindValue(text, key, at)) >= 0;)
        {
            if (text[at] != (byte)'"')
            {
                continue;
            }

            int end = at + 1;
            while (end < text.Length && text[end] != (byte)'"' && text[end] != (byte)'\\' && text[end] < 0x80)
            {
                end++;
            }

            if (end < text.Length && text[end] == (byte)'"')
            {
                var value = new char[end - at - 1];
                for (int i = 0; i < value.Length; i++)
                {
                    value[i] = (char)text[at + 1 + i];
                }

                return new string(value);
            }
        }

        return null;
    }

    /// <summary>True when <paramref name="key"/> has the value false.</summary>
    public static bool IsFalse(ReadOnlySpan<byte> text, string key)
    {
        for (int at = 0; (at = FindValue(text, key, at)) >= 0;)
        {
            if (Matches(text, at, "false"))
            {
                return true;
            }
        }

        return false;
    }

    /// <summary>Finds "key" : from <paramref name="start"/> on; returns where its value begins (past white space), or -1.</summary>
    /// <remarks>On return, the next search can start at the value: the key cannot begin inside its own value's first byte.</remarks>
    private static int FindValue(ReadOnlySpan<byte> text, string key, int start)
    {
        for (int at = start; at + key.Length + 2 <= text.Length; at++)
        {
            if (text[at] != (byte)'"' || !Matches(text, at + 1, key) || text[at + 1 + key.Length] != (byte)'"')
            {
                continue;
            }

            int index = SkipWhiteSpace(text, at + key.Length + 2);
            if (index < text.Length && text[index] == (byte)':')
            {
                index = SkipWhiteSpace(text, index + 1);
                if (index < text.Length)
                {
                    return index;
                }
            }
        }

        return -1;
    }

    private static bool Matches(ReadOnlySpan<byte> text, int at, string word)
    {
        if (at + word.Length > text.Length)
        {
            return false;
        }

        for (int i = 0; i < word.Length; i++)
        {
            if (text[at + i] != word[i])
            {
                return false;
            }
        }

        return true;
    }

    private static int SkipWhiteSpace(ReadOnlySpan<byte> text, int index)
    {
        while (index < text.Length && text[index] is (byte)' ' or (byte)'\t' or (byte)'\r' or (byte)'\n')
        {
            index++;
        }

        return index;
    }
}
