using Vantorel;

namespace RectBench;

/// <summary>
/// The benchmark scene: <c>rectCount</c> rectangles (from project.json, default 10000) placed by a
/// Park-Miller generator with seed 12345 at x below 720 and y below 560, 4 to 35 pixels wide and
/// high, each with its own colour; the whole scene moves right and down by (frame mod 40) pixels.
/// </summary>
public sealed class BenchGame : Game
{
    /// <summary>The number of rectangles when project.json does not say.</summary>
    public const int DefaultRectCount = 10000;

    private float[] x = System.Array.Empty<float>();
    private float[] y = System.Array.Empty<float>();
    private float[] width = System.Array.Empty<float>();
    private float[] height = System.Array.Empty<float>();
    private Color[] colors = System.Array.Empty<Color>();
    private long frame;

    // Timed from the tenth frame on, so start-up and the JIT stay out of the rate.
    private readonly System.Diagnostics.Stopwatch timer = new();

    /// <summary>The number of rectangles drawn per frame.</summary>
    public int RectCount => x.Length;

    /// <inheritdoc/>
    protected override void Start()
    {
        int count = Project.GetInt("rectCount", DefaultRectCount);
        if (count < 0)
        {
            Log.Warn($"rectCount {count} is negative; drawing none.");
            count = 0;
        }

        x = new float[count];
        y = new float[count];
        width = new float[count];
        height = new float[count];
        colors = new Color[count];
        long state = 12345;
        long Next() => state = state * 16807 % 2147483647;
        for (int i = 0; i < count; i++)
        {
            x[i] = Next() % 720;
            y[i] = Next() % 560;
            width[i] = 4 + Next() % 32;
            height[i] = 4 + Next() % 32;
            colors[i] = new Color((byte)(Next() % 256), (byte)(Next() % 256), (byte)(Next() % 256));
        }

        Log.Info($"RectBench draws {count} rectangles per frame.");
    }

    /// <inheritdoc/>
    protected override void Update(float deltaSeconds)
    {
        float shift = frame % 40;
        frame++;
        if (frame == 10)
        {
            timer.Start();
        }

        for (int i = 0; i < x.Length; i++)
        {
            Graphics.FillRect(x[i] + shift, y[i] + shift, width[i], height[i], colors[i]);
        }
    }

    /// <inheritdoc/>
    protected override void Shutdown()
    {
        if (frame > 10)
        {
            double seconds = timer.Elapsed.TotalSeconds;
            Log.Info(System.FormattableString.Invariant(
                $"RectBench drew {frame - 10} frames in {seconds:F3} s: {(frame - 10) / seconds:F1} frames per second."));
        }
    }
}
