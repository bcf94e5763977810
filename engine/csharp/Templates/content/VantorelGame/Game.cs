using System;
using System.Globalization;
using Vantorel;

namespace MyGame;

/// <summary>
/// A square to move: the arrow keys or WASD, or click where it should go. Escape quits.
/// Rebuild while it runs and the new code takes over, the square where it was (IReloadable).
/// </summary>
public sealed class MainGame : Game, IReloadable
{
    private const string Title = "MyGame";
    private const float TitleSize = 40;
    private const float Size = 48;
    private const float Speed = 300; // pixels per second

    private static readonly Color SquareColor = Color.CornflowerBlue;
    private static readonly Color Shadow = Color.Black.WithAlpha(128);

    private float x;
    private float y;
    private bool reloaded;

    protected override void Start()
    {
        if (reloaded)
            return;
        x = (Window.Width - Size) / 2;
        y = (Window.Height - Size) / 2;
        Log.Info("Move the square with the arrow keys or WASD, or click where it should go.");
    }

    // A rebuild hands the square's place to the new code, as text.
    public string? SaveState() => string.Create(CultureInfo.InvariantCulture, $"{x} {y}");

    public void RestoreState(string? state)
    {
        string[] parts = (state ?? "").Split(' ');
        if (parts.Length == 2 && float.TryParse(parts[0], CultureInfo.InvariantCulture, out x) &&
            float.TryParse(parts[1], CultureInfo.InvariantCulture, out y))
            reloaded = true;
    }

    protected override void Update(float deltaSeconds)
    {
        // A long pause (a debugger, a dragged window) should not throw the square off the screen.
        float step = Speed * MathF.Min(deltaSeconds, 0.1f);
        if (Input.IsKeyDown(Key.Left) || Input.IsKeyDown(Key.A)) x -= step;
        if (Input.IsKeyDown(Key.Right) || Input.IsKeyDown(Key.D)) x += step;
        if (Input.IsKeyDown(Key.Up) || Input.IsKeyDown(Key.W)) y -= step;
        if (Input.IsKeyDown(Key.Down) || Input.IsKeyDown(Key.S)) y += step;
        if (Input.IsMousePressed(MouseButton.Left))
        {
            x = Input.MouseX - Size / 2;
            y = Input.MouseY - Size / 2;
        }

        if (Input.IsKeyPressed(Key.Escape)) Quit();

        x = Math.Clamp(x, 0, Window.Width - Size);
        y = Math.Clamp(y, 0, Window.Height - Size);

        // The title, centred: MeasureText gives the width the engine will draw.
        TextSize title = Graphics.MeasureText(Title, TitleSize);
        Graphics.DrawText(Title, (Window.Width - title.Width) / 2, 24, TitleSize, Color.White);

        // A see-through shadow first, then the square over it.
        Graphics.FillRect(x + 6, y + 6, Size, Size, Shadow);
        Graphics.FillRect(x, y, Size, Size, SquareColor);
    }
}
