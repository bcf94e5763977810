namespace Vantorel;

/// <summary>
/// A game that keeps its state when it is reloaded. While a game runs, <c>dotnet build</c> of it
/// swaps the running game for the new build in the same window; a main class that implements
/// this interface hands its state from the old build to the new one.
/// </summary>
/// <remarks>
/// The state travels as text because the old and the new build are different assemblies: even a
/// class of the same name is another type in the new build. The order is: the new build's main
/// class is created, the old game's <see cref="SaveState"/> runs, then its Shutdown; then the
/// new game's <see cref="RestoreState"/> runs, then its Start. A game that does not implement
/// this interface starts afresh in the new build. Both calls run on the same thread as the hooks.
/// If the new build's RestoreState or Start throws, the old build is started again (a new
/// instance of its main class, given the same state) and the error is logged.
/// </remarks>
/// <example>
/// <code>
/// public sealed class MyGame : Game, IReloadable
/// {
///     private int score;
///
///     public string? SaveState() => score.ToString(CultureInfo.InvariantCulture);
///
///     public void RestoreState(string? state)
///     {
///         if (int.TryParse(state, NumberStyles.Integer, CultureInfo.InvariantCulture, out int saved))
///         {
///             score = saved;
///         }
///     }
///
///     protected override void Update(float deltaSeconds) => score++;
/// }
/// </code>
/// </example>
public interface IReloadable
{
    /// <summary>
    /// Called on the old game just before its Shutdown, when a new build is about to replace it.
    /// An exception here cancels the reload: the old game keeps running.
    /// </summary>
    /// <returns>The state to hand over, in any text form the game chooses; null for none.</returns>
    string? SaveState();

    /// <summary>
    /// Called on the new game just before its Start, with what the old game's <see cref="SaveState"/>
    /// returned. The text may come from an older version of the game: read it defensively.
    /// </summary>
    /// <param name="state">The saved state, or null when the old game saved none.</param>
    void RestoreState(string? state);
}
