using System;
using System.Numerics;

namespace Vantorel;

/// <summary>
/// Drawing for the current frame. The engine clears the window before each frame and then draws
/// the rectangles, the text, the images and the shapes in the order they were drawn, so later ones
/// cover earlier ones. Every drawing call goes through <see cref="Transform"/>, is kept inside the
/// clip (<see cref="SetClip"/>) and combines with what is below by <see cref="BlendMode"/>.
/// </summary>
/// <remarks>
/// The transform stack, the clip and the blend mode start afresh every frame (identity, none,
/// <see cref="Vantorel.BlendMode.Alpha"/>); <see cref="Antialias"/> stays as the game set it. They
/// belong to the game's main thread (its hooks): drawing from another thread goes out with the next
/// flush under the state of that moment. Bad numbers (NaN, infinities, a width or radius of 0 or
/// less, coordinates beyond ±16,777,216) draw nothing, with one warning for the run per kind of
/// mistake, and never throw. On an engine that cannot draw shapes and transforms, the calls added
/// with them do nothing, with one warning for the run.
/// </remarks>
/// <example>
/// <code>
/// protected override void Update(float deltaSeconds)
/// {
///     Graphics.Clear(Color.Black);
///     Graphics.Push();
///     Graphics.Translate(Window.Width / 2f, Window.Height / 2f);
///     Graphics.Rotate(angle += deltaSeconds);
///     Graphics.FillRect(-25, -25, 50, 50, Color.Orange);   // a square spinning about the centre
///     Graphics.Pop();
///     Graphics.DrawText("Spin", 10, 10, 24, Color.White);
/// }
/// </code>
/// </example>
public static class Graphics
{
    /// <summary>Fills a rectangle with a colour: opaque, or blended over what is below it.</summary>
    /// <param name="x">The left edge, in window pixels from the left of the client area.</param>
    /// <param name="y">The top edge, in window pixels from the top of the client area (y grows downwards).</param>
    /// <param name="width">The width in pixels.</param>
    /// <param name="height">The height in pixels.</param>
    /// <param name="color">The fill colour; its alpha says how much of what is below shows through.</param>
    /// <remarks>
    /// The engine turns the edges into whole pixels by dropping the fraction, so draw at whole
    /// numbers for crisp results. A colour with alpha 0 draws nothing. A colour with alpha between
    /// 1 and 254 needs an engine that offers transparency; an older engine draws nothing for it
    /// and the game logs one warning for the whole run.
    /// </remarks>
    /// <example>
    /// <code>
    /// Graphics.FillRect(0, 0, Window.Width, Window.Height, Color.CornflowerBlue);
    /// // A half-transparent shadow under the player.
    /// Graphics.FillRect(playerX + 4, playerY + 4, 32, 32, new Color(0, 0, 0, 128));
    /// </code>
    /// </example>
    public static void FillRect(float x, float y, float width, float height, Color color) =>
        GameOutput.Current.FillRect(x, y, width, height, color);

    /// <summary>Draws text in one colour, its top-left corner at (<paramref name="x"/>, <paramref name="y"/>).</summary>
    /// <param name="text">The text; each '\n' starts a new line one <paramref name="size"/> further down. Null draws nothing.</param>
    /// <param name="x">The left edge of the text, in window pixels.</param>
    /// <param name="y">The top edge of the first line, in window pixels (y grows downwards).</param>
    /// <param name="size">The line height in pixels, more than 0 and at most 1024; the letters scale with it.</param>
    /// <param name="color">The colour of the letters; alpha below 255 blends them over what is below.</param>
    /// <remarks>
    /// The text covers no more than the box <see cref="MeasureText"/> gives, from (x, y). Control
    /// characters (tab, carriage return and the like) are not drawn and take no room; a character
    /// the engine's font lacks is drawn as its placeholder. A line longer than 4096 bytes of UTF-8
    /// is cut at a character boundary. A size outside 0 to 1024 (or NaN) draws nothing, with one
    /// warning for the run; so does an engine that cannot draw text.
    /// </remarks>
    /// <example>
    /// <code>
    /// // The score, centred at the top of the window.
    /// string score = $"Score {points}";
    /// TextSize size = Graphics.MeasureText(score, 32);
    /// Graphics.DrawText(score, (Window.Width - size.Width) / 2, 16, 32, Color.White);
    /// </code>
    /// </example>
    public static void DrawText(string text, float x, float y, float size, Color color) =>
        GameOutput.Current.DrawText(text ?? string.Empty, x, y, size, color);

