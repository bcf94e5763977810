using System.Threading;

namespace Vantorel.TestGames;

/// <summary>Asks to quit in frame 2, twice, and again in every later frame; the engine must hear it once.</summary>
public sealed class QuitGame : CountingGame
{
    protected override void Update(float deltaSeconds)
    {
        base.Update(deltaSeconds);
        if (Frame >= 2)
        {
            Quit();
            Quit();
        }
    }

    protected override void Shutdown() => Log.Info("shutdown ran");
}

/// <summary>Asks to quit before the first frame.</summary>
public sealed class QuitInStartGame : CountingGame
{
    protected override void Start() => Quit();

    protected override void Shutdown() => Log.Info("shutdown ran");
}

/// <summary>Asks to quit from a thread of its own during frame 1, and waits for it.</summary>
public sealed class QuitFromThreadGame : CountingGame
{
    protected override void Update(float deltaSeconds)
    {
        base.Update(deltaSeconds);
        if (Frame == 1)
        {
            var thread = new Thread(Quit);
            thread.Start();
            thread.Join();
        }
    }

    protected override void Shutdown() => Log.Info("shutdown ran");
}
