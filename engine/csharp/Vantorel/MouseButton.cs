namespace Vantorel;

/// <summary>A mouse button, for <see cref="Input.IsMouseDown"/> and its kin.</summary>
/// <example>
/// <code>
/// if (Input.IsMousePressed(MouseButton.Right))
/// {
///     OpenMenuAt(Input.MouseX, Input.MouseY);
/// }
/// </code>
/// </example>
public enum MouseButton
{
    /// <summary>The left (primary) button.</summary>
    /// <example><c>Input.IsMouseDown(MouseButton.Left)</c></example>
    Left = 0,

    /// <summary>The right (secondary) button.</summary>
    /// <example><c>Input.IsMouseDown(MouseButton.Right)</c></example>
    Right = 1,

    /// <summary>The middle button (pressing the wheel, on most mice).</summary>
    /// <example><c>Input.IsMouseDown(MouseButton.Middle)</c></example>
    Middle = 2,
}
