using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Text;
using System.Threading;
using System.Threading.Tasks;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

/// <summary>Image files' first bytes, as the tests write them: just enough of each format for its header.</summary>
internal static class ImageBytes
{
    public static byte[] Png(uint width, uint height, string chunk = "IHDR")
    {
        var bytes = new List<byte> { 0x89, (byte)'P', (byte)'N', (byte)'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13 };
        bytes.AddRange(Encoding.ASCII.GetBytes(chunk));
        bytes.AddRange(BigEndian(width));
        bytes.AddRange(BigEndian(height));
        // Depth 8, RGBA, then a CRC nobody checks here.
        bytes.AddRange(new byte[] { 8, 6, 0, 0, 0, 1, 2, 3, 4 });
        return bytes.ToArray();
    }

    public static byte[] Gif(string version, ushort width, ushort height) =>
        [.. Encoding.ASCII.GetBytes(version), .. Little16(width), .. Little16(height), 0xF7, 0, 0];

    /// <summary>A BMP file header and the start of an info header of <paramref name="infoSize"/> bytes.</summary>
    public static byte[] Bmp(uint infoSize, int width, int height)
    {
        var bytes = new byte[14 + 40];
        bytes[0] = (byte)'B';
        bytes[1] = (byte)'M';
        BinaryPrimitives.WriteUInt32LittleEndian(bytes.AsSpan(14), infoSize);
        if (infoSize == 12)
        {
            BinaryPrimitives.WriteUInt16LittleEndian(bytes.AsSpan(18), (ushort)width);
            BinaryPrimitives.WriteUInt16LittleEndian(bytes.AsSpan(20), (ushort)height);
        }
        else
        {
            BinaryPrimitives.WriteInt32LittleEndian(bytes.AsSpan(18), width);
            BinaryPrimitives.WriteInt32LittleEndian(bytes.AsSpan(22), height);
        }

        return bytes;
    }

    public static byte[] Tga(byte mapType, byte imageType, byte depth, ushort width, ushort height, byte mapDepth = 0)
    {
        var bytes = new byte[18 + 4];
        bytes[1] = mapType;
        bytes[2] = imageType;
        bytes[7] = mapDepth;
        BinaryPrimitives.WriteUInt16LittleEndian(bytes.AsSpan(12), width);
        BinaryPrimitives.WriteUInt16LittleEndian(bytes.AsSpan(14), height);
        bytes[16] = depth;
        bytes[17] = 8;
        return bytes;
    }

    /// <summary>The start-of-image marker, then the given segments (marker code, payload), then the rest.</summary>
    public static byte[] Jpeg(params (byte Marker, byte[] Payload)[] segments)
    {
        var bytes = new List<byte> { 0xFF, 0xD8 };
        foreach ((byte marker, byte[] payload) in segments)
        {
            bytes.Add(0xFF);
            bytes.Add(marker);
            if (marker is not (0x01 or 0xD9 or (>= 0xD0 and <= 0xD7)))
            {
                bytes.AddRange(BigEndian16((ushort)(payload.Length + 2)));
            }

            bytes.AddRange(payload);
        }

        return bytes.ToArray();
    }

    /// <summary>A frame header's payload: precision 8, the height, the width, one component.</summary>
    public static byte[] Frame(ushort width, ushort height) => [8, .. BigEndian16(height), .. BigEndian16(width), 1, 1, 0x11, 0];

    public static byte[] Jfif => [(byte)'J', (byte)'F', (byte)'I', (byte)'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0];

    private static byte[] BigEndian(uint value) => [(byte)(value >> 24), (byte)(value >> 16), (byte)(value >> 8), (byte)value];

    private static byte[] BigEndian16(ushort value) => [(byte)(value >> 8), (byte)value];

    private static byte[] Little16(ushort value) => [(byte)value, (byte)(value >> 8)];
}

/// <summary>The size read from each format's header, and nothing from anything else.</summary>
public sealed class ImageHeaderTests
{
    public static TheoryData<string, byte[], int, int> Headers()
    {
        byte[] png = ImageBytes.Png(3, 2);
        byte[] bigSegment = new byte[65533];
        return new()
        {
            { "png", png, 3, 2 },
            { "png at the most", ImageBytes.Png(int.MaxValue, 1), int.MaxValue, 1 },
            { "png past 2^31 - 1", ImageBytes.Png(0x8000_0000, 1), 0, 0 },
            { "png 4294967295 high", ImageBytes.Png(1, uint.MaxValue), 0, 0 },
            { "png of width 0", ImageBytes.Png(0, 5), 0, 0 },
            { "png cut in its height", png[..23], 0, 0 },
            { "png cut before IHDR", png[..8], 0, 0 },
            { "png without IHDR first", ImageBytes.Png(3, 2, "IDAT"), 0, 0 },
            { "gif87a", ImageBytes.Gif("GIF87a", 640, 480), 640, 480 },
            { "gif89a at the most", ImageBytes.Gif("GIF89a", 65535, 65535), 65535, 65535 },
            { "gif of height 0", ImageBytes.Gif("GIF89a", 4, 0), 0, 0 },
            { "gif of another version", ImageBytes.Gif("GIF90a", 4, 4), 0, 0 },
            { "gif cut in its height", ImageBytes.Gif("GIF89a", 4, 4)[..9], 0, 0 },
            { "bmp", ImageBytes.Bmp(40, 5, 7), 5, 7 },
            { "bmp top-down", ImageBytes.Bmp(124, 5, -7), 5, 7 },
            { "bmp os/2", ImageBytes.Bmp(12, 300, 200), 300, 200 },
            { "bmp os/2 v2", ImageBytes.Bmp(64, 9, 8), 9, 8 },
            { "bmp of height -2^31", ImageBytes.Bmp(40, 5, int.MinValue), 0, 0 },
            { "bmp of negative width", ImageBytes.Bmp(40, -5, 7), 0, 0 },
            { "bmp with an unknown header", ImageBytes.Bmp(500, 5, 7), 0, 0 },
            { "bmp cut in its height", ImageBytes.Bmp(40, 5, 7)[..25], 0, 0 },
            { "jpeg", ImageBytes.Jpeg((0xE0, ImageBytes.Jfif), (0xDB, new byte[65]), (0xC0, ImageBytes.Frame(800, 600))), 800, 600 },
            { "jpeg progressive", ImageBytes.Jpeg((0xC2, ImageBytes.Frame(1, 65535))), 1, 65535 },
            // A big metadata segment is stepped over, not read; the tables before the frame are no frame.
            { "jpeg after 64 KiB of metadata", ImageBytes.Jpeg((0xE1, bigSegment), (0xE2, bigSegment), (0xC4, ImageBytes.Frame(9, 9)), (0xCC, [1, 2]), (0xC1, ImageBytes.Frame(33, 44))), 33, 44 },
            { "jpeg with fill bytes", [.. ImageBytes.Jpeg((0xE0, ImageBytes.Jfif)), 0xFF, 0xFF, 0xFF, 0xC0, 0, 11, .. ImageBytes.Frame(7, 6)], 7, 6 },
            { "jpeg with markers of no segment", ImageBytes.Jpeg((0xD0, []), (0x01, []), (0xC0, ImageBytes.Frame(7, 6))), 7, 6 },
            { "jpeg of height 0 (given later)", ImageBytes.Jpeg((0xC0, ImageBytes.Frame(7, 0))), 0, 0 },
            { "jpeg scan before the frame", ImageBytes.Jpeg((0xDA, new byte[10]), (0xC0, ImageBytes.Frame(7, 6))), 0, 0 },
            { "jpeg end before the frame", ImageBytes.Jpeg((0xD9, []), (0xC0, ImageBytes.Frame(7, 6))), 0, 0 },
            { "jpeg cut in its frame", ImageBytes.Jpeg((0xC0, ImageBytes.Frame(7, 6)))[..9], 0, 0 },
            { "jpeg cut in a segment", ImageBytes.Jpeg((0xE0, ImageBytes.Jfif))[..10], 0, 0 },
            { "jpeg with a segment length of 1", [0xFF, 0xD8, 0xFF, 0xE0, 0, 1, 0xFF, 0xC0, 0, 11, .. ImageBytes.Frame(7, 6)], 0, 0 },
            { "jpeg with garbage between segments", [.. ImageBytes.Jpeg((0xE0, ImageBytes.Jfif)), 0x12, 0xFF, 0xC0, 0, 11, .. ImageBytes.Frame(7, 6)], 0, 0 },
            { "jpeg frame header too short", ImageBytes.Jpeg((0xC0, [8, 0, 6, 0])), 0, 0 },
            { "jpeg of endless empty segments", [0xFF, 0xD8, .. Enumerable.Repeat(new byte[] { 0xFF, 0xE0, 0, 2 }, 5000).SelectMany(b => b), 0xFF, 0xC0, 0, 11, .. ImageBytes.Frame(7, 6)], 0, 0 },
            { "jpeg of endless fill", [0xFF, 0xD8, .. Enumerable.Repeat((byte)0xFF, 100_000), 0xC0, 0, 11, .. ImageBytes.Frame(7, 6)], 0, 0 },
            { "tga truecolour", ImageBytes.Tga(0, 2, 32, 640, 480), 640, 480 },
            { "tga rle truecolour", ImageBytes.Tga(0, 10, 24, 1, 65535), 1, 65535 },
            { "tga colour-mapped", ImageBytes.Tga(1, 1, 8, 16, 16, mapDepth: 24), 16, 16 },
            { "tga grey", ImageBytes.Tga(0, 3, 8, 5, 4), 5, 4 },
            { "tga truecolour with an unused map", ImageBytes.Tga(1, 2, 24, 5, 4, mapDepth: 32), 5, 4 },
            { "tga colour-mapped without a map", ImageBytes.Tga(0, 1, 8, 16, 16), 0, 0 },
            { "tga with no image", ImageBytes.Tga(0, 0, 32, 5, 4), 0, 0 },
            { "tga of depth 7", ImageBytes.Tga(0, 2, 7, 5, 4), 0, 0 },
            { "tga with map type 2", ImageBytes.Tga(2, 2, 32, 5, 4), 0, 0 },
            { "tga of width 0", ImageBytes.Tga(0, 2, 32, 0, 4), 0, 0 },
            { "tga cut in its header", ImageBytes.Tga(0, 2, 32, 5, 4)[..17], 0, 0 },
            { "empty", [], 0, 0 },
            { "one byte", [0x89], 0, 0 },
            { "text", Encoding.ASCII.GetBytes("Hello, this is not an image at all, just some text."), 0, 0 },
            { "zeros", new byte[64], 0, 0 },
        };
    }

    [Theory]
    [MemberData(nameof(Headers))]
    public void TheSizeComesFromTheHeaderOrIsZero(string name, byte[] file, int width, int height)
    {
        (int gotWidth, int gotHeight) = ImageHeader.Parse(file);
        Assert.Equal((name, width, height), (name, gotWidth, gotHeight));
    }

    [Fact]
    public void AJpegIsReadBySegmentsNotWhole()
    {
        byte[] bigSegment = new byte[65533];
        byte[] file = ImageBytes.Jpeg((0xE1, bigSegment), (0xE1, bigSegment), (0xE1, bigSegment), (0xC0, ImageBytes.Frame(800, 600)));
        long read = 0;
        (int, int) size = ImageHeader.Parse((offset, destination) =>
        {
            int count = (int)Math.Clamp(file.Length - offset, 0, destination.Length);
            file.AsSpan((int)offset, count).CopyTo(destination);
            read += count;
            return count;
        });
        Assert.Equal((800, 600), size);
        Assert.InRange(read, 1, 100);
    }

    [Fact]
    public async Task FilesAreReadWithoutThrowingOrWaiting()
    {
        using var folder = new TempFolder();
        string png = folder.File("a b|é.png");
        File.WriteAllBytes(png, ImageBytes.Png(12, 34));
        Assert.Equal((12, 34), ImageHeader.ReadFile(png));
        File.WriteAllBytes(folder.File("short.gif"), ImageBytes.Gif("GIF89a", 4, 4)[..7]);
        Assert.Equal((0, 0), ImageHeader.ReadFile(folder.File("short.gif")));
        Assert.Equal((0, 0), ImageHeader.ReadFile(folder.File("missing.png")));
        Assert.Equal((0, 0), ImageHeader.ReadFile(folder.Path));
        Assert.Equal((0, 0), ImageHeader.ReadFile(""));
        Assert.Equal((0, 0), ImageHeader.ReadFile(png + "\0.bmp"));
        Assert.Equal((0, 0), ImageHeader.ReadFile(Path.Combine(png, "under a file.png")));
        if (!OperatingSystem.IsLinux())
        {
            return;
        }

        // A FIFO with no writer would block an ordinary open for ever; devices give no header.
        string fifo = folder.File("fifo.png");
        using (Process mkfifo = Process.Start("mkfifo", [fifo]))
        {
            mkfifo.WaitForExit();
            Assert.Equal(0, mkfifo.ExitCode);
        }

        foreach (string device in new[] { fifo, "/dev/zero", "/dev/null", "/dev/tty" })
        {
            Task<(int, int)> reading = Task.Run(() => ImageHeader.ReadFile(device));
            Assert.True(reading == await Task.WhenAny(reading, Task.Delay(HostProcess.ReadTimeout)), device + " hung");
            Assert.Equal((0, 0), await reading);
        }
    }

    [Fact]
    public void LoadGivesTheSizeAtOnceAndDistinctIdsFromAnyThread()
    {
        using var folder = new TempFolder();
        string bmp = folder.File("tile.bmp");
        File.WriteAllBytes(bmp, ImageBytes.Bmp(40, 16, -16));
        Image tile = Image.Load(bmp);
        Assert.Equal((16, 16, bmp), (tile.Width, tile.Height, tile.Path));
        Image missing = Image.Load(folder.File("missing.png"));
        Assert.Equal((0, 0), (missing.Width, missing.Height));
        Assert.Throws<ArgumentNullException>(() => Image.Load(null!));

        var ids = new int[8][];
        Parallel.For(0, ids.Length, thread => ids[thread] = Enumerable.Range(0, 500).Select(_ => Image.Load(bmp).Id).ToArray());
        int[] all = ids.SelectMany(i => i).ToArray();
        Assert.Equal(all.Length, all.Distinct().Count());
        Assert.All(all, id => Assert.True(id > missing.Id));
        foreach (int[] fromOneThread in ids)
        {
            Assert.Equal(fromOneThread.Order(), fromOneThread);
        }
    }
}

/// <summary>IMAGE, IMAGE_FREE and SPRITE lines, as the writer formats and orders them.</summary>
public sealed class ImageLineTests
{
    private const string Offer = "2:image";
    private const string NotSupported = "LOG|Warn|Drawing images needs an engine that offers them; DrawImage draws nothing here.\n";
    private const string NoImage = "LOG|Warn|DrawImage was given no image (null); nothing is drawn.\n";
    private const string Disposed = "LOG|Warn|DrawImage was given an image that was disposed; nothing is drawn.\n";
    private const string NotFinite = "LOG|Warn|DrawImage was given a position or size that is NaN or infinite; such images are not drawn.\n";

    private static readonly Image Sheet = new(7, "sheet.png", 64, 32);

    /// <summary>What a writer sends for <paramref name="write"/>, after READY unless <paramref name="ready"/> is false.</summary>
    private static string Written(Action<ProtocolWriter> write, string? offer = Offer, bool ready = true)
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream, initialCapacity: 16) { Level = ProtocolLevel.Parse(offer) };
        if (ready)
        {
            writer.WriteReady();
            Assert.True(writer.Flush());
            stream.SetLength(0);
        }

        write(writer);
        Assert.True(writer.Flush());
        return Encoding.UTF8.GetString(stream.ToArray());
    }

