using System.Globalization;
using System.Threading;

namespace Vantorel.TestGames;

/// <summary>
/// Plays a few frames, logging each, then never returns from Update: a game stuck in its own
/// code, which the engine must still be able to close.
/// </summary>
public sealed class StuckGame : Game
{
    private const int FramesBeforeStuck = 5;

    private int frame;

    protected override void Update(float deltaSeconds)
    {
        frame++;
        if (frame > FramesBeforeStuck)
        {
            Thread.Sleep(Timeout.Infinite);
        }

        Graphics.FillRect(0, 0, 10, 10, Color.White);
        Log.Info("frame " + frame.ToString(CultureInfo.InvariantCulture));
    }
}
