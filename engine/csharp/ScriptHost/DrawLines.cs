using System;
using System.Numerics;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace Vantorel.ScriptHost;

/// <summary>
/// The game's transform stack, clip, blend mode and shapes as the draw feature's lines: state lines
/// (TRANSFORM, CLIP, BLEND, ANTIALIAS) written only when the state differs from the one last sent in
/// the frame, just before the next draw line; CLEAR, LINE, OUTLINE, CIRCLE, POLYGON and SPRITE_EX.
/// </summary>
/// <remarks>
/// The state is the main thread's: the game's hooks push, pop and transform on it. Draws from other
/// threads are queued like rectangles and go out under the state of the moment they are written.
/// Every draw line of the writer (RECT, FILL, TEXT, SPRITE too) calls <see cref="WriteState"/> first
/// when <see cref="Pending"/> says the state may have changed: one test of a field on the per-line path.
/// Without <c>draw</c> agreed every call is a no-op, with one warning for the run; each kind of bad
/// input is warned about once and sends nothing.
/// </remarks>
internal sealed class DrawLines : IDrawOutput
{
    internal const string DrawNotSupported = "Shapes, transforms, clipping and blend modes need an engine that offers them; those calls do nothing here.";

    internal const string NotFinite = "A drawing call was given a number that is NaN or infinite; that call does nothing.";

    internal const string NotPositive = "Line widths and circle radii must be more than 0; a shape given 0 or less is not drawn.";

    internal const string BadPolygon = "A polygon needs 3 to 65536 points; other polygons are not drawn.";

    internal const string ZeroScale = "A scale of 0 draws nothing; DrawImage with a scale of 0 and Graphics.Scale(0) do nothing.";

    internal const string Huge = "A drawing call was given a number beyond 16777216 (or a transform that grew beyond it); that call does nothing.";

    internal const string Singular = "Graphics.Transform was given a matrix that cannot be undone (its determinant is 0); the transform stays as it was.";

    internal const string UnbalancedPop = "Graphics.Pop was called with nothing pushed; it does nothing.";

    internal const string PushRefused = "Graphics.Push was called with 256 states saved already; it is refused, and its Pop does nothing.";

    /// <summary>Saved states at most: the deepest <see cref="Push"/> nesting.</summary>
    internal const int MaxDepth = 256;

    /// <summary>The largest magnitude a coordinate, size or transform number may have: 2^24, where floats stop holding every whole pixel.</summary>
    internal const float MaxCoordinate = 16_777_216f;

    internal const int MaxPolygonPoints = 65_536;

    private const int F = ProtocolNumbers.MaxFloatLength + 1;

    // A tag of up to 10 bytes, the channels with their bars, the line feed.
    private const int MaxTail = 4 * 4 + 1;
    private const int MaxTransformLineLength = 9 + 6 * F + 1;
    private const int MaxClipLineLength = 4 + 4 * F + 2;
    private const int MaxSpriteLineLength = 9 + 1 + ProtocolNumbers.MaxIdLength + 11 * F + MaxTail;

    private readonly ProtocolWriter writer;
    private readonly OutputBuffer output;

    private readonly State[] stack = new State[MaxDepth];
    private int depth;
    private int refused;
    private State current = State.Initial;
    private bool antialias = true;

    // What the engine draws with now: the reset at START and FRAME, then what was last sent.
    private State sent = State.Initial;
    private bool sentAntialias = true;
    private bool pending;

    private int unsupportedWarned;
    private int notFiniteWarned;
    private int notPositiveWarned;
    private int polygonWarned;
    private int zeroScaleWarned;
    private int hugeWarned;
    private int singularWarned;
    private int popWarned;
    private int pushWarned;

    /// <summary>Draw lines written through <paramref name="writer"/>.</summary>
    /// <param name="writer">Whose thread, queue, READY, images and log the lines go through.</param>
    /// <param name="output">The buffer the lines are formatted into.</param>
    public DrawLines(ProtocolWriter writer, OutputBuffer output)
    {
        this.writer = writer;
        this.output = output;
    }

    /// <summary>Whether the engine agreed to draw; <see cref="ProtocolWriter.Level"/> sets it before the game is created.</summary>
    public bool Agreed { get; set; }

    /// <summary>True when the state may differ from the one the engine draws with: the next draw line calls <see cref="WriteState"/> first.</summary>
    public bool Pending => pending;

    public Matrix3x2 Transform
    {
        get => current.Transform;
        set
        {
            if (IsAgreed())
            {
                TrySetTransform(value);
            }
        }
    }

