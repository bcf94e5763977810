namespace Vantorel;

/// <summary>How what is drawn combines with the pixels already there (<see cref="Graphics.BlendMode"/>).</summary>
/// <example>
/// <code>
/// Graphics.Push();
/// Graphics.BlendMode = BlendMode.Add;     // glowing sparks
/// Graphics.FillCircle(x, y, 6, Color.Orange.WithAlpha(160));
/// Graphics.Pop();                         // back to Alpha
/// </code>
/// </example>
public enum BlendMode
{
    /// <summary>The colour covers what is below by its alpha: 255 opaque, 128 half. The default.</summary>
    /// <example><c>Graphics.BlendMode = BlendMode.Alpha;</c></example>
    Alpha = 0,

    /// <summary>The colour, scaled by its alpha, is added to what is below (light, fire, glow).</summary>
    /// <example><c>Graphics.BlendMode = BlendMode.Add; // sparks brighten what they cross</c></example>
    Add = 1,

    /// <summary>What is below is multiplied by the colour (shadows, tinting a scene); white changes nothing.</summary>
    /// <example><c>Graphics.BlendMode = BlendMode.Multiply; // a dark blue fill over the scene for night</c></example>
    Multiply = 2,

    /// <summary>The colour replaces what is below, not blended; an image's transparent pixels come out black.</summary>
    /// <example><c>Graphics.BlendMode = BlendMode.Replace; // punch a hole of exact colour into the background</c></example>
    Replace = 3,
}
