using System;
using System.Globalization;
using System.IO;
using System.Reflection;

namespace Vantorel.ScriptHost;

/// <summary>
/// The .NET version a game was built for. A game built for a newer .NET than the one the host
/// runs on would start and then fail on every frame for want of System.Runtime; the host refuses
/// it at once instead, saying which runtime to install.
/// </summary>
internal static class TargetFramework
{
    /// <summary>
    /// The refusal for a game built for <paramref name="target"/> on the runtime the host runs on,
    /// or null. Environment.Version (and an AssemblyName) cost milliseconds of start-up, so the
    /// runtime's major version is read from its core assembly's name, and the full version only
    /// to write the refusal.
    /// </summary>
    public static string? RefusalHere(Version target, string moniker) =>
        target.Major > OldestRuntimeMajor && target.Major > RuntimeMajor() ? Refusal(target, moniker, Environment.Version) : null;

    /// <summary>The host itself targets .NET 8: whatever runs it is at least that, so a game for 8 or older needs no look.</summary>
    private const int OldestRuntimeMajor = 8;

    /// <summary>The major version of the runtime: "System.Private.CoreLib, Version=10.0.0.0, ..." gives 10.</summary>
    public static int RuntimeMajor()
    {
        string name = typeof(object).Assembly.FullName ?? string.Empty;
        int at = name.IndexOf("Version=", StringComparison.Ordinal);
        int major = 0;
        for (int i = at < 0 ? name.Length : at + "Version=".Length; i < name.Length && char.IsAsciiDigit(name[i]); i++)
        {
            major = major * 10 + (name[i] - '0');
        }

        // Unreadable: the oldest runtime the host can be running on.
        return major > 0 ? major : OldestRuntimeMajor;
    }

    /// <summary>
    /// The refusal for a game built for <paramref name="target"/> (named <paramref name="moniker"/>)
    /// on a host running on <paramref name="runtime"/>, or null when the runtime can run it.
    /// </summary>
    public static string? Refusal(Version target, string moniker, Version runtime)
    {
        if (target.Major <= runtime.Major)
        {
            return null;
        }

        return $"The game targets .NET {target.Major}.{Math.Max(target.Minor, 0)} ({moniker}), but the script host runs on .NET {runtime}. "
            + $"Install the .NET {target.Major} runtime, or set <TargetFramework>net{runtime.Major}.0</TargetFramework> in the game's .csproj.";
    }

    /// <summary>
    /// The version in a target framework moniker of .NET (not .NET Framework, not .NET Standard):
    /// "net10.0", "net8.0-windows", "netcoreapp3.1". Null for anything else.
    /// </summary>
    /// <remarks>Plain loops: the vectorised helpers for case-blind comparison cost milliseconds at start-up to compile.</remarks>
    public static Version? FromMoniker(string moniker)
    {
        ReadOnlySpan<char> text = moniker.AsSpan().Trim();
        for (int i = 0; i < text.Length; i++)
        {
            if (text[i] == '-')
            {
                text = text[..i];
                break;
            }
        }

        if (StartsWithAscii(text, "netcoreapp"))
        {
            return ParseVersion(text["netcoreapp".Length..]);
        }

        // net5.0 and later carry a dot; net48 and the like are .NET Framework.
        if (StartsWithAscii(text, "net") && !StartsWithAscii(text, "netstandard") && HasDot(text[3..]))
        {
            Version? version = ParseVersion(text[3..]);
            return version is { Major: >= 5 } ? version : null;
        }

        return null;
    }

    /// <summary>The version in a TargetFrameworkAttribute's name, ".NETCoreApp,Version=v10.0"; null for other frameworks.</summary>
    public static Version? FromAttribute(string frameworkName)
    {
        const string Prefix = ".NETCoreApp,Version=v";
        if (!StartsWithAscii(frameworkName, Prefix))
        {
            return null;
        }

        ReadOnlySpan<char> version = frameworkName.AsSpan(Prefix.Length);
        int comma = version.IndexOf(',');
        return ParseVersion(comma < 0 ? version : version[..comma]);
    }

    /// <summary>"net10.0" for 10.0, "netcoreapp3.1" for 3.1: the moniker a .csproj would name.</summary>
    public static string MonikerOf(Version version) =>
        string.Create(CultureInfo.InvariantCulture, $"{(version.Major >= 5 ? "net" : "netcoreapp")}{version.Major}.{Math.Max(version.Minor, 0)}");

    /// <summary>
    /// The bytes of the game's .runtimeconfig.json (EnableDynamicLoading writes it), or null when
    /// it has none. Read once at start, for the target and for the culture setting.
    /// </summary>
    public static byte[]? ReadRuntimeConfig(string gameAssemblyPath)
    {
        try
        {
            string path = Path.ChangeExtension(gameAssemblyPath, ".runtimeconfig.json");
            return File.Exists(path) ? File.ReadAllBytes(path) : null;
        }
        catch (Exception exception) when (exception is IOException or UnauthorizedAccessException)
        {
            return null;
        }
    }

