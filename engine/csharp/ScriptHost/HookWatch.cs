using System;
using System.Diagnostics;
using System.Threading;

namespace Vantorel.ScriptHost;

/// <summary>
/// Watches the game's hooks from a thread of its own: once a hook has run for
/// <see cref="Interval"/>, what the game has logged so far goes to the engine at once, and again
/// every interval while the hook keeps running. A game stuck in its update is then still heard
/// ("about to loop") instead of going silent until it returns, which it may never do.
/// </summary>
/// <remarks>
/// Marking a hook costs the main thread a clock read and two stores; the watching thread wakes at
/// most once an interval while hooks come and go, and sleeps until the next hook when none has
/// run for a while.
/// </remarks>
internal sealed class HookWatch
{
    public static readonly TimeSpan Interval = TimeSpan.FromMilliseconds(100);

    // Rounds without any hook before the thread stops polling and waits to be woken.
    private const int IdleRoundsBeforeSleep = 10;

    private readonly ProtocolWriter writer;
    private readonly AutoResetEvent wake = new(false);

    // The start of the running hook (a Stopwatch timestamp), 0 between hooks.
    private long runningSince;

    // The start of the latest hook, kept after it ends, to tell an idle game from a busy one.
    private long latestStart;

    private volatile bool sleeping;

    /// <summary>Starts watching; the host makes it after READY, while the engine is on its way with START.</summary>
    public HookWatch(ProtocolWriter writer)
    {
        this.writer = writer;
        new Thread(Watch) { IsBackground = true, Name = "Vantorel hook watch" }.Start();
    }

    public void HookStarted()
    {
        long now = Stopwatch.GetTimestamp();
        latestStart = now;
        // A full fence: the watching thread must see the hook before this thread reads its flag.
        Interlocked.Exchange(ref runningSince, now);
        if (sleeping)
        {
            wake.Set();
        }
    }

    public void HookEnded() => Volatile.Write(ref runningSince, 0);

    private void Watch()
    {
        int idleRounds = 0;
        long seenStart = 0;
        while (true)
        {
            long since = Volatile.Read(ref runningSince);
            if (since == 0)
            {
                long latest = Volatile.Read(ref latestStart);
                idleRounds = latest == seenStart ? idleRounds + 1 : 0;
                seenStart = latest;
                if (idleRounds < IdleRoundsBeforeSleep)
                {
                    Thread.Sleep(Interval);
                    continue;
                }

                sleeping = true;
                Interlocked.MemoryBarrier();
                if (Volatile.Read(ref runningSince) == 0)
                {
                    wake.WaitOne();
                }

                sleeping = false;
                idleRounds = 0;
                continue;
            }

            TimeSpan running = Stopwatch.GetElapsedTime(since);
            if (running < Interval)
            {
                Thread.Sleep(Interval - running);
                continue;
            }

            writer.SendLogsNow();
            Thread.Sleep(Interval);
        }
    }
}
