using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Vantorel.ScriptHost;

/// <summary>
/// The host runs with invariant globalization: loading ICU costs start-up time that most games
/// never use. A game that wants real cultures (<c>CultureInfo.GetCultureInfo("de-DE")</c>) says so
/// the usual .NET way, <c>&lt;InvariantGlobalization&gt;false&lt;/InvariantGlobalization&gt;</c>, which
/// lands in its .runtimeconfig.json; the host then turns invariant mode off before anything
/// formats text, where ICU is there to load.
/// </summary>
/// <remarks>
/// The protocol does not depend on it: the host writes and reads every number in the invariant
/// format whatever the game's culture.
/// </remarks>
internal static class GameCultures
{
    internal const string IcuMissing =
        "The game asks for real cultures (InvariantGlobalization false), but this machine has no ICU library (libicu); the game runs with the invariant culture.";

    private const string Switch = "System.Globalization.Invariant";

    /// <summary>
    /// Call first in Main, before anything touches a culture: once globalization has started, the
    /// switch is read and fixed. Returns a warning for the engine, or null.
    /// </summary>
    public static string? Apply(string[] args)
    {
        if (args.Length != 2 || !GameWantsCultures(args[0]))
        {
            return null;
        }

        // Without ICU the runtime would end the process at the first culture it needs.
        if (OperatingSystem.IsLinux() || OperatingSystem.IsFreeBSD())
        {
            if (!IcuIsPresent())
            {
                return IcuMissing;
            }
        }

        AppContext.SetSwitch(Switch, false);
        return null;
    }

    /// <summary>True when the game's runtimeconfig.json sets "System.Globalization.Invariant": false.</summary>
    internal static bool GameWantsCultures(string gameAssembly)
    {
        byte[] bytes;
        try
        {
            string path = Path.ChangeExtension(gameAssembly, ".runtimeconfig.json");
            if (!File.Exists(path))
            {
                return false;
            }

            bytes = File.ReadAllBytes(path);
        }
        catch (Exception exception) when (exception is IOException or UnauthorizedAccessException or ArgumentException or NotSupportedException)
        {
            return false;
        }

        return SaysFalse(bytes, "\"System.Globalization.Invariant\""u8);
    }

    /// <summary>A search over the raw bytes, as for project.json: the key, a colon, false. No culture is touched on the way.</summary>
    internal static bool SaysFalse(ReadOnlySpan<byte> text, ReadOnlySpan<byte> quotedKey)
    {
        while (true)
        {
            int at = text.IndexOf(quotedKey);
            if (at < 0)
            {
                return false;
            }

            ReadOnlySpan<byte> rest = text[(at + quotedKey.Length)..].TrimStart(" \t\r\n"u8);
            if (!rest.IsEmpty && rest[0] == (byte)':')
            {
                rest = rest[1..].TrimStart(" \t\r\n"u8);
                return rest.StartsWith("false"u8);
            }

            text = text[(at + quotedKey.Length)..];
        }
    }

    /// <summary>The ICU libraries the runtime would load, by the names it tries: unversioned, then majors 99 to 50.</summary>
    private static bool IcuIsPresent()
    {
        if (BothLoad(string.Empty))
        {
            return true;
        }

        for (int major = 99; major >= 50; major--)
        {
            // Built by hand: formatting a number would start globalization before the switch is set.
            if (BothLoad(new string(['.', (char)('0' + major / 10), (char)('0' + major % 10)])))
            {
                return true;
            }
        }

        return false;
    }

    private static bool BothLoad(string suffix) =>
        NativeLibrary.TryLoad("libicuuc.so" + suffix, out _) && NativeLibrary.TryLoad("libicui18n.so" + suffix, out _);
}