    public BlendMode BlendMode
    {
        get => current.Blend;
        set
        {
            // A number cast to the enum that names no mode changes nothing.
            if (IsAgreed() && (uint)value <= (uint)BlendMode.Replace)
            {
                current.Blend = value;
                pending = true;
            }
        }
    }

    public bool Antialias
    {
        get => antialias;
        set
        {
            if (IsAgreed())
            {
                antialias = value;
                pending = true;
            }
        }
    }

    /// <summary>
    /// A new frame (or the START answer): the engine has reset its state, and the game's stack starts
    /// empty at the identity; only the antialias setting carries over. Main thread, before the hook.
    /// </summary>
    public void StartFrame()
    {
        current = State.Initial;
        sent = State.Initial;
        sentAntialias = true;
        depth = 0;
        refused = 0;
        pending = Agreed && !antialias;
    }

    public void Push()
    {
        if (!IsAgreed())
        {
            return;
        }

        if (depth == MaxDepth)
        {
            refused++;
            writer.WarnOnce(ref pushWarned, PushRefused);
            return;
        }

        stack[depth++] = current;
    }

    public void Pop()
    {
        if (!IsAgreed())
        {
            return;
        }

        if (refused > 0)
        {
            // The pop of a push that was refused: there is nothing of it to bring back.
            refused--;
            return;
        }

        if (depth == 0)
        {
            writer.WarnOnce(ref popWarned, UnbalancedPop);
            return;
        }

        current = stack[--depth];
        pending = true;
    }

    public void Translate(float dx, float dy)
    {
        if (IsAgreed() && AreFinite(dx, dy, 0, 0) && AreInRange(dx, dy, 0, 0))
        {
            TrySetTransform(Matrix3x2.CreateTranslation(dx, dy) * current.Transform);
        }
    }

    public void Rotate(float radians)
    {
        if (IsAgreed() && AreFinite(radians, 0, 0, 0))
        {
            TrySetTransform(Matrix3x2.CreateRotation(radians) * current.Transform);
        }
    }

    public void Scale(float sx, float sy)
    {
        if (!IsAgreed() || !AreFinite(sx, sy, 0, 0))
        {
            return;
        }

        if (sx == 0 || sy == 0)
        {
            writer.WarnOnce(ref zeroScaleWarned, ZeroScale);
            return;
        }

        if (AreInRange(sx, sy, 0, 0))
        {
            TrySetTransform(Matrix3x2.CreateScale(sx, sy) * current.Transform);
        }
    }

    public void ResetTransform()
    {
        if (IsAgreed())
        {
            current.Transform = Matrix3x2.Identity;
            pending = true;
        }
    }

    public void SetClip(float x, float y, float width, float height)
    {
        if (IsAgreed() && AreFinite(x, y, width, height))
        {
            current.Clipped = true;
            current.Clip = new Vector4(x, y, width, height);
            pending = true;
        }
    }

    public void ClearClip()
    {
        if (IsAgreed())
        {
            current.Clipped = false;
            current.Clip = default;
            pending = true;
        }
    }

    public void Clear(Color color)
    {
        if (color.A == 0 || !IsAgreed())
        {
            return;
        }

        if (!writer.OnOwnerThread)
        {
            QueueClear(color);
            return;
        }

        if (!writer.ReadySent)
        {
            return;
        }

        // CLEAR uses no state: nothing to send before it.
        ref byte line = ref MemoryMarshal.GetReference(output.Reserve(5 + MaxTail));
        int at = WriteTag(ref line, "CLEAR"u8);
        at += ProtocolNumbers.WriteChannelsAndEnd(ref Unsafe.Add(ref line, at), color, withAlpha: true);
        output.Commit(at);
    }

    public void DrawLine(float x1, float y1, float x2, float y2, Color color, float width)
    {
        if (color.A == 0 || !IsAgreed() || !AreFinite(x1, y1, x2, y2) || !AreFinite(width, 0, 0, 0)
            || !IsPositive(width) || !AreInRange(x1, y1, x2, y2) || !AreInRange(width, 0, 0, 0))
        {
            return;
        }

        if (!writer.OnOwnerThread)
        {
            QueueLine(x1, y1, x2, y2, color, width);
            return;
        }

        if (!writer.ReadySent)
        {
            return;
        }

        WriteFourAndWidth("LINE"u8, x1, y1, x2, y2, width, color);
    }

