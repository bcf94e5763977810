using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;

namespace Vantorel.ScriptHost;

/// <summary>
/// Loads the game assembly and creates its main class. Every way this can go wrong ends in one
/// message that names the problem and the file or class it concerns.
/// </summary>
internal static class GameLoader
{
    /// <param name="assemblyArgument">The game assembly path as given.</param>
    /// <param name="className">The main class's full name.</param>
    /// <param name="game">The created main class.</param>
    /// <param name="error">Why it failed.</param>
    /// <param name="reportError">Where a dependency found missing later, while the game runs, is reported.</param>
    /// <param name="reportWarning">Where a warning about the game's settings goes.</param>
    public static bool TryLoad(string assemblyArgument, string className, out Game? game, out string error,
        Action<string>? reportError = null, Action<string>? reportWarning = null) =>
        TryLoad(assemblyArgument, className, reloadable: false, out game, out _, out error, reportError, reportWarning);

    /// <summary>Loads and creates the game; a reloadable one in a collectible context, returned in <paramref name="context"/>.</summary>
    public static bool TryLoad(string assemblyArgument, string className, bool reloadable, out Game? game, out GameLoadContext? context,
        out string error, Action<string>? reportError = null, Action<string>? reportWarning = null)
    {
        game = null;
        context = null;
        if (!TryResolvePath(assemblyArgument, out string path, out error))
        {
            return false;
        }

        if (className.Length == 0)
        {
            error = $"The main class name is empty (game assembly {path}).";
            return false;
        }

        byte[]? runtimeConfig = TargetFramework.ReadRuntimeConfig(path);

        // Nothing up to here has touched a culture: this is the last moment to choose real ones.
        if (GameCultures.Apply(runtimeConfig) is { } warning)
        {
            reportWarning?.Invoke(warning);
        }

        if (!TryFindMainClass(path, className, runtimeConfig, reloadable, reportError, out MainClass main, out error))
        {
            return false;
        }

        if (!TryCreate(main, out game, out error))
        {
            return false;
        }

        context = main.Context;
        return true;
    }

    /// <summary>
    /// Loads a new build of a running game into a collectible context of its own and finds its main
    /// class, without running any of its code: the caller creates it where the game's code runs.
    /// </summary>
    public static bool TryLoadBuild(string path, string className, Action<string> reportError, out MainClass main, out string error) =>
        TryFindMainClass(path, className, TargetFramework.ReadRuntimeConfig(path), reloadable: true, reportError, out main, out error);

    /// <summary>Creates the main class through its public parameterless constructor.</summary>
    public static bool TryCreate(MainClass main, out Game? game, out string error)
    {
        try
        {
            game = (Game)main.Constructor.Invoke(null);
            error = string.Empty;
            return true;
        }
        catch (Exception exception)
        {
            game = null;
            error = $"The constructor of main class '{main.ClassName}' threw {Errors.Describe(exception)}";
            return false;
        }
    }

    private static bool TryFindMainClass(string path, string className, byte[]? runtimeConfig, bool reloadable, Action<string>? reportError,
        out MainClass main, out string error)
    {
        main = default;

        // Before anything of the game is loaded: a game for a newer .NET would only fail later, every frame.
        bool targetKnown = TargetFramework.TryReadRuntimeConfig(runtimeConfig, out Version target, out string moniker);
        if (targetKnown && TargetFramework.RefusalHere(target, moniker) is { } refusal)
        {
            error = refusal;
            return false;
        }

        var context = new GameLoadContext(path, reportError ?? (_ => { }), reloadable);
        if (TryFindMainClass(context, path, className, targetKnown, out ConstructorInfo? constructor, out error))
        {
            main = new MainClass(context, constructor!, className);
            return true;
        }

        if (reloadable)
        {
            context.Unload();
        }

        return false;
    }