    [Fact]
    public void LoadsFreesAndSpritesGoOutAsTheirLines()
    {
        Assert.Equal(
            "IMAGE|7|sheet.png\n"
            + "IMAGE|2147483647|dir/a b|c é.png\n"
            + "SPRITE|7|0|0|64|32|10|20|64|32|255|255|255|255\n"
            + "SPRITE|7|1.5|-0|0.1|1E+10|-3.25|16777216|0.0166667|2|10|200|7|128\n"
            + "RECT|1|1|1|1|255|0|0\n"
            + "IMAGE_FREE|7\n"
            + "IMAGE_FREE|2147483647\n",
            Written(writer =>
            {
                writer.LoadImage(7, "sheet.png");
                writer.LoadImage(int.MaxValue, "dir/a b|c é.png");
                writer.DrawImage(Sheet, 0, 0, 64, 32, 10, 20, 64, 32, Color.White);
                writer.DrawImage(Sheet, 1.5f, -0f, 0.1f, 1e10f, -3.25f, 16777216f, 0.0166667f, 2, new Color(10, 200, 7, 128));
                writer.FillRect(1, 1, 1, 1, Color.Red);
                writer.FreeImage(7);
                writer.FreeImage(int.MaxValue);
            }));
    }

    private static readonly Dictionary<string, (Action<ProtocolWriter> Draw, string Expected)> Draws = new()
    {
        ["invisible tint"] = (w => w.DrawImage(Sheet, 0, 0, 64, 32, 0, 0, 64, 32, Color.White.WithAlpha(0)), ""),
        ["empty source"] = (w => w.DrawImage(Sheet, 0, 0, 0, 32, 0, 0, 64, 32, Color.White), ""),
        ["negative source"] = (w => w.DrawImage(Sheet, 0, 0, 64, -1, 0, 0, 64, 32, Color.White), ""),
        ["empty destination"] = (w => w.DrawImage(Sheet, 0, 0, 64, 32, 0, 0, -0f, 32, Color.White), ""),
        ["negative destination"] = (w => w.DrawImage(Sheet, 0, 0, 64, 32, 0, 0, 64, -0.5f, Color.White), ""),
        ["unreadable file"] = (w => w.DrawImage(new Image(8, "broken.png", 0, 0), 0, 0, 4, 4, 0, 0, 4, 4, Color.White), ""),
        ["null"] = (w => w.DrawImage(null, 0, 0, 4, 4, 0, 0, 4, 4, Color.White), NoImage),
        ["NaN source"] = (w => w.DrawImage(Sheet, float.NaN, 0, 4, 4, 0, 0, 4, 4, Color.White), NotFinite),
        ["infinite source"] = (w => w.DrawImage(Sheet, 0, 0, float.PositiveInfinity, 4, 0, 0, 4, 4, Color.White), NotFinite),
        ["NaN destination"] = (w => w.DrawImage(Sheet, 0, 0, 4, 4, 0, 0, 4, float.NaN, Color.White), NotFinite),
        ["infinite destination"] = (w => w.DrawImage(Sheet, 0, 0, 4, 4, float.NegativeInfinity, 0, 4, 4, Color.White), NotFinite),
        // Finite numbers whose sum would overflow are no mistake.
        ["huge but finite"] = (w => w.DrawImage(Sheet, float.MaxValue, float.MaxValue, 4, 4, float.MaxValue, float.MaxValue, float.MaxValue, float.MaxValue, Color.White), "SPRITE|7|3.4028235E+38|3.4028235E+38|4|4|3.4028235E+38|3.4028235E+38|3.4028235E+38|3.4028235E+38|255|255|255|255\n"),
    };

