using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;

namespace Vantorel.ScriptHost;

/// <summary>
/// The game's dependencies that could not be found, each reported once with how to fix it. The
/// exception that the game's hook then throws on every use says nothing new and is not repeated.
/// </summary>
internal static class MissingAssemblies
{
    private static readonly HashSet<string> Reported = new(StringComparer.OrdinalIgnoreCase);

    /// <summary>True the first time a name is added.</summary>
    public static bool Add(string name)
    {
        lock (Reported)
        {
            return Reported.Add(name);
        }
    }

    /// <summary>True when the exception, or one inside it, is the failed load of an assembly already reported.</summary>
    public static bool Explains(Exception exception)
    {
        for (Exception? current = exception; current is not null; current = current.InnerException)
        {
            string? file = current switch
            {
                FileNotFoundException notFound => notFound.FileName,
                FileLoadException load => load.FileName,
                _ => null,
            };
            if (file is not null && IsReported(file))
            {
                return true;
            }
        }

        return false;
    }

    private static bool IsReported(string displayName)
    {
        string? name;
        try
        {
            name = new AssemblyName(displayName).Name;
        }
        catch (Exception exception) when (exception is ArgumentException or FileLoadException)
        {
            return false;
        }

        lock (Reported)
        {
            return name is not null && Reported.Contains(name);
        }
    }
}
