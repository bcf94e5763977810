using System;
using System.Buffers.Binary;
using System.Collections.Concurrent;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using System.Threading;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

/// <summary>The sound lines, as the host's writer formats them.</summary>
public sealed class SoundLineTests
{
    private const string Unsupported = "LOG|Warn|Playing sound needs an engine that offers it; sounds are silent here.\n";
    private const string NotFinite = "LOG|Warn|Sound volumes and pans must be finite numbers; a call given NaN or an infinity does nothing.\n";

    /// <summary>What the calls write by the next flush, on a writer that agreed to <paramref name="offer"/> and is past READY.</summary>
    private static string Written(Action<IGameAudio> calls, string? offer = "2:sound") => Written(writer => calls(writer.Sounds), offer);

    private static string Written(Action<ProtocolWriter> calls, string? offer = "2:sound")
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream, initialCapacity: 16) { Level = ProtocolLevel.Parse(offer) };
        writer.Sounds.Open();
        calls(writer);
        Assert.True(writer.Flush());
        return Encoding.UTF8.GetString(stream.ToArray());
    }

    private static readonly Dictionary<string, (Action<IGameAudio> Calls, string Expected)> Cases = new()
    {
        ["paths as given, bars and all"] = (
            audio =>
            {
                audio.Load("Sounds/coin.wav");
                audio.Load("/abs/é ✓|x|.ogg");
                audio.Load("");
            },
            "SOUND|1|Sounds/coin.wav\nSOUND|2|/abs/é ✓|x|.ogg\nSOUND|3|\n"),
        ["a lone surrogate is U+FFFD"] = (audio => audio.Load("a\uD800.wav"), "SOUND|1|a\uFFFD.wav\n"),
        ["play once, loop"] = (
            audio =>
            {
                int id = audio.Load("a");
                audio.Play(id, 1, 0, false);
                audio.Play(id, 0.75f, 0, true);
            },
            "SOUND|1|a\nPLAY|1|1|0|0\nPLAY|1|0.75|0|1\n"),
        // Floats as in RECT: the short way that reads back.
        ["floats"] = (
            audio =>
            {
                int id = audio.Load("a");
                audio.Play(id, 0.1f, -0.25f, false);
                audio.Play(id, 1e-5f, 1e-7f, false);
                audio.SetVolume(id, 3.3333333f);
            },
            "SOUND|1|a\nPLAY|1|0.1|-0.25|0\nPLAY|1|1E-05|1E-07|0\nVOLUME|1|3.3333333\n"),
        ["clamped to their ranges, -0 as 0"] = (
            audio =>
            {
                int id = audio.Load("a");
                audio.Play(id, 10, -3, false);
                audio.Play(id, -1, 5, false);
                audio.Play(id, -0f, -0f, false);
                audio.Play(id, float.MaxValue, float.MinValue, true);
                audio.SetVolume(id, 4.0001f);
                audio.SetVolume(id, -0f);
                audio.SetMasterVolume(-2);
                audio.SetMasterVolume(100);
            },
            "SOUND|1|a\nPLAY|1|4|-1|0\nPLAY|1|0|1|0\nPLAY|1|0|0|0\nPLAY|1|4|-1|1\nVOLUME|1|4\nVOLUME|1|0\nMASTER|0\nMASTER|4\n"),
        ["stop, volume, master, free"] = (
            audio =>
            {
                int id = audio.Load("a");
                audio.Stop(id);
                audio.SetVolume(id, 2.5f);
                audio.SetMasterVolume(0.25f);
                audio.Free(id);
            },
            "SOUND|1|a\nSTOP|1\nVOLUME|1|2.5\nMASTER|0.25\nSOUND_FREE|1\n"),
        // A freed id, or one never loaded, says nothing more; the master volume needs no sound.
        ["after free, unknown ids"] = (
            audio =>
            {
                int id = audio.Load("a");
                audio.Free(id);
                audio.Free(id);
                audio.Play(id, 1, 0, false);
                audio.Stop(id);
                audio.SetVolume(id, 1);
                audio.Play(7, 1, 0, false);
                audio.Stop(0);
                audio.Free(-1);
                audio.SetMasterVolume(1);
            },
            "SOUND|1|a\nSOUND_FREE|1\nMASTER|1\n"),
    };

    public static TheoryData<string> Lines() => new(Cases.Keys);

    [Theory]
    [MemberData(nameof(Lines))]
    public void SoundCallsAreTheirLines(string what) => Assert.Equal(Cases[what].Expected, Written(Cases[what].Calls));

    [Fact]
    public void NaNAndInfinitiesSendNothingWithOneWarningForTheRun()
    {
        float[] bad = [float.NaN, float.PositiveInfinity, float.NegativeInfinity];
        Assert.Equal(
            NotFinite + "SOUND|1|a\nPLAY|1|1|0|0\n",
            Written((IGameAudio audio) =>
            {
                int id = audio.Load("a");
                foreach (float value in bad)
                {
                    audio.Play(id, value, 0, false);
                    audio.Play(id, 1, value, true);
                    audio.SetVolume(id, value);
                    audio.SetMasterVolume(value);
                }

                audio.Play(id, 1, 0, false);
            }));
    }

    [Theory]
    [InlineData(null)]
    [InlineData("1:sound")]
    [InlineData("2:quit,input,alpha,window,text")]
    public void WithoutSoundAgreedEveryCallWorksSendsNothingAndWarnsOnce(string? offer)
    {
        var ids = new List<int>();
        Assert.Equal(
            Unsupported + "RECT|1|1|1|1|255|0|0\n",
            Written(
                (ProtocolWriter writer) =>
                {
                    SoundLines audio = writer.Sounds;
                    for (int i = 0; i < 3; i++)
                    {
                        int id = audio.Load("a.wav");
                        ids.Add(id);
                        audio.Play(id, float.NaN, 0, false);
                        audio.Play(id, 1, 0, true);
                        audio.Stop(id);
                        audio.SetVolume(id, 2);
                        audio.SetMasterVolume(2);
                        audio.Free(id);
                        audio.Load("line\nbreak");
                    }

                    writer.FillRect(1, 1, 1, 1, Color.Red);
                },
                offer));
        Assert.Equal(new[] { 1, 3, 5 }, ids);
    }

    [Fact]
    public void APathWithALineBreakIsOneErrorLineAndItsSoundIsSilent()
    {
        Assert.Equal(
            "LOG|Error|Cannot load sound \"a\\nb.wav\": a line break in the path.\n"
            + "LOG|Error|Cannot load sound \"c\\r\": a line break in the path.\n"
            + "SOUND|3|ok\n",
            Written((IGameAudio audio) =>
            {
                int id = audio.Load("a\nb.wav");
                audio.Play(id, 1, 0, false);
                audio.Stop(id);
                audio.Free(id);
                audio.Load("c\r");
                audio.Load("ok");
            }));
    }

    [Fact]
    public void LinesOfCallsBeforeOpenAreHeldAndGoOutFirstInOrder()
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream) { Level = ProtocolLevel.Parse("2:sound") };
        SoundLines audio = writer.Sounds;
        // The game's constructor, before READY: on the main thread and on one of its own.
        int first = audio.Load("first.wav");
        audio.Play(first, 0.5f, 0, true);
        var thread = new Thread(() => audio.Load("second.wav"));
        thread.Start();
        thread.Join();
        audio.SetMasterVolume(0.5f);
        audio.Free(first);
        writer.WriteToken("READY"u8);
        Assert.True(writer.Flush());
        Assert.Equal("READY\n", Encoding.UTF8.GetString(stream.ToArray()));

        writer.Sounds.Open();
        writer.Sounds.Open();
        audio.Play(2, 1, 0, false);
        writer.FillRect(0, 0, 1, 1, Color.Red);
        Assert.True(writer.Flush());
        Assert.Equal(
            "READY\nSOUND|1|first.wav\nPLAY|1|0.5|0|1\nSOUND|2|second.wav\nMASTER|0.5\nSOUND_FREE|1\nPLAY|2|1|0|0\nRECT|0|0|1|1|255|0|0\n",
            Encoding.UTF8.GetString(stream.ToArray()));
    }

    [Fact]
    public void ASoundLoadedOnAnotherThreadIsLoadedBeforeTheMainThreadPlaysIt()
    {
        Assert.Equal(
            "RECT|1|1|1|1|255|0|0\nSOUND|1|from a thread\nPLAY|1|1|0|0\nRECT|2|2|2|2|0|0|255\nSTOP|1\n",
            Written((ProtocolWriter writer) =>
            {
                SoundLines audio = writer.Sounds;
                writer.FillRect(1, 1, 1, 1, Color.Red);
                int id = 0;
                var thread = new Thread(() => id = audio.Load("from a thread"));
                thread.Start();
                thread.Join();
                audio.Play(id, 1, 0, false);
                thread = new Thread(() =>
                {
                    writer.FillRect(2, 2, 2, 2, Color.Blue);
                    audio.Stop(id);
                });
                thread.Start();
                thread.Join();
            }));
    }

    [Fact]
    public void IdsCountUpFromOneAcrossThreadsAndEachLoadIsOneLine()
    {
        const int Threads = 8;
        const int Each = 200;
        var given = new ConcurrentDictionary<int, string>();
        string text = Written((IGameAudio audio) =>
        {
            using var go = new ManualResetEventSlim();
            var threads = Enumerable.Range(0, Threads).Select(t => new Thread(() =>
            {
                go.Wait();
                for (int i = 0; i < Each; i++)
                {
                    string path = $"t{t}/{i}.wav";
                    int id = audio.Load(path);
                    Assert.True(given.TryAdd(id, path));
                    audio.Play(id, 1, 0, false);
                }
            })).ToList();
            threads.ForEach(thread => thread.Start());
            go.Set();
            threads.ForEach(thread => thread.Join());
        });

        Assert.Equal(Enumerable.Range(1, Threads * Each), given.Keys.Order());
        string[] lines = text.TrimEnd('\n').Split('\n');
        Assert.Equal(2 * Threads * Each, lines.Length);
        var loadedAt = new Dictionary<int, int>();
        for (int at = 0; at < lines.Length; at++)
        {
            string[] fields = lines[at].Split('|');
            int id = int.Parse(fields[1], CultureInfo.InvariantCulture);
            if (fields[0] == "SOUND")
            {
                Assert.Equal(given[id], fields[2]);
                loadedAt.Add(id, at);
            }
            else
            {
                // Each thread plays what it loaded: the load is out before.
                Assert.Equal(("PLAY", true), (fields[0], loadedAt.ContainsKey(id)));
            }
        }
    }

    [Fact]
    public void FreeingARangeFreesTheLoadedSoundsInItInOrder()
    {
        Assert.Equal(
            "SOUND|1|a\nSOUND|2|b\nSOUND|3|c\nSOUND|4|d\nSOUND_FREE|2\nSOUND_FREE|1\nSOUND_FREE|3\nSOUND_FREE|4\n",
            Written((IGameAudio audio) =>
            {
                var sounds = (SoundLines)audio;
                foreach (string path in new[] { "a", "b", "c", "d" })
                {
                    audio.Load(path);
                }

                audio.Free(2);
                Assert.Equal(5, sounds.NextId);
                sounds.FreeLoaded(0, 4);
                sounds.FreeLoaded(0, 4);
                sounds.FreeLoaded(4, long.MaxValue);
            }));
    }

    [Fact]
    public void PastTheLastIdSoundsAreSilentWithOneWarning()
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream) { Level = ProtocolLevel.Parse("2:sound") };
        var audio = new SoundLines(writer, firstId: int.MaxValue);
        audio.Open();
        int last = audio.Load("last");
        int[] beyond = [audio.Load("beyond"), audio.Load("further")];
        audio.Play(last, 1, 0, false);
        audio.Play(beyond[0], 1, 0, false);
        Assert.True(writer.Flush());
        Assert.Equal(int.MaxValue, last);
        Assert.Equal(new[] { 0, 0 }, beyond);
        Assert.Equal(
            "LOG|Warn|More than 2147483647 sounds were loaded in this run; the later ones are silent.\nSOUND|2147483647|last\nPLAY|2147483647|1|0|0\n",
            Encoding.UTF8.GetString(stream.ToArray()));
    }

    [Fact]
    public void TheClampsKeepTheirRangesAndNaN()
    {
        Assert.Equal(
            new[] { 0f, 0f, 0f, 0.5f, 4f, 4f, 4f },
            new[] { float.NegativeInfinity, -1f, -0f, 0.5f, 4f, 4.5f, float.PositiveInfinity }.Select(Audio.ClampVolume));
        Assert.Equal(
            new[] { -1f, -1f, 0f, 0.25f, 1f, 1f },
            new[] { float.NegativeInfinity, -1.5f, -0f, 0.25f, 1.5f, float.PositiveInfinity }.Select(Audio.ClampPan));
        Assert.False(float.IsNegative(Audio.ClampVolume(-0f)) || float.IsNegative(Audio.ClampPan(-0f)));
        Assert.True(float.IsNaN(Audio.ClampVolume(float.NaN)) && float.IsNaN(Audio.ClampPan(float.NaN)));
    }
}