    public static TheoryData<string> DrawNames() => new(Draws.Keys);

    [Theory]
    [MemberData(nameof(DrawNames))]
    public void BadDrawsSendNoLineAndMistakesAreWarnedAboutOnce(string name)
    {
        (Action<ProtocolWriter> draw, string expected) = Draws[name];
        Assert.Equal(expected + expected.Replace(NoImage, "").Replace(NotFinite, ""), Written(writer =>
        {
            draw(writer);
            draw(writer);
        }));
        // The invisible draw is not even warned about on an engine without images.
        Assert.Equal(name == "invisible tint" ? "" : NotSupported, Written(draw, offer: "2:quit,alpha,text"));
    }

    [Fact]
    public void ADisposedImageDrawsNothingWithOneWarning()
    {
        var image = new Image(3, "a.png", 4, 4);
        image.Dispose();
        Assert.Equal(Disposed, Written(writer =>
        {
            writer.DrawImage(image, 0, 0, 4, 4, 0, 0, 4, 4, Color.White);
            writer.DrawImage(image, 0, 0, 4, 4, 0, 0, 4, 4, Color.White);
        }));
    }

    [Theory]
    [InlineData(null)]
    [InlineData("2:quit,input,alpha,window,text")]
    public void AnEngineWithoutImagesGetsNoImageLineAndOneWarningForTheRun(string? offer) =>
        Assert.Equal(
            NotSupported + "RECT|1|1|1|1|255|0|0\n",
            Written(
                writer =>
                {
                    writer.LoadImage(1, "a.png");
                    writer.DrawImage(Sheet, 0, 0, 64, 32, 0, 0, 64, 32, Color.White);
                    writer.DrawImage(null, 0, 0, 64, 32, 0, 0, 64, 32, Color.White);
                    writer.FreeImage(1);
                    writer.LoadImage(2, "b.png");
                    writer.FillRect(1, 1, 1, 1, Color.Red);
                },
                offer));

