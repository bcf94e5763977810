using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using System.Threading;

namespace Vantorel.ScriptHost;

/// <summary>
/// The game's <see cref="Sound"/> and <see cref="Audio"/> calls as protocol lines: SOUND, PLAY, STOP,
/// VOLUME, MASTER and SOUND_FREE, written through the <see cref="ProtocolWriter"/> in order with the
/// drawing. Any thread may call; the lines keep the order of the calls.
/// </summary>
/// <remarks>
/// The lines of calls made before the engine may hear them (a sound loaded in the game's
/// constructor comes before READY) are held back and go out, in order, once <see cref="Open"/> is
/// called. The host keeps the ids that are loaded, so a freed sound sends nothing more and a freed id
/// is never freed twice. Without <c>sound</c> agreed nothing is sent, with one warning for the run.
/// </remarks>
internal sealed class SoundLines : IGameAudio
{
    internal const string SoundNotSupported = "Playing sound needs an engine that offers it; sounds are silent here.";

    internal const string NotFinite = "Sound volumes and pans must be finite numbers; a call given NaN or an infinity does nothing.";

    internal const string TooManySounds = "More than 2147483647 sounds were loaded in this run; the later ones are silent.";

    // "PLAY|", an id, two floats, the loop flag, four more bars and the line feed: the longest line without a path.
    private const int MaxNumberLineLength = 16 + 2 * ProtocolNumbers.MaxFloatLength + 16;

    private readonly ProtocolWriter writer;

    // Held for every line written, so that lines from different threads go out in the order of the calls.
    private readonly object gate = new();
    private readonly HashSet<int> loaded = new();

    // The lines waiting for the engine to be ready for them; null once it is.
    private List<byte[]>? held = new();

    private long lastId;
    private int unsupportedWarned;
    private int notFiniteWarned;
    private int tooManyWarned;

    /// <param name="writer">Where the lines go.</param>
    /// <param name="firstId">The first sound's id: 1 in a run.</param>
    public SoundLines(ProtocolWriter writer, int firstId = 1)
    {
        this.writer = writer;
        lastId = firstId - 1L;
    }

    /// <summary>The id the next sound will get: every sound loaded from now on has it or a higher one.</summary>
    public long NextId => Interlocked.Read(ref lastId) + 1;

    private bool Agreed => writer.Level.Supports(ProtocolLevel.Sound);

    /// <summary>
    /// From now on lines go out as the calls come; the ones held until now are written first. The
    /// main thread calls this once READY has gone out.
    /// </summary>
    public void Open()
    {
        lock (gate)
        {
            if (held is null)
            {
                return;
            }

            foreach (byte[] line in held)
            {
                writer.WriteLine(line);
            }

            held = null;
        }
    }

    public int Load(string path)
    {
        long next = Interlocked.Increment(ref lastId);
        int id = next <= int.MaxValue ? (int)next : 0;
        if (!IsAgreed())
        {
            return id;
        }

        if (id == 0)
        {
            writer.WarnOnce(ref tooManyWarned, TooManySounds);
            return 0;
        }

        if (path.AsSpan().IndexOfAny('\r', '\n') >= 0)
        {
            // The protocol cannot carry it, so the engine never hears of it: the one error line is ours.
            string shown = path.Replace("\r", "\\r", StringComparison.Ordinal).Replace("\n", "\\n", StringComparison.Ordinal);
            writer.Log(LogLevel.Error, $"Cannot load sound \"{shown}\": a line break in the path.");
            return id;
        }

        ReadOnlySpan<byte> prefix = "SOUND|"u8;
        byte[] buffer = new byte[prefix.Length + 11 + 1 + Encoding.UTF8.GetMaxByteCount(path.Length) + 1];
        Span<byte> line = buffer;
        prefix.CopyTo(line);
        int at = prefix.Length;
        at += WriteId(id, line[at..]);
        line[at++] = (byte)'|';
        // A lone surrogate goes out as U+FFFD, as everywhere else in the protocol.
        at += Encoding.UTF8.GetBytes(path, line[at..]);
        line[at++] = (byte)'\n';
        lock (gate)
        {
            loaded.Add(id);
            Send(buffer.AsSpan(0, at));
        }

        return id;
    }

