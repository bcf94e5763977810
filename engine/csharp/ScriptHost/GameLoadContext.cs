using System;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Runtime.Loader;

namespace Vantorel.ScriptHost;

/// <summary>
/// The load context of the game assembly and its own dependencies. The Vantorel assembly is
/// always the host's, even when the game folder carries a copy, so the game's main class is a
/// <see cref="Game"/> the host can call.
/// </summary>
/// <remarks>
/// A context that can be reloaded is collectible and reads the game's own files (those in its
/// folder) into memory, so the next build can overwrite them while this one runs; it notes each
/// file it read in <see cref="Files"/>, for the watch that spots the next build.
/// </remarks>
internal sealed class GameLoadContext : AssemblyLoadContext
{
    private static readonly Assembly SharedApi = typeof(Game).Assembly;
    private static readonly string SharedApiName = SharedApi.GetName().Name!;

    private readonly string gameAssemblyPath;
    private readonly string directory;
    private readonly Action<string> reportError;
    private readonly object packagesGate = new();
    private AssemblyDependencyResolver? resolver;
    private bool resolverTried;
    private GamePackages? packages;

    /// <param name="gameAssemblyPath">The game assembly's full path.</param>
    /// <param name="reportError">Says once, per assembly name, that a dependency of the game is missing.</param>
    /// <param name="reloadable">Collectible, with the game's own files read into memory.</param>
    public GameLoadContext(string gameAssemblyPath, Action<string> reportError, bool reloadable = false)
        : base("Game", isCollectible: reloadable)
    {
        Files = reloadable ? new GameFiles() : null;
        this.gameAssemblyPath = gameAssemblyPath;
        this.reportError = reportError;
        directory = Path.GetDirectoryName(Path.GetFullPath(gameAssemblyPath)) ?? ".";
        // These come after the framework has had its turn, so its own assemblies never wake the package lookup.
        Resolving += (_, name) => ResolveFromPackages(name);
        ResolvingUnmanagedDll += (_, name) => ResolveNativeFromPackages(name);
    }

    /// <summary>The game's own files this context read, with their size and time then; null when not reloadable.</summary>
    public GameFiles? Files { get; }

    /// <summary>Loads the game assembly itself.</summary>
    public Assembly LoadGame() => LoadGameFile(gameAssemblyPath);

    /// <summary>
    /// The game's own files come from memory in a reloadable context: a mapped file would stay
    /// locked (Windows) or change under the running code when the next build writes it in place.
    /// </summary>
    private Assembly LoadGameFile(string path)
    {
        if (Files is null)
        {
            return LoadFromAssemblyPath(path);
        }

        string symbolsPath = Path.ChangeExtension(path, ".pdb");
        byte[] image = Files.Read(path);
        byte[]? symbols = Files.TryRead(symbolsPath);
        using var imageStream = new MemoryStream(image, writable: false);
        if (symbols is null)
        {
            return LoadFromStream(imageStream);
        }

        using var symbolStream = new MemoryStream(symbols, writable: false);
        try
        {
            return LoadFromStream(imageStream, symbolStream);
        }
        catch (BadImageFormatException)
        {
            // Symbols from another build, or cut short: the game runs without line numbers.
            imageStream.Position = 0;
            return LoadFromStream(imageStream);
        }
    }

    /// <summary>
    /// The game's .deps.json reader, made on first need: reading it costs milliseconds at start-up,
    /// and a game that uses only the framework and Vantorel never needs it.
    /// </summary>
    private AssemblyDependencyResolver? Resolver
    {
        get
        {
            if (!resolverTried)
            {
                resolverTried = true;
                try
                {
                    resolver = new AssemblyDependencyResolver(gameAssemblyPath);
                }
                catch (InvalidOperationException)
                {
                    // No usable .deps.json beside the game: fall back to looking in its folder.
                    resolver = null;
                }
            }

            return resolver;
        }
    }