    [Fact]
    public void LoadsBeforeReadyWaitForItAndGoOutAheadOfTheFirstSprite()
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream, initialCapacity: 16) { Level = ProtocolLevel.Parse(Offer) };
        // A game's constructor loads and frees, and draws where there is no frame yet.
        writer.LoadImage(7, "sheet.png");
        writer.LoadImage(8, "gone.png");
        writer.FreeImage(8);
        writer.DrawImage(Sheet, 0, 0, 64, 32, 0, 0, 64, 32, Color.White);
        writer.WriteToken("PROTOCOL|2|image"u8);
        writer.WriteReady();
        // Not one of them before READY: the engine would take them for stray lines.
        Assert.True(writer.Flush());
        Assert.Equal("PROTOCOL|2|image\nREADY\nIMAGE|7|sheet.png\nIMAGE|8|gone.png\nIMAGE_FREE|8\n", Encoding.UTF8.GetString(stream.ToArray()));

        // Loaded on a thread before READY, drawn after it: the load comes first.
        stream.SetLength(0);
        writer = new ProtocolWriter(stream, initialCapacity: 16) { Level = ProtocolLevel.Parse(Offer) };
        var thread = new Thread(() => writer.LoadImage(7, "sheet.png"));
        thread.Start();
        thread.Join();
        writer.WriteReady();
        writer.FillRect(1, 1, 1, 1, Color.Red);
        writer.DrawImage(Sheet, 0, 0, 64, 32, 0, 0, 64, 32, Color.White);
        Assert.True(writer.Flush());
        Assert.Equal(
            "READY\nRECT|1|1|1|1|255|0|0\nIMAGE|7|sheet.png\nSPRITE|7|0|0|64|32|0|0|64|32|255|255|255|255\n",
            Encoding.UTF8.GetString(stream.ToArray()));
    }

    [Fact]
    public void ImagesFromOtherThreadsComeBeforeTheSpritesThatUseThem()
    {
        Assert.Equal(
            // Loaded on a thread, drawn on the main one: the load goes first, at the draw.
            "RECT|1|1|1|1|255|0|0\nIMAGE|7|sheet.png\nSPRITE|7|0|0|64|32|0|0|64|32|255|255|255|255\n"
            // Loaded on threads, one freed on the main thread: the free waits behind every load before it.
            + "IMAGE|9|thread.png\nIMAGE|10|freed.png\nIMAGE_FREE|10\n"
            // Loaded and drawn on a thread: the sprites go with the next flush, after the load.
            + "SPRITE|9|0|0|1|1|0|0|1|1|255|255|255|255\nSPRITE|7|0|0|1|1|2|2|1|1|255|255|255|255\n",
            Written(writer =>
            {
                writer.FillRect(1, 1, 1, 1, Color.Red);
                Run(() => writer.LoadImage(7, "sheet.png"));
                writer.DrawImage(Sheet, 0, 0, 64, 32, 0, 0, 64, 32, Color.White);
                var other = new Image(9, "thread.png", 1, 1);
                Run(() =>
                {
                    writer.LoadImage(9, "thread.png");
                    writer.DrawImage(other, 0, 0, 1, 1, 0, 0, 1, 1, Color.White);
                    writer.DrawImage(Sheet, 0, 0, 1, 1, 2, 2, 1, 1, Color.White);
                });
                Run(() => writer.LoadImage(10, "freed.png"));
                writer.FreeImage(10);
            }));

        static void Run(Action action)
        {
            var thread = new Thread(() => action());
            thread.Start();
            thread.Join();
        }
    }

    [Fact]
    public void AFrameOfManySpritesGoesOutWhole()
    {
        // Past the send-ahead mark: every line arrives complete and in order.
        string text = Written(writer =>
        {
            writer.LoadImage(7, "sheet.png");
            for (int i = 0; i < 5000; i++)
            {
                writer.DrawImage(Sheet, i % 4 * 16, 0, 16, 16, i, i * 0.5f, 32, 32, Color.White);
            }
        });
        Assert.Equal(
            new[] { "IMAGE|7|sheet.png" }.Concat(Enumerable.Range(0, 5000).Select(i => FormattableString.Invariant($"SPRITE|7|{i % 4 * 16}|0|16|16|{i}|{i * 0.5f}|32|32|255|255|255|255"))),
            text.TrimEnd('\n').Split('\n'));
    }
}

