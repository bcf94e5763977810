using System.Numerics;

namespace Vantorel;

/// <summary>
/// A view of a game world larger than the window: the world point <see cref="Position"/> is drawn at
/// the window point <see cref="Offset"/>, <see cref="Zoom"/> times as large, turned by <see cref="Rotation"/>.
/// </summary>
/// <remarks>
/// Draw the world between <see cref="Begin"/> and <see cref="End"/>, and the interface (score, menus)
/// after <see cref="End"/>, in window pixels. <see cref="ScreenToWorld"/> finds what the mouse points at.
/// </remarks>
/// <example>
/// <code>
/// private readonly Camera2D camera = new() { Zoom = 2 };
///
/// protected override void Update(float deltaSeconds)
/// {
///     camera.Offset = new Vector2(Window.Width / 2f, Window.Height / 2f);
///     camera.Position = player.Position;           // the player stays in the middle
///     camera.Begin();
///     DrawWorld();
///     camera.End();
///     Vector2 aim = camera.ScreenToWorld(new Vector2(Input.MouseX, Input.MouseY));
/// }
/// </code>
/// </example>
public sealed class Camera2D
{
    /// <summary>The world point shown at <see cref="Offset"/>: (0, 0) at first.</summary>
    /// <example><c>camera.Position = new Vector2(player.X, player.Y);</c></example>
    public Vector2 Position { get; set; }

    /// <summary>How many window pixels one world unit takes: 1 at first, 2 shows the world twice as large. 0 or less cannot be drawn through.</summary>
    /// <example><c>camera.Zoom = MathF.Max(0.25f, camera.Zoom + Input.MouseWheel * 0.1f);</c></example>
    public float Zoom { get; set; } = 1;

    /// <summary>How far the world is turned about <see cref="Position"/>, in radians, clockwise on the screen: 0 at first.</summary>
    /// <example><c>camera.Rotation = MathF.Sin(time * 20) * 0.02f;   // a shake</c></example>
    public float Rotation { get; set; }

    /// <summary>The window point, in pixels, where <see cref="Position"/> is drawn: (0, 0), the top-left corner, at first; the window's centre keeps the target in the middle.</summary>
    /// <example><c>camera.Offset = new Vector2(Window.Width / 2f, Window.Height / 2f);</c></example>
    public Vector2 Offset { get; set; }

    /// <summary>The world-to-window transform: move <see cref="Position"/> to (0, 0), turn, zoom, then move to <see cref="Offset"/>.</summary>
    /// <example><c>Vector2 onScreen = Vector2.Transform(enemy.Position, camera.Matrix);</c></example>
    public Matrix3x2 Matrix =>
        Matrix3x2.CreateTranslation(-Position) * Matrix3x2.CreateRotation(Rotation) * Matrix3x2.CreateScale(Zoom) * Matrix3x2.CreateTranslation(Offset);

    /// <summary>Starts drawing through the camera: <see cref="Graphics.Push"/>, then the camera's <see cref="Matrix"/> on top of the current transform.</summary>
    /// <remarks>Pair it with <see cref="End"/>. A camera that cannot be drawn through (a zoom of 0, NaN) leaves the transform as it was, with one warning for the run.</remarks>
    /// <example>
    /// <code>
    /// camera.Begin();
    /// foreach (Tile tile in visibleTiles)
    ///     Graphics.DrawImage(tiles, tile.X * 16, tile.Y * 16, new DrawOptions { Source = tile.Cell });
    /// camera.End();
    /// </code>
    /// </example>
    public void Begin()
    {
        Graphics.Push();
        Graphics.Transform = Matrix * Graphics.Transform;
    }

    /// <summary>Ends drawing through the camera: <see cref="Graphics.Pop"/>, back to the transform, clip and blend mode before <see cref="Begin"/>.</summary>
    /// <example>
    /// <code>
    /// camera.End();
    /// Graphics.DrawText($"Score {score}", 10, 10, 24, Color.White);   // in window pixels again
    /// </code>
    /// </example>
    public void End() => Graphics.Pop();

    /// <summary>The world point drawn at a window point: where the mouse points in the world.</summary>
    /// <param name="screen">A point in window pixels.</param>
    /// <returns>The world point; (NaN, NaN) for a camera that cannot be drawn through (a zoom of 0).</returns>
    /// <example><c>Vector2 clicked = camera.ScreenToWorld(new Vector2(Input.MouseX, Input.MouseY));</c></example>
    public Vector2 ScreenToWorld(Vector2 screen) =>
        Matrix3x2.Invert(Matrix, out Matrix3x2 inverse) ? Vector2.Transform(screen, inverse) : new Vector2(float.NaN, float.NaN);

    /// <summary>The window point a world point is drawn at.</summary>
    /// <param name="world">A point in world units.</param>
    /// <returns>The point in window pixels.</returns>
    /// <example><c>Vector2 label = camera.WorldToScreen(enemy.Position) - new Vector2(0, 20);   // a name above its head, in window pixels</c></example>
    public Vector2 WorldToScreen(Vector2 world) => Vector2.Transform(world, Matrix);
}
