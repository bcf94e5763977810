using System.Globalization;

namespace Vantorel.TestGames;

/// <summary>
/// Shows what the host fed it: per frame one rectangle whose width is the frame time, one
/// rectangle per key held down (x is the key code), and a log line for each key edge.
/// </summary>
public sealed class EchoGame : Game
{
    private int frame;

    protected override void Start() => Log.Info("echo started");

    protected override void Update(float deltaSeconds)
    {
        frame++;
        Graphics.FillRect(frame, 2.25f, deltaSeconds, -4f, new Color(1, 128, 255));
        for (int code = 0; code < 256; code++)
        {
            var key = (Key)code;
            if (Input.IsKeyDown(key))
            {
                Graphics.FillRect(code, 0, 1, 1, Color.White);
            }

            if (Input.IsKeyPressed(key))
            {
                Log.Info("pressed " + code.ToString(CultureInfo.InvariantCulture));
            }

            if (Input.IsKeyReleased(key))
            {
                Log.Info("released " + code.ToString(CultureInfo.InvariantCulture));
            }
        }
    }

    protected override void Shutdown() => Log.Warn("echo shutdown ran");
}