    protected override Assembly? Load(AssemblyName assemblyName)
    {
        string? name = assemblyName.Name;
        if (string.Equals(name, SharedApiName, StringComparison.OrdinalIgnoreCase))
        {
            return SharedApi;
        }

        // What the host already runs on (the framework's core assemblies) is shared as it is.
        if (name is null || IsInDefaultContext(name))
        {
            return null;
        }

        string? path = Resolver?.ResolveAssemblyToPath(assemblyName);
        if (path is null)
        {
            string candidate = Path.Combine(directory, name + ".dll");
            if (File.Exists(candidate))
            {
                path = candidate;
            }
        }

        if (path is null)
        {
            return null;
        }

        // Beside the game: built with it, so rebuilt with it. Elsewhere (a package folder): left as it is.
        return string.Equals(Path.GetDirectoryName(Path.GetFullPath(path)), directory, StringComparison.Ordinal)
            ? LoadGameFile(path)
            : LoadFromAssemblyPath(path);
    }

    protected override IntPtr LoadUnmanagedDll(string unmanagedDllName)
    {
        string? path = Resolver?.ResolveUnmanagedDllToPath(unmanagedDllName);
        return path is null ? IntPtr.Zero : LoadUnmanagedDllFromPath(path);
    }

    /// <summary>The game's package files, read on the first assembly that nothing else found.</summary>
    private GamePackages Packages
    {
        get
        {
            lock (packagesGate)
            {
                return packages ??= GamePackages.Read(gameAssemblyPath);
            }
        }
    }

    private Assembly? ResolveFromPackages(AssemblyName assemblyName)
    {
        string? name = assemblyName.Name;
        // Satellite assemblies may be missing: resources then fall back to the neutral ones.
        if (name is null || !string.IsNullOrEmpty(assemblyName.CultureName) || name.EndsWith(".resources", StringComparison.OrdinalIgnoreCase))
        {
            return null;
        }

        // A framework assembly that did not load is a game built for a newer .NET: said at start-up, not here.
        if (IsFrameworkAssembly(name))
        {
            return null;
        }

        string? path = Packages.FindAssembly(name);
        if (path is not null)
        {
            try
            {
                return LoadFromAssemblyPath(path);
            }
            catch (Exception exception) when (exception is IOException or BadImageFormatException)
            {
                // Reported below like a missing file: the package folder holds something unusable.
            }
        }

        if (MissingAssemblies.Add(name))
        {
            string version = assemblyName.Version is null ? string.Empty : " " + assemblyName.Version;
            // A game made from the template already copies its packages (the package's props set
            // EnableDynamicLoading): there the fix is a fresh restore and build, not a new property.
            reportError(GamePackages.BuildCopiesPackages(gameAssemblyPath)
                ? $"Could not load {name}{version}, which the game needs: it is missing from the game's build; "
                    + "run dotnet restore and dotnet build in the game's folder."
                : $"Could not load {name}{version}, which the game needs: add <EnableDynamicLoading>true</EnableDynamicLoading> "
                    + "to the game's .csproj and run dotnet build, or restore its packages (dotnet restore).");
        }

        return null;
    }

    private IntPtr ResolveNativeFromPackages(string unmanagedDllName)
    {
        string? path = Packages.FindNativeLibrary(unmanagedDllName);
        return path is not null && NativeLibrary.TryLoad(path, out IntPtr handle) ? handle : IntPtr.Zero;
    }

    private static bool IsFrameworkAssembly(string name)
    {
        if (IsInDefaultContext(name))
        {
            return true;
        }

        string? platform = AppContext.GetData("TRUSTED_PLATFORM_ASSEMBLIES") as string;
        if (platform is null)
        {
            return false;
        }

        foreach (string path in platform.Split(Path.PathSeparator, StringSplitOptions.RemoveEmptyEntries))
        {
            if (string.Equals(Path.GetFileNameWithoutExtension(path), name, StringComparison.OrdinalIgnoreCase))
            {
                return true;
            }
        }

        return false;
    }

    private static bool IsInDefaultContext(string name)
    {
        foreach (Assembly assembly in Default.Assemblies)
        {
            if (string.Equals(assembly.GetName().Name, name, StringComparison.OrdinalIgnoreCase))
            {
                return true;
            }
        }

        return false;
    }
}
