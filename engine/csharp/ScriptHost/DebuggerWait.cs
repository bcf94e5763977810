using System;
using System.Diagnostics;
using System.IO;
using System.Threading.Tasks;

namespace Vantorel.ScriptHost;

/// <summary>
/// <c>VANTOREL_WAIT_FOR_DEBUGGER=1</c>: the host says its process id and waits for a debugger to
/// attach before it loads the game, so a breakpoint in the game's constructor is hit.
/// </summary>
/// <remarks>
/// The wait comes after READY: the engine gives a host 5 s to become ready and then ends it, while
/// its later limits (STARTED, a late frame) only warn, so the window stays open and closable while
/// the developer attaches.
/// </remarks>
internal static class DebuggerWait
{
    /// <summary>The environment variable that asks for the wait.</summary>
    public const string Switch = "VANTOREL_WAIT_FOR_DEBUGGER";

    private static readonly TimeSpan Poll = TimeSpan.FromMilliseconds(100);

    /// <summary>True when the variable is "1" (blanks around it allowed).</summary>
    public static bool IsRequested() => Environment.GetEnvironmentVariable(Switch)?.Trim() == "1";

    /// <summary>The line the engine shows, with this process's id.</summary>
    public static string Announcement() => $"Waiting for a debugger: script host pid {Environment.ProcessId}.";

    /// <summary>
    /// Returns once <paramref name="attached"/> (a debugger, by default) is true, with the stream to
    /// read the engine's lines from: what came meanwhile, then the rest of <paramref name="input"/>.
    /// Null when the input ended first: the engine is gone and nobody will attach.
    /// </summary>
    public static Stream? Wait(Stream input, Func<bool>? attached = null)
    {
        attached ??= () => Debugger.IsAttached;
        var early = new MemoryStream();
        byte[] chunk = new byte[16 * 1024];
        Task<int> read = ReadAsync(input, chunk);
        while (!attached())
        {
            if (!read.Wait(Poll))
            {
                continue;
            }

            if (read.Result == 0)
            {
                return null;
            }

            early.Write(chunk, 0, read.Result);
            read = ReadAsync(input, chunk);
        }

        early.Position = 0;
        return new ResumedInput(early, read, chunk, input);
    }

    private static Task<int> ReadAsync(Stream input, byte[] chunk) =>
        Task.Run(() =>
        {
            try
            {
                return input.Read(chunk, 0, chunk.Length);
            }
            catch (Exception exception) when (exception is IOException or ObjectDisposedException)
            {
                return 0;
            }
        });

    /// <summary>The bytes read while waiting, then the read still in flight, then the input itself.</summary>
    private sealed class ResumedInput : Stream
    {
        private readonly MemoryStream early;
        private readonly Stream input;
        private readonly byte[] chunk;
        private Task<int>? pending;
        private int pendingOffset;

        public ResumedInput(MemoryStream early, Task<int> pending, byte[] chunk, Stream input)
        {
            this.early = early;
            this.pending = pending;
            this.chunk = chunk;
            this.input = input;
        }

        public override bool CanRead => true;

        public override bool CanSeek => false;

        public override bool CanWrite => false;

        public override long Length => throw new NotSupportedException();

        public override long Position
        {
            get => throw new NotSupportedException();
            set => throw new NotSupportedException();
        }

        public override int Read(byte[] buffer, int offset, int count)
        {
            if (count == 0)
            {
                return 0;
            }

            int fromEarly = early.Read(buffer, offset, count);
            if (fromEarly > 0)
            {
                return fromEarly;
            }

            if (pending is not null)
            {
                int length = pending.Result;
                if (length == 0)
                {
                    return 0; // the read in flight met the end of the input
                }

                int taken = Math.Min(count, length - pendingOffset);
                Array.Copy(chunk, pendingOffset, buffer, offset, taken);
                pendingOffset += taken;
                if (pendingOffset == length)
                {
                    pending = null;
                }

                return taken;
            }

            return input.Read(buffer, offset, count);
        }

        public override void Flush()
        {
        }

        public override long Seek(long offset, SeekOrigin origin) => throw new NotSupportedException();

        public override void SetLength(long value) => throw new NotSupportedException();

        public override void Write(byte[] buffer, int offset, int count) => throw new NotSupportedException();
    }
}
