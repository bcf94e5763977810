using System;
using System.Collections.Generic;

namespace Vantorel.ScriptHost;

/// <summary>
/// What the engine and this host agreed to speak beyond the base lines. The engine offers the
/// second level in the environment (<c>VANTOREL_PROTOCOL=2:quit,...</c>); the host answers with one
/// PROTOCOL line before READY naming the offered features it will use. Code that needs a feature
/// asks <see cref="Supports"/>; an engine that offered nothing gets the base lines only.
/// </summary>
internal sealed class ProtocolLevel
{
    public const string VariableName = "VANTOREL_PROTOCOL";

    /// <summary>The game may end the run itself: the host sends QUIT and the engine closes as if the window was closed.</summary>
    public const string Quit = "quit";

    /// <summary>The engine sends an INPUT line (mouse, wheel, typed text, window size) before each FRAME.</summary>
    public const string Input = "input";

    /// <summary>The host may send FILL lines: rectangles with an opacity channel.</summary>
    public const string Alpha = "alpha";

    /// <summary>The host may send TITLE lines: the window title, set by the game at run time.</summary>
    public const string Window = "window";

    /// <summary>
    /// The host may send TEXT lines (a line of text at a place, size and colour); the engine sends
    /// its font's advances (FONT and ADVANCES lines) after READY, so the game measures what it draws.
    /// </summary>
    public const string Text = "text";

    /// <summary>The host may send IMAGE, IMAGE_FREE and SPRITE lines: image files loaded once by the engine, then drawn by id.</summary>
    public const string Image = "image";

    /// <summary>The host may send the sound lines: SOUND loads a file as an id, PLAY, STOP, VOLUME, MASTER and SOUND_FREE use it.</summary>
    public const string Sound = "sound";

    /// <summary>
    /// The engine sends a KEYS line before a FRAME in which a key went down: each key's presses
    /// (so taps faster than the frames all count) and the OS's auto-repeats since the previous FRAME.
    /// </summary>
    public const string Keys = "keys";

    /// <summary>
    /// The host may send the drawing lines: the state lines (TRANSFORM, CLIP, BLEND, ANTIALIAS) that
    /// every later draw line of the frame goes through, CLEAR, SPRITE_EX and the shapes (LINE, OUTLINE, CIRCLE, POLYGON).
    /// </summary>
    public const string Draw = "draw";

    /// <summary>Every feature this host knows, in the order it names them in its answer.</summary>
    private static readonly string[] Known = [Quit, Input, Alpha, Window, Text, Image, Sound, Keys, Draw];

    private readonly string[] agreed;

    private ProtocolLevel(bool secondLevel, string[] agreed)
    {
        SecondLevel = secondLevel;
        this.agreed = agreed;
    }

    /// <summary>The base protocol: nothing offered, nothing agreed, no answer line.</summary>
    public static ProtocolLevel Base { get; } = new(false, []);

    /// <summary>True when the engine offered the second level (even with no feature this host knows).</summary>
    public bool SecondLevel { get; }

    /// <summary>The features both sides use.</summary>
    public IReadOnlyList<string> Agreed => agreed;

    /// <summary>The line to send before READY, or null for a base-level engine, which must see no new line.</summary>
    public string? AnswerLine => SecondLevel ? "PROTOCOL|2|" + string.Join(',', agreed) : null;

    public static ProtocolLevel FromEnvironment() => Parse(Environment.GetEnvironmentVariable(VariableName));

    /// <summary>
    /// Reads the engine's offer: the level before the first ':' (2 or more offers level 2), the
    /// features after it, comma-separated. Unknown features are ignored; anything malformed is
    /// the base protocol, so a stray variable never makes the host send lines the engine cannot read.
    /// </summary>
    public static ProtocolLevel Parse(string? offer)
    {
        if (string.IsNullOrEmpty(offer))
        {
            return Base;
        }

        int colon = offer.IndexOf(':');
        ReadOnlySpan<char> level = colon < 0 ? offer.AsSpan() : offer.AsSpan(0, colon);
        if (!IsLevelTwoOrMore(level))
        {
            return Base;
        }

        var offered = new HashSet<string>(StringComparer.Ordinal);
        if (colon >= 0)
        {
            foreach (string feature in offer[(colon + 1)..].Split(','))
            {
                offered.Add(feature.Trim());
            }
        }

        var agreed = new List<string>();
        foreach (string feature in Known)
        {
            if (offered.Contains(feature))
            {
                agreed.Add(feature);
            }
        }

        return new ProtocolLevel(true, agreed.ToArray());
    }

    public bool Supports(string feature) => Array.IndexOf(agreed, feature) >= 0;

    /// <summary>Decimal digits only, worth 2 or more; however many digits, so a future level 10 still counts.</summary>
    private static bool IsLevelTwoOrMore(ReadOnlySpan<char> level)
    {
        if (level.IsEmpty || level.ContainsAnyExcept("0123456789"))
        {
            return false;
        }

        ReadOnlySpan<char> significant = level.TrimStart('0');
        return significant.Length > 1 || significant.Length == 1 && significant[0] >= '2';
    }
}