/// <summary>Images through the real host process: loads before READY and on threads, draws, frees, and an engine without images.</summary>
public sealed class ImageHostTests
{
    private static TempFolder GameFolder()
    {
        var folder = new TempFolder();
        File.WriteAllBytes(folder.File("sheet.png"), ImageBytes.Png(3, 2));
        File.WriteAllBytes(folder.File("late.gif"), ImageBytes.Gif("GIF89a", 640, 480));
        return folder;
    }

    private const string BrokenPath = "LOG|Error|Cannot load image \"two\\nlines.png\": the path holds a line break.";
    private const string Sizes = "LOG|Info|sizes 3x2 640x480 0x0 0x0";
    private const string Rect = "RECT|0|0|1|1|255|0|0";
    private const string Sheet = "SPRITE|1|0|0|3|2|10|20|3|2|255|255|255|255";
    private const string Late = "SPRITE|2|1|0|2|2|30|40|8|8|255|0|0|128";

    [Fact]
    public void ImagesLoadedAnywhereReachTheEngineAfterReadyAndBeforeTheirSprites()
    {
        using TempFolder folder = GameFolder();
        using HostProcess host = HostProcess.StartTestGame("ImageGame", "2:quit,image", folder.Path);
        Assert.Equal(new[] { "PROTOCOL|2|quit,image" }, host.ReadUntil("READY"));
        host.Send("START");
        // The constructor's load went out right behind READY; then the thread's and Start's. The
        // id of the path that cannot be sent is not used again.
        Assert.Equal(new[] { "IMAGE|1|sheet.png", BrokenPath, Sizes, "IMAGE|2|late.gif", "IMAGE|3|missing.png" }, host.ReadUntil("STARTED"));
        Assert.Equal(
            new[]
            {
                "LOG|Warn|DrawImage was given no image (null); nothing is drawn.",
                "LOG|Warn|DrawImage was given a position or size that is NaN or infinite; such images are not drawn.",
                Rect, Sheet, Late,
            },
            host.Frame());
        // Disposed twice: freed once.
        Assert.Equal(new[] { Rect, Sheet, Late, "IMAGE_FREE|2" }, host.Frame());
        Assert.Equal(new[] { "LOG|Warn|DrawImage was given an image that was disposed; nothing is drawn.", Rect, Sheet }, host.Frame());
        Assert.Equal(new[] { Rect, Sheet }, host.Frame());
        host.Send("SHUTDOWN");
        host.WaitForExit();
        Assert.Equal("", host.StandardError);
    }

