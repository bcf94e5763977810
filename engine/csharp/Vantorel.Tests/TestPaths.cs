using System;
using System.IO;
using System.Linq;
using System.Reflection;

namespace Vantorel.Tests;

/// <summary>Where the build put the things the process tests run (recorded by the test project).</summary>
internal static class TestPaths
{
    public static string ScriptHostDll => Metadata("ScriptHostDll");

    public static string TestGamesDll => Metadata("TestGamesDll");

    public static string TestGamesFolder => Path.GetDirectoryName(TestGamesDll)!;

    public static string SamplesFolder => Metadata("SamplesFolder");

    /// <summary>A game built as a plain class library with a NuGet package (no package files beside it).</summary>
    public static string PackageGameDll => Metadata("PackageGameDll");

    /// <summary>The NuGet package folder this build restored into.</summary>
    public static string NuGetPackageRoot => Metadata("NuGetPackageRoot");

    /// <summary>The dotnet host running these tests, so the child runs on the same installation.</summary>
    public static string Dotnet
    {
        get
        {
            string? fromSdk = Environment.GetEnvironmentVariable("DOTNET_HOST_PATH");
            if (!string.IsNullOrEmpty(fromSdk) && File.Exists(fromSdk))
            {
                return fromSdk;
            }

            string? self = Environment.ProcessPath;
            return self is not null && Path.GetFileNameWithoutExtension(self) == "dotnet" ? self : "dotnet";
        }
    }

    private static string Metadata(string key) =>
        typeof(TestPaths).Assembly.GetCustomAttributes<AssemblyMetadataAttribute>().Single(a => a.Key == key).Value!;
}

/// <summary>A folder under the system temp folder, deleted with its contents on dispose.</summary>
internal sealed class TempFolder : IDisposable
{
    public TempFolder()
    {
        Path = System.IO.Path.Combine(System.IO.Path.GetTempPath(), "vantorel-tests-" + Guid.NewGuid().ToString("N"));
        Directory.CreateDirectory(Path);
    }

    public string Path { get; }

    public string File(string name, string? text = null)
    {
        string path = System.IO.Path.Combine(Path, name);
        if (text is not null)
        {
            System.IO.File.WriteAllText(path, text);
        }

        return path;
    }

    public void Dispose()
    {
        try
        {
            Directory.Delete(Path, recursive: true);
        }
        catch (IOException)
        {
        }
    }
}