    public void DrawRect(float x, float y, float width, float height, Color color, float lineWidth)
    {
        if (color.A == 0 || !IsAgreed() || !AreFinite(x, y, width, height) || !AreFinite(lineWidth, 0, 0, 0)
            || !IsPositive(lineWidth) || !AreInRange(x, y, width, height) || !AreInRange(lineWidth, 0, 0, 0))
        {
            return;
        }

        // An empty box (a bar shrunk to nothing) is no mistake: nothing to draw, nothing to say.
        if (!(width > 0 && height > 0))
        {
            return;
        }

        if (!writer.OnOwnerThread)
        {
            QueueRect(x, y, width, height, color, lineWidth);
            return;
        }

        if (!writer.ReadySent)
        {
            return;
        }

        WriteFourAndWidth("OUTLINE"u8, x, y, width, height, lineWidth, color);
    }

    /// <summary>A LINE or OUTLINE line: four floats, a width and a colour with its alpha.</summary>
    private void WriteFourAndWidth(ReadOnlySpan<byte> tag, float a, float b, float c, float d, float width, Color color)
    {
        WriteStateIfPending();
        ref byte line = ref MemoryMarshal.GetReference(output.Reserve(tag.Length + 5 * F + MaxTail));
        int at = WriteTag(ref line, tag);
        at += ProtocolNumbers.WriteBoxFields(ref Unsafe.Add(ref line, at), a, b, c, d);
        at += WriteField(ref Unsafe.Add(ref line, at), width);
        at += ProtocolNumbers.WriteChannelsAndEnd(ref Unsafe.Add(ref line, at), color, withAlpha: true);
        output.Commit(at);
    }

    public void DrawCircle(float centerX, float centerY, float radius, Color color, float lineWidth, bool filled)
    {
        if (color.A == 0 || !IsAgreed() || !AreFinite(centerX, centerY, radius, lineWidth)
            || !IsPositive(radius) || (!filled && !IsPositive(lineWidth)) || !AreInRange(centerX, centerY, radius, lineWidth))
        {
            return;
        }

        float width = filled ? 0 : lineWidth;
        if (!writer.OnOwnerThread)
        {
            QueueCircle(centerX, centerY, radius, color, width);
            return;
        }

        if (!writer.ReadySent)
        {
            return;
        }

        WriteStateIfPending();
        ref byte line = ref MemoryMarshal.GetReference(output.Reserve(6 + 4 * F + MaxTail));
        int at = WriteTag(ref line, "CIRCLE"u8);
        at += ProtocolNumbers.WriteBoxFields(ref Unsafe.Add(ref line, at), centerX, centerY, radius, width);
        at += ProtocolNumbers.WriteChannelsAndEnd(ref Unsafe.Add(ref line, at), color, withAlpha: true);
        output.Commit(at);
    }

    public void DrawPolygon(ReadOnlySpan<Vector2> points, Color color, float lineWidth, bool filled)
    {
        if (color.A == 0 || !IsAgreed())
        {
            return;
        }

        if (points.Length < 3 || points.Length > MaxPolygonPoints)
        {
            writer.WarnOnce(ref polygonWarned, BadPolygon);
            return;
        }

        if (!filled && (!AreFinite(lineWidth, 0, 0, 0) || !IsPositive(lineWidth) || !AreInRange(lineWidth, 0, 0, 0)))
        {
            return;
        }

        // All the points' coordinates in one pass: a NaN or an infinity makes the sum NaN, and the largest magnitude is kept.
        float zero = 0;
        float largest = 0;
        foreach (Vector2 point in points)
        {
            zero += point.X * 0 + point.Y * 0;
            largest = MathF.Max(largest, MathF.Max(MathF.Abs(point.X), MathF.Abs(point.Y)));
        }

        if (zero != 0)
        {
            writer.WarnOnce(ref notFiniteWarned, NotFinite);
            return;
        }

        if (largest > MaxCoordinate)
        {
            writer.WarnOnce(ref hugeWarned, Huge);
            return;
        }

        float width = filled ? 0 : lineWidth;
        if (!writer.OnOwnerThread)
        {
            QueuePolygon(points.ToArray(), color, width);
            return;
        }

        if (!writer.ReadySent)
        {
            return;
        }

        WriteStateIfPending();
        ref byte line = ref MemoryMarshal.GetReference(output.Reserve(7 + F + MaxTail + points.Length * 2 * F));
        int at = WriteTag(ref line, "POLYGON"u8);
        at += WriteField(ref Unsafe.Add(ref line, at), width);
        // The channels, then the points in place of the line feed.
        at += ProtocolNumbers.WriteChannelsAndEnd(ref Unsafe.Add(ref line, at), color, withAlpha: true) - 1;
        Unsafe.Add(ref line, at++) = (byte)'|';
        for (int i = 0; i < points.Length; i++)
        {
            if (i > 0)
            {
                Unsafe.Add(ref line, at++) = (byte)',';
            }

            at += ProtocolNumbers.WriteFloat(points[i].X, ref Unsafe.Add(ref line, at));
            Unsafe.Add(ref line, at++) = (byte)',';
            at += ProtocolNumbers.WriteFloat(points[i].Y, ref Unsafe.Add(ref line, at));
        }

        Unsafe.Add(ref line, at++) = (byte)'\n';
        output.Commit(at);
    }

