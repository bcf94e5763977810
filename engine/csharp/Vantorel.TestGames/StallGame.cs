using System;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Threading;

namespace Vantorel.TestGames;

/// <summary>
/// Frame 1 logs, draws and then spins until a file named "release" appears in the working
/// folder, like a game caught in a loop of its own. Frame 2 logs three lines 250 ms apart.
/// Later frames log, draw and return at once.
/// </summary>
public sealed class StallGame : Game
{
    private int frame;

    protected override void Update(float deltaSeconds)
    {
        frame++;
        string number = frame.ToString(CultureInfo.InvariantCulture);
        switch (frame)
        {
            case 1:
                Log.Info("about to stall");
                Graphics.FillRect(1, 1, 1, 1, Color.Red);
                var clock = Stopwatch.StartNew();
                while (!File.Exists("release") && clock.Elapsed < TimeSpan.FromSeconds(30))
                {
                    Thread.SpinWait(10_000);
                }

                Log.Info("released");
                break;
            case 2:
                for (int tick = 1; tick <= 3; tick++)
                {
                    Log.Info("tick " + tick.ToString(CultureInfo.InvariantCulture));
                    Thread.Sleep(250);
                }

                break;
            default:
                Log.Info("quick " + number);
                Graphics.FillRect(frame, 2, 3, 4, Color.Blue);
                break;
        }
    }
}
