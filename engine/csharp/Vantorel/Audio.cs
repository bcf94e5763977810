using System.Threading;

namespace Vantorel;

/// <summary>Settings for all sound at once. The sounds themselves are <see cref="Sound"/>.</summary>
public static class Audio
{
    /// <summary>The loudest volume anywhere: four times as loud as recorded.</summary>
    public const float MaxVolume = 4f;

    private static float masterVolume = 1f;

    /// <summary>
    /// The volume of everything the game plays, from 0 (silent) to <see cref="MaxVolume"/>; 1, as
    /// recorded, at first. It multiplies every sound's <see cref="Sound.Volume"/> and every voice's own.
    /// </summary>
    /// <remarks>
    /// A value outside 0 to <see cref="MaxVolume"/> is clamped to it, so the getter reads what the
    /// engine uses. NaN or an infinity changes nothing (one warning for the run). Safe from any thread.
    /// </remarks>
    /// <example>
    /// <code>
    /// // A settings menu's volume slider, from 0 to 100.
    /// Audio.MasterVolume = slider / 100f;
    /// </code>
    /// </example>
    public static float MasterVolume
    {
        get => Volatile.Read(ref masterVolume);
        set
        {
            if (float.IsFinite(value))
            {
                value = ClampVolume(value);
                if (Interlocked.Exchange(ref masterVolume, value) == value)
                {
                    // The engine has it already: a game that sets it every frame sends nothing.
                    return;
                }
            }

            GameAudio.Current.SetMasterVolume(value);
        }
    }

    /// <summary>0 to <see cref="MaxVolume"/>, with -0 as 0; NaN stays NaN.</summary>
    internal static float ClampVolume(float value) => value > 0f ? (value < MaxVolume ? value : MaxVolume) : (value <= 0f ? 0f : value);

    /// <summary>-1 to 1, with -0 as 0; NaN stays NaN.</summary>
    internal static float ClampPan(float value) => value > -1f ? (value < 1f ? (value == 0f ? 0f : value) : 1f) : (value <= -1f ? -1f : value);
}