/// <summary>Sound through the real host process: the API's calls as the engine receives them.</summary>
public sealed class SoundHostTests
{
    private const string NotFinite = "LOG|Warn|Sound volumes and pans must be finite numbers; a call given NaN or an infinity does nothing.";
    private const string First = "LOG|Info|Sound \"Sounds/first.wav\" volume 4";

    [Fact]
    public void EverySoundCallReachesTheEngineInOrderAlsoFromTheConstructorAndOtherThreads()
    {
        using HostProcess host = HostProcess.StartTestGame("SoundGame", "2:quit,input,alpha,window,text,sound", null);
        // Nothing of the constructor's before READY: the engine has not agreed yet.
        Assert.Equal(new[] { "PROTOCOL|2|quit,input,alpha,window,text,sound" }, host.ReadUntil("READY"));
        host.Send("START");
        Assert.Equal(
            new[] { "SOUND|1|Sounds/first.wav", "PLAY|1|0.5|-0.25|0", "SOUND|2|Sounds/second.wav", "MASTER|0.8", "SOUND|3|/sounds/ünï|code.ogg", "PLAY|3|2|0|1" },
            host.ReadUntil("STARTED"));
        Assert.Equal(
            new[] { First, NotFinite, First, "LOG|Info|master 0", "VOLUME|1|4", "PLAY|1|0|1|0", "VOLUME|2|0", "MASTER|0", "STOP|1" },
            host.Frame());
        // Disposed: freed once, and nothing more about it.
        Assert.Equal(new[] { First, "SOUND_FREE|1" }, host.Frame());
        Assert.Equal(
            new[]
            {
                "LOG|Info|null path refused",
                "LOG|Error|Cannot load sound \"bad\\r\\npath.wav\": a line break in the path.",
                // A file that is not there is the engine's to report.
                "SOUND|5|missing.wav",
                "PLAY|5|1|0|0",
            },
            host.Frame());
        Assert.Empty(host.Frame());
        host.Send("SHUTDOWN");
        Assert.Empty(host.ReadToEnd());
        host.WaitForExit();
        Assert.Equal((0, ""), (host.ExitCode, host.StandardError));
    }

