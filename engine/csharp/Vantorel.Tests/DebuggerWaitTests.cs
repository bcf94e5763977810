using System;
using System.Collections.Generic;
using System.Threading;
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

    [Fact]
    public void TheHostEndsWhenTheEngineGoesAwayWhileItWaits()
    {
        using HostProcess host = StartConsoleGame("1", null);
        host.ReadUntil("READY");
        host.CloseInput();
        host.WaitForExit();
        Assert.Equal(0, host.ExitCode);
        Assert.Equal("", host.StandardError);
    }

    /// <summary>Read sizes that cut the input everywhere: one byte, a little, more than came.</summary>
    public static TheoryData<int> ReadSizes() => new() { 1, 7, 64 * 1024 };

    [Theory]
    [MemberData(nameof(ReadSizes))]
    public void WhatTheEngineSentDuringTheWaitReachesTheSessionInOrder(int readSize)
    {
        // Lines before the attach, one in flight at it, more after.
        var pipe = new BlockingPipe();
        var sent = new System.Text.StringBuilder();
        void Send(string text)
        {
            pipe.Write(System.Text.Encoding.UTF8.GetBytes(text));
            sent.Append(text);
        }

        int polls = 0;
        System.IO.Stream? resumed = ScriptHost.DebuggerWait.Wait(pipe, () =>
        {
            polls++;
            if (polls == 2)
            {
                Send("START\n");
            }
            else if (polls == 4)
            {
                Send("FRAME|0.0166667|\nFRAME|0.0166667|39\n");
            }

            return polls >= 8;
        });
        Assert.NotNull(resumed);
        Send("FRAME|0.5|\n" + new string('x', 100_000) + "\n");
        pipe.End();

        var received = new System.IO.MemoryStream();
        byte[] buffer = new byte[readSize];
        for (int read; (read = resumed!.Read(buffer, 0, buffer.Length)) > 0;)
        {
            received.Write(buffer, 0, read);
        }

        Assert.Equal(sent.ToString(), System.Text.Encoding.UTF8.GetString(received.ToArray()));
    }

    [Fact]
    public void TheEndOfTheInputEndsTheWait()
    {
        var pipe = new BlockingPipe();
        pipe.Write("START\n"u8.ToArray());
        pipe.End();
        Assert.Null(ScriptHost.DebuggerWait.Wait(pipe, () => false));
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

/// <summary>A pipe's reading end in memory: Read blocks until bytes come or the writer ends.</summary>
internal sealed class BlockingPipe : System.IO.Stream
{
    private readonly System.Collections.Concurrent.BlockingCollection<byte[]> chunks = new();
    private byte[] current = Array.Empty<byte>();
    private int offset;

    public override bool CanRead => true;

    public override bool CanSeek => false;

    public override bool CanWrite => false;

    public override long Length => throw new NotSupportedException();

    public override long Position
    {
        get => throw new NotSupportedException();
        set => throw new NotSupportedException();
    }

    public void Write(byte[] bytes) => chunks.Add(bytes);

    public void End() => chunks.CompleteAdding();

    public override int Read(byte[] buffer, int bufferOffset, int count)
    {
        while (offset == current.Length)
        {
            if (!chunks.TryTake(out byte[]? next, Timeout.Infinite))
            {
                return 0;
            }

            (current, offset) = (next, 0);
        }

        int taken = Math.Min(count, current.Length - offset);
        Array.Copy(current, offset, buffer, bufferOffset, taken);
        offset += taken;
        return taken;
    }

    public override void Flush()
    {
    }

    public override long Seek(long offset, System.IO.SeekOrigin origin) => throw new NotSupportedException();

    public override void SetLength(long value) => throw new NotSupportedException();

    public override void Write(byte[] buffer, int offset, int count) => throw new NotSupportedException();
}
