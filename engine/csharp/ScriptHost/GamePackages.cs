using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text.Json;

namespace Vantorel.ScriptHost;

/// <summary>
/// Finds the files of the game's NuGet packages where <c>dotnet run</c> would: a game built as a
/// plain class library names its packages in its .deps.json but has none of their files in its
/// bin folder. Each asset is looked for as &lt;package folder&gt;/&lt;package path&gt;/&lt;asset path&gt;,
/// in the package folders of the game's runtimeconfig.dev.json, its obj/project.assets.json, and
/// the NuGet cache (NUGET_PACKAGES, else ~/.nuget/packages).
/// </summary>
/// <remarks>Read on the first assembly that nothing else could find, never at start-up.</remarks>
internal sealed class GamePackages
{
    private readonly Dictionary<string, Asset> managed = new(StringComparer.OrdinalIgnoreCase);
    private readonly Dictionary<string, Asset> native = new(StringComparer.OrdinalIgnoreCase);
    private readonly List<string> folders = new();

    private GamePackages()
    {
    }

    /// <summary>The packages of the game at <paramref name="gameAssemblyPath"/>; empty when its .deps.json is missing or unreadable.</summary>
    public static GamePackages Read(string gameAssemblyPath)
    {
        var packages = new GamePackages();
        string directory = Path.GetDirectoryName(gameAssemblyPath) ?? ".";
        string baseName = Path.Combine(directory, Path.GetFileNameWithoutExtension(gameAssemblyPath));
        packages.ReadDeps(baseName + ".deps.json");
        if (packages.managed.Count == 0 && packages.native.Count == 0)
        {
            return packages;
        }

        packages.ReadProbingPaths(baseName + ".runtimeconfig.dev.json");
        packages.ReadAssetsFile(directory);
        string? cache = Environment.GetEnvironmentVariable("NUGET_PACKAGES");
        packages.AddFolder(string.IsNullOrEmpty(cache)
            ? Path.Combine(Environment.GetFolderPath(Environment.SpecialFolder.UserProfile), ".nuget", "packages")
            : cache);
        return packages;
    }

    /// <summary>
    /// True when the game's build copies its packages beside it, so a missing one means a build that
    /// is stale or was not restored: its .runtimeconfig.json is there (EnableDynamicLoading writes it
    /// for a class library, and the Vantorel package sets it), or its obj/project.assets.json names
    /// the Vantorel package.
    /// </summary>
    public static bool BuildCopiesPackages(string gameAssemblyPath)
    {
        string directory = Path.GetDirectoryName(gameAssemblyPath) ?? ".";
        if (File.Exists(Path.Combine(directory, Path.GetFileNameWithoutExtension(gameAssemblyPath) + ".runtimeconfig.json")))
        {
            return true;
        }

        string? assetsPath = AssetsFilePath(directory);
        using JsonDocument? assets = assetsPath is null ? null : TryParse(assetsPath);
        if (assets is null
            || !assets.RootElement.TryGetProperty("libraries", out JsonElement libraries)
            || libraries.ValueKind != JsonValueKind.Object)
        {
            return false;
        }

        foreach (JsonProperty library in libraries.EnumerateObject())
        {
            if (library.Name.StartsWith("Vantorel/", StringComparison.OrdinalIgnoreCase)
                && TryGetString(library.Value, "type", out string type) && type == "package")
            {
                return true;
            }
        }

        return false;
    }

    /// <summary>The package file of a managed assembly, by its simple name, or null.</summary>
    public string? FindAssembly(string name) => managed.TryGetValue(name, out Asset asset) ? Locate(asset) : null;

    /// <summary>The package file of a native library as P/Invoke names it ("foo", "libfoo", "libfoo.so"), or null.</summary>
    public string? FindNativeLibrary(string name) => native.TryGetValue(NativeKey(name), out Asset asset) ? Locate(asset) : null;

