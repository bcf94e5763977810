using System;

namespace Vantorel;

/// <summary>
/// How <see cref="Graphics.DrawImage(Image, float, float, DrawOptions)"/> turns, scales, flips and
/// tints an image. Every field left out keeps the image as it is: <c>default</c> and
/// <c>new DrawOptions()</c> both draw it unturned, at its size, white-tinted.
/// </summary>
/// <example>
/// <code>
/// // A ship turned towards its heading, about its centre, drawn at (x, y).
/// Graphics.DrawImage(ship, x, y, new DrawOptions
/// {
///     Rotation = heading,
///     OriginX = ship.Width / 2f,
///     OriginY = ship.Height / 2f,
/// });
/// </code>
/// </example>
public struct DrawOptions
{
    // The bits of 1.0f: the scales are kept XORed with them, and the tint as its complement, so
    // that the all-zero default changes nothing and every value reads back exactly as set.
    private const int OneBits = 0x3F80_0000;

    private int scaleXBits;
    private int scaleYBits;
    private Color tintComplement;

    /// <summary>The turn in radians, clockwise on the screen, about the origin. 0 by default.</summary>
    /// <example><c>var options = new DrawOptions { Rotation = MathF.PI / 2 }; // a quarter turn clockwise</c></example>
    public float Rotation { get; set; }

    /// <summary>The horizontal scale about the origin: 1 (the default) as the image is, 2 twice as wide, negative flips it left to right. 0 draws nothing.</summary>
    /// <example><c>var facingLeft = new DrawOptions { ScaleX = -1, OriginX = 16 };</c></example>
    public float ScaleX
    {
        readonly get => BitConverter.Int32BitsToSingle(scaleXBits ^ OneBits);
        set => scaleXBits = BitConverter.SingleToInt32Bits(value) ^ OneBits;
    }

    /// <summary>The vertical scale about the origin: 1 (the default) as the image is, negative flips it upside down. 0 draws nothing.</summary>
    /// <example><c>var squashed = new DrawOptions { ScaleX = 1.2f, ScaleY = 0.8f };</c></example>
    public float ScaleY
    {
        readonly get => BitConverter.Int32BitsToSingle(scaleYBits ^ OneBits);
        set => scaleYBits = BitConverter.SingleToInt32Bits(value) ^ OneBits;
    }

    /// <summary>The origin's distance from the left of the drawn part, in the image's pixels: the point placed at x, the centre of turning and scaling. 0 by default.</summary>
    /// <example><c>var centred = new DrawOptions { OriginX = image.Width / 2f, OriginY = image.Height / 2f };</c></example>
    public float OriginX { get; set; }

    /// <summary>The origin's distance from the top of the drawn part, in the image's pixels: the point placed at y. 0 by default.</summary>
    /// <example><c>var feet = new DrawOptions { OriginX = 16, OriginY = 32 }; // a 32 by 32 sprite stands on (x, y)</c></example>
    public float OriginY { get; set; }

    /// <summary>The part of the image to draw (a sprite sheet's cell), in its pixels; null (the default) draws the whole image. An empty one draws nothing.</summary>
    /// <example><c>var cell = new DrawOptions { Source = new RectI(frame * 32, 0, 32, 32) };</c></example>
    public RectI? Source { get; set; }

    /// <summary>Multiplies every pixel, alpha included: white (the default) leaves the image as it is.</summary>
    /// <example><c>var ghost = new DrawOptions { Tint = Color.White.WithAlpha(96) };</c></example>
    public Color Tint
    {
        readonly get => new((byte)(255 - tintComplement.R), (byte)(255 - tintComplement.G), (byte)(255 - tintComplement.B), tintComplement.A);
        set => tintComplement = new((byte)(255 - value.R), (byte)(255 - value.G), (byte)(255 - value.B), value.A);
    }

    /// <summary>True when nothing is turned, scaled or moved: drawn as the plain DrawImage overloads draw.</summary>
    internal readonly bool IsPlain => Rotation == 0 && scaleXBits == 0 && scaleYBits == 0 && OriginX == 0 && OriginY == 0;
}
