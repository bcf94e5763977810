using System;
using System.Reflection;
using System.Text;

namespace Vantorel.ScriptHost;

internal static class Errors
{
    /// <summary>
    /// "Type: message" of an exception and of the exceptions inside it, on one line. Reflection's
    /// wrapper is left out: the game's own exception is the one that matters.
    /// </summary>
    public static string Describe(Exception exception)
    {
        while (exception is TargetInvocationException { InnerException: { } inner })
        {
            exception = inner;
        }

        var text = new StringBuilder();
        Exception? current = exception;
        for (int depth = 0; current is not null && depth < 4; depth++, current = current.InnerException)
        {
            if (depth > 0)
            {
                text.Append(" ---> ");
            }

            text.Append(current.GetType().FullName).Append(": ").Append(current.Message);
        }

        text.Append(Location(exception));
        return OneLine(text.ToString());
    }

    public static string OneLine(string text) => text.Replace("\r\n", " ").Replace('\n', ' ').Replace('\r', ' ');

    /// <summary>" (at Method in File:line N)" from the first stack frame, where there is one.</summary>
    private static string Location(Exception exception)
    {
        string? trace;
        try
        {
            trace = exception.StackTrace;
        }
        catch (Exception)
        {
            return string.Empty;
        }

        if (string.IsNullOrEmpty(trace))
        {
            return string.Empty;
        }

        int end = trace.IndexOfAny(['\r', '\n']);
        string first = (end < 0 ? trace : trace[..end]).Trim();
        return first.Length == 0 ? string.Empty : $" ({first})";
    }
}
