using System;
using System.Globalization;
using System.Numerics;

namespace Vantorel.TestGames;

/// <summary>
/// Draws through a camera and the transform stack with fractional numbers, under de-DE where the
/// runtime has it. Start turns antialiasing off and logs the culture and a camera round trip. Every
/// frame: a camera view (a rectangle, a line, a circle, a polygon, a turned sprite of "sheet.png"),
/// then, after End, a rectangle in window pixels; frame 2 pushes once without popping (the next
/// frame starts afresh all the same).
/// </summary>
public sealed class DrawGame : Game
{
    private readonly Image sheet = Image.Load("sheet.png");
    private readonly Camera2D camera = new() { Position = new Vector2(10.5f, 20.25f), Zoom = 1.5f, Offset = new Vector2(100, 50) };
    private int frame;

    protected override void Start()
    {
        try
        {
            CultureInfo.CurrentCulture = CultureInfo.GetCultureInfo("de-DE");
        }
        catch (CultureNotFoundException)
        {
        }

        Graphics.Antialias = false;
        Vector2 back = camera.ScreenToWorld(camera.WorldToScreen(new Vector2(3.5f, -7.25f)));
        Log.Info($"culture {CultureInfo.CurrentCulture.Name}: {1.5} back {MathF.Round(back.X, 3)} {MathF.Round(back.Y, 3)}");
    }

    protected override void Update(float deltaSeconds)
    {
        frame++;
        camera.Begin();
        Graphics.FillRect(0.5f, 1.25f, 2, 3, Color.Red);
        Graphics.DrawLine(0, 0, 10.5f, 0, Color.White, 1.5f);
        Graphics.FillCircle(2.5f, 2.5f, 0.75f, Color.Blue.WithAlpha(128));
        Graphics.FillPolygon([new Vector2(0, 0), new Vector2(4.5f, 0), new Vector2(0, -2.25f)], Color.Green);
        Graphics.DrawImage(sheet, 1.5f, 2.5f, new DrawOptions { Rotation = 0.5f, ScaleX = -1.5f, OriginX = 8, OriginY = 8 });
        camera.End();
        Graphics.FillRect(0, 0, 1, 1, Color.Red);
        if (frame == 2)
        {
            Graphics.Push();
            Graphics.Translate(1.5f, 0);
        }
    }
}
