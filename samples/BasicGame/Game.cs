using Vantorel;

namespace BasicGame;

/// <summary>
/// Collect the yellow squares. Move with the arrow keys or WASD; the bar at the top fills with
/// every square collected, and the border flashes and a chime sounds when you get one. The
/// instructions stand in a strip along the bottom that the player never enters.
/// </summary>
public sealed class MainGame : Game
{
    private const float PlayerSize = 40f;
    private const float CoinSize = 20f;
    private const float Speed = 300f; // pixels per second
    private const float FlashSeconds = 0.25f;
    private const int CoinsPerBar = 10;
    private const float FooterHeight = 28f;
    private const float FooterTextSize = 16f;
    private const string Instructions = "Arrow keys or WASD: move    Collect the yellow squares    Close the window to quit";

    // The engine clears every frame to this colour, so the game need not fill it again.
    private static readonly Color Background = new(18, 20, 26);
    private static readonly Color PlayerColor = new(80, 200, 255);
    private static readonly Color CoinColor = new(255, 210, 60);
    private static readonly Color BarBack = new(60, 64, 80);
    private static readonly Color BarFill = new(120, 230, 120);
    private static readonly Color FooterBack = new(30, 33, 42);
    private static readonly Color FooterText = new(160, 166, 180);

    // Fixed coin places, in turn: the game plays the same every time.
    private static readonly (float X, float Y)[] CoinSpots =
    {
        (600, 150), (150, 450), (650, 480), (120, 140), (400, 520),
        (700, 300), (250, 260), (520, 380), (330, 120), (60, 330),
    };

    // Made by Sounds/make_collect_wav.py; the path is relative to the project folder.
    private readonly Sound collectSound = Sound.Load("Sounds/collect.wav");

    private float playerX;
    private float playerY;
    private int coinIndex;
    private int score;
    private float flashLeft;

    /// <summary>The player's left edge, in pixels.</summary>
    public float PlayerX => playerX;

    /// <summary>The player's top edge, in pixels.</summary>
    public float PlayerY => playerY;

    /// <summary>The number of squares collected so far.</summary>
    public int Score => score;

    /// <inheritdoc/>
    protected override void Start()
    {
        // The player starts in the middle of the window.
        playerX = (Window.Width - PlayerSize) / 2f;
        playerY = (Window.Height - PlayerSize) / 2f;
        Log.Info($"BasicGame started in a {Window.Width}x{Window.Height} window: move with the arrow keys or WASD, collect the yellow squares.");
    }

    /// <inheritdoc/>
    protected override void Update(float deltaSeconds)
    {
        // A long stall (a debugger, a dragged window) should not throw the player across the screen.
        float step = Speed * System.Math.Min(deltaSeconds, 0.1f);
        float dx = Axis(Key.Left, Key.A, Key.Right, Key.D);
        float dy = Axis(Key.Up, Key.W, Key.Down, Key.S);
        playerX = Clamp(playerX + dx * step, 0f, Window.Width - PlayerSize);
        playerY = Clamp(playerY + dy * step, 0f, Window.Height - FooterHeight - PlayerSize);

        var coin = CoinSpots[coinIndex % CoinSpots.Length];
        if (Overlaps(playerX, playerY, PlayerSize, coin.X, coin.Y, CoinSize))
        {
            score++;
            coinIndex++;
            flashLeft = FlashSeconds;
            // Heard from the side of the window the square was on.
            collectSound.Play(1f, (coin.X + CoinSize / 2f) / Window.Width * 2f - 1f);
            Log.Info($"Collected square {score}.");
            if (score % CoinsPerBar == 0)
            {
                Log.Info($"Bar full: {score} squares!");
            }

            coin = CoinSpots[coinIndex % CoinSpots.Length];
        }

        flashLeft = System.Math.Max(0f, flashLeft - deltaSeconds);
        Draw(coin);
    }

    /// <inheritdoc/>
    protected override void Shutdown() => Log.Info($"BasicGame finished with {score} squares collected.");

    private void Draw((float X, float Y) coin)
    {
        float width = Window.Width;
        float height = Window.Height;

        // How to play, in a strip below the play area.
        Graphics.FillRect(0, height - FooterHeight, width, FooterHeight, FooterBack);
        float textY = height - FooterHeight + (FooterHeight - FooterTextSize) / 2f;
        Graphics.DrawText(Instructions, 12, textY, FooterTextSize, FooterText);

        if (flashLeft > 0f)
        {
            // A border that fades out after each collected square.
            var flash = Color.Lerp(Background, CoinColor, flashLeft / FlashSeconds);
            Graphics.FillRect(0, 0, width, 6, flash);
            Graphics.FillRect(0, height - 6, width, 6, flash);
            Graphics.FillRect(0, 0, 6, height, flash);
            Graphics.FillRect(width - 6, 0, 6, height, flash);
        }

        // Score bar: one segment per square in the current bar, full bars as marks under it.
        const float barX = 20, barY = 20, segment = 24, gap = 4;
        Graphics.FillRect(barX - gap, barY - gap, CoinsPerBar * (segment + gap) + gap, 16 + 2 * gap, BarBack);
        for (int i = 0; i < score % CoinsPerBar; i++)
        {
            Graphics.FillRect(barX + i * (segment + gap), barY, segment, 16, BarFill);
        }

        for (int i = 0; i < score / CoinsPerBar && i < 20; i++)
        {
            Graphics.FillRect(barX + i * 12, barY + 26, 8, 8, CoinColor);
        }

        Graphics.FillRect(coin.X, coin.Y, CoinSize, CoinSize, CoinColor);
        Graphics.FillRect(playerX, playerY, PlayerSize, PlayerSize, PlayerColor);
    }

    private static float Axis(Key negative, Key negativeAlt, Key positive, Key positiveAlt)
    {
        float value = 0f;
        if (Input.IsKeyDown(negative) || Input.IsKeyDown(negativeAlt))
        {
            value -= 1f;
        }

        if (Input.IsKeyDown(positive) || Input.IsKeyDown(positiveAlt))
        {
            value += 1f;
        }

        return value;
    }

    private static float Clamp(float value, float min, float max) => value < min ? min : value > max ? max : value;

    private static bool Overlaps(float ax, float ay, float aSize, float bx, float by, float bSize) =>
        ax < bx + bSize && bx < ax + aSize && ay < by + bSize && by < ay + aSize;
}
