using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Threading;

namespace Vantorel.ScriptHost;

/// <summary>
/// Spots a new build of the running game and gets it ready on a thread of its own: the game's
/// files (its assembly, the dependencies beside it that it loaded, their symbols) are watched,
/// and once they have stopped changing the build is loaded into a fresh context and its main
/// class found. The main thread takes it with <see cref="TakeReady"/> between frames, creates it
/// and swaps it in: no game code runs here.
/// </summary>
/// <remarks>
/// A file system watch wakes it at once; a poll every <see cref="PollInterval"/> covers the file
/// systems where such events never come. A build counts as finished when every watched file kept
/// its size and time for <see cref="SettleTime"/> and the game assembly can be opened for reading.
/// </remarks>
internal sealed class ReloadWatcher
{
    /// <summary>The environment variable that turns reloading off when set to 0.</summary>
    public const string Switch = "VANTOREL_RELOAD";

    public static readonly TimeSpan SettleTime = TimeSpan.FromMilliseconds(100);

    public static readonly TimeSpan PollInterval = TimeSpan.FromMilliseconds(250);

    private static readonly TimeSpan SampleInterval = TimeSpan.FromMilliseconds(20);

    private readonly string gamePath;
    private readonly string className;
    private readonly string gameName;
    private readonly Action<string> reportError;
    private readonly AutoResetEvent wake = new(false);

    // The stamps last acted on, per file: a file whose stamp differs from its entry is news. Watch thread only.
    private readonly Dictionary<string, FileStamp> known = new(StringComparer.Ordinal);

    // The files of the build that runs now; the main thread replaces it after a swap.
    private volatile GameFiles files;

    private PreparedBuild? ready;

    // Kept so that the watch is not collected while it runs.
    private FileSystemWatcher? events;

    /// <param name="gamePath">The game assembly's full path.</param>
    /// <param name="className">The main class's full name, looked for again in each build.</param>
    /// <param name="gameName">The running game's name, for the errors about a build that did not load.</param>
    /// <param name="files">The files of the build running now.</param>
    /// <param name="reportError">Where a build that fails to load is reported; called from the watch thread.</param>
    public ReloadWatcher(string gamePath, string className, string gameName, GameFiles files, Action<string> reportError)
    {
        this.gamePath = gamePath;
        this.className = className;
        this.gameName = gameName;
        this.files = files;
        this.reportError = reportError;
    }

    /// <summary>On unless the environment sets <see cref="Switch"/> to 0.</summary>
    public static bool IsEnabled() => Environment.GetEnvironmentVariable(Switch)?.Trim() != "0";

    /// <summary>The one ERROR text for a build that could not replace the running game.</summary>
    public static string Failed(string gameName, string what) => $"Reload of {gameName} failed, the old game keeps running: {what}";

    public void Start()
    {
        WatchFolder();
        new Thread(Watch) { IsBackground = true, Name = "Vantorel reload watch" }.Start();
    }

    /// <summary>The newest build that is ready, if one is; the caller owns it from here on.</summary>
    public PreparedBuild? TakeReady() => Interlocked.Exchange(ref ready, null);

    /// <summary>Called by the main thread once a new build runs: from now on its files are the ones watched.</summary>
    public void Follow(GameFiles running)
    {
        files = running;
        wake.Set();
    }

    private void WatchFolder()
    {
        try
        {
            var watcher = new FileSystemWatcher(Path.GetDirectoryName(gamePath)!)
            {
                NotifyFilter = NotifyFilters.FileName | NotifyFilters.LastWrite | NotifyFilters.Size | NotifyFilters.CreationTime,
                IncludeSubdirectories = false,
            };
            FileSystemEventHandler changed = (_, _) => wake.Set();
            watcher.Changed += changed;
            watcher.Created += changed;
            watcher.Deleted += changed;
            watcher.Renamed += (_, _) => wake.Set();
            watcher.EnableRaisingEvents = true;
            events = watcher;
        }
        catch (Exception exception) when (exception is IOException or ArgumentException or PlatformNotSupportedException or UnauthorizedAccessException)
        {
            // The poll alone still sees every build, only later.
        }
    }

