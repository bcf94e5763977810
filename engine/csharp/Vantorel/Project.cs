using System;
using System.IO;

namespace Vantorel;

/// <summary>
/// Settings from the project's project.json (in the working folder, which is the project folder
/// when the engine runs the game), read by the same rules as the engine: the first
/// <c>"key": "text"</c> or <c>"key": 123</c> in the file wins, anywhere in it, and the file need not
/// be valid JSON. Games may add keys of their own, such as a level number.
/// </summary>
public static class Project
{
    /// <summary>The raw bytes of project.json, empty when it could not be read.</summary>
    internal static ReadOnlySpan<byte> Bytes => File.Text;

    /// <summary>Whether project.json was found and read.</summary>
    public static bool IsLoaded => File.Text.Length > 0;

    /// <summary>The string value of a key, taken as it stands (escapes are not decoded).</summary>
    /// <param name="key">The key, matched exactly, letter case included.</param>
    /// <param name="fallback">What to return when the key has no string value.</param>
    /// <returns>The value, or <paramref name="fallback"/>.</returns>
    public static string GetString(string key, string fallback)
    {
        ArgumentNullException.ThrowIfNull(key);
        return ProjectFile.TryGetString(File.Text, key, out string value) ? value : fallback;
    }

    /// <summary>
    /// The whole-number value of a key: the decimal digits after the colon, as unsigned 32 bits
    /// taken as a signed number (so 4294967295 gives -1).
    /// </summary>
    /// <param name="key">The key, matched exactly, letter case included.</param>
    /// <param name="fallback">What to return when the key has no digits, or more than 32 bits of them.</param>
    /// <returns>The value, or <paramref name="fallback"/>.</returns>
    public static int GetInt(string key, int fallback)
    {
        ArgumentNullException.ThrowIfNull(key);
        return ProjectFile.TryGetInt(File.Text, key, out int value) == ProjectFile.IntResult.Found ? value : fallback;
    }

    /// <summary>Read on first use (the runtime runs a type's initialiser once, on any thread).</summary>
    private static class File
    {
        internal static readonly byte[] Text = Read();

        private static byte[] Read()
        {
            try
            {
                return ProjectFile.ReadBytes(Directory.GetCurrentDirectory()) ?? Array.Empty<byte>();
            }
            catch (Exception exception) when (exception is IOException or UnauthorizedAccessException or NotSupportedException)
            {
                // The working folder itself is gone or unreadable: as good as no project file.
                return Array.Empty<byte>();
            }
        }
    }
}
