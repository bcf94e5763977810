using System;
using System.Collections.Generic;
using System.IO;

namespace Vantorel.ScriptHost;

/// <summary>
/// The files of one build of the game that its load context read (assemblies and their symbols),
/// each with its size and time as read: a file whose stamp differs now belongs to a newer build.
/// </summary>
/// <remarks>Shared by the load context (which adds) and the reload watch (which compares), on any thread.</remarks>
internal sealed class GameFiles
{
    private readonly object gate = new();
    private readonly List<(string Path, FileStamp Stamp)> files = new();

    /// <summary>Reads a whole file and notes it.</summary>
    public byte[] Read(string path)
    {
        FileStamp stamp = FileStamp.Of(path);
        byte[] bytes = File.ReadAllBytes(path);
        Note(path, stamp);
        return bytes;
    }

    /// <summary>Reads a file that may be missing (symbols); notes it either way, so one appearing later counts as a change.</summary>
    public byte[]? TryRead(string path)
    {
        FileStamp stamp = FileStamp.Of(path);
        byte[]? bytes = null;
        if (stamp.Exists)
        {
            try
            {
                bytes = File.ReadAllBytes(path);
            }
            catch (Exception exception) when (exception is IOException or UnauthorizedAccessException)
            {
                stamp = FileStamp.Missing;
            }
        }

        Note(path, stamp);
        return bytes;
    }

    /// <summary>The files and their stamps as read.</summary>
    public (string Path, FileStamp Stamp)[] Snapshot()
    {
        lock (gate)
        {
            return files.ToArray();
        }
    }

    private void Note(string path, FileStamp stamp)
    {
        lock (gate)
        {
            for (int i = 0; i < files.Count; i++)
            {
                if (files[i].Path == path)
                {
                    files[i] = (path, stamp);
                    return;
                }
            }

            files.Add((path, stamp));
        }
    }
}

/// <summary>A file's size and last write time, or that it is missing.</summary>
internal readonly record struct FileStamp(bool Exists, long Length, long WriteTicks)
{
    public static readonly FileStamp Missing = new(false, 0, 0);

    public static FileStamp Of(string path)
    {
        try
        {
            var info = new FileInfo(path);
            return info.Exists ? new FileStamp(true, info.Length, info.LastWriteTimeUtc.Ticks) : Missing;
        }
        catch (Exception exception) when (exception is IOException or UnauthorizedAccessException or ArgumentException)
        {
            return Missing;
        }
    }
}
