namespace Vantorel;

/// <summary>
/// Log lines that the engine prints with its own log, marked as info, warning or error.
/// A message with line breaks becomes one log line per line.
/// </summary>
public static class Log
{
    /// <summary>Logs an informational message.</summary>
    /// <param name="message">The text; null logs an empty line.</param>
    public static void Info(string? message) => GameOutput.Current.Log(LogLevel.Info, message);

    /// <summary>Logs a warning.</summary>
    /// <param name="message">The text; null logs an empty line.</param>
    public static void Warn(string? message) => GameOutput.Current.Log(LogLevel.Warn, message);

    /// <summary>Logs an error. The game goes on; this only reports.</summary>
    /// <param name="message">The text; null logs an empty line.</param>
    public static void Error(string? message) => GameOutput.Current.Log(LogLevel.Error, message);
}
