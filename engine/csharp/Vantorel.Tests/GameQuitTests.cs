using System;
using System.Collections.Generic;
using System.Linq;
using Xunit;

namespace Vantorel.Tests;

/// <summary>Game.Quit through the real host: QUIT once where the engine agreed to it, one warning where not.</summary>
public sealed class GameQuitTests
{
    private const string Warning = "LOG|Warn|Game.Quit() is not supported by this engine; the game keeps running.";

    public static TheoryData<string?, string[]> Offers() => new()
    {
        { null, new string[0] },
        { "2:quit", new[] { "PROTOCOL|2|quit" } },
        { "2:audio,mouse", new[] { "PROTOCOL|2|" } },
        { "2:text,mouse", new[] { "PROTOCOL|2|text" } },
        { "1:quit", new string[0] },
        { "2:quit,input,alpha,window", new[] { "PROTOCOL|2|quit,input,alpha,window" } },
        { "2:text,window,alpha,input,quit", new[] { "PROTOCOL|2|quit,input,alpha,window,text" } },
        { "2:window,fonts,input", new[] { "PROTOCOL|2|input,window" } },
        { "2:alpha", new[] { "PROTOCOL|2|alpha" } },
    };

    [Theory]
    [MemberData(nameof(Offers))]
    public void TheHostAnswersTheOfferWithOneLineBeforeReady(string? offer, string[] expected)
    {
        using HostProcess host = HostProcess.StartTestGame("EchoGame", offer, null);
        Assert.Equal(expected, host.ReadUntil("READY"));
        // Everything after READY is as on a base-level engine.
        host.Send("START");
        Assert.Equal(new[] { "LOG|Info|echo started" }, host.ReadUntil("STARTED"));
    }

    public static TheoryData<string, bool, int> QuitCases() => new()
    {
        // Game, engine offers quit, the answer (0 = START's, n = frame n) that carries QUIT or the warning.
        { "QuitGame", true, 2 },
        { "QuitGame", false, 2 },
        { "QuitInStartGame", true, 0 },
        { "QuitInStartGame", false, 0 },
        { "QuitFromThreadGame", true, 1 },
        { "QuitFromThreadGame", false, 1 },
    };

    [Theory]
    [MemberData(nameof(QuitCases))]
    public void QuitGoesOutOnceBeforeTheAnswersEndOrWarnsOnceOnABaseEngine(string game, bool offered, int answerWithQuit)
    {
        using HostProcess host = HostProcess.StartedTestGame(game, out List<string> startLines, protocolOffer: offered ? "2:quit" : null);
        var answers = new List<List<string>> { startLines };
        for (int frame = 1; frame <= 4; frame++)
        {
            answers.Add(host.Frame());
        }

        string expected = offered ? "QUIT" : Warning;
        for (int answer = 0; answer < answers.Count; answer++)
        {
            List<string> lines = answers[answer];
            Assert.Equal(answer == answerWithQuit ? 1 : 0, lines.Count(line => line == "QUIT" || line.Contains("Game.Quit()", StringComparison.Ordinal)));
            if (answer == answerWithQuit && offered)
            {
                // The last line before STARTED or END_FRAME, after the frame's own lines.
                Assert.Equal("QUIT", lines[^1]);
            }
            else if (answer == answerWithQuit)
            {
                Assert.Contains(expected, lines);
            }
        }

        // The engine ends the run as after a closed window: the shutdown hook runs as usual.
        host.Send("SHUTDOWN");
        Assert.Equal(new[] { "LOG|Info|shutdown ran" }, host.ReadToEnd());
        host.WaitForExit();
        Assert.Equal(0, host.ExitCode);
    }
}
