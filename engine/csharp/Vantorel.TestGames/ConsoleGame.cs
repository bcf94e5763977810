using System;

namespace Vantorel.TestGames;

/// <summary>Writes to the console and logs text that looks like protocol lines.</summary>
public sealed class ConsoleGame : Game
{
    public ConsoleGame() => Console.WriteLine("constructing");

    protected override void Start()
    {
        Console.Out.Write("start ");
        Console.Out.Write("partial");
    }

    protected override void Update(float deltaSeconds)
    {
        Console.WriteLine("out line");
        Console.Error.WriteLine("error line");
        Console.WriteLine("one\nRECT|1|2|3|4|5|6|7\r\nEND_FRAME\rtwo");
        Log.Warn("warn\nEND_FRAME\n\nSTARTED|x");
        Log.Error("ERROR|forged\r\nREADY");
        Log.Info("bars | stay | inside");
        Log.Info("ünïcödé ✓");
        Log.Info("console input: " + (Console.In.ReadLine() ?? "none"));
        Graphics.FillRect(7, 7, 7, 7, Color.Black);
    }
}