    public void DrawImage(Image? image, float x, float y, in DrawOptions options)
    {
        Color tint = options.Tint;
        RectI source = options.Source ?? new RectI(0, 0, image?.Width ?? 0, image?.Height ?? 0);
        if (options.IsPlain)
        {
            // Nothing turned or scaled: the plain overloads' SPRITE line, on any engine with images.
            writer.Images.Draw(image, source.X, source.Y, source.Width, source.Height, x, y, source.Width, source.Height, tint);
            return;
        }

        if (tint.A == 0 || !writer.Images.CanDraw(image) || !IsAgreed())
        {
            return;
        }

        float scaleX = options.ScaleX;
        float scaleY = options.ScaleY;
        if (!AreFinite(x, y, options.Rotation, scaleX) || !AreFinite(scaleY, options.OriginX, options.OriginY, 0))
        {
            return;
        }

        if (scaleX == 0 || scaleY == 0)
        {
            writer.WarnOnce(ref zeroScaleWarned, ZeroScale);
            return;
        }

        if (!AreInRange(x, y, scaleX, scaleY) || !AreInRange(options.OriginX, options.OriginY, 0, 0) || source.Width <= 0 || source.Height <= 0)
        {
            return;
        }

        if (!writer.OnOwnerThread)
        {
            QueueSprite(image!, x, y, options);
            return;
        }

        if (!writer.ReadySent)
        {
            return;
        }

        // The image's load goes before its first sprite, and the state before the sprite.
        writer.Images.WriteWaitingIfAny();
        WriteStateIfPending();
        ref byte line = ref MemoryMarshal.GetReference(output.Reserve(MaxSpriteLineLength));
        int at = WriteTag(ref line, "SPRITE_EX"u8);
        Unsafe.Add(ref line, at++) = (byte)'|';
        at += ProtocolNumbers.WriteId(image!.Id, ref Unsafe.Add(ref line, at));
        at += ProtocolNumbers.WriteBoxFields(ref Unsafe.Add(ref line, at), source.X, source.Y, source.Width, source.Height);
        at += ProtocolNumbers.WriteBoxFields(ref Unsafe.Add(ref line, at), x, y, options.Rotation, scaleX);
        at += WriteField(ref Unsafe.Add(ref line, at), scaleY);
        at += WriteField(ref Unsafe.Add(ref line, at), options.OriginX);
        at += WriteField(ref Unsafe.Add(ref line, at), options.OriginY);
        at += ProtocolNumbers.WriteChannelsAndEnd(ref Unsafe.Add(ref line, at), tint, withAlpha: true);
        output.Commit(at);
    }

    /// <summary>Writes the state lines for what differs from the state the engine draws with. Main thread, before a draw line.</summary>
    public void WriteState()
    {
        pending = false;
        if (!Agreed)
        {
            return;
        }

        if (!current.Transform.Equals(sent.Transform))
        {
            Matrix3x2 m = current.Transform;
            ref byte line = ref MemoryMarshal.GetReference(output.Reserve(MaxTransformLineLength));
            int at = WriteTag(ref line, "TRANSFORM"u8);
            at += ProtocolNumbers.WriteBoxFields(ref Unsafe.Add(ref line, at), m.M11, m.M12, m.M21, m.M22);
            at += WriteField(ref Unsafe.Add(ref line, at), m.M31);
            at += WriteField(ref Unsafe.Add(ref line, at), m.M32);
            Unsafe.Add(ref line, at++) = (byte)'\n';
            output.Commit(at);
        }

        if (current.Clipped != sent.Clipped || !current.Clip.Equals(sent.Clip))
        {
            ref byte line = ref MemoryMarshal.GetReference(output.Reserve(MaxClipLineLength));
            int at = WriteTag(ref line, "CLIP"u8);
            if (current.Clipped)
            {
                Vector4 clip = current.Clip;
                at += ProtocolNumbers.WriteBoxFields(ref Unsafe.Add(ref line, at), clip.X, clip.Y, clip.Z, clip.W);
            }
            else
            {
                Unsafe.Add(ref line, at++) = (byte)'|';
            }

            Unsafe.Add(ref line, at++) = (byte)'\n';
            output.Commit(at);
        }

        if (current.Blend != sent.Blend)
        {
            ReadOnlySpan<byte> text = current.Blend switch
            {
                BlendMode.Add => "BLEND|add\n"u8,
                BlendMode.Multiply => "BLEND|multiply\n"u8,
                BlendMode.Replace => "BLEND|replace\n"u8,
                _ => "BLEND|alpha\n"u8,
            };
            output.Append(text);
        }

        if (antialias != sentAntialias)
        {
            output.Append(antialias ? "ANTIALIAS|1\n"u8 : "ANTIALIAS|0\n"u8);
        }

        sent = current;
        sentAntialias = antialias;
    }

    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    private void WriteStateIfPending()
    {
        if (pending)
        {
            WriteState();
        }
    }

