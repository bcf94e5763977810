using System;
using System.Text;

namespace Vantorel.ScriptHost;

/// <summary>
/// Reads the engine's font table where both sides agreed to text: "FONT|&lt;fallback&gt;|&lt;name&gt;"
/// starts a new table, each "ADVANCES|&lt;first&gt;|&lt;a&gt;,&lt;a&gt;,..." gives the advances of
/// consecutive codepoints from the first. A malformed line is dropped without a word: the game then
/// measures a few characters with the fallback, which is no reason to fill its log.
/// </summary>
/// <remarks>
/// A new table is built here and handed to the game (<see cref="Publish"/>) before the next hook
/// runs, so a hook never measures with half a table. Advances arriving later go into the table the
/// game already has.
/// </remarks>
internal sealed class FontLines
{
    public const int MaxRun = 256;

    private readonly Action<FontAdvances> install;
    private FontAdvances? table;
    private bool published;

    public FontLines(Action<FontAdvances> install) => this.install = install;

    public static ReadOnlySpan<byte> FontPrefix => "FONT|"u8;

    public static ReadOnlySpan<byte> AdvancesPrefix => "ADVANCES|"u8;

    /// <summary>True when the line is a FONT or ADVANCES line (read, or dropped as malformed).</summary>
    public bool TryRead(ReadOnlySpan<byte> line)
    {
        if (line.StartsWith(FontPrefix))
        {
            if (TryParseFont(line, out ushort fallback, out string name))
            {
                table = new FontAdvances(fallback, name);
                published = false;
            }

            return true;
        }

        if (line.StartsWith(AdvancesPrefix))
        {
            Span<ushort> advances = stackalloc ushort[MaxRun];
            // Advances before any FONT line belong to no table.
            if (table is not null && TryParseAdvances(line, out int first, advances, out int count))
            {
                for (int i = 0; i < count; i++)
                {
                    table.Set(first + i, advances[i]);
                }
            }

            return true;
        }

        return false;
    }

    /// <summary>Hands a table read since the last call to the game.</summary>
    public void Publish()
    {
        if (table is not null && !published)
        {
            published = true;
            install(table);
        }
    }

    public static bool TryParseFont(ReadOnlySpan<byte> line, out ushort fallback, out string name)
    {
        fallback = 0;
        name = string.Empty;
        if (!line.StartsWith(FontPrefix))
        {
            return false;
        }

        ReadOnlySpan<byte> rest = line[FontPrefix.Length..];
        int bar = rest.IndexOf((byte)'|');
        if (bar < 0 || !Fields.TryParseDecimal(rest[..bar], FontAdvances.MaxAdvance, out int value))
        {
            return false;
        }

        fallback = (ushort)value;
        name = Encoding.UTF8.GetString(rest[(bar + 1)..]);
        return true;
    }

    /// <summary>Parses an ADVANCES line into <paramref name="advances"/> (room for <see cref="MaxRun"/>); all or nothing.</summary>
    public static bool TryParseAdvances(ReadOnlySpan<byte> line, out int first, Span<ushort> advances, out int count)
    {
        first = 0;
        count = 0;
        if (!line.StartsWith(AdvancesPrefix))
        {
            return false;
        }

        ReadOnlySpan<byte> rest = line[AdvancesPrefix.Length..];
        int bar = rest.IndexOf((byte)'|');
        if (bar < 0 || !Fields.TryParseDecimal(rest[..bar], FontAdvances.LastCodepoint, out first))
        {
            return false;
        }

        rest = rest[(bar + 1)..];
        int found = 0;
        while (true)
        {
            int comma = rest.IndexOf((byte)',');
            ReadOnlySpan<byte> field = comma < 0 ? rest : rest[..comma];
            if (found == MaxRun || found == advances.Length || !Fields.TryParseDecimal(field, FontAdvances.MaxAdvance, out int advance))
            {
                return false;
            }

            advances[found++] = (ushort)advance;
            if (comma < 0)
            {
                break;
            }

            rest = rest[(comma + 1)..];
        }

        // The run must end at the last codepoint or before it.
        if (first + found - 1 > FontAdvances.LastCodepoint)
        {
            return false;
        }

        count = found;
        return true;
    }
}
