using Newtonsoft.Json;
using Vantorel.TestGames.Helper;

namespace Vantorel.TestGames.Packages;

/// <summary>Each frame: a rectangle, a line from its own library, a line made by a NuGet package.</summary>
public sealed class PackageGame : Game
{
    private int frame;

    protected override void Update(float deltaSeconds)
    {
        frame++;
        Graphics.FillRect(frame, 0, 1, 1, Color.White);
        Log.Info(Greeting.For(nameof(PackageGame)));
        Serialize();
    }

    // A method of its own, so only this call needs the package and the lines above still run without it.
    private void Serialize() => Log.Info(JsonConvert.SerializeObject(new { frame }));
}
