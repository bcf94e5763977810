using System;
using System.Threading;

namespace Vantorel.TestGames;

/// <summary>Logs and draws from another thread, waiting for it, so the output belongs to this frame.</summary>
public sealed class ThreadOutputGame : Game
{
    protected override void Update(float deltaSeconds)
    {
        Graphics.FillRect(1, 1, 1, 1, Color.Red);
        var thread = new Thread(() =>
        {
            Log.Info("from a thread");
            Console.WriteLine("console from a thread");
            Graphics.FillRect(2, 2, 2, 2, Color.Blue);
        });
        thread.Start();
        thread.Join();
    }
}

/// <summary>A game thread dies with an exception the game never catches: the host cannot go on.</summary>
public sealed class BackgroundCrashGame : Game
{
    protected override void Update(float deltaSeconds)
    {
        var thread = new Thread(() => throw new InvalidOperationException("background thread failed"));
        thread.Start();
        thread.Join();
    }
}