    /// <summary>"libfoo.so", "foo.dll", "libfoo" and "foo" all name the library foo.</summary>
    internal static string NativeKey(string name)
    {
        string file = Path.GetFileName(name);
        foreach (string extension in new[] { ".dll", ".so", ".dylib" })
        {
            int at = file.IndexOf(extension, StringComparison.OrdinalIgnoreCase);
            // ".so.1" and the like count too.
            if (at > 0 && (at + extension.Length == file.Length || file[at + extension.Length] == '.'))
            {
                file = file[..at];
                break;
            }
        }

        return file.StartsWith("lib", StringComparison.Ordinal) && file.Length > 3 ? file[3..] : file;
    }

    /// <summary>The runtime identifiers whose assets fit this machine, the most specific first.</summary>
    internal static string[] RuntimeChain()
    {
        string rid = RuntimeInformation.RuntimeIdentifier;
        int dash = rid.LastIndexOf('-');
        string os = dash > 0 ? rid[..dash] : rid;
        var chain = new List<string> { rid };
        if (os != rid)
        {
            chain.Add(os);
        }

        if (!OperatingSystem.IsWindows())
        {
            chain.Add("unix");
        }

        chain.Add("any");
        return chain.ToArray();
    }

    private string? Locate(Asset asset)
    {
        foreach (string folder in folders)
        {
            string path = Path.Combine(folder, asset.PackagePath, asset.RelativePath);
            if (File.Exists(path))
            {
                return path;
            }
        }

        return null;
    }

    private void AddFolder(string? folder)
    {
        if (string.IsNullOrWhiteSpace(folder))
        {
            return;
        }

        string full;
        try
        {
            full = Path.GetFullPath(folder);
        }
        catch (Exception exception) when (exception is ArgumentException or NotSupportedException or PathTooLongException)
        {
            return;
        }

        if (!folders.Contains(full))
        {
            folders.Add(full);
        }
    }

    private void ReadDeps(string path)
    {
        using JsonDocument? deps = TryParse(path);
        if (deps is null
            || !deps.RootElement.TryGetProperty("runtimeTarget", out JsonElement runtimeTarget)
            || !TryGetString(runtimeTarget, "name", out string targetName)
            || !deps.RootElement.TryGetProperty("targets", out JsonElement targets)
            || !targets.TryGetProperty(targetName, out JsonElement target)
            || target.ValueKind != JsonValueKind.Object
            || !deps.RootElement.TryGetProperty("libraries", out JsonElement libraries)
            || libraries.ValueKind != JsonValueKind.Object)
        {
            return;
        }

        string[] chain = RuntimeChain();
        foreach (JsonProperty library in target.EnumerateObject())
        {
            // Only packages live elsewhere; the game's own projects are built into its folder.
            if (!libraries.TryGetProperty(library.Name, out JsonElement description)
                || !TryGetString(description, "type", out string type)
                || type != "package"
                || library.Value.ValueKind != JsonValueKind.Object)
            {
                continue;
            }

            string packagePath = TryGetString(description, "path", out string given) ? given : library.Name.ToLowerInvariant();
            AddAssets(library.Value, "runtime", packagePath, isManaged: true);
            AddAssets(library.Value, "native", packagePath, isManaged: false);
            if (library.Value.TryGetProperty("runtimeTargets", out JsonElement runtimeTargets) && runtimeTargets.ValueKind == JsonValueKind.Object)
            {
                foreach (JsonProperty asset in runtimeTargets.EnumerateObject())
                {
                    if (asset.Value.ValueKind != JsonValueKind.Object
                        || !TryGetString(asset.Value, "rid", out string rid)
                        || !TryGetString(asset.Value, "assetType", out string assetType))
                    {
                        continue;
                    }

                    int rank = Array.IndexOf(chain, rid);
                    if (rank < 0)
                    {
                        continue;
                    }

                    if (assetType is "runtime" or "native")
                    {
                        Add(assetType == "runtime", asset.Name, packagePath, rank);
                    }
                }
            }
        }
    }

    /// <summary>Assets for any machine (rank -1); a runtime-specific asset of the same file replaces them.</summary>
    private void AddAssets(JsonElement library, string section, string packagePath, bool isManaged)
    {
        if (library.TryGetProperty(section, out JsonElement assets) && assets.ValueKind == JsonValueKind.Object)
        {
            foreach (JsonProperty asset in assets.EnumerateObject())
            {
                Add(isManaged, asset.Name, packagePath, -1);
            }
        }
    }

