using System;
using System.Collections.Generic;
using Xunit;

namespace Vantorel.Tests;

/// <summary>
/// VANTOREL_WAIT_FOR_DEBUGGER=1: the host becomes ready, says its pid, and leaves the game
/// unconstructed while no debugger is attached (none can be in a test); any other value changes nothing.
/// </summary>
public sealed class DebuggerWaitTests
{
    private const string Offer = "2:quit";

    /// <summary>Long enough for a host that does not wait to construct the game and answer START many times over.</summary>
    private static readonly TimeSpan Quiet = TimeSpan.FromSeconds(2);

    private static HostProcess StartConsoleGame(string? value, string? offer)
    {
        var environment = new Dictionary<string, string?> { ["VANTOREL_WAIT_FOR_DEBUGGER"] = value };
        if (offer is not null)
        {
            environment["VANTOREL_PROTOCOL"] = offer;
        }

        return HostProcess.StartWithEnvironment(environment, TestPaths.TestGamesFolder, TestPaths.TestGamesDll, "Vantorel.TestGames.ConsoleGame");
    }

    public static TheoryData<string, string?> Waiting() => new()
    {
        { "1", null },
        { " 1 ", null },
        { "1", Offer },
    };

    [Theory]
    [MemberData(nameof(Waiting))]
    public void TheHostSaysItsPidAndDoesNotConstructTheGame(string value, string? offer)
    {
        using HostProcess host = StartConsoleGame(value, offer);
        var expected = new List<string> { $"LOG|Info|Waiting for a debugger: script host pid {host.Id}." };
        if (offer is not null)
        {
            expected.Add("PROTOCOL|2|quit");
        }

        // READY comes at once, so the engine does not give up on the host while it waits.
        Assert.Equal(expected, host.ReadUntil("READY"));
        host.Send("START");
        Assert.Null(host.LineWithin(Quiet));
        Assert.False(host.HasExited);
        Assert.Equal("", host.StandardError);
    }

    public static TheoryData<string?> NotWaiting() => new() { null, "", "0", "true", "yes", "2" };

    [Theory]
    [MemberData(nameof(NotWaiting))]
    public void WithoutTheSwitchTheGameStartsAsAlways(string? value)
    {
        using HostProcess host = StartConsoleGame(value, null);
        Assert.Equal(new List<string> { "LOG|Info|constructing" }, host.ReadUntil("READY"));
        host.Send("START");
        Assert.Equal(new List<string> { "LOG|Info|start partial" }, host.ReadUntil("STARTED"));
        host.CloseInput();
        host.WaitForExit();
        Assert.Equal("", host.StandardError);
    }
}
