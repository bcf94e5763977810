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

    private readonly AssemblyDependencyResolver? resolver;
    private readonly string directory;

    public GameLoadContext(string gameAssemblyPath)
        : base("Game", isCollectible: false)
    {
        directory = Path.GetDirectoryName(gameAssemblyPath) ?? ".";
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

    protected override Assembly? Load(AssemblyName assemblyName)
    {
        if (string.Equals(assemblyName.Name, SharedApi.GetName().Name, StringComparison.OrdinalIgnoreCase))
        {
            return SharedApi;
        }

        string? path = resolver?.ResolveAssemblyToPath(assemblyName);
        if (path is null && assemblyName.Name is { Length: > 0 } name)
        {
            string candidate = Path.Combine(directory, name + ".dll");
            // Framework assemblies come from the default context; only take what the game ships itself.
            if (File.Exists(candidate) && !IsInDefaultContext(name))
            {
                path = candidate;
            }
        }

        return path is null ? null : LoadFromAssemblyPath(path);
    }

    protected override IntPtr LoadUnmanagedDll(string unmanagedDllName)
    {
        string? path = resolver?.ResolveUnmanagedDllToPath(unmanagedDllName);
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
