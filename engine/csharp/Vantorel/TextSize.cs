using System;
using System.Globalization;

namespace Vantorel;

/// <summary>The size text takes when drawn: what <see cref="Graphics.MeasureText"/> gives.</summary>
/// <example>
/// <code>
/// TextSize size = Graphics.MeasureText("Paused", 48);
/// Graphics.DrawText("Paused", (Window.Width - size.Width) / 2, (Window.Height - size.Height) / 2, 48, Color.White);
/// </code>
/// </example>
public readonly struct TextSize : IEquatable<TextSize>
{
    /// <summary>Creates a size.</summary>
    /// <param name="width">The width in pixels.</param>
    /// <param name="height">The height in pixels.</param>
    /// <example><c>var box = new TextSize(120, 16);</c></example>
    public TextSize(float width, float height)
    {
        Width = width;
        Height = height;
    }

    /// <summary>The width in pixels: that of the widest line.</summary>
    /// <example><c>float right = x + Graphics.MeasureText(label, 16).Width;</c></example>
    public float Width { get; }

    /// <summary>The height in pixels: the number of lines times the text size.</summary>
    /// <example><c>float below = y + Graphics.MeasureText(lines, 16).Height;</c></example>
    public float Height { get; }

    /// <summary>Whether two sizes have the same width and height.</summary>
    /// <param name="other">The size to compare with.</param>
    /// <returns>True when both are equal.</returns>
    /// <example><c>bool same = Graphics.MeasureText("a", 16).Equals(Graphics.MeasureText("b", 16));</c></example>
    public bool Equals(TextSize other) => Width.Equals(other.Width) && Height.Equals(other.Height);

    /// <inheritdoc/>
    public override bool Equals(object? obj) => obj is TextSize other && Equals(other);

    /// <inheritdoc/>
    public override int GetHashCode() => HashCode.Combine(Width, Height);

    /// <summary>Shows the width and the height, for example <c>TextSize(120, 16)</c>.</summary>
    /// <returns>The text, in the invariant culture.</returns>
    /// <example><c>Log.Info(Graphics.MeasureText("Score", 16).ToString());</c></example>
    public override string ToString() => string.Create(CultureInfo.InvariantCulture, $"TextSize({Width}, {Height})");

    /// <summary>Whether two sizes are equal.</summary>
    /// <param name="left">One size.</param>
    /// <param name="right">The other size.</param>
    /// <returns>True when width and height are equal.</returns>
    /// <example><c>if (Graphics.MeasureText(name, 16) == default) { ... }</c></example>
    public static bool operator ==(TextSize left, TextSize right) => left.Equals(right);

    /// <summary>Whether two sizes differ.</summary>
    /// <param name="left">One size.</param>
    /// <param name="right">The other size.</param>
    /// <returns>True when width or height differs.</returns>
    /// <example><c>if (Graphics.MeasureText(a, 16) != Graphics.MeasureText(b, 16)) { ... }</c></example>
    public static bool operator !=(TextSize left, TextSize right) => !left.Equals(right);
}
