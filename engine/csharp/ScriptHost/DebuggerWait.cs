using System;
using System.Diagnostics;
using System.Threading;

namespace Vantorel.ScriptHost;

/// <summary>
/// <c>VANTOREL_WAIT_FOR_DEBUGGER=1</c>: the host says its process id and waits for a debugger to
/// attach before it loads the game, so a breakpoint in the game's constructor is hit.
/// </summary>
/// <remarks>
/// The wait comes after READY: the engine gives a host 5 s to become ready and then ends it, while
/// its later limits (STARTED, a late frame) only warn, so the window stays open and closable while
/// the developer attaches.
/// </remarks>
internal static class DebuggerWait
{
    /// <summary>The environment variable that asks for the wait.</summary>
    public const string Switch = "VANTOREL_WAIT_FOR_DEBUGGER";

    private static readonly TimeSpan Poll = TimeSpan.FromMilliseconds(100);

    /// <summary>True when the variable is "1" (blanks around it allowed).</summary>
    public static bool IsRequested() => Environment.GetEnvironmentVariable(Switch)?.Trim() == "1";

    /// <summary>The line the engine shows, with this process's id.</summary>
    public static string Announcement() => $"Waiting for a debugger: script host pid {Environment.ProcessId}.";

    /// <summary>Returns once a debugger is attached; the engine ends the process if the game is closed first.</summary>
    public static void Wait()
    {
        while (!Debugger.IsAttached)
        {
            Thread.Sleep(Poll);
        }
    }
}
