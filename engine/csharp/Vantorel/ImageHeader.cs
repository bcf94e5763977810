using System;
using System.Buffers.Binary;
using System.IO;
using System.Runtime.InteropServices;
using Microsoft.Win32.SafeHandles;

namespace Vantorel;

/// <summary>
/// The width and height of an image file, read from its first bytes (PNG, JPEG, BMP, GIF, TGA),
/// so that a game knows them the moment it loads the image, before the engine has decoded it.
/// </summary>
/// <remarks>
/// Nothing here throws or blocks: a file that is missing, unreadable, not a regular file (a FIFO,
/// a terminal) or not one of the formats gives 0 by 0. Only the bytes needed are read: a few dozen
/// for most formats, a few per segment up to the frame header for JPEG.
/// </remarks>
internal static class ImageHeader
{
    /// <summary>What every format but JPEG needs: BMP's 26 bytes are the most.</summary>
    internal const int FirstBytes = 32;

    /// <summary>JPEG segments looked through for the frame header: real files need a handful.</summary>
    internal const int MaxJpegSegments = 4096;

    private static ReadOnlySpan<byte> PngSignature => [0x89, (byte)'P', (byte)'N', (byte)'G', 0x0D, 0x0A, 0x1A, 0x0A];

    // The start-of-image marker and the 0xFF of the marker after it.
    private static ReadOnlySpan<byte> JpegStart => [0xFF, 0xD8, 0xFF];

    /// <summary>Reads up to <c>destination.Length</c> bytes at <paramref name="offset"/>; fewer at the end of the data.</summary>
    internal delegate int ReadAt(long offset, Span<byte> destination);

    /// <summary>The size in the file at <paramref name="path"/> (relative to the working folder, or absolute); 0 by 0 when it cannot be read.</summary>
    public static (int Width, int Height) ReadFile(string path)
    {
        if (path.Length == 0 || path.Contains('\0'))
        {
            return default;
        }

        try
        {
            using SafeFileHandle? handle = Open(path);
            if (handle is null || handle.IsInvalid)
            {
                return default;
            }

            // Only a file that seeks is a file on disk; pipes and terminals are never read from.
            using var probe = new FileStream(handle, FileAccess.Read, bufferSize: 0);
            if (!probe.CanSeek)
            {
                return default;
            }

            return Parse((offset, destination) => RandomAccess.Read(handle, destination, offset));
        }
        catch (Exception exception) when (exception is IOException or UnauthorizedAccessException or ArgumentException
                                              or NotSupportedException or DllNotFoundException or EntryPointNotFoundException)
        {
            // A directory (EISDIR on the first read), a vanished file, a path the system refuses.
            return default;
        }
    }

    /// <summary>The size in an image file's bytes; 0 by 0 for anything else.</summary>
    public static (int Width, int Height) Parse(byte[] file) =>
        Parse((offset, destination) =>
        {
            if (offset >= file.Length)
            {
                return 0;
            }

            int count = (int)Math.Min(destination.Length, file.Length - offset);
            file.AsSpan((int)offset, count).CopyTo(destination);
            return count;
        });

    public static (int Width, int Height) Parse(ReadAt read)
    {
        Span<byte> head = stackalloc byte[FirstBytes];
        head = head[..ReadFully(read, 0, head)];
        (int Width, int Height) size;
        if (head.StartsWith(PngSignature))
        {
            size = Png(head);
        }
        else if (head.StartsWith("GIF87a"u8) || head.StartsWith("GIF89a"u8))
        {
            size = head.Length >= 10 ? (BinaryPrimitives.ReadUInt16LittleEndian(head[6..]), BinaryPrimitives.ReadUInt16LittleEndian(head[8..])) : default;
        }
        else if (head.StartsWith("BM"u8))
        {
            size = Bmp(head);
        }
        else if (head.StartsWith(JpegStart))
        {
            size = Jpeg(read);
        }
        else
        {
            // TGA has no signature: only a header whose every field makes sense counts.
            size = Tga(head);
        }

        return size.Width > 0 && size.Height > 0 ? size : default;
    }

    private static (int, int) Png(ReadOnlySpan<byte> head)
    {
        // The signature, then IHDR first: length, type, width, height (big-endian, at most 2^31 - 1).
        if (head.Length < 24 || !head[12..16].SequenceEqual("IHDR"u8))
        {
            return default;
        }

        uint width = BinaryPrimitives.ReadUInt32BigEndian(head[16..]);
        uint height = BinaryPrimitives.ReadUInt32BigEndian(head[20..]);
        return width <= int.MaxValue && height <= int.MaxValue ? ((int)width, (int)height) : default;
    }

