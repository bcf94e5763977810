using System;
using System.Globalization;

namespace Vantorel;

/// <summary>A rectangle of whole pixels: a cell of a sprite sheet, say (<see cref="DrawOptions.Source"/>).</summary>
/// <example>
/// <code>
/// // Cell 3 of a sheet of 32 by 32 cells in a row.
/// var cell = new RectI(3 * 32, 0, 32, 32);
/// Graphics.DrawImage(sheet, x, y, new DrawOptions { Source = cell });
/// </code>
/// </example>
public readonly struct RectI : IEquatable<RectI>
{
    /// <summary>Creates a rectangle from its top-left corner and its size.</summary>
    /// <param name="x">The left edge, in pixels.</param>
    /// <param name="y">The top edge, in pixels (y grows downwards).</param>
    /// <param name="width">The width in pixels; 0 or less is empty.</param>
    /// <param name="height">The height in pixels; 0 or less is empty.</param>
    /// <example><c>var cell = new RectI(64, 0, 32, 32);</c></example>
    public RectI(int x, int y, int width, int height)
    {
        X = x;
        Y = y;
        Width = width;
        Height = height;
    }

    /// <summary>The left edge, in pixels.</summary>
    /// <example><c>int left = cell.X;</c></example>
    public int X { get; }

    /// <summary>The top edge, in pixels.</summary>
    /// <example><c>int top = cell.Y;</c></example>
    public int Y { get; }

    /// <summary>The width in pixels.</summary>
    /// <example><c>int next = cell.X + cell.Width;</c></example>
    public int Width { get; }

    /// <summary>The height in pixels.</summary>
    /// <example><c>int below = cell.Y + cell.Height;</c></example>
    public int Height { get; }

    /// <summary>Whether two rectangles have the same corner and size.</summary>
    /// <param name="other">The rectangle to compare with.</param>
    /// <returns>True when all four numbers are equal.</returns>
    /// <example><c>bool same = cell.Equals(new RectI(0, 0, 32, 32));</c></example>
    public bool Equals(RectI other) => X == other.X && Y == other.Y && Width == other.Width && Height == other.Height;

    /// <inheritdoc/>
    public override bool Equals(object? obj) => obj is RectI other && Equals(other);

    /// <inheritdoc/>
    public override int GetHashCode() => HashCode.Combine(X, Y, Width, Height);

    /// <summary>Shows the corner and the size, for example <c>RectI(64, 0, 32, 32)</c>.</summary>
    /// <returns>The text, in the invariant culture.</returns>
    /// <example><c>Log.Info(cell.ToString());</c></example>
    public override string ToString() => string.Create(CultureInfo.InvariantCulture, $"RectI({X}, {Y}, {Width}, {Height})");

    /// <summary>Whether two rectangles are equal.</summary>
    /// <param name="left">One rectangle.</param>
    /// <param name="right">The other rectangle.</param>
    /// <returns>True when corner and size are equal.</returns>
    /// <example><c>if (cell == default) { ... }</c></example>
    public static bool operator ==(RectI left, RectI right) => left.Equals(right);

    /// <summary>Whether two rectangles differ.</summary>
    /// <param name="left">One rectangle.</param>
    /// <param name="right">The other rectangle.</param>
    /// <returns>True when the corner or the size differs.</returns>
    /// <example><c>if (cell != lastCell) { ... }</c></example>
    public static bool operator !=(RectI left, RectI right) => !left.Equals(right);
}
