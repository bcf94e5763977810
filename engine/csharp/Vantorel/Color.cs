using System;

namespace Vantorel;

/// <summary>
/// A colour made of red, green, blue and alpha (opacity) channels of one byte each. Alpha 255
/// is opaque, 0 fully transparent; colours made from three channels, the named ones and
/// <c>default</c> (black) are opaque.
/// </summary>
/// <example>
/// <code>
/// Graphics.FillRect(0, 0, 100, 50, new Color(255, 128, 0));          // opaque orange
/// Graphics.FillRect(0, 0, 100, 50, new Color(0, 0, 0, 128));         // half-transparent black
/// Graphics.FillRect(0, 0, 100, 50, Color.CornflowerBlue.WithAlpha(64));
/// </code>
/// </example>
public readonly struct Color : IEquatable<Color>
{
    // Stored as 255 - alpha, so that the all-zero default is opaque black, as it was before colours had alpha.
    private readonly byte transparency;

    /// <summary>Creates an opaque colour from its three channels.</summary>
    /// <param name="r">The red channel, 0 to 255.</param>
    /// <param name="g">The green channel, 0 to 255.</param>
    /// <param name="b">The blue channel, 0 to 255.</param>
    /// <example>
    /// <code>
    /// var grass = new Color(40, 160, 60);
    /// </code>
    /// </example>
    public Color(byte r, byte g, byte b)
    {
        R = r;
        G = g;
        B = b;
        transparency = 0;
    }

    /// <summary>Creates a colour from its three channels and its opacity.</summary>
    /// <param name="r">The red channel, 0 to 255.</param>
    /// <param name="g">The green channel, 0 to 255.</param>
    /// <param name="b">The blue channel, 0 to 255.</param>
    /// <param name="a">The opacity: 255 opaque (the same as the three-channel constructor), 0 invisible.</param>
    /// <remarks>
    /// A colour with alpha below 255 is blended over what was drawn before it in the frame. It needs
    /// an engine that offers transparency; an older engine draws nothing for it (with one warning).
    /// </remarks>
    /// <example>
    /// <code>
    /// var shadow = new Color(0, 0, 0, 96);
    /// </code>
    /// </example>
    public Color(byte r, byte g, byte b, byte a)
    {
        R = r;
        G = g;
        B = b;
        transparency = (byte)(255 - a);
    }

    /// <summary>The red channel.</summary>
    /// <example><c>byte red = Color.Orange.R; // 255</c></example>
    public byte R { get; }

    /// <summary>The green channel.</summary>
    /// <example><c>byte green = Color.Orange.G; // 165</c></example>
    public byte G { get; }

    /// <summary>The blue channel.</summary>
    /// <example><c>byte blue = Color.Orange.B; // 0</c></example>
    public byte B { get; }

    /// <summary>The opacity: 255 opaque, 0 fully transparent.</summary>
    /// <example><c>byte alpha = new Color(0, 0, 0, 96).A; // 96</c></example>
    public byte A => (byte)(255 - transparency);

    /// <summary>Black: 0, 0, 0.</summary>
    public static Color Black => new(0, 0, 0);

    /// <summary>White: 255, 255, 255.</summary>
    public static Color White => new(255, 255, 255);

    /// <summary>Red: 255, 0, 0.</summary>
    public static Color Red => new(255, 0, 0);

    /// <summary>Green: 0, 255, 0.</summary>
    public static Color Green => new(0, 255, 0);

    /// <summary>Blue: 0, 0, 255.</summary>
    public static Color Blue => new(0, 0, 255);

    /// <summary>Yellow: 255, 255, 0.</summary>
    public static Color Yellow => new(255, 255, 0);

    /// <summary>Cyan: 0, 255, 255.</summary>
    public static Color Cyan => new(0, 255, 255);

    /// <summary>Magenta: 255, 0, 255.</summary>
    public static Color Magenta => new(255, 0, 255);

    /// <summary>Orange: 255, 165, 0.</summary>
    public static Color Orange => new(255, 165, 0);

    /// <summary>Purple: 128, 0, 128.</summary>
    public static Color Purple => new(128, 0, 128);

    /// <summary>Brown: 139, 69, 19.</summary>
    public static Color Brown => new(139, 69, 19);

    /// <summary>Pink: 255, 192, 203.</summary>
    public static Color Pink => new(255, 192, 203);

    /// <summary>Gray: 128, 128, 128.</summary>
    public static Color Gray => new(128, 128, 128);

    /// <summary>Light gray: 192, 192, 192.</summary>
    public static Color LightGray => new(192, 192, 192);

    /// <summary>Dark gray: 64, 64, 64.</summary>
    public static Color DarkGray => new(64, 64, 64);

    /// <summary>Cornflower blue: 100, 149, 237.</summary>
    public static Color CornflowerBlue => new(100, 149, 237);

    /// <summary>
    /// Creates a colour from a 0xRRGGBB number, the way colours are written in hex
    /// (<c>Color.FromRgb(0x6495ED)</c> is cornflower blue). Bits above the low 24 are ignored.
    /// </summary>
    /// <param name="rgb">Red in bits 16 to 23, green in bits 8 to 15, blue in bits 0 to 7.</param>
    /// <returns>The colour.</returns>
    /// <example>
    /// <code>
    /// Color sky = Color.FromRgb(0x87CEEB);
    /// </code>
    /// </example>
    public static Color FromRgb(int rgb) => new((byte)(rgb >> 16), (byte)(rgb >> 8), (byte)rgb);

    /// <summary>The same colour with another opacity.</summary>
    /// <param name="a">The new alpha: 255 opaque, 0 invisible.</param>
    /// <returns>The colour with red, green and blue unchanged.</returns>
    /// <example>
    /// <code>
    /// // Fades a panel out over a second.
    /// Color panel = Color.DarkGray.WithAlpha((byte)(255 * (1 - fadeSeconds)));
    /// </code>
    /// </example>
    public Color WithAlpha(byte a) => new(R, G, B, a);

    /// <summary>
    /// Mixes two colours, alpha included: <paramref name="amount"/> 0 gives <paramref name="from"/>,
    /// 1 gives <paramref name="to"/>; amounts outside 0 to 1 are clamped. Channels are rounded to the
    /// nearest byte.
    /// </summary>
    /// <param name="from">The colour at amount 0.</param>
    /// <param name="to">The colour at amount 1.</param>
    /// <param name="amount">How far to go from <paramref name="from"/> towards <paramref name="to"/>.</param>
    /// <returns>The mixed colour.</returns>
    /// <example>
    /// <code>
    /// // From green at full health to red at none.
    /// Color bar = Color.Lerp(Color.Red, Color.Green, health / maxHealth);
    /// </code>
    /// </example>
    public static Color Lerp(Color from, Color to, float amount)
    {
        // NaN compares false both ways; treat it as 0 rather than produce garbage.
        float t = amount > 0f ? (amount < 1f ? amount : 1f) : 0f;
        return new Color(Mix(from.R, to.R, t), Mix(from.G, to.G, t), Mix(from.B, to.B, t), Mix(from.A, to.A, t));
    }

    private static byte Mix(byte a, byte b, float t) => (byte)MathF.Round(a + (b - a) * t);

    /// <summary>Whether two colours have the same channels, alpha included.</summary>
    /// <param name="other">The colour to compare with.</param>
    /// <returns>True when red, green, blue and alpha are all equal.</returns>
    /// <example><c>Color.Red.Equals(new Color(255, 0, 0)) // true</c></example>
    public bool Equals(Color other) => R == other.R && G == other.G && B == other.B && transparency == other.transparency;

    /// <inheritdoc/>
    public override bool Equals(object? obj) => obj is Color other && Equals(other);

    /// <inheritdoc/>
    public override int GetHashCode() => (R << 24) | (G << 16) | (B << 8) | A;

    /// <summary>Shows the channels, alpha last, for example <c>Color(255, 165, 0, 255)</c>.</summary>
    /// <returns>The text.</returns>
    /// <example><c>Log.Info(Color.Orange.WithAlpha(128).ToString()); // Color(255, 165, 0, 128)</c></example>
    public override string ToString() => $"Color({R}, {G}, {B}, {A})";

    /// <summary>Whether two colours have the same channels, alpha included.</summary>
    /// <param name="left">One colour.</param>
    /// <param name="right">The other colour.</param>
    /// <returns>True when equal.</returns>
    /// <example><c>if (tile == Color.Black) { ... }</c></example>
    public static bool operator ==(Color left, Color right) => left.Equals(right);

    /// <summary>Whether two colours differ in any channel.</summary>
    /// <param name="left">One colour.</param>
    /// <param name="right">The other colour.</param>
    /// <returns>True when not equal.</returns>
    /// <example><c>if (tile != Color.Black) { ... }</c></example>
    public static bool operator !=(Color left, Color right) => !left.Equals(right);
}
