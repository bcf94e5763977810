using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Vantorel.ScriptHost;

namespace Vantorel.Bench;

/// <summary>
/// dotnet Vantorel.Bench.dll [--host-only] [repository root]: times the real script host. Prints one line per
/// figure. Run it on a quiet machine; nothing here asserts a limit.
/// </summary>
internal static class Program
{
    private static int Main(string[] args)
    {
        bool hostOnly = args.Contains("--host-only");
        args = args.Where(a => a != "--host-only").ToArray();
        string root = args.Length > 0 ? Path.GetFullPath(args[0]) : FindRoot();
        string host = Path.Combine(root, "engine", "csharp", "ScriptHost", "bin", "Debug", "net8.0", "Vantorel.ScriptHost.dll");
        string basicGame = Path.Combine(root, "samples", "BasicGame");
        string rectBench = Path.Combine(root, "samples", "RectBench");
        string dotnet = Environment.GetEnvironmentVariable("DOTNET_HOST_PATH") is { Length: > 0 } path ? path : "dotnet";
        var basic = new GameRun(dotnet, host, basicGame, "bin/Debug/net8.0/BasicGame.dll", "BasicGame.MainGame");
        var bench = new GameRun(dotnet, host, rectBench, "bin/Debug/net8.0/RectBench.dll", "RectBench.BenchGame");

        if (!hostOnly)
        {
            StartUp(basic);
            RoundTrips(basic, frames: 2000);
            RoundTrips(bench, frames: 300);
        }

        string rectBenchDll = Path.Combine(rectBench, "bin", "Debug", "net8.0", "RectBench.dll");
        InProcessFrames(rectBench, rectBenchDll, offer: null, "host.in_process_frame_us.10000_rects");
        InProcessFrames(rectBench, rectBenchDll, offer: "2:quit,input,alpha,window", "host.in_process_frame_us.10000_rects.all_features");
        TranslucentFills();
        Sprites();
        DrawFrames();
        TextFrames();
        return 0;
    }

    /// <summary>Start to READY, to STARTED and to the first END_FRAME: one cold run, then the median of five warm ones.</summary>
    private static void StartUp(GameRun game)
    {
        var ready = new List<double>();
        var started = new List<double>();
        var firstFrame = new List<double>();
        var exit = new List<double>();
        for (int run = 0; run < 6; run++)
        {
            var clock = Stopwatch.StartNew();
            using HostChild child = game.Start();
            child.ReadUntil("READY"u8);
            double readyAt = clock.Elapsed.TotalMilliseconds;
            child.Send("START\n"u8);
            child.ReadUntil("STARTED"u8);
            double startedAt = clock.Elapsed.TotalMilliseconds;
            child.Send("FRAME|0.0166667|\n"u8);
            child.ReadUntil("END_FRAME"u8);
            double frameAt = clock.Elapsed.TotalMilliseconds;
            long shutdown = Stopwatch.GetTimestamp();
            child.Send("SHUTDOWN\n"u8);
            child.WaitForExit(closeInput: false);
            double exitMs = Stopwatch.GetElapsedTime(shutdown).TotalMilliseconds;
            if (run == 0)
            {
                Print("startup.cold_ready_ms", readyAt);
                continue;
            }

            ready.Add(readyAt);
            started.Add(startedAt);
            firstFrame.Add(frameAt);
            exit.Add(exitMs);
        }

        Print("startup.ready_ms.median5", Median(ready), ready);
        Print("startup.started_ms.median5", Median(started), started);
        Print("startup.first_end_frame_ms.median5", Median(firstFrame), firstFrame);
        Print("shutdown.exit_after_shutdown_ms.median5", Median(exit), exit);
    }