    /// <summary>
    /// The size <see cref="DrawText"/> gives the same text at the same size: the width of the
    /// widest line and the height of all lines (line count times <paramref name="size"/>).
    /// </summary>
    /// <param name="text">The text; each '\n' starts a new line. Null and "" are one empty line.</param>
    /// <param name="size">The line height in pixels.</param>
    /// <returns>The size in pixels; <c>default</c> (0 by 0) for a negative or NaN size.</returns>
    /// <remarks>
    /// The widths come from the engine's font, which it sends before the game starts, so Start can
    /// already measure; the width is exactly the one the engine lays the text out with. On an engine
    /// that cannot draw text every character is half the size wide. Safe to call from any thread.
    /// </remarks>
    /// <example>
    /// <code>
    /// // The score, centred at the top of the window.
    /// string score = $"Score {points}";
    /// TextSize size = Graphics.MeasureText(score, 32);
    /// Graphics.DrawText(score, (Window.Width - size.Width) / 2, 16, 32, Color.White);
    /// </code>
    /// </example>
    public static TextSize MeasureText(string text, float size) =>
        FontAdvances.Current.Measure(text, size);

    /// <summary>Draws a whole image at its own size, its top-left corner at (<paramref name="x"/>, <paramref name="y"/>).</summary>
    /// <param name="image">An image from <see cref="Image.Load"/>. Null or a disposed image draws nothing (one warning for the run).</param>
    /// <param name="x">The left edge, in window pixels.</param>
    /// <param name="y">The top edge, in window pixels (y grows downwards).</param>
    /// <param name="tint">Multiplies every pixel, alpha included: white (the default) leaves the image as it is,
    /// <c>Color.White.WithAlpha(128)</c> draws it half-transparent, <c>Color.Red</c> keeps only its red.</param>
    /// <remarks>
    /// The image's transparent pixels show what is below. An image whose file could not be read
    /// (its size is 0 by 0) draws nothing; the engine said why when it was loaded. So does an
    /// engine that cannot draw images, with one warning for the run.
    /// </remarks>
    /// <example>
    /// <code>
    /// Image ship = Image.Load("ship.png");   // once, in Start
    /// Graphics.DrawImage(ship, shipX, shipY); // every frame
    /// Graphics.DrawImage(ship, shipX + 4, shipY + 4, new Color(0, 0, 0, 96)); // its shadow
    /// </code>
    /// </example>
    public static void DrawImage(Image image, float x, float y, Color? tint = null)
    {
        float width = image?.Width ?? 0;
        float height = image?.Height ?? 0;
        GameOutput.Current.DrawImage(image, 0, 0, width, height, x, y, width, height, tint ?? Color.White);
    }

    /// <summary>Draws a whole image scaled to <paramref name="width"/> by <paramref name="height"/> pixels (nearest neighbour: pixel art stays crisp).</summary>
    /// <param name="image">An image from <see cref="Image.Load"/>. Null or a disposed image draws nothing (one warning for the run).</param>
    /// <param name="x">The left edge, in window pixels.</param>
    /// <param name="y">The top edge, in window pixels (y grows downwards).</param>
    /// <param name="width">The width drawn, in pixels; 0 or less draws nothing.</param>
    /// <param name="height">The height drawn, in pixels; 0 or less draws nothing.</param>
    /// <param name="tint">Multiplies every pixel, alpha included; white (the default) leaves the image as it is.</param>
    /// <remarks>
    /// The image covers the pixels whose centres fall inside the rectangle (at whole numbers exactly
    /// the pixels <see cref="FillRect"/> would), and each shows only the image's own pixels. A
    /// position or size that is NaN or infinite draws nothing, with one warning for the run.
    /// </remarks>
    /// <example>
    /// <code>
    /// // A 16 by 16 tile, four times as large.
    /// Graphics.DrawImage(tile, 0, 0, 64, 64);
    /// </code>
    /// </example>
    public static void DrawImage(Image image, float x, float y, float width, float height, Color? tint = null) =>
        GameOutput.Current.DrawImage(image, 0, 0, image?.Width ?? 0, image?.Height ?? 0, x, y, width, height, tint ?? Color.White);

