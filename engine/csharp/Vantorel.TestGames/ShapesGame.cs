using System;

namespace Vantorel.TestGames;

/// <summary>
/// One of each drawing the engine has to get right, in window pixels with hard edges, at places a
/// screenshot can check: CLEAR over a rectangle, a line, a circle, a polygon, a clipped rectangle,
/// an additive fill and the 4x4 "pattern.png" turned a quarter clockwise at eight times its size.
/// </summary>
public sealed class ShapesGame : Game
{
    private readonly Image pattern = Image.Load("pattern.png");

    protected override void Start() => Graphics.Antialias = false;

    protected override void Update(float deltaSeconds)
    {
        Graphics.FillRect(0, 0, 10, 10, Color.Red);
        Graphics.Clear(new Color(0, 0, 40));
        Graphics.DrawLine(10, 20.5f, 60, 20.5f, Color.Red, 1);
        Graphics.FillCircle(60, 60, 12, Color.Green);
        Graphics.FillPolygon([new(110, 5), new(150, 5), new(110, 45)], Color.Yellow);
        Graphics.SetClip(10, 80, 20, 20);
        Graphics.FillRect(0, 70, 100, 50, Color.White);
        Graphics.ClearClip();
        Graphics.BlendMode = BlendMode.Add;
        Graphics.FillRect(40, 80, 20, 20, new Color(100, 0, 0));
        Graphics.BlendMode = BlendMode.Alpha;
        Graphics.DrawImage(pattern, 130, 90, new DrawOptions { Rotation = MathF.PI / 2, ScaleX = 8, ScaleY = 8, OriginX = 2, OriginY = 2 });
        Graphics.FillRect(155, 115, 5, 5, Color.Magenta);
    }
}