    /// <summary>FRAME written to END_FRAME read, through real pipes, after a warm-up.</summary>
    private static void RoundTrips(GameRun game, int frames)
    {
        using HostChild child = game.Start();
        child.ReadUntil("READY"u8);
        child.Send("START\n"u8);
        child.ReadUntil("STARTED"u8);
        var times = new List<double>(frames);
        long bytes = 0;
        for (int frame = -200; frame < frames; frame++)
        {
            long start = Stopwatch.GetTimestamp();
            child.Send("FRAME|0.0166667|39\n"u8);
            int read = child.ReadUntil("END_FRAME"u8);
            double micros = Stopwatch.GetElapsedTime(start).TotalMicroseconds;
            if (frame >= 0)
            {
                times.Add(micros);
                bytes += read;
            }
        }

        child.Send("SHUTDOWN\n"u8);
        child.WaitForExit();
        times.Sort();
        string name = Path.GetFileName(game.Folder);
        Print($"roundtrip.{name}.median_us", Median(times));
        Print($"roundtrip.{name}.p90_us", times[(int)(times.Count * 0.9)]);
        Print($"roundtrip.{name}.bytes_per_frame", bytes / (double)frames);
    }

    /// <summary>
    /// The host's own work per frame, in this process: the FRAME line read and parsed, the keys,
    /// the game's update with its FillRect calls, every RECT line formatted and written (to a
    /// sink that drops the bytes, so neither pipe nor reader is in the figure). The sink stamps the
    /// time of each write that ends an answer; one frame is the time from one such write to the next.
    /// </summary>
    /// <remarks>
    /// With an offer, the features are agreed as with an engine that makes it, and every FRAME
    /// has its INPUT line (a moving mouse, a button, typed text) in front of it.
    /// </remarks>
    private static void InProcessFrames(string folder, string assembly, string? offer, string name)
    {
        Directory.SetCurrentDirectory(folder);
        if (!GameLoader.TryLoad(assembly, "RectBench.BenchGame", out Game? game, out string error))
        {
            Console.Error.WriteLine(error);
            return;
        }

        const int WarmUp = 300;
        const int Frames = 3000;
        var input = new MemoryStream();
        input.Write("START\n"u8);
        for (int i = 0; i < WarmUp + Frames; i++)
        {
            if (offer is not null)
            {
                input.Write(Encoding.UTF8.GetBytes(string.Create(CultureInfo.InvariantCulture, $"INPUT|{i % 1280}|{i % 720}.5|{i / 10 % 2}|0|1280|720|{(i % 8 == 0 ? "é" : "")}\n")));
            }

            input.Write("FRAME|0.0166667|37,39,65\n"u8);
        }

        input.Position = 0;
        var sink = new StampingSink(WarmUp + Frames + 1);
        var writer = new ProtocolWriter(sink) { Level = ProtocolLevel.Parse(offer) };
        GameOutput.Current = writer;
        new HostSession(game!, new LineReader(input), writer).Run();
        GameOutput.Current = null!;

        // Write 0 answers START; writes 1 to WarmUp are the warm-up frames.
        var frames = new List<double>(Frames);
        for (int i = WarmUp + 1; i < sink.Stamps.Count; i++)
        {
            frames.Add(Stopwatch.GetElapsedTime(sink.Stamps[i - 1], sink.Stamps[i]).TotalMicroseconds);
        }

        frames.Sort();
        Print(name + ".median", Median(frames));
        Print(name + ".p90", frames[(int)(frames.Count * 0.9)]);
        if (offer is null)
        {
            Print("host.in_process_answers", sink.Writes);
            Print("host.bytes_per_frame", sink.LastWrite);
        }
    }

    /// <summary>
    /// The writer alone, formatting into a sink that drops the bytes: 10,000 rectangles per frame
    /// (RectBench's sizes, whole pixels), opaque (RECT) and half transparent (FILL).
    /// </summary>
    private static void TranslucentFills()
    {
        foreach (byte alpha in new byte[] { 255, 128 })
        {
            var writer = new ProtocolWriter(Stream.Null, initialCapacity: 1 << 20) { Level = ProtocolLevel.Parse("2:alpha") };
            var frames = new List<double>(3000);
            for (int frame = -300; frame < 3000; frame++)
            {
                long start = Stopwatch.GetTimestamp();
                for (int i = 0; i < 10000; i++)
                {
                    writer.FillRect(i % 720, i % 560, 4 + i % 32, 35, new Color((byte)i, (byte)(i >> 3), 200, alpha));
                }

                writer.WriteToken("END_FRAME"u8);
                writer.Flush();
                if (frame >= 0)
                {
                    frames.Add(Stopwatch.GetElapsedTime(start).TotalMicroseconds);
                }
            }

            Print(alpha == 255 ? "writer.frame_us.10000_rects.median" : "writer.frame_us.10000_fills.median", Median(frames));
        }
    }