    /// <summary>
    /// Draws one part of an image (a cell of a sprite sheet, say) into a rectangle of the window,
    /// scaled to it nearest-neighbour.
    /// </summary>
    /// <param name="image">An image from <see cref="Image.Load"/>. Null or a disposed image draws nothing (one warning for the run).</param>
    /// <param name="sourceX">The left edge of the part, in the image's pixels from its left.</param>
    /// <param name="sourceY">The top edge of the part, in the image's pixels from its top.</param>
    /// <param name="sourceWidth">The width of the part in the image's pixels; 0 or less draws nothing.</param>
    /// <param name="sourceHeight">The height of the part in the image's pixels; 0 or less draws nothing.</param>
    /// <param name="x">The left edge drawn to, in window pixels.</param>
    /// <param name="y">The top edge drawn to, in window pixels (y grows downwards).</param>
    /// <param name="width">The width drawn, in pixels; 0 or less draws nothing.</param>
    /// <param name="height">The height drawn, in pixels; 0 or less draws nothing.</param>
    /// <param name="tint">Multiplies every pixel, alpha included; white (the default) leaves the image as it is.</param>
    /// <remarks>
    /// The part covers the pixels whose centres fall inside the rectangle drawn to, and each of them
    /// shows a pixel of the part only, never of a neighbouring cell, at any position and scale.
    /// Where the part reaches past the image's edges, nothing is drawn and what is below shows. A
    /// number that is NaN or infinite draws nothing, with one warning for the run.
    /// </remarks>
    /// <example>
    /// <code>
    /// // A sheet of 32 by 32 cells in a row: cell `frame`, drawn twice as large.
    /// int frame = (int)(time * 8) % 4;
    /// Graphics.DrawImage(sheet, frame * 32, 0, 32, 32, playerX, playerY, 64, 64);
    /// // The same cell, red and half-transparent.
    /// Graphics.DrawImage(sheet, frame * 32, 0, 32, 32, ghostX, ghostY, 64, 64, Color.Red.WithAlpha(128));
    /// </code>
    /// </example>
    public static void DrawImage(Image image, float sourceX, float sourceY, float sourceWidth, float sourceHeight,
        float x, float y, float width, float height, Color? tint = null) =>
        GameOutput.Current.DrawImage(image, sourceX, sourceY, sourceWidth, sourceHeight, x, y, width, height, tint ?? Color.White);

    /// <summary>Draws a part of an image, or all of it, turned, scaled or flipped about an origin, and tinted.</summary>
    /// <param name="image">An image from <see cref="Image.Load"/>. Null or a disposed image draws nothing (one warning for the run).</param>
    /// <param name="x">Where the origin goes, in window pixels from the left (through <see cref="Transform"/>).</param>
    /// <param name="y">Where the origin goes, in window pixels from the top.</param>
    /// <param name="options">The turn, scales, origin, source cell and tint; <c>default</c> draws the whole image at (x, y) as <see cref="DrawImage(Image, float, float, Color?)"/> does.</param>
    /// <remarks>
    /// The origin (source pixels from the drawn part's top-left corner) is placed at (x, y) and is the
    /// centre of the turn and the scales; a negative scale flips the image about it. Pixels are
    /// nearest-neighbour and never come from outside the source cell. Options that turn, scale or
    /// move nothing draw exactly as the plain overloads; the others need an engine that offers
    /// shapes and transforms. A scale of 0 or a NaN draws nothing, with one warning for the run.
    /// </remarks>
    /// <example>
    /// <code>
    /// // The player's cell of the sheet, turned with its heading about its centre, mirrored when it walks left.
    /// Graphics.DrawImage(sheet, playerX, playerY, new DrawOptions
    /// {
    ///     Source = new RectI(frame * 32, 0, 32, 32),
    ///     Rotation = heading,
    ///     ScaleX = walkingLeft ? -2 : 2,
    ///     ScaleY = 2,
    ///     OriginX = 16,
    ///     OriginY = 16,
    /// });
    /// </code>
    /// </example>
    public static void DrawImage(Image image, float x, float y, DrawOptions options) =>
        GameOutput.Current.Drawing.DrawImage(image, x, y, in options);

