using System.Globalization;

namespace Vantorel.TestGames;

/// <summary>
/// Every frame: a navy rectangle (20, 40, 600 by 88, colour 0, 0, 128), then "Hello, Vantorel!"
/// in yellow (255, 255, 0) at (32, 60), size 48, inside it. Logs "measured &lt;width&gt; &lt;height&gt;"
/// of that text at that size at Start and on the first frame.
/// </summary>
public sealed class TextGame : Game
{
    public const string Text = "Hello, Vantorel!";

    private int frame;

    protected override void Start() => TextLog.Measured(Text, 48);

    protected override void Update(float deltaSeconds)
    {
        frame++;
        if (frame == 1)
        {
            TextLog.Measured(Text, 48);
        }

        Graphics.FillRect(20, 40, 600, 88, new Color(0, 0, 128));
        Graphics.DrawText(Text, 32, 60, 48, new Color(255, 255, 0));
    }
}

/// <summary>
/// Every frame: a black rectangle (10, 190, 400 by 80), then two lines in half-transparent white
/// (255, 255, 255, 128) at (16.5, 200.25), size 24: "Ünïcödé ✓" and "line two\r" (the carriage
/// return is not drawn). Logs "measured &lt;width&gt; &lt;height&gt;" of that text at Start and on the first frame.
/// </summary>
public sealed class TextLinesGame : Game
{
    public const string Text = "Ünïcödé ✓\nline two\r";

    private int frame;

    protected override void Start() => TextLog.Measured(Text, 24);

    protected override void Update(float deltaSeconds)
    {
        frame++;
        if (frame == 1)
        {
            TextLog.Measured(Text, 24);
        }

        Graphics.FillRect(10, 190, 400, 80, Color.Black);
        Graphics.DrawText(Text, 16.5f, 200.25f, 24, new Color(255, 255, 255, 128));
    }
}

internal static class TextLog
{
    public static void Measured(string text, float size)
    {
        TextSize measured = Graphics.MeasureText(text, size);
        Log.Info("measured " + measured.Width.ToString("R", CultureInfo.InvariantCulture) + " " + measured.Height.ToString("R", CultureInfo.InvariantCulture));
    }
}
