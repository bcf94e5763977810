using System;
using System.Collections.Generic;
using System.Linq;
using System.Text;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

/// <summary>The KEYS line the engine sends before a FRAME, and what a game makes of it through the real host.</summary>
public sealed class KeysLineTests
{
    private static (byte[] Presses, byte[] Repeats, bool Parsed, string Error) Parse(byte[] line)
    {
        var presses = new byte[KeyboardState.KeyCount];
        var repeats = new byte[KeyboardState.KeyCount];
        // Leftovers from an earlier line must never show through.
        Array.Fill(presses, (byte)9);
        Array.Fill(repeats, (byte)9);
        bool parsed = KeysLine.TryParse(line, presses, repeats, out string error);
        return (presses, repeats, parsed, error);
    }

    private static string Counted(byte[] presses, byte[] repeats) =>
        string.Join(",", Enumerable.Range(0, KeyboardState.KeyCount).Where(code => presses[code] != 0 || repeats[code] != 0)
            .Select(code => $"{code}:{presses[code]}:{repeats[code]}"));

    [Theory]
    [InlineData("KEYS|65:1:0", "65:1:0")]
    [InlineData("KEYS|8:0:2,65:3:0", "8:0:2,65:3:0")]
    [InlineData("KEYS|0:1:0,9:0:1,99:255:255,255:1:1", "0:1:0,9:0:1,99:255:255,255:1:1")]
    // Any order, leading zeros, and entries of zeros (which the engine leaves out) are read as they say.
    [InlineData("KEYS|65:1:0,8:0:2", "8:0:2,65:1:0")]
    [InlineData("KEYS|065:001:000", "65:1:0")]
    [InlineData("KEYS|7:0:0", "")]
    [InlineData("KEYS|", "")]
    public void GoodLinesGiveEveryCount(string line, string expected)
    {
        (byte[] presses, byte[] repeats, bool parsed, string error) = Parse(Encoding.ASCII.GetBytes(line));
        Assert.True(parsed, error);
        Assert.Equal(expected, Counted(presses, repeats));
    }

    [Theory]
    [InlineData("KEY|65:1:0", "not a KEYS line")]
    [InlineData("KEYS|65", "an entry of 1 field where 3 belong")]
    [InlineData("KEYS|65:1", "an entry of 2 fields where 3 belong")]
    [InlineData("KEYS|65:1:0:0", "an entry of more than three fields")]
    [InlineData("KEYS|256:1:0", "a key code that is not a number from 0 to 255")]
    [InlineData("KEYS|-1:1:0", "a key code that is not")]
    [InlineData("KEYS|:1:0", "a key code that is not")]
    [InlineData("KEYS|1000:1:0", "a key code that is not")]
    [InlineData("KEYS|65:256:0", "a press count that is not a number from 0 to 255")]
    [InlineData("KEYS|65: 1:0", "a press count that is not")]
    [InlineData("KEYS|65:+1:0", "a press count that is not")]
    [InlineData("KEYS|65:1:", "a repeat count that is not")]
    [InlineData("KEYS|65:1:0 ", "a repeat count that is not")]
    [InlineData("KEYS|65:1:x", "a repeat count that is not")]
    [InlineData("KEYS|65:1:0,", "ends with a comma")]
    [InlineData("KEYS|,65:1:0", "an entry of 1 field")]
    [InlineData("KEYS|65:1:0,,8:1:0", "an entry of 1 field")]
    [InlineData("KEYS|65:1:0,65:2:0", "counts key 65 twice")]
    [InlineData("KEYS|65:1:0|", "a repeat count that is not")]
    public void MalformedLinesAreRefusedWholeWithTheFaultNamed(string line, string fragment)
    {
        (byte[] presses, byte[] repeats, bool parsed, string error) = Parse(Encoding.ASCII.GetBytes(line));
        Assert.False(parsed);
        Assert.Contains(fragment, error, StringComparison.Ordinal);
        Assert.Equal("", Counted(presses, repeats));
    }

    [Fact]
    public void TheLongestLineIsReadAndAHugeOneIsRefusedShortly()
    {
        string longest = "KEYS|" + string.Join(",", Enumerable.Range(0, 256).Select(code => $"{code}:255:255"));
        Assert.Equal(2966, longest.Length);
        (byte[] presses, byte[] repeats, bool parsed, _) = Parse(Encoding.ASCII.GetBytes(longest));
        Assert.True(parsed);
        Assert.All(presses.Concat(repeats), count => Assert.Equal(255, count));

        string huge = "KEYS|" + string.Join(",", Enumerable.Repeat("1:1:1", 1_000_000));
        (_, _, bool hugeParsed, string error) = Parse(Encoding.ASCII.GetBytes(huge));
        Assert.False(hugeParsed);
        Assert.InRange(error.Length, 1, 400);
    }

