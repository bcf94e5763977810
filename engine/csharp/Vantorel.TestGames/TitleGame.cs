using System;

namespace Vantorel.TestGames;

/// <summary>Frame n sets the n-th title of a fixed list (titles that need cleaning or cutting) and logs what the getter says.</summary>
public sealed class TitleGame : Game
{
    internal static readonly string[] Titles =
    [
        "two\nlines\r\nand|bars",
        "a" + new string('é', 600),
        new string('x', 1021) + "😀",
        "Ünïcödé ✓",
    ];

    private int frame;

    protected override void Update(float deltaSeconds)
    {
        Window.Title = Titles[frame++ % Titles.Length];
        Log.Info(FormattableString.Invariant($"title {Window.Title.Length} chars"));
    }
}