    [Theory]
    [InlineData(null, new string[0])]
    [InlineData("2:quit,input,alpha,window,text", new[] { "PROTOCOL|2|quit,input,alpha,window,text" })]
    public void OnAnEngineWithoutImagesTheSizesAreKnownAndNothingIsSent(string? offer, string[] answer)
    {
        using TempFolder folder = GameFolder();
        using HostProcess host = HostProcess.StartTestGame("ImageGame", offer, folder.Path);
        // The constructor's load is the first use: its warning goes out with READY.
        Assert.Equal(new[] { "LOG|Warn|Drawing images needs an engine that offers them; DrawImage draws nothing here." }.Concat(answer), host.ReadUntil("READY"));
        host.Send("START");
        Assert.Equal(new[] { BrokenPath, Sizes }, host.ReadUntil("STARTED"));
        for (int frame = 0; frame < 4; frame++)
        {
            Assert.Equal(new[] { Rect }, host.Frame());
        }
    }

    [Fact]
    public void ANewBuildFreesTheOldGamesImagesAndLoadsItsOwn()
    {
        const string Members = "private Image sheet;";
        const string Update = "sheet ??= Image.Load(\"vVERSION.png\"); Graphics.DrawImage(sheet, 0, 0);";
        using var run = ReloadRun.Start(
            GameBuilds.Game(1, members: Members, update: Update.Replace("VERSION", "1") + "if (frames == 1) { Image.Load(\"gone.png\").Dispose(); Image.Load(\"kept.png\"); }"),
            new Dictionary<string, string?> { ["VANTOREL_PROTOCOL"] = "2:image" });
        string project = Path.GetDirectoryName(Path.GetDirectoryName(run.GamePath))!;
        File.WriteAllBytes(Path.Combine(project, "v1.png"), ImageBytes.Png(5, 5));
        File.WriteAllBytes(Path.Combine(project, "v2.png"), ImageBytes.Png(6, 6));
        Assert.Equal(
            new[] { "RECT|1|0|1|1|255|255|255", "IMAGE|1|v1.png", "SPRITE|1|0|0|5|5|0|0|5|5|255|255|255|255", "IMAGE|2|gone.png", "IMAGE_FREE|2", "IMAGE|3|kept.png" },
            run.Host.Frame());

        // The new build's constructor loads before the old game shuts down: that image is the new game's.
        run.Write(GameBuilds.Game(2, members: Members, update: Update.Replace("VERSION", "2"), constructor: "Image.Load(\"v2 constructor.png\");"));
        List<string> swap = run.FramesUntil(line => line.StartsWith("NOTICE|Info|Reloaded", StringComparison.Ordinal))[^1];
        Assert.Equal(
            new[] { "LOG|Info|shutdown v1", "LOG|Info|start v2", "<reloaded>", "IMAGE|4|v2 constructor.png", "IMAGE_FREE|1", "IMAGE_FREE|3", "RECT|2|0|1|1|255|255|255", "IMAGE|5|v2.png", "SPRITE|5|0|0|6|6|0|0|6|6|255|255|255|255" },
            swap.Select(line => line.StartsWith("NOTICE|Info|Reloaded", StringComparison.Ordinal) ? "<reloaded>" : line));
    }