    [Theory]
    [InlineData(null, new string[0])]
    [InlineData("2:quit,input,alpha,window,text", new[] { "PROTOCOL|2|quit,input,alpha,window,text" })]
    public void OnAnEngineWithoutSoundTheGameRunsAsEverWithOneWarning(string? offer, string[] answer)
    {
        using HostProcess host = HostProcess.StartTestGame("SoundGame", offer, null);
        Assert.Equal(
            new[] { "LOG|Warn|Playing sound needs an engine that offers it; sounds are silent here." }.Concat(answer),
            host.ReadUntil("READY"));
        host.Send("START");
        Assert.Empty(host.ReadUntil("STARTED"));
        // The getters still read what the game set, clamped.
        Assert.Equal(new[] { First, First, "LOG|Info|master 0" }, host.Frame());
        Assert.Equal(new[] { First }, host.Frame());
        Assert.Equal(new[] { "LOG|Info|null path refused" }, host.Frame());
        // Not agreed, a sound line from the engine is a command this host does not know.
        host.Send("SOUND|1|x");
        Assert.Equal(new[] { "ERROR|Unknown command from the engine: 'SOUND|1|x'" }, host.Frame());
        host.Send("SHUTDOWN");
        host.WaitForExit();
        Assert.Equal((0, ""), (host.ExitCode, host.StandardError));
    }