    private void Watch()
    {
        while (true)
        {
            wake.WaitOne(PollInterval);
            Learn(files.Snapshot());
            if (!AnyChanged())
            {
                continue;
            }

            long stableAt = Settle();
            if (!FileStamp.Of(gamePath).Exists)
            {
                // Cleaned, or moved aside by the build: the next build to land there is news again.
                continue;
            }

            if (!GameLoader.TryLoadBuild(gamePath, className, reportError, out MainClass main, out string error))
            {
                reportError(Failed(gameName, error));
                continue;
            }

            GameFiles read = main.Context.Files!;
            // What was read is what the new build is; a file that changed while being read is news again.
            Learn(read.Snapshot(), replace: true);
            Interlocked.Exchange(ref ready, new PreparedBuild(main, stableAt))?.Discard();
        }
    }

    /// <summary>Takes the stamps as read for files not seen before (or for all, after a load).</summary>
    private void Learn((string Path, FileStamp Stamp)[] read, bool replace = false)
    {
        foreach ((string path, FileStamp stamp) in read)
        {
            if (replace || !known.ContainsKey(path))
            {
                known[path] = stamp;
            }
        }
    }

    private bool AnyChanged()
    {
        foreach ((string path, FileStamp stamp) in known)
        {
            if (FileStamp.Of(path) != stamp)
            {
                return true;
            }
        }

        return false;
    }

    /// <summary>Waits until no watched file has changed for the settle time and the game can be read; notes the stamps then.</summary>
    /// <returns>The moment the build was found finished, as a <see cref="Stopwatch"/> timestamp.</returns>
    private long Settle()
    {
        var paths = new List<string>(known.Keys);
        var stamps = new FileStamp[paths.Count];
        Sample(paths, stamps);
        long quietSince = Stopwatch.GetTimestamp();
        var next = new FileStamp[paths.Count];
        while (true)
        {
            Thread.Sleep(SampleInterval);
            Sample(paths, next);
            if (!next.AsSpan().SequenceEqual(stamps))
            {
                (stamps, next) = (next, stamps);
                quietSince = Stopwatch.GetTimestamp();
                continue;
            }

            if (Stopwatch.GetElapsedTime(quietSince) >= SettleTime && (!FileStamp.Of(gamePath).Exists || CanRead(gamePath)))
            {
                break;
            }
        }

        for (int i = 0; i < paths.Count; i++)
        {
            known[paths[i]] = stamps[i];
        }

        return Stopwatch.GetTimestamp();
    }

    private static void Sample(List<string> paths, FileStamp[] into)
    {
        for (int i = 0; i < paths.Count; i++)
        {
            into[i] = FileStamp.Of(paths[i]);
        }
    }

    /// <summary>False while a writer still holds the file shut to readers (Windows does that while a build writes).</summary>
    private static bool CanRead(string path)
    {
        try
        {
            using var stream = new FileStream(path, FileMode.Open, FileAccess.Read, FileShare.Read | FileShare.Delete);
            return true;
        }
        catch (Exception exception) when (exception is IOException or UnauthorizedAccessException)
        {
            return false;
        }
    }
}

/// <summary>A new build, loaded and its main class found, waiting for the main thread to swap it in.</summary>
internal sealed class PreparedBuild
{
    public PreparedBuild(MainClass main, long stableAt)
    {
        Main = main;
        StableAt = stableAt;
    }

    public MainClass Main { get; }

    /// <summary>When its files were found finished (a <see cref="Stopwatch"/> timestamp).</summary>
    public long StableAt { get; }

    /// <summary>Drops a build that will not run: its context unloads.</summary>
    public void Discard() => Main.Context.Unload();
}