    /// <summary>Draws a straight line from (<paramref name="x1"/>, <paramref name="y1"/>) to (<paramref name="x2"/>, <paramref name="y2"/>).</summary>
    /// <param name="x1">The start's x, in window pixels (through <see cref="Transform"/>).</param>
    /// <param name="y1">The start's y.</param>
    /// <param name="x2">The end's x.</param>
    /// <param name="y2">The end's y.</param>
    /// <param name="color">The colour; alpha blends.</param>
    /// <param name="width">The line's width in pixels, more than 0; half of it on each side of the line. Its ends are square and stop at the points.</param>
    /// <remarks>
    /// A horizontal line of width 1 at y + 0.5 covers exactly one row of pixels; anywhere else the
    /// edges are smoothed unless <see cref="Antialias"/> is off. A width of 0 or less draws nothing,
    /// with one warning for the run.
    /// </remarks>
    /// <example>
    /// <code>
    /// Graphics.DrawLine(0, 100.5f, Window.Width, 100.5f, Color.Gray);       // a one-pixel rule
    /// Graphics.DrawLine(shipX, shipY, targetX, targetY, Color.Red, 3);      // a laser
    /// </code>
    /// </example>
    public static void DrawLine(float x1, float y1, float x2, float y2, Color color, float width = 1) =>
        GameOutput.Current.Drawing.DrawLine(x1, y1, x2, y2, color, width);

    /// <summary>Draws a rectangle's outline, inside the box that <see cref="FillRect"/> would fill.</summary>
    /// <param name="x">The left edge, in window pixels (through <see cref="Transform"/>).</param>
    /// <param name="y">The top edge.</param>
    /// <param name="w">The box's width; 0 or less draws nothing.</param>
    /// <param name="h">The box's height; 0 or less draws nothing.</param>
    /// <param name="color">The colour; alpha blends.</param>
    /// <param name="width">The outline's width in pixels, more than 0, measured inwards from the box's edges; as wide as half the box or more fills it.</param>
    /// <example>
    /// <code>
    /// Graphics.DrawRect(10, 10, 200, 40, Color.White);            // a one-pixel frame around a button
    /// Graphics.DrawRect(10, 10, 200, 40, Color.Yellow, 3);        // highlighted
    /// </code>
    /// </example>
    public static void DrawRect(float x, float y, float w, float h, Color color, float width = 1) =>
        GameOutput.Current.Drawing.DrawRect(x, y, w, h, color, width);

    /// <summary>Fills a disc.</summary>
    /// <param name="cx">The centre's x, in window pixels (through <see cref="Transform"/>).</param>
    /// <param name="cy">The centre's y.</param>
    /// <param name="radius">The radius in pixels, more than 0.</param>
    /// <param name="color">The colour; alpha blends.</param>
    /// <remarks>Its edge is smoothed unless <see cref="Antialias"/> is off. A radius of 0 or less draws nothing, with one warning for the run.</remarks>
    /// <example>
    /// <code>
    /// Graphics.FillCircle(ballX, ballY, 8, Color.White);
    /// </code>
    /// </example>
    public static void FillCircle(float cx, float cy, float radius, Color color) =>
        GameOutput.Current.Drawing.DrawCircle(cx, cy, radius, color, 0, filled: true);

    /// <summary>Draws a circle's outline: a ring inside the radius.</summary>
    /// <param name="cx">The centre's x, in window pixels (through <see cref="Transform"/>).</param>
    /// <param name="cy">The centre's y.</param>
    /// <param name="radius">The outer radius in pixels, more than 0: nothing is drawn beyond it.</param>
    /// <param name="color">The colour; alpha blends.</param>
    /// <param name="width">The ring's width in pixels, more than 0, measured inwards; as wide as the radius or more fills the disc.</param>
    /// <example>
    /// <code>
    /// Graphics.DrawCircle(mouseX, mouseY, 20, Color.Yellow, 2);   // a cursor ring
    /// </code>
    /// </example>
    public static void DrawCircle(float cx, float cy, float radius, Color color, float width = 1) =>
        GameOutput.Current.Drawing.DrawCircle(cx, cy, radius, color, width, filled: false);

    /// <summary>Fills a polygon: any simple one, concave too; a self-intersecting one by the non-zero rule.</summary>
    /// <param name="points">The corners in order, 3 to 65,536 of them, in window pixels (through <see cref="Transform"/>); the last joins the first.</param>
    /// <param name="color">The colour; alpha blends.</param>
    /// <remarks>Fewer than 3 or more than 65,536 points draw nothing, with one warning for the run.</remarks>
    /// <example>
    /// <code>
    /// ReadOnlySpan&lt;Vector2&gt; arrow = [new(0, -10), new(8, 10), new(0, 5), new(-8, 10)];
    /// Graphics.Push();
    /// Graphics.Translate(shipX, shipY);
    /// Graphics.Rotate(heading);
    /// Graphics.FillPolygon(arrow, Color.Cyan);
    /// Graphics.Pop();
    /// </code>
    /// </example>
    public static void FillPolygon(ReadOnlySpan<Vector2> points, Color color) =>
        GameOutput.Current.Drawing.DrawPolygon(points, color, 0, filled: true);