    /// <summary>
    /// Lines made from good ones by random cuts, swaps and inserted bytes: the parser never throws,
    /// a line it takes gives exactly what a line written back from its counts gives, and a line it
    /// refuses leaves nothing counted.
    /// </summary>
    [Fact]
    public void RandomLinesNeverThrowAndWhatParsesIsWhatItSays()
    {
        var random = new Random(20270103);
        byte[] pieces = "0123456789:,|-+ KEYS\xff\n"u8.ToArray();
        int parsedCount = 0;
        for (int round = 0; round < 50_000; round++)
        {
            var line = new List<byte>(Encoding.ASCII.GetBytes("KEYS|"));
            int entries = random.Next(0, round % 100 == 0 ? 300 : 6);
            for (int i = 0; i < entries; i++)
            {
                line.AddRange(Encoding.ASCII.GetBytes((i > 0 ? "," : "") + $"{random.Next(0, 300)}:{random.Next(0, 270)}:{random.Next(0, 270)}"));
            }

            for (int mutations = random.Next(0, 4); mutations > 0 && line.Count > 0; mutations--)
            {
                int at = random.Next(line.Count);
                switch (random.Next(3))
                {
                    case 0:
                        line.RemoveAt(at);
                        break;
                    case 1:
                        line[at] = pieces[random.Next(pieces.Length)];
                        break;
                    default:
                        line.Insert(at, pieces[random.Next(pieces.Length)]);
                        break;
                }
            }

            byte[] bytes = line.ToArray();
            (byte[] presses, byte[] repeats, bool parsed, string error) = Parse(bytes);
            if (!parsed)
            {
                Assert.Equal("", Counted(presses, repeats));
                Assert.False(string.IsNullOrEmpty(error));
                continue;
            }

            parsedCount++;
            string again = "KEYS|" + Counted(presses, repeats);
            (byte[] pressesAgain, byte[] repeatsAgain, bool parsedAgain, _) = Parse(Encoding.ASCII.GetBytes(again));
            Assert.True(parsedAgain, again);
            Assert.Equal(presses, pressesAgain);
            Assert.Equal(repeats, repeatsAgain);
            // Every entry the parser took was in the line as written.
            string text = Encoding.Latin1.GetString(bytes);
            foreach (string entry in Counted(presses, repeats).Split(',', StringSplitOptions.RemoveEmptyEntries))
            {
                string[] fields = entry.Split(':');
                Assert.Contains(text[5..].Split(','), written => written.Split(':').Select(f => int.TryParse(f, out int v) ? v : -1).SequenceEqual(fields.Select(int.Parse)));
            }
        }

        Assert.InRange(parsedCount, 1000, 50_000); // the mutations leave many lines whole
    }

    private static HostProcess StartKeyCountGame(string? offer)
    {
        HostProcess host = HostProcess.StartTestGame("KeyCountGame", offer, null);
        host.ReadUntil("READY");
        host.Send("START");
        Assert.Equal(new[] { "LOG|Info|key counts started" }, host.ReadUntil("STARTED"));
        return host;
    }

    private static string Seen(string a, string back, string totals) => $"LOG|Info|keys A {a} Back {back} totals {totals}";

    [Fact]
    public void AGameCountsEveryTapAndSeesRepeatsWhereAsked()
    {
        using HostProcess host = StartKeyCountGame("2:input,keys");
        (string? Keys, string Held, string[] Expected)[] frames =
        [
            // Three taps between two frames: one code in FRAME, three presses.
            ("KEYS|65:3:0", "65", [Seen("3 DPT", "0 -", "A 3 in 1 Back 0 repeats 0")]),
            // Tapped again in the next frame: pressed again, though down in both.
            ("KEYS|65:1:0", "65", [Seen("1 DPT", "0 -", "A 4 in 2 Back 0 repeats 0")]),
            (null, "", [Seen("0 R", "0 -", "A 4 in 2 Back 0 repeats 0")]),
            // Backspace held: pressed once, then only its repeats, which only the repeat flag sees.
            ("KEYS|8:1:0", "8", [Seen("0 -", "1 DPT", "A 4 in 2 Back 1 repeats 0")]),
            (null, "8", [Seen("0 -", "0 D", "A 4 in 2 Back 1 repeats 0")]),
            ("KEYS|8:0:2", "8", [Seen("0 -", "0 DT", "A 4 in 2 Back 1 repeats 1")]),
            // A bad line: one error, and the frame's presses are its edges.
            ("KEYS|8:0:x,65:2:0", "8,65",
            [
                "ERROR|Malformed key counts skipped: KEYS line with a repeat count that is not a number from 0 to 255: '8:0:x' in 'KEYS|8:0:x,65:2:0'",
                Seen("1 DPT", "0 D", "A 5 in 3 Back 1 repeats 1"),
            ]),
            // Counts last one frame, even when the FRAME that took them was malformed.
            ("KEYS|65:2:0", "x", ["ERROR|Malformed frame skipped: FRAME line with a key code that is not a number from 0 to 255: 'x' in 'FRAME|0.0166667|x'"]),
            (null, "8,65", [Seen("0 D", "0 D", "A 5 in 3 Back 1 repeats 1")]),
        ];
        foreach ((string? keys, string held, string[] expected) in frames)
        {
            if (keys is not null)
            {
                host.Send(keys);
            }

            Assert.Equal(expected, host.Frame(keys: held));
        }
    }

    [Theory]
    [InlineData(null)]
    [InlineData("2:quit,input,alpha,window,text,image,sound")]
    public void WithoutTheFeatureTheLineIsAnUnknownCommandAndPressesAreEdges(string? offer)
    {
        using HostProcess host = StartKeyCountGame(offer);
        host.Send("KEYS|65:3:0");
        Assert.Equal(
            new[] { "ERROR|Unknown command from the engine: 'KEYS|65:3:0'", Seen("1 DPT", "0 -", "A 1 in 1 Back 0 repeats 0") },
            host.Frame(keys: "65"));
        // A tap in the next frame too looks like a held key: the edge is all there is.
        Assert.Equal(new[] { Seen("0 D", "0 -", "A 1 in 1 Back 0 repeats 0") }, host.Frame(keys: "65"));
    }

    [Fact]
    public void TheHostTakesUpKeysWhenOffered()
    {
        using HostProcess host = HostProcess.StartTestGame("KeyCountGame", "2:quit,input,alpha,window,text,image,sound,keys", null);
        Assert.Equal(new[] { "PROTOCOL|2|quit,input,alpha,window,text,image,sound,keys" }, host.ReadUntil("READY"));
    }
}
