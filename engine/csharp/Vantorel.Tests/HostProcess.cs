using System;
using System.Collections.Concurrent;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Text;
using System.Threading;
using Xunit;

namespace Vantorel.Tests;

/// <summary>
/// The script host as a real child process, driven the way the engine drives it: lines to its
/// stdin, lines read back from its stdout. Every read has a time-out so a broken host fails the
/// test instead of hanging the suite.
/// </summary>
internal sealed class HostProcess : IDisposable
{
    public static readonly TimeSpan ReadTimeout = TimeSpan.FromSeconds(20);

    private readonly Process process;
    private readonly BlockingCollection<string> lines = new();
    private readonly StringBuilder standardError = new();
    private readonly Thread outputReader;
    private readonly List<string> seen = new();

    private HostProcess(Process process)
    {
        this.process = process;
        outputReader = new Thread(ReadOutput) { IsBackground = true, Name = "host stdout" };
        outputReader.Start();
        process.ErrorDataReceived += (_, e) =>
        {
            if (e.Data is not null)
            {
                lock (standardError)
                {
                    standardError.AppendLine(e.Data);
                }
            }
        };
        process.BeginErrorReadLine();
    }

    /// <summary>What the host wrote to its real stderr; game output must never land there.</summary>
    public string StandardError
    {
        get
        {
            lock (standardError)
            {
                return standardError.ToString();
            }
        }
    }

    public int ExitCode => process.ExitCode;

    /// <summary>The host's process id.</summary>
    public int Id => process.Id;

    public bool HasExited => process.HasExited;

    public static HostProcess Start(string workingFolder, params string[] arguments) =>
        StartWithEnvironment(null, workingFolder, arguments);

    /// <summary>
    /// Starts the host with extra environment variables (a null value removes one). The engine's
    /// protocol offer is never inherited from the test run: only a test that sets it has it.
    /// </summary>
    public static HostProcess StartWithEnvironment(IReadOnlyDictionary<string, string?>? environment, string workingFolder, params string[] arguments)
    {
        var info = new ProcessStartInfo(TestPaths.Dotnet)
        {
            WorkingDirectory = workingFolder,
            RedirectStandardInput = true,
            RedirectStandardOutput = true,
            RedirectStandardError = true,
            UseShellExecute = false,
            StandardInputEncoding = new UTF8Encoding(false),
        };
        info.Environment.Remove("VANTOREL_PROTOCOL");
        foreach ((string name, string? value) in environment ?? new Dictionary<string, string?>())
        {
            info.Environment[name] = value;
        }

        info.ArgumentList.Add(TestPaths.ScriptHostDll);
        foreach (string argument in arguments)
        {
            info.ArgumentList.Add(argument);
        }

        return new HostProcess(Process.Start(info) ?? throw new InvalidOperationException("dotnet did not start"));
    }

    /// <summary>Starts a test game from the test game assembly, in the given folder (default: the assembly's own).</summary>
    public static HostProcess StartTestGame(string className, string? workingFolder = null) =>
        Start(workingFolder ?? TestPaths.TestGamesFolder, TestPaths.TestGamesDll, "Vantorel.TestGames." + className);

    /// <summary>Starts a test game with the engine's protocol offer set (null: none).</summary>
    public static HostProcess StartTestGame(string className, string? protocolOffer, string? workingFolder) =>
        StartWithEnvironment(
            protocolOffer is null ? null : new Dictionary<string, string?> { ["VANTOREL_PROTOCOL"] = protocolOffer },
            workingFolder ?? TestPaths.TestGamesFolder,
            TestPaths.TestGamesDll,
            "Vantorel.TestGames." + className);

    /// <summary>Starts a test game and completes READY, START, STARTED, returning the lines before STARTED.</summary>
    public static HostProcess StartedTestGame(string className, out List<string> startLines, string? workingFolder = null, string? protocolOffer = null)
    {
        HostProcess host = StartTestGame(className, protocolOffer, workingFolder);
        host.ReadUntil("READY");
        host.Send("START");
        startLines = host.ReadUntil("STARTED");
        return host;
    }

