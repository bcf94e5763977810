namespace Vantorel;

/// <summary>
/// The base class of every game. The project's <c>mainClass</c> names a subclass of it,
/// which the script host creates through its public parameterless constructor.
/// </summary>
/// <remarks>
/// The hooks run one at a time on the script host's main thread: <see cref="Start"/> once,
/// then <see cref="Update"/> once per frame, then <see cref="Shutdown"/> when the engine closes.
/// An exception thrown by a hook is reported to the engine as an error and the game goes on
/// with the next frame.
/// </remarks>
public abstract class Game
{
    /// <summary>Initialises a new game. The script host calls this before the engine starts the game.</summary>
    protected Game()
    {
    }

    /// <summary>Called once, before the first frame. The default does nothing.</summary>
    protected virtual void Start()
    {
    }

    /// <summary>
    /// Called once per frame, after <see cref="Input"/> has taken this frame's keys.
    /// Everything drawn with <see cref="Graphics.FillRect"/> during the call makes up the frame.
    /// </summary>
    /// <param name="deltaSeconds">The time since the previous frame, in seconds.</param>
    protected abstract void Update(float deltaSeconds);

    /// <summary>
    /// Called once when the engine closes the game (the window was closed). The default does nothing.
    /// It is not called when the engine goes away without saying so.
    /// </summary>
    protected virtual void Shutdown()
    {
    }

    internal void RunStart() => Start();

    internal void RunUpdate(float deltaSeconds) => Update(deltaSeconds);

    internal void RunShutdown() => Shutdown();
}
