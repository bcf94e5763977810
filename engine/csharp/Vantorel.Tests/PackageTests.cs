using System;
using System.Collections.Generic;
using System.IO;
using Xunit;

namespace Vantorel.Tests;

/// <summary>
/// A game built as a plain class library with a NuGet package: the package's files are not beside
/// it, and the host finds them in the package folders that `dotnet run` would use.
/// </summary>
public sealed class PackageTests
{
    private const string PackageFile = "newtonsoft.json/13.0.4/lib/net6.0/Newtonsoft.Json.dll";

    private const string Missing = "ERROR|Could not load Newtonsoft.Json 13.0.0.0, which the game needs: add <EnableDynamicLoading>true</EnableDynamicLoading> "
        + "to the game's .csproj and run dotnet build, or restore its packages (dotnet restore).";

    private const string MissingFromBuild = "ERROR|Could not load Newtonsoft.Json 13.0.0.0, which the game needs: it is missing from the game's build; "
        + "run dotnet restore and dotnet build in the game's folder.";

    /// <summary>What the SDK writes beside a class library built with EnableDynamicLoading.</summary>
    private const string RuntimeConfig = "{\n  \"runtimeOptions\": {\n    \"tfm\": \"net8.0\",\n    \"rollForward\": \"LatestMajor\",\n"
        + "    \"framework\": { \"name\": \"Microsoft.NETCore.App\", \"version\": \"8.0.0\" }\n  }\n}\n";

    /// <summary>Part of the assets file that restore writes for a game made from the template.</summary>
    private const string TemplateAssets = "{ \"version\": 3, \"libraries\": { "
        + "\"Newtonsoft.Json/13.0.4\": { \"type\": \"package\", \"path\": \"newtonsoft.json/13.0.4\" }, "
        + "\"Vantorel/1.0.0\": { \"type\": \"package\", \"path\": \"vantorel/1.0.0\" } }, \"packageFolders\": { } }";

    /// <summary>The same, for a game that reaches the game API as a project, as the samples do.</summary>
    private const string ProjectAssets = "{ \"version\": 3, \"libraries\": { "
        + "\"Newtonsoft.Json/13.0.4\": { \"type\": \"package\", \"path\": \"newtonsoft.json/13.0.4\" }, "
        + "\"Vantorel/1.0.0\": { \"type\": \"project\", \"path\": \"../Vantorel/Vantorel.csproj\" } }, \"packageFolders\": { } }";

    private static List<string> Frame(int frame, bool withPackage)
    {
        var lines = new List<string> { "LOG|Info|hello from Vantorel.TestGames.Helper to PackageGame" };
        if (withPackage)
        {
            lines.Add($"LOG|Info|{{\"frame\":{frame}}}");
        }

        lines.Add($"RECT|{frame}|0|1|1|255|255|255");
        return lines;
    }

    [Fact]
    public void TheGameRunsFromItsBuildFolderWithThePackageFromTheNuGetCache()
    {
        // Built plain: the package's file is not beside the game.
        Assert.False(File.Exists(Path.Combine(Path.GetDirectoryName(TestPaths.PackageGameDll)!, "Newtonsoft.Json.dll")));
        using HostProcess host = HostProcess.Start(Path.GetDirectoryName(TestPaths.PackageGameDll)!, TestPaths.PackageGameDll, "Vantorel.TestGames.Packages.PackageGame");
        Assert.Empty(host.ReadUntil("READY"));
        host.Send("START");
        host.ReadUntil("STARTED");
        Assert.Equal(Frame(1, true), host.Frame());
        Assert.Equal(Frame(2, true), host.Frame());
        Assert.Equal("", host.StandardError);
    }

    public static TheoryData<string> PackageFolders() => new() { "NUGET_PACKAGES", "home", "runtimeconfig.dev.json", "obj/project.assets.json" };