    /// <summary>
    /// The writer alone, as <see cref="TranslucentFills"/>: 10,000 SPRITE lines per frame from one
    /// sheet, whole-pixel cells drawn at whole and at half pixels.
    /// </summary>
    private static void Sprites()
    {
        var writer = new ProtocolWriter(Stream.Null, initialCapacity: 1 << 20) { Level = ProtocolLevel.Parse("2:image") };
        var sheet = new Image(1, "sheet.png", 256, 256);
        writer.WriteReady();
        writer.Flush();
        var frames = new List<double>(3000);
        for (int frame = -300; frame < 3000; frame++)
        {
            long start = Stopwatch.GetTimestamp();
            for (int i = 0; i < 10000; i++)
            {
                writer.DrawImage(sheet, i % 8 * 32, i / 8 % 8 * 32, 32, 32, i % 720 + (i & 1) * 0.5f, i % 560, 32, 32, Color.White);
            }

            writer.WriteToken("END_FRAME"u8);
            writer.Flush();
            if (frame >= 0)
            {
                frames.Add(Stopwatch.GetElapsedTime(start).TotalMicroseconds);
            }
        }

        Print("writer.frame_us.10000_sprites.median", Median(frames));
    }

    /// <summary>
    /// The writer alone, as <see cref="Sprites"/>: 10,000 turned and scaled sprites (SPRITE_EX) a frame
    /// from one sheet, and 10,000 lines (LINE) a frame, each under one camera-like TRANSFORM; with
    /// the bytes the timed frames allocate on this thread.
    /// </summary>
    private static void DrawFrames()
    {
        var writer = new ProtocolWriter(Stream.Null, initialCapacity: 1 << 20) { Level = ProtocolLevel.Parse("2:image,draw") };
        var sheet = new Image(1, "sheet.png", 256, 256);
        writer.WriteReady();
        writer.Flush();
        foreach (bool sprites in new[] { true, false })
        {
            var frames = new List<double>(3000);
            long allocated = 0;
            for (int frame = -300; frame < 3000; frame++)
            {
                long before = GC.GetAllocatedBytesForCurrentThread();
                long start = Stopwatch.GetTimestamp();
                writer.Draw.StartFrame();
                writer.Draw.Push();
                writer.Draw.Translate(-frame * 0.5f, 12);
                writer.Draw.Scale(1.5f, 1.5f);
                for (int i = 0; i < 10000; i++)
                {
                    if (sprites)
                    {
                        var options = new DrawOptions
                        {
                            Source = new RectI(i % 8 * 32, i / 8 % 8 * 32, 32, 32),
                            Rotation = i * 0.01f,
                            ScaleX = (i & 1) == 0 ? 1 : -1,
                            OriginX = 16,
                            OriginY = 16,
                        };
                        writer.Draw.DrawImage(sheet, i % 720, i % 560 + 0.5f, in options);
                    }
                    else
                    {
                        writer.Draw.DrawLine(i % 720, i % 560, i % 720 + 40.5f, i % 560 + 12, new Color((byte)i, 200, 255, 255), 1.5f);
                    }
                }

                writer.Draw.Pop();
                writer.WriteToken("END_FRAME"u8);
                writer.Flush();
                if (frame >= 0)
                {
                    frames.Add(Stopwatch.GetElapsedTime(start).TotalMicroseconds);
                    allocated += GC.GetAllocatedBytesForCurrentThread() - before;
                }
            }

            string name = sprites ? "10000_sprite_ex" : "10000_lines";
            Print($"writer.frame_us.{name}.median", Median(frames));
            Print($"writer.frame.{name}.allocated_bytes_per_frame", allocated / 3000.0);
        }
    }

