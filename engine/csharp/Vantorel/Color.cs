using System;

namespace Vantorel;

/// <summary>An opaque colour made of red, green and blue channels of one byte each.</summary>
public readonly struct Color : IEquatable<Color>
{
    /// <summary>Creates a colour from its three channels.</summary>
    /// <param name="r">The red channel, 0 to 255.</param>
    /// <param name="g">The green channel, 0 to 255.</param>
    /// <param name="b">The blue channel, 0 to 255.</param>
    public Color(byte r, byte g, byte b)
    {
        R = r;
        G = g;
        B = b;
    }

    /// <summary>The red channel.</summary>
    public byte R { get; }

    /// <summary>The green channel.</summary>
    public byte G { get; }

    /// <summary>The blue channel.</summary>
    public byte B { get; }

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
    public static Color FromRgb(int rgb) => new((byte)(rgb >> 16), (byte)(rgb >> 8), (byte)rgb);

    /// <summary>
    /// Mixes two colours: <paramref name="amount"/> 0 gives <paramref name="from"/>, 1 gives
    /// <paramref name="to"/>; amounts outside 0 to 1 are clamped. Channels are rounded to the nearest byte.
    /// </summary>
    /// <param name="from">The colour at amount 0.</param>
    /// <param name="to">The colour at amount 1.</param>
    /// <param name="amount">How far to go from <paramref name="from"/> towards <paramref name="to"/>.</param>
    /// <returns>The mixed colour.</returns>
    public static Color Lerp(Color from, Color to, float amount)
    {
        // NaN compares false both ways; treat it as 0 rather than produce garbage.
        float t = amount > 0f ? (amount < 1f ? amount : 1f) : 0f;
        return new Color(Mix(from.R, to.R, t), Mix(from.G, to.G, t), Mix(from.B, to.B, t));
    }

    private static byte Mix(byte a, byte b, float t) => (byte)MathF.Round(a + (b - a) * t);

    /// <summary>Whether two colours have the same channels.</summary>
    /// <param name="other">The colour to compare with.</param>
    /// <returns>True when red, green and blue are all equal.</returns>
    public bool Equals(Color other) => R == other.R && G == other.G && B == other.B;

    /// <inheritdoc/>
    public override bool Equals(object? obj) => obj is Color other && Equals(other);

    /// <inheritdoc/>
    public override int GetHashCode() => (R << 16) | (G << 8) | B;

    /// <summary>Shows the channels, for example <c>Color(255, 165, 0)</c>.</summary>
    /// <returns>The text.</returns>
    public override string ToString() => $"Color({R}, {G}, {B})";

    /// <summary>Whether two colours have the same channels.</summary>
    /// <param name="left">One colour.</param>
    /// <param name="right">The other colour.</param>
    /// <returns>True when equal.</returns>
    public static bool operator ==(Color left, Color right) => left.Equals(right);

    /// <summary>Whether two colours differ in any channel.</summary>
    /// <param name="left">One colour.</param>
    /// <param name="right">The other colour.</param>
    /// <returns>True when not equal.</returns>
    public static bool operator !=(Color left, Color right) => !left.Equals(right);
}
