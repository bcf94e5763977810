using System.Threading;

namespace Vantorel;

/// <summary>
/// Where <see cref="Sound"/> and <see cref="Audio"/> send their calls. The script host installs its
/// sound lines here; outside it, sounds get their ids and play nothing. Every member may be called
/// from any thread, also before the engine is ready for them.
/// </summary>
internal interface IGameAudio
{
    /// <summary>Loads the file (never null) as a new sound and returns its id: 1 for the first of a run, then counting up.</summary>
    int Load(string path);

    /// <summary>Starts a voice of the sound: volume and pan as the game gave them (not checked yet).</summary>
    void Play(int id, float volume, float pan, bool loop);

    /// <summary>Stops every voice of the sound.</summary>
    void Stop(int id);

    /// <summary>Sets the sound's own volume (already clamped to 0..<see cref="Audio.MaxVolume"/> when finite).</summary>
    void SetVolume(int id, float volume);

    /// <summary>Sets the volume of everything (already clamped when finite).</summary>
    void SetMasterVolume(float volume);

    /// <summary>Stops the sound and frees it; a sound freed already is left alone.</summary>
    void Free(int id);
}

internal static class GameAudio
{
    private static IGameAudio current = SilentAudio.Instance;

    public static IGameAudio Current
    {
        get => current;
        set => current = value ?? SilentAudio.Instance;
    }

    private sealed class SilentAudio : IGameAudio
    {
        public static readonly SilentAudio Instance = new();

        private int lastId;

        // Without an engine nothing plays, but every sound is still a sound of its own.
        public int Load(string path) => Interlocked.Increment(ref lastId);

        public void Play(int id, float volume, float pan, bool loop)
        {
        }

        public void Stop(int id)
        {
        }

        public void SetVolume(int id, float volume)
        {
        }

        public void SetMasterVolume(float volume)
        {
        }

        public void Free(int id)
        {
        }
    }
}