    /// <summary>Draws a polygon's closed outline, centred on its edges, with round corners.</summary>
    /// <param name="points">The corners in order, 3 to 65,536 of them; the last joins the first.</param>
    /// <param name="color">The colour; alpha blends (where edges meet, once).</param>
    /// <param name="width">The outline's width in pixels, more than 0.</param>
    /// <example>
    /// <code>
    /// Vector2[] zone = [new(100, 100), new(300, 120), new(260, 300), new(90, 240)];
    /// Graphics.DrawPolygon(zone, Color.Green.WithAlpha(200), 2);
    /// </code>
    /// </example>
    public static void DrawPolygon(ReadOnlySpan<Vector2> points, Color color, float width = 1) =>
        GameOutput.Current.Drawing.DrawPolygon(points, color, width, filled: false);

    /// <summary>Fills the whole window with a colour at this point of the frame: what was drawn before is covered.</summary>
    /// <param name="color">The colour; with alpha below 255 it blends over what is there.</param>
    /// <remarks>Not moved by <see cref="Transform"/>, nor kept inside the clip, nor changed by <see cref="BlendMode"/>.</remarks>
    /// <example>
    /// <code>
    /// Graphics.Clear(Color.CornflowerBlue);   // the sky, first thing in Update
    /// </code>
    /// </example>
    public static void Clear(Color color) => GameOutput.Current.Drawing.Clear(color);

    /// <summary>
    /// The transform every drawing call goes through: a point (x, y) is drawn at
    /// <c>Vector2.Transform(new Vector2(x, y), Graphics.Transform)</c>. The identity at the start of each frame.
    /// </summary>
    /// <remarks>
    /// <see cref="Translate"/>, <see cref="Rotate"/> and <see cref="Scale"/> change it; <see cref="Push"/>
    /// saves it and <see cref="Pop"/> brings it back. Setting a matrix with NaN or infinite numbers,
    /// numbers beyond ±16,777,216, or one that cannot be undone (a determinant of 0) is refused, with
    /// one warning for the run; the transform stays as it was. On an engine that cannot draw
    /// transforms it stays the identity.
    /// </remarks>
    /// <example>
    /// <code>
    /// Matrix3x2 saved = Graphics.Transform;
    /// Graphics.Transform = Matrix3x2.CreateScale(2) * saved;   // everything twice as large
    /// DrawWorld();
    /// Graphics.Transform = saved;
    /// </code>
    /// </example>
    public static Matrix3x2 Transform
    {
        get => GameOutput.Current.Drawing.Transform;
        set => GameOutput.Current.Drawing.Transform = value;
    }

    /// <summary>How later drawing combines with the pixels below it: <see cref="Vantorel.BlendMode.Alpha"/> at the start of each frame. <see cref="Push"/> saves it.</summary>
    /// <example>
    /// <code>
    /// Graphics.BlendMode = BlendMode.Add;
    /// foreach (Spark spark in sparks)
    ///     Graphics.FillCircle(spark.X, spark.Y, 3, spark.Color);
    /// Graphics.BlendMode = BlendMode.Alpha;
    /// </code>
    /// </example>
    public static BlendMode BlendMode
    {
        get => GameOutput.Current.Drawing.BlendMode;
        set => GameOutput.Current.Drawing.BlendMode = value;
    }

    /// <summary>
    /// Whether the edges of shapes and of turned rectangles, text and images are smoothed (true, the
    /// default) or hard pixel edges (false, for pixel art). A setting for the whole run, not reset each frame.
    /// </summary>
    /// <remarks>Rectangles, text and images that are not turned keep their own whole-pixel edges either way.</remarks>
    /// <example>
    /// <code>
    /// protected override void Start() => Graphics.Antialias = false;   // crisp pixel art
    /// </code>
    /// </example>
    public static bool Antialias
    {
        get => GameOutput.Current.Drawing.Antialias;
        set => GameOutput.Current.Drawing.Antialias = value;
    }

