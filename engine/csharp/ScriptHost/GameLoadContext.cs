using System;
using System.IO;
using System.Reflection;
using System.Runtime.Loader;

namespace Vantorel.ScriptHost;

/// <summary>
/// The load context of the game assembly and its own dependencies. The Vantorel assembly is
/// always the host's, even when the game folder carries a copy, so the game's main class is a
/// <see cref="Game"/> the host can call.
/// </summary>
internal sealed class GameLoadContext : AssemblyLoadContext
{
    private static readonly Assembly SharedApi = typeof(Game).Assembly;
    private static readonly string SharedApiName = SharedApi.GetName().Name!;

    private readonly string gameAssemblyPath;
    private readonly string directory;
    private AssemblyDependencyResolver? resolver;
    private bool resolverTried;

    public GameLoadContext(string gameAssemblyPath)
        : base("Game", isCollectible: false)
    {
        this.gameAssemblyPath = gameAssemblyPath;
        directory = Path.GetDirectoryName(gameAssemblyPath) ?? ".";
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

        return path is null ? null : LoadFromAssemblyPath(path);
    }

    protected override IntPtr LoadUnmanagedDll(string unmanagedDllName)
    {
        string? path = Resolver?.ResolveUnmanagedDllToPath(unmanagedDllName);
        return path is null ? IntPtr.Zero : LoadUnmanagedDllFromPath(path);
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
