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

    /// <summary>
    /// Ends the game: the engine finishes the current frame and then closes exactly as if the
    /// window had been closed, so <see cref="Shutdown"/> runs as usual. Callable from any hook
    /// (from <see cref="Start"/> too, which ends the game after its first frame) and from any
    /// thread; calling it again changes nothing.
    /// </summary>
    /// <remarks>
    /// This is the way for a game to end itself. <see cref="System.Environment.Exit(int)"/> kills the
    /// script host instead: the engine sees its game die unexpectedly and Shutdown does not run.
    /// An engine too old to be asked does not end; the game then logs one warning for the whole
    /// run and keeps running.
    /// </remarks>
    /// <example>
    /// <code>
    /// protected override void Update(float deltaSeconds)
    /// {
    ///     if (Input.IsKeyPressed(Key.Escape))
    ///     {
    ///         Game.Quit();
    ///     }
    /// }
    /// </code>
    /// </example>
    public static void Quit() => GameOutput.Current.Quit();

    internal void RunStart() => Start();

    internal void RunUpdate(float deltaSeconds) => Update(deltaSeconds);

    internal void RunShutdown() => Shutdown();
}
