using System.Globalization;

namespace Vantorel.TestGames;

/// <summary>
/// Draws the same four rectangles every frame (opaque, half transparent at fractional edges,
/// invisible, barely visible) and names the window after the level, which goes up every second
/// frame. Start switches to German where the runtime has it, and names the window "starting".
/// </summary>
public sealed class OverlayGame : Game
{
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

        Window.Title = "starting";
        Log.Info($"title {Window.Title} culture {CultureInfo.CurrentCulture.Name} {1.5}");
    }

    protected override void Update(float deltaSeconds)
    {
        frame++;
        Graphics.FillRect(1.5f, -2.25f, 3, 4, new Color(10, 20, 30));
        Graphics.FillRect(1.5f, -2.25f, 3, 4, new Color(10, 20, 30, 128));
        Graphics.FillRect(5, 6, 7, 8, Color.Red.WithAlpha(0));
        Graphics.FillRect(5, 6, 7, 8, Color.White.WithAlpha(1));
        if (frame == 1)
        {
            // Only the last title set in a frame goes out.
            Window.Title = "not this one";
        }

        Window.Title = "level " + ((frame + 1) / 2).ToString(CultureInfo.InvariantCulture);
        Log.Info($"title {Window.Title}");
    }
}
