using Vantorel.TestGames.Helper;

namespace Vantorel.TestGames;

/// <summary>Logs what it sees of its project folder, and uses a library it ships with.</summary>
public sealed class ProjectGame : Game
{
    protected override void Start()
    {
        Log.Info($"window {Window.Width}x{Window.Height} '{Window.Title}' level {Project.GetInt("level", -1)}");
        Log.Info(Greeting.For(nameof(ProjectGame)));
    }

    protected override void Update(float deltaSeconds)
    {
    }
}