    /// <summary>
    /// Text on the per-frame path: a game drawing 1,000 lines of 20 characters a frame through the
    /// host (FRAME read, Update, every TEXT line formatted, to a sink that drops the bytes), and
    /// MeasureText of the same 1,000 lines, with the bytes either allocates on this thread.
    /// </summary>
    private static void TextFrames()
    {
        const int WarmUp = 300;
        const int Frames = 3000;
        var input = new MemoryStream();
        input.Write("START\n"u8);
        for (int i = 0; i < WarmUp + Frames; i++)
        {
            input.Write("FRAME|0.0166667|\n"u8);
        }

        input.Position = 0;
        var sink = new StampingSink(WarmUp + Frames + 1);
        var writer = new ProtocolWriter(sink) { Level = ProtocolLevel.Parse("2:quit,input,alpha,window,text") };
        GameOutput.Current = writer;
        var game = new TextBenchGame();
        new HostSession(game, new LineReader(input), writer).Run();
        GameOutput.Current = null!;

        var frames = new List<double>(Frames);
        for (int i = WarmUp + 1; i < sink.Stamps.Count; i++)
        {
            frames.Add(Stopwatch.GetElapsedTime(sink.Stamps[i - 1], sink.Stamps[i]).TotalMicroseconds);
        }

        frames.Sort();
        Print("host.in_process_frame_us.1000_texts.median", Median(frames));
        Print("host.in_process_frame_us.1000_texts.p90", frames[(int)(frames.Count * 0.9)]);
        Print("host.in_process_frame.1000_texts.bytes", sink.LastWrite);
        Print("host.in_process_frame.1000_texts.allocated_bytes_last_frame", game.LastFrameAllocated);

        var measures = new List<double>(Frames);
        float total = 0;
        long allocatedBefore = 0;
        for (int frame = -WarmUp; frame < Frames; frame++)
        {
            if (frame == 0)
            {
                allocatedBefore = GC.GetAllocatedBytesForCurrentThread();
            }

            long start = Stopwatch.GetTimestamp();
            foreach (string text in TextBenchGame.Texts)
            {
                total += Graphics.MeasureText(text, 16).Width;
            }

            if (frame >= 0)
            {
                measures.Add(Stopwatch.GetElapsedTime(start).TotalMicroseconds);
            }
        }

        // Over the timed frames; the list of timings was sized up front.
        long allocated = GC.GetAllocatedBytesForCurrentThread() - allocatedBefore;
        Print("measure_us.1000_texts.median", Median(measures));
        Print("measure.1000_texts.allocated_bytes_per_frame", allocated / (double)Frames);
        if (float.IsNaN(total))
        {
            Console.WriteLine("measured nothing");
        }
    }

    /// <summary>1,000 lines of 20 printable ASCII characters a frame, at whole pixels and (every other one) half a pixel down.</summary>
    private sealed class TextBenchGame : Game
    {
        public static readonly string[] Texts = Enumerable.Range(0, 1000)
            .Select(i => string.Create(CultureInfo.InvariantCulture, $"Score {i * 7919 % 1000000:D6} lives {i % 10}"))
            .ToArray();

        /// <summary>What the last frame's DrawText calls allocated (the first frames grow the buffer).</summary>
        public long LastFrameAllocated { get; private set; }

        protected override void Update(float deltaSeconds)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            for (int i = 0; i < Texts.Length; i++)
            {
                Graphics.DrawText(Texts[i], i % 1200, i % 700 + (i & 1) * 0.5f, 16, new Color((byte)i, 200, 255, (byte)(128 + i % 128)));
            }