    [Fact]
    public void ABuildThatFailsToStartHasItsImagesFreedAndTheOldBuildKeepsItsOwn()
    {
        const string Members = "private Image sheet;";
        const string Update = "sheet ??= Image.Load(\"v1.png\"); Graphics.DrawImage(sheet, 0, 0);";
        using var run = ReloadRun.Start(GameBuilds.Game(1, members: Members, update: Update), new Dictionary<string, string?> { ["VANTOREL_PROTOCOL"] = "2:image" });
        Assert.Equal(new[] { "RECT|1|0|1|1|255|255|255", "IMAGE|1|v1.png" }, run.Host.Frame());

        run.Write(GameBuilds.Game(2, constructor: "Image.Load(\"v2.png\");", start: "Image.Load(\"v2 start.png\"); throw new InvalidOperationException(\"start v2 failed\");"));
        List<string> swap = run.FramesUntil(line => line.StartsWith("ERROR|Reload of ReloadGame failed", StringComparison.Ordinal))[^1];
        // The old build starts again as a new instance, which loads its image anew; its first one stays loaded.
        Assert.Equal(
            new[] { "IMAGE|2|v2.png", "IMAGE|3|v2 start.png", "IMAGE_FREE|2", "IMAGE_FREE|3", "RECT|1|0|1|1|255|255|255", "IMAGE|4|v1.png" },
            swap.Where(line => !line.StartsWith("LOG|", StringComparison.Ordinal) && !line.StartsWith("ERROR|", StringComparison.Ordinal)));
    }