    private static bool TryFindMainClass(GameLoadContext context, string path, string className, bool targetKnown,
        out ConstructorInfo? constructor, out string error)
    {
        constructor = null;
        Assembly assembly;
        try
        {
            assembly = context.LoadGame();
        }
        catch (BadImageFormatException)
        {
            error = $"Not a .NET assembly: {path}";
            return false;
        }
        catch (Exception exception)
        {
            error = $"Could not load the game assembly {path}: {Errors.Describe(exception)}";
            return false;
        }

        if (assembly == typeof(Game).Assembly || assembly.GetName().Name == typeof(Game).Assembly.GetName().Name)
        {
            error = $"{path} is the Vantorel game API itself, not a game assembly.";
            return false;
        }

        if (!targetKnown
            && TargetFramework.TryReadNewerAssembly(assembly, TargetFramework.RuntimeMajor(), out Version target, out string moniker)
            && TargetFramework.RefusalHere(target, moniker) is { } builtForNewer)
        {
            error = builtForNewer;
            return false;
        }

        Type? type;
        try
        {
            type = FindType(assembly, className);
        }
        catch (Exception exception)
        {
            error = $"Could not load main class '{className}' from {path}: {Errors.Describe(exception)}";
            return false;
        }

        if (type is null)
        {
            error = $"Main class '{className}' was not found in {path}. {DescribeCandidates(assembly)}";
            return false;
        }

        if (!typeof(Game).IsAssignableFrom(type))
        {
            error = $"Main class '{className}' in {path} does not derive from {typeof(Game).FullName}.";
            return false;
        }

        if (type.IsAbstract)
        {
            error = $"Main class '{className}' in {path} is abstract, so it cannot be created.";
            return false;
        }

        if (type.ContainsGenericParameters)
        {
            error = $"Main class '{className}' in {path} is generic, so it cannot be created.";
            return false;
        }

        constructor = type.GetConstructor(BindingFlags.Public | BindingFlags.Instance, Type.EmptyTypes);
        if (constructor is null)
        {
            error = $"Main class '{className}' in {path} has no public parameterless constructor.";
            return false;
        }

        error = string.Empty;
        return true;
    }

    /// <summary>
    /// Finds a class by its full name. A walk over the assembly's classes comes first: the
    /// type-name parser behind Assembly.GetType costs several milliseconds of start-up on first use.
    /// </summary>
    private static Type? FindType(Assembly assembly, string name)
    {
        foreach (Type? candidate in AllTypes(assembly))
        {
            if (candidate is not null && candidate.FullName == name)
            {
                return candidate;
            }
        }

        // Names in the wider syntax (generic arguments, escapes) still need the parser.
        return assembly.GetType(name, throwOnError: false, ignoreCase: false);
    }

    private static Type?[] AllTypes(Assembly assembly)
    {
        try
        {
            return assembly.GetTypes();
        }
        catch (ReflectionTypeLoadException exception)
        {
            // A class that cannot load (a dependency missing) does not stop the others from being found.
            return exception.Types;
        }
    }

    private static bool TryResolvePath(string argument, out string path, out string error)
    {
        path = string.Empty;
        error = string.Empty;
        if (argument.Length == 0)
        {
            error = "The game assembly path is empty.";
            return false;
        }

        try
        {
            path = Path.GetFullPath(argument);
        }
        catch (Exception exception) when (exception is ArgumentException or NotSupportedException or PathTooLongException)
        {
            error = $"The game assembly path '{argument}' is not a valid path: {exception.Message}";
            return false;
        }

        if (Directory.Exists(path))
        {
            error = $"The game assembly path is a folder, not a file: {path}";
            return false;
        }

        if (!File.Exists(path))
        {
            error = $"Game assembly not found: {path} (working folder {Directory.GetCurrentDirectory()})";
            return false;
        }

        return true;
    }

    /// <summary>Names the classes that would do, to help with a misspelt mainClass.</summary>
    private static string DescribeCandidates(Assembly assembly)
    {
        Type?[] types;
        try
        {
            types = AllTypes(assembly);
        }
        catch (Exception)
        {
            return string.Empty;
        }

        var names = new List<string>();
        foreach (Type? candidate in types)
        {
            if (candidate is { IsAbstract: false, ContainsGenericParameters: false } && typeof(Game).IsAssignableFrom(candidate))
            {
                names.Add(candidate.FullName ?? candidate.Name);
            }
        }

        names.Sort(StringComparer.Ordinal);
        return names.Count == 0
            ? "It has no Game subclass."
            : "Game subclasses in it: " + string.Join(", ", names) + ".";
    }
}

/// <summary>A game's main class, found and checked, in the load context of its build.</summary>
internal readonly record struct MainClass(GameLoadContext Context, ConstructorInfo Constructor, string ClassName)
{
    /// <summary>The game's name: its assembly's simple name.</summary>
    public string GameName => Constructor.DeclaringType!.Assembly.GetName().Name ?? ClassName;
}
