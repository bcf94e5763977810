using System.Collections.Generic;
using System.IO;
using Xunit;

namespace Vantorel.Tests;

/// <summary>
/// Real cultures for a game that asks for them in its runtimeconfig.json; the protocol's numbers
/// stay invariant either way.
/// </summary>
public sealed class CultureTests
{
    public static TheoryData<string?, string, string> Configs() => new()
    {
        // runtimeconfig.json beside the game (null: none), the start line, the frame's log line.
        { null, "LOG|Info|no culture de-DE: 1.5", "LOG|Info|delta 0.25" },
        { "{ \"runtimeOptions\": { \"tfm\": \"net8.0\", \"configProperties\": { \"System.Globalization.Invariant\": true } } }", "LOG|Info|no culture de-DE: 1.5", "LOG|Info|delta 0.25" },
        { "{ \"runtimeOptions\": { \"tfm\": \"net8.0\", \"configProperties\": { \"System.Globalization.Invariant\": false } } }", "LOG|Info|culture de-DE: 1,5", "LOG|Info|delta 0,25" },
    };

    [Theory]
    [MemberData(nameof(Configs))]
    public void AGameGetsRealCulturesOnlyWhenItAsksAndTheProtocolStaysInvariant(string? runtimeConfig, string startLine, string frameLog)
    {
        using var copy = new TempFolder();
        foreach (string file in Directory.GetFiles(TestPaths.TestGamesFolder))
        {
            File.Copy(file, Path.Combine(copy.Path, Path.GetFileName(file)));
        }

        if (runtimeConfig is not null)
        {
            File.WriteAllText(Path.Combine(copy.Path, "Vantorel.TestGames.runtimeconfig.json"), runtimeConfig);
        }

        using HostProcess host = HostProcess.Start(copy.Path, Path.Combine(copy.Path, "Vantorel.TestGames.dll"), "Vantorel.TestGames.CultureGame");
        Assert.Empty(host.ReadUntil("READY"));
        host.Send("START");
        Assert.Equal(new[] { startLine }, host.ReadUntil("STARTED"));
        // Under German the game writes 0,25; the engine's 0.25 is still read as a quarter, and
        // the rectangle's fractions still go out with points.
        Assert.Equal(new List<string> { frameLog, "RECT|1.5|-2.25|0.25|1E-05|255|255|255" }, host.Frame("0.25", ""));
        Assert.Equal(new List<string> { frameLog.Replace("25", "5"), "RECT|1.5|-2.25|0.5|1E-05|255|255|255" }, host.Frame("5e-1", ""));
        Assert.Equal("", host.StandardError);
    }
}