    [Fact]
    public void SpriteGameDrawsEverythingFromItsSheet()
    {
        string folder = Path.Combine(TestPaths.SamplesFolder, "SpriteGame");
        using HostProcess host = HostProcess.StartWithEnvironment(
            new Dictionary<string, string?> { ["VANTOREL_PROTOCOL"] = "2:image,text" },
            folder,
            Path.Combine(folder, "bin", "Debug", "net8.0", "SpriteGame.dll"),
            "SpriteGame.MainGame");
        // Named in the host's own order, after text.
        Assert.Equal(new[] { "PROTOCOL|2|text,image" }, host.ReadUntil("READY"));
        host.Send("START");
        Assert.Equal(
            new[] { "LOG|Info|SpriteGame started: the sheet is 64x32; walk with the arrow keys or WASD.", "IMAGE|1|sheet.png" },
            host.ReadUntil("STARTED"));

        List<string> first = host.Frame("0.05", "");
        Assert.All(first, line => Assert.Matches("^(SPRITE\\|1\\||TEXT\\|)", line));
        // 14 rows of 20 grass tiles, 20 bricks, then the coin, the ghost, the shadow, the walker, 3 clouds, the icon.
        Assert.Equal(20 * 14 + 20 + 8, first.Count(line => line.StartsWith("SPRITE|", StringComparison.Ordinal)));
        Assert.Equal("SPRITE|1|0|16|16|16|0|0|32|32|255|255|255|255", first[0]);
        Assert.Equal("SPRITE|1|16|16|16|16|608|448|32|32|255|255|255|255", first[299]);
        Assert.Equal(
            new[]
            {
                "SPRITE|1|0|0|16|16|296|216|48|48|140|200|255|128",
                "SPRITE|1|0|0|16|16|302|224|48|48|0|0|0|96",
                "SPRITE|1|0|0|16|16|296|216|48|48|255|255|255|255",
            },
            first.Skip(301).Take(3));
        Assert.Equal("SPRITE|1|32|16|16|16|8|408|32|32|128|128|128|255", first.Last(line => line.StartsWith("SPRITE|", StringComparison.Ordinal)));

        // Walking right: 18 pixels a tenth of a second, the second frame of the walk from 0.125 s on.
        string Walker(List<string> frame) => frame.Where(line => line.StartsWith("SPRITE|", StringComparison.Ordinal)).ElementAt(303);
        Assert.Equal("SPRITE|1|0|0|16|16|314|216|48|48|255|255|255|255", Walker(host.Frame("0.1", "39")));
        Assert.Equal("SPRITE|1|16|0|16|16|332|216|48|48|255|255|255|255", Walker(host.Frame("0.1", "68")));
        host.Send("SHUTDOWN");
        Assert.Equal(new[] { "LOG|Info|SpriteGame finished with 0 coins." }, host.ReadToEnd());
    }
}