    /// <summary>The target named by a runtimeconfig.json: its "tfm", else the framework's "version".</summary>
    public static bool TryReadRuntimeConfig(ReadOnlySpan<byte> runtimeConfig, out Version target, out string moniker)
    {
        target = new Version(0, 0);
        moniker = string.Empty;

        if (RuntimeConfigText.GetString(runtimeConfig, "tfm") is { } tfm && FromMoniker(tfm) is { } fromMoniker)
        {
            (target, moniker) = (fromMoniker, tfm);
            return true;
        }

        if (RuntimeConfigText.GetString(runtimeConfig, "version") is { } version && ParseVersion(version) is { Major: >= 5 } fromVersion)
        {
            (target, moniker) = (fromVersion, MonikerOf(fromVersion));
            return true;
        }

        return false;
    }

    /// <summary>
    /// The target recorded in the game assembly, when it is newer than <paramref name="runtimeMajor"/>
    /// (else false: nothing to refuse). The System.Runtime it was compiled against tells cheaply,
    /// without reflection over its attributes at every start; the TargetFrameworkAttribute then
    /// names the target, where its own type can be resolved at all on the older runtime.
    /// </summary>
    public static bool TryReadNewerAssembly(Assembly assembly, int runtimeMajor, out Version target, out string moniker)
    {
        target = new Version(0, 0);
        moniker = string.Empty;
        Version? compiledAgainst = null;
        foreach (AssemblyName reference in assembly.GetReferencedAssemblies())
        {
            if (reference.Name == "System.Runtime" && reference.Version is { Major: >= 5 } version)
            {
                compiledAgainst = version;
                break;
            }
        }

        if (compiledAgainst is null || compiledAgainst.Major <= runtimeMajor)
        {
            return false;
        }

        (target, moniker) = (new Version(compiledAgainst.Major, compiledAgainst.Minor), MonikerOf(compiledAgainst));
        if (TryReadAttribute(assembly, out Version fromAttribute, out string attributeMoniker))
        {
            (target, moniker) = (fromAttribute, attributeMoniker);
        }

        return true;
    }

    /// <summary>The game assembly's TargetFrameworkAttribute.</summary>
    public static bool TryReadAttribute(Assembly assembly, out Version target, out string moniker)
    {
        target = new Version(0, 0);
        moniker = string.Empty;
        try
        {
            foreach (CustomAttributeData attribute in assembly.GetCustomAttributesData())
            {
                if (attribute.AttributeType.FullName == "System.Runtime.Versioning.TargetFrameworkAttribute"
                    && attribute.ConstructorArguments is [{ Value: string name }]
                    && FromAttribute(name) is { } version)
                {
                    (target, moniker) = (version, MonikerOf(version));
                    return true;
                }
            }
        }
        catch (Exception exception) when (exception is FileNotFoundException or FileLoadException or TypeLoadException or BadImageFormatException)
        {
            // The attribute's type is in a System.Runtime this runtime does not have.
        }

        return false;
    }

    private static bool HasDot(ReadOnlySpan<char> text)
    {
        foreach (char c in text)
        {
            if (c == '.')
            {
                return true;
            }
        }

        return false;
    }

    /// <summary>Case-blind for ASCII letters, which is all a moniker has.</summary>
    private static bool StartsWithAscii(ReadOnlySpan<char> text, string prefix)
    {
        if (text.Length < prefix.Length)
        {
            return false;
        }

        for (int i = 0; i < prefix.Length; i++)
        {
            if ((text[i] | 0x20) != (prefix[i] | 0x20))
            {
                return false;
            }
        }

        return true;
    }

    /// <summary>
    /// "10.0" or "99.0.0": digits and dots, read by hand. Version.Parse would start globalization,
    /// and at start-up the game's choice of cultures is not made yet.
    /// </summary>
    private static Version? ParseVersion(ReadOnlySpan<char> text)
    {
        Span<int> parts = stackalloc int[4];
        int count = 0;
        int digits = 0;
        int value = 0;
        foreach (char c in text)
        {
            if (c is >= '0' and <= '9' && digits < 9)
            {
                value = value * 10 + (c - '0');
                digits++;
            }
            else if (c == '.' && digits > 0 && count < parts.Length - 1)
            {
                parts[count++] = value;
                (value, digits) = (0, 0);
            }
            else
            {
                return null;
            }
        }

        if (digits == 0)
        {
            return null;
        }

        parts[count++] = value;
        return count switch
        {
            2 => new Version(parts[0], parts[1]),
            3 => new Version(parts[0], parts[1], parts[2]),
            4 => new Version(parts[0], parts[1], parts[2], parts[3]),
            _ => null,
        };
    }
}