    public static TheoryData<string, string, string[]> Reloads() => new()
    {
        {
            "the new build starts",
            "",
            // The new build's constructor loads before the old game shuts down; the old sound is freed after.
            new[] { "LOG|Info|shutdown v1", "LOG|Info|start v2", "<reloaded>", "SOUND|2|v2.ogg", "SOUND_FREE|1", "PLAY|2|1|0|1", "RECT|2|0|1|1|255|255|255" }
        },
        {
            "the new build's Start throws",
            "throw new InvalidOperationException(\"start v2 failed\");",
            // Its sound goes too, and the old game, made again, loads its own again.
            new[]
            {
                "LOG|Info|shutdown v1", "LOG|Info|start v2", "<error>", "LOG|Info|start v1",
                "SOUND|2|v2.ogg", "SOUND_FREE|1", "PLAY|2|1|0|1", "SOUND|3|v1.ogg", "SOUND_FREE|2", "PLAY|3|1|0|1", "RECT|1|0|1|1|255|255|255",
            }
        },
    };

    [Theory]
    [MemberData(nameof(Reloads))]
    public void AReloadFreesTheReplacedGamesSounds(string what, string start, string[] expected)
    {
        static byte[] Build(int version, string start = "") => GameBuilds.Game(
            version, start: "music.Loop(); " + start, members: $"private readonly Sound music = Sound.Load(\"v{version}.ogg\");");

        using var folder = new TempFolder();
        string bin = Path.Combine(folder.Path, "bin");
        Directory.CreateDirectory(bin);
        string gamePath = Path.Combine(bin, "ReloadGame.dll");
        File.WriteAllBytes(gamePath, Build(1));
        using HostProcess host = HostProcess.StartWithEnvironment(
            new Dictionary<string, string?> { ["VANTOREL_PROTOCOL"] = "2:sound" }, folder.Path, gamePath, "ReloadGame.Main");
        host.ReadUntil("READY");
        host.Send("START");
        Assert.Equal(new[] { "LOG|Info|start v1", "SOUND|1|v1.ogg", "PLAY|1|1|0|1" }, host.ReadUntil("STARTED"));
        Assert.Equal(new[] { "RECT|1|0|1|1|255|255|255" }, host.Frame());

        File.WriteAllBytes(gamePath, Build(2, start));
        List<string> swap;
        var clock = Stopwatch.StartNew();
        do
        {
            Assert.True(clock.Elapsed < TimeSpan.FromSeconds(15), what + ": the new build never went in");
            Thread.Sleep(10);
            swap = host.Frame();
        }
        while (swap.Count == 1);

        List<string> shown = swap.Select(line =>
            line.StartsWith("NOTICE|Info|Reloaded ReloadGame in ", StringComparison.Ordinal) ? "<reloaded>"
            : line.StartsWith("ERROR|Reload of ReloadGame failed, the old game keeps running: ReloadGame.Main.Start threw", StringComparison.Ordinal) ? "<error>"
            : line).ToList();
        Assert.True(expected.SequenceEqual(shown), what + ":\n" + string.Join("\n", swap));
        Assert.Equal(new[] { expected[^1] }, host.Frame());
    }
}

