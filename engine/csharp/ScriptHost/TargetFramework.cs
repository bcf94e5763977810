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
    public static Version? FromMoniker(string moniker)
    {
        ReadOnlySpan<char> text = moniker.AsSpan().Trim();
        int dash = text.IndexOf('-');
        if (dash >= 0)
        {
            text = text[..dash];
        }

        if (text.StartsWith("netcoreapp", StringComparison.OrdinalIgnoreCase))
        {
            return ParseVersion(text["netcoreapp".Length..]);
        }

        // net5.0 and later carry a dot; net48 and the like are .NET Framework.
        if (text.StartsWith("net", StringComparison.OrdinalIgnoreCase) && !text.StartsWith("netstandard", StringComparison.OrdinalIgnoreCase)
            && text[3..].Contains('.'))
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
        if (!frameworkName.StartsWith(Prefix, StringComparison.OrdinalIgnoreCase))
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
    /// The target named by the game's .runtimeconfig.json, if it has one (EnableDynamicLoading
    /// writes it): its "tfm", else the framework's "version".
    /// </summary>
    public static bool TryReadRuntimeConfig(string gameAssemblyPath, out Version target, out string moniker)
    {
        target = new Version(0, 0);
        moniker = string.Empty;
        string path = Path.ChangeExtension(gameAssemblyPath, ".runtimeconfig.json");
        byte[] bytes;
        try
        {
            if (!File.Exists(path))
            {
                return false;
            }

            bytes = File.ReadAllBytes(path);
        }
        catch (Exception exception) when (exception is IOException or UnauthorizedAccessException)
        {
            return false;
        }

        // A search for the key, as for project.json: cheap at start-up, and enough for this file.
        if (ProjectFile.TryGetString(bytes, "tfm", out string tfm) && FromMoniker(tfm) is { } fromMoniker)
        {
            (target, moniker) = (fromMoniker, tfm);
            return true;
        }

        if (ProjectFile.TryGetString(bytes, "version", out string version) && ParseVersion(version) is { Major: >= 5 } fromVersion)
        {
            (target, moniker) = (fromVersion, MonikerOf(fromVersion));
            return true;
        }

        return false;
    }

    /// <summary>
    /// The target recorded in the game assembly: its TargetFrameworkAttribute, or, where that
    /// attribute's own type cannot even be resolved (a newer System.Runtime), the version of the
    /// System.Runtime it was compiled against.
    /// </summary>
    public static bool TryReadAssembly(Assembly assembly, out Version target, out string moniker)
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

            return false;
        }
        catch (Exception exception) when (exception is FileNotFoundException or FileLoadException or TypeLoadException or BadImageFormatException)
        {
        }

        foreach (AssemblyName reference in assembly.GetReferencedAssemblies())
        {
            if (reference.Name == "System.Runtime" && reference.Version is { Major: >= 5 } version)
            {
                (target, moniker) = (version, MonikerOf(version));
                return true;
            }
        }

        return false;
    }

    private static Version? ParseVersion(ReadOnlySpan<char> text) =>
        Version.TryParse(text, out Version? version) && version.Major >= 0 ? version : null;
}