    /// <summary>Saves the transform, the clip and the blend mode; <see cref="Pop"/> brings them back. At most 256 saved at once.</summary>
    /// <remarks>A push beyond 256 is refused, with one warning for the run; the pop that matches it does nothing.</remarks>
    /// <example>
    /// <code>
    /// Graphics.Push();
    /// Graphics.Translate(enemy.X, enemy.Y);
    /// Graphics.Rotate(enemy.Angle);
    /// Graphics.FillRect(-8, -8, 16, 16, Color.Red);   // turned about its centre
    /// Graphics.Pop();
    /// </code>
    /// </example>
    public static void Push() => GameOutput.Current.Drawing.Push();

    /// <summary>Brings back the transform, the clip and the blend mode of the matching <see cref="Push"/>.</summary>
    /// <remarks>A pop with nothing pushed does nothing, with one warning for the run.</remarks>
    /// <example>
    /// <code>
    /// Graphics.Push();
    /// Graphics.Scale(2, 2);
    /// Graphics.DrawText("Big", 10, 10, 16, Color.White);
    /// Graphics.Pop();
    /// </code>
    /// </example>
    public static void Pop() => GameOutput.Current.Drawing.Pop();

    /// <summary>Moves everything drawn after it by (<paramref name="dx"/>, <paramref name="dy"/>), in the current transform's units.</summary>
    /// <param name="dx">Pixels to the right.</param>
    /// <param name="dy">Pixels down.</param>
    /// <example>
    /// <code>
    /// Graphics.Translate(-scrollX, 0);   // a side-scroller's world
    /// </code>
    /// </example>
    public static void Translate(float dx, float dy) => GameOutput.Current.Drawing.Translate(dx, dy);

    /// <summary>Turns everything drawn after it about the current origin (see <see cref="Translate"/>), clockwise on the screen.</summary>
    /// <param name="radians">The angle; <c>MathF.PI / 2</c> is a quarter turn.</param>
    /// <example>
    /// <code>
    /// Graphics.Translate(centerX, centerY);
    /// Graphics.Rotate(time);                      // spins once every 2π seconds
    /// Graphics.FillRect(-20, -20, 40, 40, Color.Orange);
    /// </code>
    /// </example>
    public static void Rotate(float radians) => GameOutput.Current.Drawing.Rotate(radians);

    /// <summary>Scales everything drawn after it about the current origin; a negative factor mirrors.</summary>
    /// <param name="sx">The horizontal factor; 0 is refused (one warning for the run).</param>
    /// <param name="sy">The vertical factor; 0 is refused.</param>
    /// <example>
    /// <code>
    /// Graphics.Scale(3, 3);   // a 320 by 180 game drawn in a 960 by 540 window
    /// </code>
    /// </example>
    public static void Scale(float sx, float sy) => GameOutput.Current.Drawing.Scale(sx, sy);

    /// <summary>Sets the transform back to the identity (the saved ones stay saved).</summary>
    /// <example>
    /// <code>
    /// camera.Begin();
    /// DrawWorld();
    /// Graphics.ResetTransform();   // the score in window pixels, inside the camera's Push
    /// Graphics.DrawText($"{score}", 10, 10, 24, Color.White);
    /// camera.End();
    /// </code>
    /// </example>
    public static void ResetTransform() => GameOutput.Current.Drawing.ResetTransform();

    /// <summary>Keeps later drawing inside a rectangle of the window: only the pixels whose centres are inside it change.</summary>
    /// <param name="x">The left edge, in window pixels (not moved by <see cref="Transform"/>).</param>
    /// <param name="y">The top edge, in window pixels.</param>
    /// <param name="w">The width; 0 or less keeps nothing.</param>
    /// <param name="h">The height; 0 or less keeps nothing.</param>
    /// <remarks>It replaces the clip before it; <see cref="Push"/> saves it and <see cref="Pop"/> brings the saved one back. It ends with the frame.</remarks>
    /// <example>
    /// <code>
    /// Graphics.Push();
    /// Graphics.SetClip(20, 20, 200, 100);    // a scrolling list inside its panel
    /// DrawListItems(scroll);
    /// Graphics.Pop();
    /// </code>
    /// </example>
    public static void SetClip(float x, float y, float w, float h) =>
        GameOutput.Current.Drawing.SetClip(x, y, w, h);

    /// <summary>Lets later drawing reach the whole window again.</summary>
    /// <example>
    /// <code>
    /// Graphics.SetClip(0, 0, 320, 240);
    /// DrawMiniMap();
    /// Graphics.ClearClip();
    /// </code>
    /// </example>
    public static void ClearClip() => GameOutput.Current.Drawing.ClearClip();
}
