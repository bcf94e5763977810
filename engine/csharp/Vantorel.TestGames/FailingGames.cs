using System;

namespace Vantorel.TestGames;

/// <summary>Draws one rectangle per frame, x = frame number, so tests see that frames go on.</summary>
public abstract class CountingGame : Game
{
    protected int Frame { get; private set; }

    protected override void Update(float deltaSeconds)
    {
        Frame++;
        Graphics.FillRect(Frame, 0, 10, 10, Color.Green);
    }
}

public sealed class ThrowInStartGame : CountingGame
{
    protected override void Start() => throw new InvalidOperationException("start failed on purpose");
}

/// <summary>The first update draws a rectangle and then throws; later ones work.</summary>
public sealed class ThrowInUpdateGame : CountingGame
{
    protected override void Update(float deltaSeconds)
    {
        base.Update(deltaSeconds);
        if (Frame == 1)
        {
            throw new ArgumentOutOfRangeException(nameof(deltaSeconds), "update failed\non purpose");
        }
    }
}

/// <summary>Every 30th update throws "boom &lt;frame&gt;" after drawing its rectangle; the others just draw.</summary>
public sealed class PeriodicThrowGame : CountingGame
{
    protected override void Update(float deltaSeconds)
    {
        base.Update(deltaSeconds);
        if (Frame % 30 == 0)
        {
            throw new InvalidOperationException($"boom {Frame}");
        }
    }
}

public sealed class ThrowInShutdownGame : CountingGame
{
    protected override void Shutdown() => throw new NotSupportedException("shutdown failed on purpose");
}

public sealed class ConstructorThrowsGame : CountingGame
{
    public ConstructorThrowsGame() => throw new FormatException("bad settings in the constructor");
}

public sealed class NoParameterlessConstructorGame : CountingGame
{
    public NoParameterlessConstructorGame(int level) => _ = level;
}

public sealed class PrivateConstructorGame : CountingGame
{
    private PrivateConstructorGame()
    {
    }
}

public sealed class GenericGame<T> : CountingGame
{
}

public sealed class NotAGame
{
}