    private void Add(bool isManaged, string relativePath, string packagePath, int rank)
    {
        string file = Path.GetFileName(relativePath);
        // A package's placeholder for "nothing on this framework" is no asset.
        if (file == "_._")
        {
            return;
        }

        // A managed asset's file is named after its assembly.
        string key = isManaged ? Path.GetFileNameWithoutExtension(file) : NativeKey(file);
        Dictionary<string, Asset> into = isManaged ? managed : native;
        var asset = new Asset(packagePath, relativePath, rank);
        if (!into.TryGetValue(key, out Asset existing) || Better(asset, existing))
        {
            into[key] = asset;
        }
    }

    /// <summary>A runtime-specific asset beats the general one; a more specific runtime beats a broader one.</summary>
    private static bool Better(Asset candidate, Asset existing) =>
        existing.Rank < 0 ? candidate.Rank >= 0 : candidate.Rank >= 0 && candidate.Rank < existing.Rank;

    private void ReadProbingPaths(string path)
    {
        using JsonDocument? dev = TryParse(path);
        if (dev is not null
            && dev.RootElement.TryGetProperty("runtimeOptions", out JsonElement options)
            && options.TryGetProperty("additionalProbingPaths", out JsonElement paths)
            && paths.ValueKind == JsonValueKind.Array)
        {
            foreach (JsonElement folder in paths.EnumerateArray())
            {
                if (folder.ValueKind == JsonValueKind.String)
                {
                    AddFolder(folder.GetString());
                }
            }
        }
    }

    /// <summary>obj/project.assets.json of a game built to its project's bin/&lt;configuration&gt;/&lt;framework&gt;.</summary>
    /// <summary>obj/project.assets.json of the project whose bin/&lt;configuration&gt;/&lt;framework&gt; is <paramref name="directory"/>, or null.</summary>
    private static string? AssetsFilePath(string directory)
    {
        string? configuration = Path.GetDirectoryName(directory);
        string? bin = configuration is null ? null : Path.GetDirectoryName(configuration);
        string? project = bin is null ? null : Path.GetDirectoryName(bin);
        return project is null || !string.Equals(Path.GetFileName(bin), "bin", StringComparison.OrdinalIgnoreCase)
            ? null
            : Path.Combine(project, "obj", "project.assets.json");
    }

    private void ReadAssetsFile(string directory)
    {
        string? path = AssetsFilePath(directory);
        if (path is null)
        {
            return;
        }

        using JsonDocument? assets = TryParse(path);
        if (assets is not null
            && assets.RootElement.TryGetProperty("packageFolders", out JsonElement packageFolders)
            && packageFolders.ValueKind == JsonValueKind.Object)
        {
            foreach (JsonProperty folder in packageFolders.EnumerateObject())
            {
                AddFolder(folder.Name);
            }
        }
    }

    private static JsonDocument? TryParse(string path)
    {
        try
        {
            if (!File.Exists(path))
            {
                return null;
            }

            return JsonDocument.Parse(File.ReadAllBytes(path), new JsonDocumentOptions { AllowTrailingCommas = true, CommentHandling = JsonCommentHandling.Skip });
        }
        catch (Exception exception) when (exception is IOException or UnauthorizedAccessException or JsonException or ArgumentException)
        {
            return null;
        }
    }

    private static bool TryGetString(JsonElement element, string name, out string value)
    {
        value = string.Empty;
        if (element.ValueKind == JsonValueKind.Object
            && element.TryGetProperty(name, out JsonElement property)
            && property.ValueKind == JsonValueKind.String)
        {
            value = property.GetString() ?? string.Empty;
            return value.Length > 0;
        }

        return false;
    }

    /// <summary>A file of a package; Rank is its place in <see cref="RuntimeChain"/>, -1 for any machine.</summary>
    private readonly record struct Asset(string PackagePath, string RelativePath, int Rank);
}
