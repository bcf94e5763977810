using System.Threading;

namespace Vantorel.TestGames;

/// <summary>
/// Loads "sheet.png" in its constructor (before READY), then at Start "late.gif" on another
/// thread, "missing.png" and a path with a line break, and logs "sizes" of the four. Every frame:
/// a red rectangle (0, 0, 1, 1), the sheet at (10, 20), cell (1, 0, 2, 2) of the late image at
/// (30, 40) scaled to 8 by 8 in half-transparent red, then draws that cannot draw anything (the
/// missing image, null, a NaN width). Frame 2 disposes the late image twice after drawing it.
/// </summary>
public sealed class ImageGame : Game
{
    private readonly Image sheet = Image.Load("sheet.png");
    private Image late = null!;
    private Image missing = null!;
    private int frame;

    protected override void Start()
    {
        var thread = new Thread(() => late = Image.Load("late.gif"));
        thread.Start();
        thread.Join();
        missing = Image.Load("missing.png");
        Image broken = Image.Load("two\nlines.png");
        Log.Info($"sizes {sheet.Width}x{sheet.Height} {late.Width}x{late.Height} {missing.Width}x{missing.Height} {broken.Width}x{broken.Height}");
    }

    protected override void Update(float deltaSeconds)
    {
        frame++;
        Graphics.FillRect(0, 0, 1, 1, Color.Red);
        Graphics.DrawImage(sheet, 10, 20);
        Graphics.DrawImage(late, 1, 0, 2, 2, 30, 40, 8, 8, Color.Red.WithAlpha(128));
        Graphics.DrawImage(missing, 0, 0, 5, 5);
        Graphics.DrawImage(null!, 0, 0);
        Graphics.DrawImage(sheet, 0, 0, float.NaN, 1);
        if (frame == 2)
        {
            late.Dispose();
            late.Dispose();
        }
    }
}
