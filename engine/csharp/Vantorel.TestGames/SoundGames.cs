using System;
using System.Globalization;
using System.Threading;

namespace Vantorel.TestGames;

/// <summary>
/// Uses every sound call, one step a frame, and logs what the getters read. Before READY (its
/// constructor): loads "Sounds/first.wav" (id 1) and plays it at 0.5, pan -0.25; a thread of its own
/// loads "Sounds/second.wav" (id 2); the master volume goes to 0.8. Start: a thread loads
/// "/sounds/ünï|code.ogg" (id 3), which then loops at volume 2.
/// Frame 1: out-of-range, unchanged and NaN values. Frame 2: Dispose twice, then calls on the
/// disposed sound. Frame 3: a null path, a path with a line break, a missing file.
/// </summary>
public sealed class SoundGame : Game
{
    private readonly Sound first = Sound.Load("Sounds/first.wav");
    private Sound? second;
    private Sound? third;
    private int frame;

    public SoundGame()
    {
        first.Play(0.5f, -0.25f);
        var thread = new Thread(() => second = Sound.Load("Sounds/second.wav"));
        thread.Start();
        thread.Join();
        Audio.MasterVolume = 0.8f;
    }

    protected override void Start()
    {
        var thread = new Thread(() => third = Sound.Load("/sounds/ünï|code.ogg"));
        thread.Start();
        thread.Join();
        third!.Loop(2f);
    }

    protected override void Update(float deltaSeconds)
    {
        frame++;
        switch (frame)
        {
            case 1:
                first.Volume = 9f;
                LogVolume(first);
                first.Volume = 4f;
                first.Volume = float.NaN;
                LogVolume(first);
                first.Play(float.PositiveInfinity);
                first.Play(0.5f, float.NaN);
                first.Play(-1f, 3f);
                second!.Volume = -0f;
                Audio.MasterVolume = 0.8f;
                Audio.MasterVolume = -5f;
                Log.Info("master " + Audio.MasterVolume.ToString(CultureInfo.InvariantCulture));
                first.Stop();
                break;
            case 2:
                first.Dispose();
                first.Dispose();
                first.Play();
                first.Loop();
                first.Stop();
                first.Volume = 1f;
                LogVolume(first);
                break;
            case 3:
                try
                {
                    Sound.Load(null!);
                }
                catch (ArgumentNullException)
                {
                    Log.Info("null path refused");
                }

                Sound broken = Sound.Load("bad\r\npath.wav");
                broken.Play();
                broken.Dispose();
                Sound.Load("missing.wav").Play();
                break;
        }
    }

    private static void LogVolume(Sound sound) =>
        Log.Info($"{sound} volume {sound.Volume.ToString(CultureInfo.InvariantCulture)}");
}