/// <summary>BasicGame's sound: its own file, loaded at start, played when a square is collected.</summary>
public sealed class BasicGameSoundTests
{
    private static string Folder => Path.Combine(TestPaths.SamplesFolder, "BasicGame");

    [Fact]
    public void TheCollectSoundIsAShortMonoPcmWave()
    {
        byte[] file = File.ReadAllBytes(Path.Combine(Folder, "Sounds", "collect.wav"));
        ReadOnlySpan<byte> wave = file;
        Assert.Equal(("RIFF", "WAVE", "fmt ", "data"), (Ascii(wave[..4]), Ascii(wave[8..12]), Ascii(wave[12..16]), Ascii(wave[36..40])));
        Assert.Equal(file.Length - 8, BinaryPrimitives.ReadInt32LittleEndian(wave[4..]));
        // PCM, one channel, 16 bits.
        Assert.Equal((1, 1, 16), (BinaryPrimitives.ReadInt16LittleEndian(wave[20..]), BinaryPrimitives.ReadInt16LittleEndian(wave[22..]), BinaryPrimitives.ReadInt16LittleEndian(wave[34..])));
        int rate = BinaryPrimitives.ReadInt32LittleEndian(wave[24..]);
        int dataBytes = BinaryPrimitives.ReadInt32LittleEndian(wave[40..]);
        Assert.Equal(file.Length - 44, dataBytes);
        double seconds = dataBytes / 2.0 / rate;
        Assert.InRange(seconds, 0.05, 0.5);

        // A tone that starts and ends quietly (no click), and is clearly heard between.
        short[] samples = Enumerable.Range(0, dataBytes / 2).Select(i => BinaryPrimitives.ReadInt16LittleEndian(file.AsSpan(44 + 2 * i))).ToArray();
        Assert.InRange(samples.Max(sample => Math.Abs((int)sample)), 8000, 32767);
        Assert.InRange(Math.Abs((int)samples[0]), 0, 200);
        Assert.InRange(Math.Abs((int)samples[^1]), 0, 200);
    }

