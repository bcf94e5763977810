using System;
using Vantorel;

namespace SpriteGame;

/// <summary>
/// A walker on a grass field collects coins. Everything is drawn from one small sprite sheet,
/// sheet.png (made by make_sheet.py): the tiled field and the brick wall, the walker's four
/// frames, its shadow (the same frame tinted black and half-transparent), a ghost that follows
/// a second behind (tinted blue, half-transparent), the coins, the clouds, and a coin icon that
/// stays grey (a tinted copy) until the first coin is taken. Move with the arrow keys or WASD.
/// </summary>
public sealed class MainGame : Game
{
    // The sheet's cells are 16 by 16: row 0 the walker's frames, row 1 grass, brick, coin, cloud.
    public const int Cell = 16;
    public const float TileSize = 32f;        // grass and bricks, twice the cell
    public const float WalkerSize = 48f;      // three times the cell
    public const float CoinSize = 32f;
    public const float FramesPerSecond = 8f;
    public const float Speed = 180f;          // pixels per second
    public const float GhostDelay = 1f;       // seconds behind the walker

    /// <summary>The shadow under the walker: its frame in black at this opacity, this far down and right.</summary>
    public static readonly Color ShadowTint = new(0, 0, 0, 96);
    public const float ShadowOffsetX = 6f;
    public const float ShadowOffsetY = 8f;

    public static readonly Color GhostTint = new(140, 200, 255, 128);

    /// <summary>The coin icon's tint until the first coin is collected.</summary>
    public static readonly Color GreyTint = new(128, 128, 128);

    // Coin places in turn (their top-left corners), away from the wall and the score.
    private static readonly (float X, float Y)[] CoinSpots =
    {
        (480, 120), (96, 320), (520, 360), (160, 128), (352, 96), (64, 200), (560, 240), (240, 352),
    };

    private Image sheet = null!;
    private float walkerX;
    private float walkerY;
    private float walkSeconds;
    private float clock;
    private int coinIndex;
    private int score;

    // Where the walker was over the last GhostDelay seconds, oldest first, for the ghost.
    private readonly System.Collections.Generic.Queue<(float Time, float X, float Y)> trail = new();

    /// <inheritdoc/>
    protected override void Start()
    {
        sheet = Image.Load("sheet.png");
        walkerX = (Window.Width - WalkerSize) / 2f;
        walkerY = (Window.Height - WalkerSize) / 2f;
        Log.Info($"SpriteGame started: the sheet is {sheet.Width}x{sheet.Height}; walk with the arrow keys or WASD.");
    }

    /// <inheritdoc/>
    protected override void Update(float deltaSeconds)
    {
        float dt = Math.Min(deltaSeconds, 0.1f);
        clock += dt;
        float dx = Axis(Key.Left, Key.A, Key.Right, Key.D);
        float dy = Axis(Key.Up, Key.W, Key.Down, Key.S);
        bool walking = dx != 0 || dy != 0;
        if (walking)
        {
            walkSeconds += dt;
        }

        // The field ends at the wall along the bottom.
        walkerX = Math.Clamp(walkerX + dx * Speed * dt, 0f, Window.Width - WalkerSize);
        walkerY = Math.Clamp(walkerY + dy * Speed * dt, 0f, Window.Height - TileSize - WalkerSize);
        trail.Enqueue((clock, walkerX, walkerY));
        while (trail.Count > 1 && trail.Peek().Time < clock - GhostDelay)
        {
            trail.Dequeue();
        }

        (float coinX, float coinY) = CoinSpots[coinIndex % CoinSpots.Length];
        if (walkerX < coinX + CoinSize && coinX < walkerX + WalkerSize && walkerY < coinY + CoinSize && coinY < walkerY + WalkerSize)
        {
            score++;
            coinIndex++;
            Log.Info($"Coin {score}!");
        }

        Draw(walking);
    }

    /// <inheritdoc/>
    protected override void Shutdown() => Log.Info($"SpriteGame finished with {score} coins.");

    private void Draw(bool walking)
    {
        // The field: the grass cell, tiled at twice its size; the wall: a row of bricks.
        float wallY = Window.Height - TileSize;
        for (float y = 0; y < wallY; y += TileSize)
        {
            for (float x = 0; x < Window.Width; x += TileSize)
            {
                Graphics.DrawImage(sheet, 0, Cell, Cell, Cell, x, y, TileSize, TileSize);
            }
        }

        for (float x = 0; x < Window.Width; x += TileSize)
        {
            Graphics.DrawImage(sheet, Cell, Cell, Cell, Cell, x, wallY, TileSize, TileSize);
        }

        (float coinX, float coinY) = CoinSpots[coinIndex % CoinSpots.Length];
        Graphics.DrawImage(sheet, 2 * Cell, Cell, Cell, Cell, coinX, coinY, CoinSize, CoinSize);

        // Standing still shows frame 0; walking steps through the four.
        int frame = walking ? (int)(walkSeconds * FramesPerSecond) % 4 : 0;
        float frameX = frame * Cell;
        (_, float ghostX, float ghostY) = trail.Peek();
        Graphics.DrawImage(sheet, frameX, 0, Cell, Cell, ghostX, ghostY, WalkerSize, WalkerSize, GhostTint);
        Graphics.DrawImage(sheet, frameX, 0, Cell, Cell, walkerX + ShadowOffsetX, walkerY + ShadowOffsetY, WalkerSize, WalkerSize, ShadowTint);
        Graphics.DrawImage(sheet, frameX, 0, Cell, Cell, walkerX, walkerY, WalkerSize, WalkerSize);

        // Clouds drift over everything, half-transparent in the sheet itself.
        for (int i = 0; i < 3; i++)
        {
            float x = (clock * (12 + 6 * i) + i * 230) % (Window.Width + 64) - 64;
            Graphics.DrawImage(sheet, 3 * Cell, Cell, Cell, Cell, x, 4 + i * 20, 64, 64);
        }

        // The score: a coin icon, grey until the first coin, and the count.
        Graphics.DrawImage(sheet, 2 * Cell, Cell, Cell, Cell, 8, wallY - 40, 32, 32, score == 0 ? GreyTint : Color.White);
        Graphics.DrawText($"x {score}", 46, wallY - 36, 24, Color.White);
        Graphics.DrawText("Arrows or WASD to walk", 8, wallY + 6, 20, Color.White);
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
}