    public void Send(string line)
    {
        // The engine ends its lines with a bare line feed.
        process.StandardInput.Write(line + "\n");
        process.StandardInput.Flush();
    }

    public void CloseInput() => process.StandardInput.Close();

    public string ReadLine()
    {
        if (!lines.TryTake(out string? line, ReadTimeout))
        {
            throw new TimeoutException($"No line from the script host within {ReadTimeout.TotalSeconds} s. Seen so far:\n{Transcript()}");
        }

        if (line is null)
        {
            throw new EndOfStreamException($"The script host closed its output. Seen so far:\n{Transcript()}");
        }

        seen.Add(line);
        return line;
    }

    /// <summary>The next line if one comes within <paramref name="wait"/>, else null; fails the test if the output closed.</summary>
    public string? LineWithin(TimeSpan wait)
    {
        if (!lines.TryTake(out string? line, wait))
        {
            return null;
        }

        if (line is null)
        {
            throw new EndOfStreamException($"The script host closed its output. Seen so far:\n{Transcript()}");
        }

        seen.Add(line);
        return line;
    }

    /// <summary>Reads up to and including <paramref name="token"/>; returns the lines before it.</summary>
    public List<string> ReadUntil(string token)
    {
        var before = new List<string>();
        for (string line = ReadLine(); line != token; line = ReadLine())
        {
            before.Add(line);
        }

        return before;
    }

    /// <summary>Sends one FRAME and returns the lines before its END_FRAME.</summary>
    public List<string> Frame(string delta = "0.0166667", string keys = "")
    {
        Send($"FRAME|{delta}|{keys}");
        return ReadUntil("END_FRAME");
    }

    /// <summary>All lines until the host closes its output (or the time-out).</summary>
    public List<string> ReadToEnd()
    {
        var rest = new List<string>();
        while (lines.TryTake(out string? line, ReadTimeout))
        {
            if (line is null)
            {
                return rest;
            }

            seen.Add(line);
            rest.Add(line);
        }

        throw new TimeoutException($"The script host kept its output open for {ReadTimeout.TotalSeconds} s. Seen so far:\n{Transcript()}");
    }

    /// <summary>Waits for the process to end and returns how long that took; fails the test if it does not end.</summary>
    public TimeSpan WaitForExit()
    {
        var clock = Stopwatch.StartNew();
        Assert.True(process.WaitForExit((int)ReadTimeout.TotalMilliseconds), $"The script host did not exit. Seen:\n{Transcript()}");
        process.WaitForExit();
        return clock.Elapsed;
    }

    public void Dispose()
    {
        try
        {
            if (!process.HasExited)
            {
                process.Kill(entireProcessTree: true);
                process.WaitForExit(5000);
            }
        }
        catch (InvalidOperationException)
        {
        }

        process.Dispose();
    }

    private string Transcript() => string.Join("\n", seen) + (StandardError.Length > 0 ? "\n[stderr]\n" + StandardError : "");

    private void ReadOutput()
    {
        // Raw bytes, split at line feeds only, so a stray carriage return would show in a test.
        Stream output = process.StandardOutput.BaseStream;
        var line = new List<byte>();
        var buffer = new byte[8192];
        try
        {
            int read;
            while ((read = output.Read(buffer, 0, buffer.Length)) > 0)
            {
                for (int i = 0; i < read; i++)
                {
                    if (buffer[i] == (byte)'\n')
                    {
                        lines.Add(Encoding.UTF8.GetString(line.ToArray()));
                        line.Clear();
                    }
                    else
                    {
                        line.Add(buffer[i]);
                    }
                }
            }
        }
        catch (IOException)
        {
        }

        if (line.Count > 0)
        {
            lines.Add(Encoding.UTF8.GetString(line.ToArray()) + "<no line feed>");
        }

        lines.Add(null!);
    }
}