    public void Play(int id, float volume, float pan, bool loop)
    {
        if (!IsAgreed() || !AreFinite(volume, pan))
        {
            return;
        }

        Span<byte> line = stackalloc byte[MaxNumberLineLength];
        "PLAY|"u8.CopyTo(line);
        int at = 5;
        at += WriteId(id, line[at..]);
        line[at++] = (byte)'|';
        at += ProtocolNumbers.WriteFloat(Audio.ClampVolume(volume), line[at..]);
        line[at++] = (byte)'|';
        at += ProtocolNumbers.WriteFloat(Audio.ClampPan(pan), line[at..]);
        line[at++] = (byte)'|';
        line[at++] = loop ? (byte)'1' : (byte)'0';
        line[at++] = (byte)'\n';
        SendIfLoaded(id, line[..at]);
    }

    public void Stop(int id)
    {
        if (IsAgreed())
        {
            SendIfLoaded(id, IdLine("STOP|"u8, id, stackalloc byte[MaxNumberLineLength]));
        }
    }

    public void SetVolume(int id, float volume)
    {
        if (!IsAgreed() || !AreFinite(volume, 0f))
        {
            return;
        }

        Span<byte> line = stackalloc byte[MaxNumberLineLength];
        "VOLUME|"u8.CopyTo(line);
        int at = 7;
        at += WriteId(id, line[at..]);
        line[at++] = (byte)'|';
        at += ProtocolNumbers.WriteFloat(Audio.ClampVolume(volume), line[at..]);
        line[at++] = (byte)'\n';
        SendIfLoaded(id, line[..at]);
    }

    public void SetMasterVolume(float volume)
    {
        if (!IsAgreed() || !AreFinite(volume, 0f))
        {
            return;
        }

        Span<byte> line = stackalloc byte[MaxNumberLineLength];
        "MASTER|"u8.CopyTo(line);
        int at = 7;
        at += ProtocolNumbers.WriteFloat(Audio.ClampVolume(volume), line[at..]);
        line[at++] = (byte)'\n';
        lock (gate)
        {
            Send(line[..at]);
        }
    }

    public void Free(int id)
    {
        if (!IsAgreed())
        {
            return;
        }

        lock (gate)
        {
            if (loaded.Remove(id))
            {
                Send(IdLine("SOUND_FREE|"u8, id, stackalloc byte[MaxNumberLineLength]));
            }
        }
    }

    /// <summary>
    /// Frees every sound still loaded whose id is at least <paramref name="from"/> and below
    /// <paramref name="to"/>, in the order they were loaded: the sounds of a game that is being replaced.
    /// </summary>
    public void FreeLoaded(long from, long to)
    {
        lock (gate)
        {
            var ids = new List<int>();
            foreach (int id in loaded)
            {
                if (id >= from && id < to)
                {
                    ids.Add(id);
                }
            }

            ids.Sort();
            Span<byte> line = stackalloc byte[MaxNumberLineLength];
            foreach (int id in ids)
            {
                loaded.Remove(id);
                Send(IdLine("SOUND_FREE|"u8, id, line));
            }
        }
    }

    private static Span<byte> IdLine(ReadOnlySpan<byte> prefix, int id, Span<byte> line)
    {
        prefix.CopyTo(line);
        int at = prefix.Length;
        at += WriteId(id, line[at..]);
        line[at++] = (byte)'\n';
        return line[..at];
    }

    private static int WriteId(int id, Span<byte> destination)
    {
        id.TryFormat(destination, out int written, default, CultureInfo.InvariantCulture);
        return written;
    }

    /// <summary>Writes the line if the sound is loaded: a freed sound, or one never sent, says nothing more.</summary>
    private void SendIfLoaded(int id, ReadOnlySpan<byte> line)
    {
        lock (gate)
        {
            if (loaded.Contains(id))
            {
                Send(line);
            }
        }
    }

    /// <summary>Writes the line, or holds it while the engine is not ready for it. The caller holds the gate.</summary>
    private void Send(ReadOnlySpan<byte> line)
    {
        byte[] copy = line.ToArray();
        if (held is not null)
        {
            held.Add(copy);
            return;
        }

        writer.WriteLine(copy);
    }

    private bool IsAgreed()
    {
        if (Agreed)
        {
            return true;
        }

        // Once per run: a game playing its sounds every frame must not flood the log.
        writer.WarnOnce(ref unsupportedWarned, SoundNotSupported);
        return false;
    }

    private bool AreFinite(float volume, float pan)
    {
        if (float.IsFinite(volume) && float.IsFinite(pan))
        {
            return true;
        }

        writer.WarnOnce(ref notFiniteWarned, NotFinite);
        return false;
    }
}