    private static (int, int) Bmp(ReadOnlySpan<byte> head)
    {
        if (head.Length < 26)
        {
            return default;
        }

        uint infoSize = BinaryPrimitives.ReadUInt32LittleEndian(head[14..]);
        if (infoSize == 12)
        {
            // The old OS/2 header: unsigned 16-bit sizes.
            return (BinaryPrimitives.ReadUInt16LittleEndian(head[18..]), BinaryPrimitives.ReadUInt16LittleEndian(head[20..]));
        }

        if (infoSize < 16 || infoSize > 124)
        {
            return default;
        }

        int width = BinaryPrimitives.ReadInt32LittleEndian(head[18..]);
        // A negative height is a top-down bitmap of that many rows.
        int height = BinaryPrimitives.ReadInt32LittleEndian(head[22..]);
        return height == int.MinValue ? default : (width, Math.Abs(height));
    }

    private static (int, int) Tga(ReadOnlySpan<byte> head)
    {
        if (head.Length < 18)
        {
            return default;
        }

        byte mapType = head[1];
        byte imageType = head[2];
        byte mapDepth = head[7];
        byte depth = head[16];
        bool mapped = imageType is 1 or 9;
        bool fits = imageType switch
        {
            1 or 9 => mapType == 1 && depth is 8 or 16 && mapDepth is 15 or 16 or 24 or 32,
            2 or 10 => mapType <= 1 && depth is 15 or 16 or 24 or 32,
            3 or 11 => mapType <= 1 && depth is 8 or 16,
            _ => false,
        };
        if (!fits || (!mapped && mapType == 1 && mapDepth is not (15 or 16 or 24 or 32)))
        {
            return default;
        }

        return (BinaryPrimitives.ReadUInt16LittleEndian(head[12..]), BinaryPrimitives.ReadUInt16LittleEndian(head[14..]));
    }

    /// <summary>Walks the segments after the start marker to the first frame header (SOF0 to SOF15 but DHT, JPG and DAC).</summary>
    private static (int, int) Jpeg(ReadAt read)
    {
        Span<byte> bytes = stackalloc byte[7];
        long at = 2;
        for (int segment = 0; segment < MaxJpegSegments; segment++)
        {
            // A marker: 0xFF, any number of 0xFF fill bytes, the marker's code.
            if (ReadFully(read, at, bytes[..2]) < 2 || bytes[0] != 0xFF)
            {
                return default;
            }

            at += 1;
            int fill = 0;
            while (bytes[1] == 0xFF)
            {
                at++;
                if (++fill > 64 || ReadFully(read, at, bytes[1..2]) < 1)
                {
                    return default;
                }
            }

            byte marker = bytes[1];
            at += 1;
            if (marker is 0x01 or 0xD8 or (>= 0xD0 and <= 0xD7))
            {
                // Markers without a segment.
                continue;
            }

            // The scan, the end or a stuffed zero before any frame header: no size to be had.
            if (marker is 0xDA or 0xD9 or 0x00)
            {
                return default;
            }

            int got = ReadFully(read, at, bytes);
            if (got < 2)
            {
                return default;
            }

            int segmentLength = BinaryPrimitives.ReadUInt16BigEndian(bytes);
            if (segmentLength < 2)
            {
                return default;
            }

            if (marker is >= 0xC0 and <= 0xCF and not (0xC4 or 0xC8 or 0xCC))
            {
                // Length, precision, height, width; a height of 0 (given later by DNL) is not supported.
                return segmentLength >= 8 && got == bytes.Length
                    ? (BinaryPrimitives.ReadUInt16BigEndian(bytes[5..]), BinaryPrimitives.ReadUInt16BigEndian(bytes[3..]))
                    : default;
            }

            at += segmentLength;
        }

        return default;
    }

    private static int ReadFully(ReadAt read, long offset, Span<byte> destination)
    {
        int total = 0;
        while (total < destination.Length)
        {
            int count = read(offset + total, destination[total..]);
            if (count <= 0)
            {
                break;
            }

            total += count;
        }

        return total;
    }

    private static SafeFileHandle? Open(string path)
    {
        if (OperatingSystem.IsWindows())
        {
            return File.OpenHandle(path, FileMode.Open, FileAccess.Read, FileShare.ReadWrite | FileShare.Delete);
        }

        // Opening a FIFO for reading waits for a writer, for ever; non-blocking, it returns at once.
        int flags = OperatingSystem.IsLinux() ? 0x800 | 0x80000 : 0x4;
        int descriptor = Posix.Open(path, flags);
        return descriptor < 0 ? null : new SafeFileHandle(descriptor, ownsHandle: true);
    }

    private static class Posix
    {
        // O_RDONLY | O_NONBLOCK (| O_CLOEXEC on Linux); no O_CREAT, so open's optional mode is never read.
        [DllImport("libc", EntryPoint = "open", SetLastError = true)]
        public static extern int Open([MarshalAs(UnmanagedType.LPUTF8Str)] string path, int flags);
    }
}