    [Theory]
    [MemberData(nameof(PackageFolders))]
    public void ThePackageIsFoundInEachPackageFolderThatDotnetRunWouldUse(string where)
    {
        using var temp = new TempFolder();
        string packages = Path.Combine(temp.Path, "packages");
        string home = Path.Combine(temp.Path, "home");
        string emptyCache = Path.Combine(temp.Path, "empty-cache");
        Directory.CreateDirectory(emptyCache);
        Directory.CreateDirectory(home);
        string package = Path.Combine(where == "home" ? Path.Combine(home, ".nuget", "packages") : packages, PackageFile);
        Directory.CreateDirectory(Path.GetDirectoryName(package)!);
        File.Copy(Path.Combine(TestPaths.NuGetPackageRoot, PackageFile), package);

        string gameFolder = where == "obj/project.assets.json" ? Path.Combine(temp.Path, "game", "bin", "Debug", "net8.0") : Path.Combine(temp.Path, "game");
        string game = CopyGame(gameFolder);
        if (where == "runtimeconfig.dev.json")
        {
            File.WriteAllText(Path.Combine(gameFolder, "Vantorel.TestGames.Packages.runtimeconfig.dev.json"),
                "{ \"runtimeOptions\": { \"additionalProbingPaths\": [ \"" + packages.Replace("\\", "\\\\") + "\" ] } }");
        }
        else if (where == "obj/project.assets.json")
        {
            string obj = Path.Combine(temp.Path, "game", "obj");
            Directory.CreateDirectory(obj);
            File.WriteAllText(Path.Combine(obj, "project.assets.json"), "{ \"version\": 3, \"packageFolders\": { \"" + packages.Replace("\\", "\\\\") + "/\": {} } }");
        }

        var environment = new Dictionary<string, string?>
        {
            ["HOME"] = home,
            ["NUGET_PACKAGES"] = where switch
            {
                "NUGET_PACKAGES" => packages,
                "home" => null,
                _ => emptyCache,
            },
        };
        using HostProcess host = HostProcess.StartWithEnvironment(environment, temp.Path, game, "Vantorel.TestGames.Packages.PackageGame");
        Assert.Empty(host.ReadUntil("READY"));
        host.Send("START");
        host.ReadUntil("STARTED");
        Assert.Equal(Frame(1, true), host.Frame());
        Assert.Equal("", host.StandardError);
    }

    /// <summary>
    /// Which builds get which fix: a plain class library is told to copy its packages; a build that
    /// already copies them (EnableDynamicLoading in effect, or the Vantorel package, which sets it)
    /// is told to restore and build again.
    /// </summary>
    public static TheoryData<string, string> MissingPackageBuilds() => new()
    {
        { "plain class library", Missing },
        { "game API as a project", Missing },
        { "runtimeconfig.json beside it", MissingFromBuild },
        { "made from the template", MissingFromBuild },
    };

    [Theory]
    [MemberData(nameof(MissingPackageBuilds))]
    public void AMissingPackageIsOneErrorLineWithTheFixAndTheGameGoesOn(string build, string message)
    {
        using var temp = new TempFolder();
        string gameFolder = Path.Combine(temp.Path, "game", "bin", "Debug", "net8.0");
        string game = CopyGame(gameFolder);
        string obj = Path.Combine(temp.Path, "game", "obj");
        Directory.CreateDirectory(obj);
        switch (build)
        {
            case "runtimeconfig.json beside it":
                File.WriteAllText(Path.Combine(gameFolder, "Vantorel.TestGames.Packages.runtimeconfig.json"), RuntimeConfig);
                break;
            case "made from the template":
                File.WriteAllText(Path.Combine(obj, "project.assets.json"), TemplateAssets);
                break;
            case "game API as a project":
                File.WriteAllText(Path.Combine(obj, "project.assets.json"), ProjectAssets);
                break;
        }

        string empty = Path.Combine(temp.Path, "empty");
        Directory.CreateDirectory(empty);
        var environment = new Dictionary<string, string?> { ["HOME"] = empty, ["NUGET_PACKAGES"] = empty };
        using HostProcess host = HostProcess.StartWithEnvironment(environment, temp.Path, game, "Vantorel.TestGames.Packages.PackageGame");
        Assert.Empty(host.ReadUntil("READY"));
        host.Send("START");
        host.ReadUntil("STARTED");

        List<string> first = Frame(1, false);
        first.Insert(1, message);
        Assert.Equal(first, host.Frame());
        // Not again, and not as an exception of the update on every frame.
        Assert.Equal(Frame(2, false), host.Frame());
        Assert.Equal(Frame(3, false), host.Frame());
        Assert.Equal("", host.StandardError);
    }

    /// <summary>The game's build output, without its obj folder or anything else of the build tree.</summary>
    private static string CopyGame(string folder)
    {
        Directory.CreateDirectory(folder);
        foreach (string file in Directory.GetFiles(Path.GetDirectoryName(TestPaths.PackageGameDll)!))
        {
            File.Copy(file, Path.Combine(folder, Path.GetFileName(file)));
        }

        return Path.Combine(folder, Path.GetFileName(TestPaths.PackageGameDll));
    }
}