    [Fact]
    public void BasicGameLoadsItsSoundAndPlaysItPannedToTheSquareWhenOneIsCollected()
    {
        byte[] project = File.ReadAllBytes(Path.Combine(Folder, "project.json"));
        Assert.True(ProjectFile.TryGetString(project, "mainAssembly", out string assembly));
        Assert.True(ProjectFile.TryGetString(project, "mainClass", out string mainClass));
        using HostProcess host = HostProcess.StartWithEnvironment(
            new Dictionary<string, string?> { ["VANTOREL_PROTOCOL"] = "2:sound" }, Folder, Path.Combine(Folder, assembly), mainClass);
        host.ReadUntil("READY");
        host.Send("START");
        List<string> start = host.ReadUntil("STARTED");
        Assert.Equal("SOUND|1|Sounds/collect.wav", Assert.Single(start, line => !line.StartsWith("LOG|", StringComparison.Ordinal)));
        Assert.True(File.Exists(Path.Combine(Folder, "Sounds", "collect.wav")));

        // The way to the first square, at (600, 150): its middle is 610 of 800, so the pan is 0.525.
        var seen = new List<string>();
        for (int i = 0; i < 8; i++)
        {
            List<string> frame = host.Frame("0.1", i < 5 ? "38,39" : "39");
            Assert.Equal(frame.Contains("LOG|Info|Collected square 1."), frame.Contains("PLAY|1|1|0.525|0"));
            seen.AddRange(frame);
        }

        Assert.Single(seen, line => line.StartsWith("PLAY|", StringComparison.Ordinal));
        Assert.Single(seen, line => line == "LOG|Info|Collected square 1.");
    }

    private static string Ascii(ReadOnlySpan<byte> bytes) => Encoding.ASCII.GetString(bytes);
}