    /// <summary>The tag at the start of a line; returns its length.</summary>
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    private static int WriteTag(ref byte line, ReadOnlySpan<byte> tag)
    {
        tag.CopyTo(MemoryMarshal.CreateSpan(ref line, tag.Length));
        return tag.Length;
    }

    /// <summary>"|value".</summary>
    [MethodImpl(MethodImplOptions.AggressiveInlining)]
    private static int WriteField(ref byte line, float value)
    {
        line = (byte)'|';
        return 1 + ProtocolNumbers.WriteFloat(value, ref Unsafe.Add(ref line, 1));
    }

    /// <summary>Takes the matrix as the current transform unless it is not finite, too large or cannot be undone (each warned about once).</summary>
    private void TrySetTransform(Matrix3x2 m)
    {
        if (!AreFinite(m.M11, m.M12, m.M21, m.M22) || !AreFinite(m.M31, m.M32, 0, 0))
        {
            return;
        }

        if (!AreInRange(m.M11, m.M12, m.M21, m.M22) || !AreInRange(m.M31, m.M32, 0, 0))
        {
            return;
        }

        if (!Matrix3x2.Invert(m, out _))
        {
            writer.WarnOnce(ref singularWarned, Singular);
            return;
        }

        current.Transform = m;
        pending = true;
    }

    private bool IsAgreed()
    {
        if (Agreed)
        {
            return true;
        }

        writer.WarnOnce(ref unsupportedWarned, DrawNotSupported);
        return false;
    }

    private bool AreFinite(float a, float b, float c, float d)
    {
        // A finite number times 0 is 0 (or -0); NaN and the infinities give NaN, which no sum of them can hide.
        if (a * 0 + b * 0 + c * 0 + d * 0 == 0)
        {
            return true;
        }

        writer.WarnOnce(ref notFiniteWarned, NotFinite);
        return false;
    }

    /// <summary>Finite numbers of at most 2^24 in magnitude.</summary>
    private bool AreInRange(float a, float b, float c, float d)
    {
        if (MathF.Max(MathF.Max(MathF.Abs(a), MathF.Abs(b)), MathF.Max(MathF.Abs(c), MathF.Abs(d))) <= MaxCoordinate)
        {
            return true;
        }

        writer.WarnOnce(ref hugeWarned, Huge);
        return false;
    }

    private bool IsPositive(float value)
    {
        if (value > 0)
        {
            return true;
        }

        writer.WarnOnce(ref notPositiveWarned, NotPositive);
        return false;
    }

    // The lambdas live in methods of their own: one in the hot methods would allocate its closure on every call.
    private void QueueClear(Color color) =>
        writer.Enqueue(main => main.Draw.Clear(color));

    private void QueueLine(float x1, float y1, float x2, float y2, Color color, float width) =>
        writer.Enqueue(main => main.Draw.DrawLine(x1, y1, x2, y2, color, width));

    private void QueueRect(float x, float y, float width, float height, Color color, float lineWidth) =>
        writer.Enqueue(main => main.Draw.DrawRect(x, y, width, height, color, lineWidth));

    private void QueueCircle(float centerX, float centerY, float radius, Color color, float width) =>
        writer.Enqueue(main => main.Draw.DrawCircle(centerX, centerY, radius, color, width, filled: width == 0));

    private void QueuePolygon(Vector2[] points, Color color, float width) =>
        writer.Enqueue(main => main.Draw.DrawPolygon(points, color, width, filled: width == 0));

    private void QueueSprite(Image image, float x, float y, DrawOptions options) =>
        writer.Enqueue(main => main.Draw.DrawImage(image, x, y, options));

    /// <summary>What Push saves: the transform, the clip, the blend mode.</summary>
    private struct State
    {
        public static readonly State Initial = new() { Transform = Matrix3x2.Identity };

        public Matrix3x2 Transform;
        public bool Clipped;
        public Vector4 Clip;
        public BlendMode Blend;
    }
}
