using System;
using System.Threading;

namespace Vantorel;

/// <summary>
/// A sound file (WAV or Ogg Vorbis) that the engine has loaded, to be played any number of times,
/// also over itself. The engine mixes and plays it; the game only says when.
/// </summary>
/// <remarks>
/// <para>
/// Every member may be called from any thread, and <see cref="Load"/> already in the game's
/// constructor: what is called before the engine is ready reaches it, in order, as soon as it is.
/// Calls take effect when the engine reads them: with the frame they were made in, or, from
/// another thread, with the next one.
/// </para>
/// <para>
/// A sound stays loaded until it is disposed (or the run ends, or a new build of the game replaces
/// this one: then the old game's sounds are stopped and freed). On an engine that cannot play sound
/// every call works and nothing is heard; the game logs one warning for the whole run.
/// </para>
/// </remarks>
/// <example>
/// <code>
/// private readonly Sound coin = Sound.Load("Sounds/coin.wav");
/// private readonly Sound music = Sound.Load("Sounds/theme.ogg");
///
/// protected override void Start() => music.Loop(0.5f);
///
/// protected override void Update(float deltaSeconds)
/// {
///     if (collected)
///     {
///         // Louder in the middle, panned towards the side of the window the coin was on.
///         coin.Play(1f, coinX / Window.Width * 2 - 1);
///     }
/// }
/// </code>
/// </example>
public sealed class Sound : IDisposable
{
    private float volume = 1f;
    private int disposed;

    private Sound(int id, string path)
    {
        Id = id;
        Path = path;
    }

    /// <summary>The path the sound was loaded from, as the game gave it.</summary>
    public string Path { get; }

    /// <summary>
    /// The sound's own volume, from 0 (silent) to <see cref="Audio.MaxVolume"/>; 1, as recorded, at
    /// first. It multiplies every voice of the sound, those playing now and those started later.
    /// </summary>
    /// <remarks>
    /// A value outside 0 to <see cref="Audio.MaxVolume"/> is clamped to it, so the getter reads what
    /// the engine uses. NaN or an infinity changes nothing (one warning for the run).
    /// </remarks>
    /// <example>
    /// <code>
    /// // Fade the music out over two seconds.
    /// music.Volume = Math.Max(0f, music.Volume - deltaSeconds / 2f);
    /// </code>
    /// </example>
    public float Volume
    {
        get => Volatile.Read(ref volume);
        set
        {
            if (IsDisposed)
            {
                return;
            }

            if (float.IsFinite(value))
            {
                value = Audio.ClampVolume(value);
                if (Interlocked.Exchange(ref volume, value) == value)
                {
                    // The engine has it already: a game that sets it every frame sends nothing.
                    return;
                }
            }

            GameAudio.Current.SetVolume(Id, value);
        }
    }

    /// <summary>The sound's number in the protocol, 1 for the first of a run.</summary>
    internal int Id { get; }

    private bool IsDisposed => Volatile.Read(ref disposed) != 0;

    /// <summary>Has the engine load a sound file, WAV or Ogg Vorbis; a long file is streamed while it plays.</summary>
    /// <param name="path">The file, relative to the project folder (the folder of project.json) or absolute.</param>
    /// <returns>The sound, ready to play at once.</returns>
    /// <remarks>
    /// A file the engine cannot use (missing, not a sound, too long) is one error line in the
    /// engine's log, naming the file; the sound is then silent, and Load never throws for it.
    /// </remarks>
    /// <exception cref="ArgumentNullException"><paramref name="path"/> is null.</exception>
    public static Sound Load(string path)
    {
        ArgumentNullException.ThrowIfNull(path);
        return new Sound(GameAudio.Current.Load(path), path);
    }

    /// <summary>Plays the sound once from its start, over any voices of it already playing.</summary>
    /// <param name="volume">This voice's volume, 0 (silent) to <see cref="Audio.MaxVolume"/>; 1 is as recorded.</param>
    /// <param name="pan">Where it is heard: -1 left, 0 in the middle, 1 right.</param>
    /// <remarks>
    /// Values outside their ranges are clamped to them; NaN or an infinity plays nothing (one
    /// warning for the run). The engine plays up to 32 voices at once; beyond them a new voice
    /// takes the place of the oldest one that does not loop. A disposed sound plays nothing.
    /// </remarks>
    public void Play(float volume = 1f, float pan = 0f)
    {
        if (!IsDisposed)
        {
            GameAudio.Current.Play(Id, volume, pan, loop: false);
        }
    }

    /// <summary>Plays the sound over and over until <see cref="Stop"/> (or <see cref="Dispose"/>).</summary>
    /// <param name="volume">This voice's volume, 0 (silent) to <see cref="Audio.MaxVolume"/>; 1 is as recorded.</param>
    /// <remarks>Each call starts one more looping voice; the values are treated as in <see cref="Play"/>.</remarks>
    public void Loop(float volume = 1f)
    {
        if (!IsDisposed)
        {
            GameAudio.Current.Play(Id, volume, 0f, loop: true);
        }
    }

    /// <summary>Stops every voice of this sound, looping or not. The sound stays loaded and can play again.</summary>
    public void Stop()
    {
        if (!IsDisposed)
        {
            GameAudio.Current.Stop(Id);
        }
    }

    /// <summary>Stops the sound and has the engine free it. Disposing again does nothing; so do calls after it.</summary>
    public void Dispose()
    {
        if (Interlocked.Exchange(ref disposed, 1) == 0)
        {
            GameAudio.Current.Free(Id);
        }
    }

    /// <summary>The path, for messages: <c>Sound "Sounds/coin.wav"</c>.</summary>
    public override string ToString() => $"Sound \"{Path}\"";
}
