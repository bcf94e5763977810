using System;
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
    /// Applies the game's choice from its runtimeconfig.json bytes (null: it has none). Call it
    /// before anything touches a culture: once globalization has started, the switch is fixed.
    /// Returns a warning for the engine, or null.
    /// </summary>
    public static string? Apply(ReadOnlySpan<byte> runtimeConfig)
    {
        if (!RuntimeConfigText.IsFalse(runtimeConfig, Switch))
        {
            return null;
        }

        // Without ICU the runtime would end the process at the first culture it needs.
        if ((OperatingSystem.IsLinux() || OperatingSystem.IsFreeBSD()) && !IcuIsPresent())
        {
            return IcuMissing;
        }

        AppContext.SetSwitch(Switch, false);
        return null;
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