            LastFrameAllocated = GC.GetAllocatedBytesForCurrentThread() - before;
        }
    }

    private static void Print(string name, double value, IEnumerable<double>? all = null)
    {
        string line = string.Create(CultureInfo.InvariantCulture, $"{name} {value:0.###}");
        if (all is not null)
        {
            line += " (" + string.Join(" ", all.Select(v => v.ToString("0.#", CultureInfo.InvariantCulture))) + ")";
        }

        Console.WriteLine(line);
    }

    private static double Median(List<double> values)
    {
        var sorted = values.OrderBy(v => v).ToList();
        int middle = sorted.Count / 2;
        return sorted.Count % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

    private static string FindRoot()
    {
        for (string? folder = AppContext.BaseDirectory; folder is not null; folder = Path.GetDirectoryName(folder))
        {
            if (File.Exists(Path.Combine(folder, "samples", "BasicGame", "project.json")))
            {
                return folder;
            }
        }

        throw new InvalidOperationException("Run from inside the repository or pass its root folder.");
    }

    private sealed record GameRun(string Dotnet, string Host, string Folder, string Assembly, string MainClass)
    {
        public HostChild Start()
        {
            var info = new ProcessStartInfo(Dotnet)
            {
                WorkingDirectory = Folder,
                RedirectStandardInput = true,
                RedirectStandardOutput = true,
                UseShellExecute = false,
            };
            info.ArgumentList.Add(Host);
            info.ArgumentList.Add(Assembly);
            info.ArgumentList.Add(MainClass);
            return new HostChild(Process.Start(info)!);
        }
    }

    /// <summary>A host process read the way the engine reads it: raw bytes, lines split at line feeds.</summary>
    private sealed class HostChild : IDisposable
    {
        private readonly Process process;
        private readonly Stream input;
        private readonly Stream output;
        private readonly byte[] buffer = new byte[1 << 20];
        private int start;
        private int end;

        public HostChild(Process process)
        {
            this.process = process;
            input = process.StandardInput.BaseStream;
            output = process.StandardOutput.BaseStream;
        }

        public void Send(ReadOnlySpan<byte> line)
        {
            input.Write(line);
            input.Flush();
        }

        /// <summary>Reads lines until one equals the token; returns the bytes read on the way.</summary>
        public int ReadUntil(ReadOnlySpan<byte> token)
        {
            int total = 0;
            while (true)
            {
                int lineFeed = buffer.AsSpan(start, end - start).IndexOf((byte)'\n');
                if (lineFeed >= 0)
                {
                    ReadOnlySpan<byte> line = buffer.AsSpan(start, lineFeed);
                    start += lineFeed + 1;
                    total += lineFeed + 1;
                    if (line.StartsWith("ERROR|"u8))
                    {
                        Console.Error.WriteLine(Encoding.UTF8.GetString(line));
                    }

                    if (line.SequenceEqual(token))
                    {
                        return total;
                    }

                    continue;
                }

                if (start == end)
                {
                    start = end = 0;
                }
                else if (end == buffer.Length)
                {
                    buffer.AsSpan(start, end - start).CopyTo(buffer);
                    end -= start;
                    start = 0;
                }

                int read = output.Read(buffer, end, buffer.Length - end);
                if (read == 0)
                {
                    throw new EndOfStreamException("The script host ended before " + Encoding.ASCII.GetString(token));
                }

                end += read;
            }
        }

        public void WaitForExit(bool closeInput = true)
        {
            if (closeInput)
            {
                input.Close();
            }

            if (!process.WaitForExit(5000))
            {
                process.Kill();
            }
        }

        public void Dispose()
        {
            if (!process.HasExited)
            {
                process.Kill();
            }

            process.Dispose();
        }
    }

    private sealed class StampingSink : Stream
    {
        public StampingSink(int capacity) => Stamps = new List<long>(capacity);

        public List<long> Stamps { get; }

        public int LastWrite { get; private set; }

        public override bool CanRead => false;

        public override bool CanSeek => false;

        public override bool CanWrite => true;

        public override long Length => 0;

        public override long Position { get => 0; set { } }

        public override void Flush()
        {
        }

        public override int Read(byte[] buffer, int offset, int count) => 0;

        public override long Seek(long offset, SeekOrigin origin) => 0;

        public override void SetLength(long value)
        {
        }

        /// <summary>Bytes of the last whole answer (a frame, or START's).</summary>
        private int pending;

        /// <summary>
        /// A large frame arrives in several writes; only the one that ends the answer (with
        /// END_FRAME or STARTED) closes a frame.
        /// </summary>
        public override void Write(byte[] buffer, int offset, int count)
        {
            pending += count;
            ReadOnlySpan<byte> written = buffer.AsSpan(offset, count);
            if (written.EndsWith("END_FRAME\n"u8) || written.EndsWith("STARTED\n"u8))
            {
                Stamps.Add(Stopwatch.GetTimestamp());
                LastWrite = pending;
                pending = 0;
                Writes++;
            }
        }

        /// <summary>Frames answered.</summary>
        public int Writes { get; private set; }
    }
}
