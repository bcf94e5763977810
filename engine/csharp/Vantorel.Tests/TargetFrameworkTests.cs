using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

/// <summary>A game built for a newer .NET than the host runs on is refused at start, with the fix.</summary>
public sealed class TargetFrameworkTests
{
    [Theory]
    [InlineData("net8.0", "8.0.12", null)]
    [InlineData("net8.0", "10.0.1", null)]
    [InlineData("net9.0", "10.0.1", null)]
    [InlineData("net10.0", "10.0.0", null)]
    [InlineData("netcoreapp3.1", "8.0.12", null)]
    [InlineData("net10.0", "8.0.12", "The game targets .NET 10.0 (net10.0), but the script host runs on .NET 8.0.12. Install the .NET 10 runtime, or set <TargetFramework>net8.0</TargetFramework> in the game's .csproj.")]
    [InlineData("net9.0-windows", "8.0.12", "The game targets .NET 9.0 (net9.0-windows), but the script host runs on .NET 8.0.12. Install the .NET 9 runtime, or set <TargetFramework>net8.0</TargetFramework> in the game's .csproj.")]
    [InlineData("net99.0", "10.0.12", "The game targets .NET 99.0 (net99.0), but the script host runs on .NET 10.0.12. Install the .NET 99 runtime, or set <TargetFramework>net10.0</TargetFramework> in the game's .csproj.")]
    public void OnlyANewerMajorVersionIsRefused(string moniker, string runtime, string? expected)
    {
        Version? target = TargetFramework.FromMoniker(moniker);
        Assert.NotNull(target);
        Assert.Equal(expected, TargetFramework.Refusal(target, moniker, Version.Parse(runtime)));
    }

    [Theory]
    [InlineData("net8.0", "8.0")]
    [InlineData("net10.0", "10.0")]
    [InlineData(" net99.0 ", "99.0")]
    [InlineData("net8.0-windows10.0.19041", "8.0")]
    [InlineData("netcoreapp3.1", "3.1")]
    [InlineData("NET9.0", "9.0")]
    [InlineData("netstandard2.0", null)]
    [InlineData("net48", null)]
    [InlineData("net4.8", null)]
    [InlineData("net", null)]
    [InlineData("net10", null)]
    [InlineData("", null)]
    [InlineData("mono", null)]
    public void MonikersOfDotnetAreRead(string moniker, string? expected) =>
        Assert.Equal(expected, TargetFramework.FromMoniker(moniker)?.ToString());

    [Theory]
    [InlineData(".NETCoreApp,Version=v8.0", "8.0")]
    [InlineData(".NETCoreApp,Version=v99.0", "99.0")]
    [InlineData(".NETCoreApp,Version=v8.0,Profile=Client", "8.0")]
    [InlineData(".NETStandard,Version=v2.0", null)]
    [InlineData(".NETFramework,Version=v4.8", null)]
    [InlineData(".NETCoreApp,Version=vX", null)]
    [InlineData("", null)]
    public void TargetFrameworkAttributesOfDotnetAreRead(string name, string? expected) =>
        Assert.Equal(expected, TargetFramework.FromAttribute(name)?.ToString());

    [Fact]
    public void TheRuntimeMajorVersionIsReadCheaplyAndRight() => Assert.Equal(Environment.Version.Major, TargetFramework.RuntimeMajor());

    [Fact]
    public void ABuiltGameTellsItsTargetFromItsAssembly()
    {
        Assembly games = Assembly.LoadFile(TestPaths.TestGamesDll);
        Assert.True(TargetFramework.TryReadAttribute(games, out Version target, out string moniker));
        Assert.Equal((new Version(8, 0), "net8.0"), (target, moniker));
        // Compiled against System.Runtime 8: newer than a runtime 7, not than 8.
        Assert.False(TargetFramework.TryReadNewerAssembly(games, 8, out _, out _));
        Assert.True(TargetFramework.TryReadNewerAssembly(games, 7, out target, out moniker));
        Assert.Equal((new Version(8, 0), "net8.0"), (target, moniker));
    }

    public static TheoryData<string, string?> RuntimeConfigs() => new()
    {
        { "{ \"runtimeOptions\": { \"tfm\": \"net99.0\", \"framework\": { \"name\": \"Microsoft.NETCore.App\", \"version\": \"99.0.0\" } } }", "net99.0" },
        { "{ \"runtimeOptions\": { \"framework\": { \"name\": \"Microsoft.NETCore.App\", \"version\": \"99.0.0\" } } }", "net99.0" },
        { "{ \"runtimeOptions\": { \"tfm\": \"net8.0\", \"rollForward\": \"LatestMajor\" } }", null },
        { "not json at all", null },
    };

    [Theory]
    [MemberData(nameof(RuntimeConfigs))]
    public void AGameWhoseRuntimeConfigNamesANewerDotnetIsOneErrorLineAndExitOne(string runtimeConfig, string? refusedMoniker)
    {
        using var copy = new TempFolder();
        foreach (string file in Directory.GetFiles(TestPaths.TestGamesFolder))
        {
            File.Copy(file, Path.Combine(copy.Path, Path.GetFileName(file)));
        }

        File.WriteAllText(Path.Combine(copy.Path, "Vantorel.TestGames.runtimeconfig.json"), runtimeConfig);
        using HostProcess host = HostProcess.Start(copy.Path, Path.Combine(copy.Path, "Vantorel.TestGames.dll"), "Vantorel.TestGames.EchoGame");
        if (refusedMoniker is null)
        {
            Assert.Empty(host.ReadUntil("READY"));
            return;
        }

        List<string> output = host.ReadToEnd();
        host.WaitForExit();
        Version runtime = Environment.Version;
        Assert.Equal(
            new[] { $"ERROR|The game targets .NET 99.0 ({refusedMoniker}), but the script host runs on .NET {runtime}. Install the .NET 99 runtime, or set <TargetFramework>net{runtime.Major}.0</TargetFramework> in the game's .csproj." },
            output);
        Assert.Equal(1, host.ExitCode);
        Assert.Equal("", host.StandardError);
    }
}
