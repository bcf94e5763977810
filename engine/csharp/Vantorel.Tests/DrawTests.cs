using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Numerics;
using System.Text;
using System.Threading;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

/// <summary>The draw feature's lines as the writer formats them: the shapes, the turned sprites, and the state lines sent only on change.</summary>
public sealed class DrawLineTests
{
    private const string Offer = "2:image,text,draw";
    private const string NotSupported = "LOG|Warn|" + DrawLines.DrawNotSupported + "\n";
    private const string NotFinite = "LOG|Warn|" + DrawLines.NotFinite + "\n";
    private const string NotPositive = "LOG|Warn|" + DrawLines.NotPositive + "\n";
    private const string BadPolygon = "LOG|Warn|" + DrawLines.BadPolygon + "\n";
    private const string ZeroScale = "LOG|Warn|" + DrawLines.ZeroScale + "\n";
    private const string Huge = "LOG|Warn|" + DrawLines.Huge + "\n";
    private const string Singular = "LOG|Warn|" + DrawLines.Singular + "\n";
    private const string UnbalancedPop = "LOG|Warn|" + DrawLines.UnbalancedPop + "\n";
    private const string PushRefused = "LOG|Warn|" + DrawLines.PushRefused + "\n";
    private const string Rect = "RECT|0|0|1|1|255|0|0\n";

    private static readonly Image Sheet = new(7, "sheet.png", 64, 32);

    private static readonly Vector2[] Triangle = [new(0, 0), new(10, 0), new(5, -8.5f)];

    /// <summary>What a writer sends for <paramref name="write"/>, after READY: warnings first (they go ahead of the frame's lines), then the lines.</summary>
    private static string Written(Action<ProtocolWriter> write, string? offer = Offer)
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream, initialCapacity: 16) { Level = ProtocolLevel.Parse(offer) };
        writer.WriteReady();
        Assert.True(writer.Flush());
        stream.SetLength(0);
        write(writer);
        Assert.True(writer.Flush());
        return Encoding.UTF8.GetString(stream.ToArray());
    }

    private static readonly Dictionary<string, (Action<ProtocolWriter> Draw, string Expected)> Calls = new()
    {
        ["clear"] = (w => w.Draw.Clear(new Color(1, 2, 3, 4)), "CLEAR|1|2|3|4\n"),
        ["clear opaque"] = (w => w.Draw.Clear(Color.Red), "CLEAR|255|0|0|255\n"),
        ["line"] = (w => w.Draw.DrawLine(1, 2.5f, -3, 4e-5f, Color.Red, 1), "LINE|1|2.5|-3|4E-05|1|255|0|0|255\n"),
        ["outline"] = (w => w.Draw.DrawRect(10, 20, 30, 40.5f, Color.Blue.WithAlpha(128), 2), "OUTLINE|10|20|30|40.5|2|0|0|255|128\n"),
        ["disc"] = (w => w.Draw.DrawCircle(5, 6, 7.25f, Color.Green, 3, filled: true), "CIRCLE|5|6|7.25|0|0|255|0|255\n"),
        ["ring"] = (w => w.Draw.DrawCircle(5, 6, 7.25f, Color.Green, 1.5f, filled: false), "CIRCLE|5|6|7.25|1.5|0|255|0|255\n"),
        ["filled polygon"] = (w => w.Draw.DrawPolygon(Triangle, Color.White, 2, filled: true), "POLYGON|0|255|255|255|255|0,0,10,0,5,-8.5\n"),
        ["polygon outline"] = (w => w.Draw.DrawPolygon(Triangle, new Color(9, 8, 7, 6), 2, filled: false), "POLYGON|2|9|8|7|6|0,0,10,0,5,-8.5\n"),
        ["turned cell"] = (
            w => w.Draw.DrawImage(Sheet, 100, 50.5f, new DrawOptions { Rotation = 1.5f, ScaleX = -2, ScaleY = 0.5f, OriginX = 16, OriginY = 8.5f, Source = new RectI(32, 0, 32, 32), Tint = new Color(10, 20, 30, 40) }),
            "SPRITE_EX|7|32|0|32|32|100|50.5|1.5|-2|0.5|16|8.5|10|20|30|40\n"),
        ["turned whole image"] = (w => w.Draw.DrawImage(Sheet, 1, 2, new DrawOptions { Rotation = -0.25f }), "SPRITE_EX|7|0|0|64|32|1|2|-0.25|1|1|0|0|255|255|255|255\n"),
        ["only an origin"] = (w => w.Draw.DrawImage(Sheet, 1, 2, new DrawOptions { OriginY = 3 }), "SPRITE_EX|7|0|0|64|32|1|2|0|1|1|0|3|255|255|255|255\n"),
        // Nothing turned, scaled or moved: today's SPRITE line, as the plain overloads write it.
        ["default options"] = (w => w.Draw.DrawImage(Sheet, 100, 50, default), "SPRITE|7|0|0|64|32|100|50|64|32|255|255|255|255\n"),
        ["a cell and a tint"] = (w => w.Draw.DrawImage(Sheet, 100, 50, new DrawOptions { Source = new RectI(32, 0, 32, 16), Tint = Color.Red.WithAlpha(9) }), "SPRITE|7|32|0|32|16|100|50|32|16|255|0|0|9\n"),
        // Invisible, or empty: no line and no warning.
        ["invisible shape"] = (w => w.Draw.DrawLine(0, 0, 1, 1, Color.Red.WithAlpha(0), 1), ""),
        ["invisible clear"] = (w => w.Draw.Clear(Color.White.WithAlpha(0)), ""),
        ["invisible sprite"] = (w => w.Draw.DrawImage(Sheet, 0, 0, new DrawOptions { Rotation = 1, Tint = Color.White.WithAlpha(0) }), ""),
        ["empty outline box"] = (w => w.Draw.DrawRect(0, 0, 0, 5, Color.Red, 1), ""),
        ["empty cell"] = (w => w.Draw.DrawImage(Sheet, 0, 0, new DrawOptions { Rotation = 1, Source = new RectI(0, 0, 0, 5) }), ""),
    };

    public static TheoryData<string> CallNames() => new(Calls.Keys);

    [Theory]
    [MemberData(nameof(CallNames))]
    public void EachCallWritesItsLine(string name)
    {
        (Action<ProtocolWriter> draw, string expected) = Calls[name];
        Assert.Equal(expected, Written(draw));
    }

    [Fact]
    public void StateLinesGoOutOnlyWhenChangedAndJustBeforeTheNextDrawLine()
    {
        Assert.Equal(
            "TRANSFORM|2|0|0|3|10|20.5\n" + Rect + Rect
            + "CLIP|1|2|3|4.5\nBLEND|multiply\nANTIALIAS|0\nTEXT|0|0|16|255|255|255|255|hi\n"
            + "TRANSFORM|1|0|0|1|0|0\nCLIP|\nBLEND|replace\nANTIALIAS|1\nSPRITE|7|0|0|64|32|0|0|64|32|255|255|255|255\n"
            // CLEAR uses no state, so a change waits for the next draw line after it.
            + "CLEAR|0|0|0|255\nTRANSFORM|0|1|-1|0|0|0\nLINE|0|0|1|0|1|255|0|0|255\n"
            + "TRANSFORM|1|0|0|1|0|0\nBLEND|add\nCIRCLE|1|1|1|0|255|0|0|255\n"
            + "CLIP|5|5|-1|0\nBLEND|alpha\nSPRITE_EX|7|0|0|64|32|0|0|0|-1|1|0|0|255|255|255|255\n",
            Written(w =>
            {
                w.Draw.Translate(10, 20.5f);
                w.Draw.Scale(2, 3);
                w.FillRect(0, 0, 1, 1, Color.Red);
                w.FillRect(0, 0, 1, 1, Color.Red);
                // Changed and changed back, or set to what it is: nothing to say.
                w.Draw.Push();
                w.Draw.Scale(5, 5);
                w.Draw.SetClip(0, 0, 1, 1);
                w.Draw.Pop();
                w.Draw.Transform = w.Draw.Transform;
                w.Draw.BlendMode = BlendMode.Add;
                w.Draw.BlendMode = BlendMode.Alpha;
                w.Draw.SetClip(1, 2, 3, 4.5f);
                w.Draw.BlendMode = BlendMode.Multiply;
                w.Draw.Antialias = false;
                w.Text.Draw("hi", 0, 0, 16, Color.White);
                w.Draw.ClearClip();
                w.Draw.ResetTransform();
                w.Draw.Antialias = true;
                w.Draw.BlendMode = BlendMode.Replace;
                w.Images.Draw(Sheet, 0, 0, 64, 32, 0, 0, 64, 32, Color.White);
                w.Draw.Rotate(MathF.PI / 2);
                w.Draw.Clear(Color.Black);
                w.Draw.DrawLine(0, 0, 1, 0, Color.Red, 1);
                w.Draw.ResetTransform();
                w.Draw.BlendMode = BlendMode.Add;
                w.Draw.DrawCircle(1, 1, 1, Color.Red, 0, filled: true);
                w.Draw.BlendMode = (BlendMode)9; // names no mode: no change
                w.Draw.SetClip(5, 5, -1, 0);
                w.Draw.BlendMode = BlendMode.Alpha;
                w.Draw.DrawImage(Sheet, 0, 0, new DrawOptions { ScaleX = -1 });
            }));
    }

    [Fact]
    public void PushAndPopBringBackTheTransformTheClipAndTheBlendMode()
    {
        Matrix3x2 inner = default;
        Assert.Equal(
            "TRANSFORM|0|1|-1|0|5|5\nCLIP|1|1|2|2\nBLEND|multiply\n" + Rect
            + "TRANSFORM|1|0|0|1|5|5\nCLIP|0|0|10|10\nBLEND|add\n" + Rect
            + "TRANSFORM|1|0|0|1|0|0\nCLIP|\nBLEND|alpha\n" + Rect,
            Written(w =>
            {
                w.Draw.Push();
                w.Draw.Translate(5, 5);
                w.Draw.SetClip(0, 0, 10, 10);
                w.Draw.BlendMode = BlendMode.Add;
                w.Draw.Push();
                w.Draw.Rotate(MathF.PI / 2);
                w.Draw.SetClip(1, 1, 2, 2);
                w.Draw.BlendMode = BlendMode.Multiply;
                inner = w.Draw.Transform;
                w.FillRect(0, 0, 1, 1, Color.Red);
                w.Draw.Pop();
                Assert.Equal((Matrix3x2.CreateTranslation(5, 5), BlendMode.Add), (w.Draw.Transform, w.Draw.BlendMode));
                w.FillRect(0, 0, 1, 1, Color.Red);
                w.Draw.Pop();
                w.FillRect(0, 0, 1, 1, Color.Red);
            }));
        // Rotate then translate, as a point meets them: turned about the translated origin.
        Assert.Equal(new Vector2(5, 6), Vector2.Transform(new Vector2(1, 0), inner));
    }

    [Fact]
    public void APopWithNothingPushedDoesNothingAndWarnsOnce()
    {
        Assert.Equal(
            UnbalancedPop + "TRANSFORM|1|0|0|1|3|4\n" + Rect + Rect,
            Written(w =>
            {
                w.Draw.Translate(3, 4);
                w.Draw.Pop();
                w.Draw.Pop();
                w.FillRect(0, 0, 1, 1, Color.Red);
                w.Draw.Push();
                w.Draw.Pop();
                w.Draw.Pop();
                w.FillRect(0, 0, 1, 1, Color.Red);
            }));
    }

    [Fact]
    public void The257thPushIsRefusedWithOneWarningAndItsPopDoesNothing()
    {
        Assert.Equal(
            PushRefused + UnbalancedPop + "TRANSFORM|1|0|0|1|258|0\n" + Rect + "TRANSFORM|1|0|0|1|257|0\n" + Rect + "TRANSFORM|1|0|0|1|255|0\n" + Rect + "TRANSFORM|1|0|0|1|0|0\n" + Rect,
            Written(w =>
            {
                for (int i = 0; i < 258; i++)
                {
                    w.Draw.Push();
                    w.Draw.Translate(1, 0);
                }

                w.FillRect(0, 0, 1, 1, Color.Red);
                // The two refused pushes' pops: nothing to bring back.
                w.Draw.Pop();
                w.Draw.Translate(-1, 0);
                w.Draw.Pop();
                w.FillRect(0, 0, 1, 1, Color.Red);
                // The 256th push saved the state after 255 translations.
                w.Draw.Pop();
                w.FillRect(0, 0, 1, 1, Color.Red);
                for (int i = 0; i < 256; i++)
                {
                    w.Draw.Pop();
                }

                w.FillRect(0, 0, 1, 1, Color.Red);
            }));
    }

    private static readonly Dictionary<string, (Action<ProtocolWriter> Call, string Expected)> BadCalls = new()
    {
        ["NaN line end"] = (w => w.Draw.DrawLine(0, 0, float.NaN, 1, Color.Red, 1), NotFinite),
        ["infinite line width"] = (w => w.Draw.DrawLine(0, 0, 1, 1, Color.Red, float.PositiveInfinity), NotFinite),
        ["NaN outline box"] = (w => w.Draw.DrawRect(0, float.NaN, 1, 1, Color.Red, 1), NotFinite),
        ["infinite radius"] = (w => w.Draw.DrawCircle(0, 0, float.PositiveInfinity, Color.Red, 0, filled: true), NotFinite),
        ["NaN polygon point"] = (w => w.Draw.DrawPolygon([new(0, 0), new(1, float.NaN), new(2, 0)], Color.Red, 0, filled: true), NotFinite),
        ["NaN rotation"] = (w => w.Draw.DrawImage(Sheet, 0, 0, new DrawOptions { Rotation = float.NaN }), NotFinite),
        ["infinite origin"] = (w => w.Draw.DrawImage(Sheet, 0, 0, new DrawOptions { OriginX = float.NegativeInfinity }), NotFinite),
        ["NaN translation"] = (w => w.Draw.Translate(float.NaN, 0), NotFinite),
        ["infinite rotation"] = (w => w.Draw.Rotate(float.PositiveInfinity), NotFinite),
        ["NaN in a set transform"] = (w => w.Draw.Transform = new Matrix3x2(1, 0, 0, 1, float.NaN, 0), NotFinite),
        ["NaN clip"] = (w => w.Draw.SetClip(0, 0, float.NaN, 1), NotFinite),
        ["zero line width"] = (w => w.Draw.DrawLine(0, 0, 1, 1, Color.Red, 0), NotPositive),
        ["negative outline width"] = (w => w.Draw.DrawRect(0, 0, 5, 5, Color.Red, -1), NotPositive),
        ["zero radius"] = (w => w.Draw.DrawCircle(0, 0, 0, Color.Red, 0, filled: true), NotPositive),
        ["negative radius"] = (w => w.Draw.DrawCircle(0, 0, -2, Color.Red, 1, filled: false), NotPositive),
        ["zero ring width"] = (w => w.Draw.DrawCircle(0, 0, 2, Color.Red, 0, filled: false), NotPositive),
        ["negative polygon width"] = (w => w.Draw.DrawPolygon(Triangle, Color.Red, -0.5f, filled: false), NotPositive),
        ["two points"] = (w => w.Draw.DrawPolygon(Triangle.AsSpan(0, 2), Color.Red, 0, filled: true), BadPolygon),
        ["no points"] = (w => w.Draw.DrawPolygon([], Color.Red, 1, filled: false), BadPolygon),
        ["65537 points"] = (w => w.Draw.DrawPolygon(new Vector2[65_537], Color.Red, 0, filled: true), BadPolygon),
        ["sprite scale 0"] = (w => w.Draw.DrawImage(Sheet, 0, 0, new DrawOptions { ScaleY = 0 }), ZeroScale),
        ["Scale(0)"] = (w => w.Draw.Scale(1, 0), ZeroScale),
        ["huge line"] = (w => w.Draw.DrawLine(0, 0, 16_777_218, 0, Color.Red, 1), Huge),
        ["huge width"] = (w => w.Draw.DrawLine(0, 0, 1, 0, Color.Red, 1e30f), Huge),
        ["huge polygon point"] = (w => w.Draw.DrawPolygon([new(0, 0), new(1, 0), new(0, -3e7f)], Color.Red, 0, filled: true), Huge),
        ["huge circle"] = (w => w.Draw.DrawCircle(0, 0, 1e9f, Color.Red, 0, filled: true), Huge),
        ["huge sprite position"] = (w => w.Draw.DrawImage(Sheet, -1e20f, 0, new DrawOptions { Rotation = 1 }), Huge),
        ["huge translation"] = (w => w.Draw.Translate(0, 2e7f), Huge),
        ["huge set transform"] = (w => w.Draw.Transform = new Matrix3x2(1, 0, 0, 1, 0, -2e7f), Huge),
        // The first scale is taken; the second would grow the transform past 2^24.
        ["scales that grow too large"] = (w => w.Draw.Scale(1e4f, 1e4f), Huge + "TRANSFORM|10000|0|0|10000|0|0\n"),
        ["singular set transform"] = (w => w.Draw.Transform = new Matrix3x2(1, 2, 2, 4, 0, 0), Singular),
        ["a scale too small to undo"] = (w => w.Draw.Scale(1e-30f, 1e-30f), Singular),
    };

    public static TheoryData<string> BadCallNames() => new(BadCalls.Keys);

    [Theory]
    [MemberData(nameof(BadCallNames))]
    public void BadInputSendsNothingForTheCallAndEachKindIsWarnedAboutOnce(string name)
    {
        (Action<ProtocolWriter> call, string expected) = BadCalls[name];
        // Twice, then a rectangle: one warning, no line, the state untouched.
        Assert.Equal(expected + Rect, Written(w =>
        {
            call(w);
            call(w);
            w.FillRect(0, 0, 1, 1, Color.Red);
        }));
    }

    [Fact]
    public void EachKindOfMistakeHasAWarningOfItsOwn()
    {
        string text = Written(w =>
        {
            foreach ((Action<ProtocolWriter> call, _) in BadCalls.Values)
            {
                call(w);
            }
        });
        Assert.Equal(
            new[] { NotFinite, NotPositive, BadPolygon, ZeroScale, Huge, Singular }.Select(line => line.TrimEnd('\n')),
            text.Split('\n').Where(line => line.StartsWith("LOG|", StringComparison.Ordinal)));
    }

    [Theory]
    [InlineData(null)]
    [InlineData("2:quit,input,alpha,window,text,image,sound,keys")]
    public void AnEngineWithoutDrawGetsNothingNewAndOneWarningForTheRun(string? offer)
    {
        Assert.Equal(
            NotSupported + (offer is null ? "LOG|Warn|" + ImageLines.ImageNotSupported + "\n" : "")
            + Rect + (offer is null ? "" : "SPRITE|7|0|0|64|32|1|2|64|32|255|255|255|255\n") + Rect,
            Written(
                w =>
                {
                    w.Draw.Push();
                    w.Draw.Translate(5, 5);
                    w.Draw.Rotate(1);
                    w.Draw.Scale(2, 2);
                    w.Draw.Transform = Matrix3x2.CreateScale(3);
                    w.Draw.SetClip(0, 0, 1, 1);
                    w.Draw.BlendMode = BlendMode.Add;
                    w.Draw.Antialias = false;
                    w.FillRect(0, 0, 1, 1, Color.Red);
                    w.Draw.Clear(Color.Black);
                    w.Draw.DrawLine(0, 0, 1, 1, Color.Red, 1);
                    w.Draw.DrawRect(0, 0, 1, 1, Color.Red, 1);
                    w.Draw.DrawCircle(0, 0, 1, Color.Red, 1, filled: false);
                    w.Draw.DrawPolygon(Triangle, Color.Red, 0, filled: true);
                    w.Draw.DrawImage(Sheet, 1, 2, new DrawOptions { Rotation = 1 });
                    // Nothing turned: the plain SPRITE line, where images are offered.
                    w.Draw.DrawImage(Sheet, 1, 2, default);
                    w.Draw.ResetTransform();
                    w.Draw.ClearClip();
                    w.Draw.Pop();
                    w.FillRect(0, 0, 1, 1, Color.Red);
                    // The calls did nothing: the state reads as it started.
                    Assert.Equal((Matrix3x2.Identity, BlendMode.Alpha, true), (w.Draw.Transform, w.Draw.BlendMode, w.Draw.Antialias));
                },
                offer));
    }

    [Fact]
    public void EachFrameStartsAfreshButAntialiasingStaysAsSet()
    {
        Assert.Equal(
            UnbalancedPop + "TRANSFORM|1|0|0|1|1|0\nBLEND|add\nANTIALIAS|0\n" + Rect + "ANTIALIAS|0\n" + Rect + Rect,
            Written(w =>
            {
                w.Draw.StartFrame();
                w.Draw.Push();
                w.Draw.Translate(1, 0);
                w.Draw.BlendMode = BlendMode.Add;
                w.Draw.Antialias = false;
                w.FillRect(0, 0, 1, 1, Color.Red);
                // The engine resets its state at FRAME, so antialiasing off is said again; the stack starts empty.
                w.Draw.StartFrame();
                Assert.Equal((Matrix3x2.Identity, BlendMode.Alpha, false), (w.Draw.Transform, w.Draw.BlendMode, w.Draw.Antialias));
                w.FillRect(0, 0, 1, 1, Color.Red);
                w.Draw.Pop();
                w.FillRect(0, 0, 1, 1, Color.Red);
            }));
    }

    [Fact]
    public void ShapesFromAnotherThreadGoOutWithTheNextFlushUnderTheStateOfThatMoment()
    {
        Assert.Equal(
            Rect + "TRANSFORM|1|0|0|1|2|0\nLINE|0|0|1|1|1|255|0|0|255\nPOLYGON|0|255|0|0|255|0,0,10,0,5,-8.5\nCLEAR|255|0|0|255\nSPRITE_EX|7|0|0|64|32|0|0|1|1|1|0|0|255|255|255|255\n",
            Written(w =>
            {
                var points = (Vector2[])Triangle.Clone();
                var thread = new Thread(() =>
                {
                    w.Draw.DrawLine(0, 0, 1, 1, Color.Red, 1);
                    w.Draw.DrawPolygon(points, Color.Red, 0, filled: true);
                    w.Draw.Clear(Color.Red);
                    w.Draw.DrawImage(Sheet, 0, 0, new DrawOptions { Rotation = 1 });
                });
                thread.Start();
                thread.Join();
                // The points were copied when the call was made.
                points[1] = new Vector2(99, 99);
                w.FillRect(0, 0, 1, 1, Color.Red);
                w.Draw.Translate(2, 0);
            }));
    }

    [Fact]
    public void ShapesBeforeReadyAreNotSent()
    {
        var stream = new MemoryStream();
        var writer = new ProtocolWriter(stream, initialCapacity: 16) { Level = ProtocolLevel.Parse(Offer) };
        writer.Draw.Translate(1, 1);
        writer.Draw.DrawLine(0, 0, 1, 1, Color.Red, 1);
        writer.Draw.Clear(Color.Red);
        writer.WriteReady();
        writer.FillRect(0, 0, 1, 1, Color.Red);
        Assert.True(writer.Flush());
        Assert.Equal("READY\nTRANSFORM|1|0|0|1|1|1\n" + Rect, Encoding.UTF8.GetString(stream.ToArray()));
    }

    [Fact]
    public void AManySidedPolygonGoesOutWholeAndDrawingAllocatesNothing()
    {
        var points = Enumerable.Range(0, 65_536).Select(i => new Vector2(MathF.Cos(i * 0.001f) * 1000.5f, i * 0.25f)).ToArray();
        string text = Written(w => w.Draw.DrawPolygon(points, Color.Red, 1.5f, filled: false));
        string expected = "POLYGON|1.5|255|0|0|255|" + string.Join(",", points.Select(p => FormattableString.Invariant($"{p.X},{p.Y}"))) + "\n";
        Assert.Equal(expected, text);

        var writer = new ProtocolWriter(Stream.Null, initialCapacity: 1 << 20) { Level = ProtocolLevel.Parse(Offer) };
        writer.WriteReady();
        var options = new DrawOptions { Rotation = 0.5f, OriginX = 16, OriginY = 16, ScaleX = 2, ScaleY = 2, Source = new RectI(0, 0, 32, 32) };
        for (int round = 0; round < 2; round++)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            for (int i = 0; i < 2000; i++)
            {
                writer.Draw.Push();
                writer.Draw.Translate(i, 0.5f);
                writer.Draw.DrawLine(i, 0, i + 0.5f, 10, Color.Red, 1.5f);
                writer.Draw.DrawImage(Sheet, i, i * 0.5f, in options);
                writer.Draw.DrawPolygon(Triangle, Color.Red, 0, filled: true);
                writer.Draw.Pop();
            }

            writer.Flush();
            // The first round may grow the buffer; the second must not allocate at all.
            if (round == 1)
            {
                Assert.Equal(0, GC.GetAllocatedBytesForCurrentThread() - before);
            }
        }
    }
}

/// <summary>DrawOptions' defaults, RectI, and the camera's arithmetic.</summary>
public sealed class DrawValueTests
{
    [Fact]
    public void DrawOptionsDefaultToTheImageAsItIsAndKeepWhatIsSetExactly()
    {
        foreach (DrawOptions plain in new[] { default, new DrawOptions() })
        {
            Assert.Equal((0f, 1f, 1f, 0f, 0f, (RectI?)null, Color.White, true), (plain.Rotation, plain.ScaleX, plain.ScaleY, plain.OriginX, plain.OriginY, plain.Source, plain.Tint, plain.IsPlain));
        }

        var set = new DrawOptions { ScaleX = 0.1f, ScaleY = -0f, Tint = new Color(1, 2, 3, 4), Source = new RectI(1, 2, 3, 4) };
        Assert.Equal((0.1f, 0, new Color(1, 2, 3, 4), new RectI(1, 2, 3, 4)), (set.ScaleX, set.ScaleY, set.Tint, set.Source));
        Assert.True(float.IsNegative(set.ScaleY));
        Assert.False(set.IsPlain);
        Assert.True(new DrawOptions { Tint = Color.Red, Source = new RectI(0, 0, 1, 1) }.IsPlain);
        Assert.False(new DrawOptions { OriginX = 1 }.IsPlain);
        Assert.False(new DrawOptions { ScaleY = 1.0000001f }.IsPlain);
    }

    [Fact]
    public void RectIIsAValue()
    {
        Assert.Equal(new RectI(1, 2, 3, 4), new RectI(1, 2, 3, 4));
        Assert.True(new RectI(1, 2, 3, 4) != new RectI(1, 2, 3, 5));
        Assert.Equal("RectI(1, -2, 3, 4)", new RectI(1, -2, 3, 4).ToString());
    }

    public static TheoryData<float, float, float, float, float, float, float> Cameras() => new()
    {
        // position x, y, zoom, rotation, offset x, y, and a world point's x (its y is -7.25).
        { 0, 0, 1, 0, 0, 0, 3.5f },
        { 10.5f, 20.25f, 1.5f, 0, 100, 50, 3.5f },
        { -400, 1e4f, 0.1f, 2.5f, 640, 360, -123.75f },
        { 3, 4, 8, -MathF.PI / 3, 0.5f, 0.5f, 1e3f },
    };

    [Theory]
    [MemberData(nameof(Cameras))]
    public void ACameraPutsItsPositionAtItsOffsetAndScreenToWorldUndoesWorldToScreen(float px, float py, float zoom, float rotation, float ox, float oy, float wx)
    {
        var camera = new Camera2D { Position = new Vector2(px, py), Zoom = zoom, Rotation = rotation, Offset = new Vector2(ox, oy) };
        Vector2 world = new(wx, -7.25f);
        AssertNear(camera.Offset, camera.WorldToScreen(camera.Position));
        AssertNear(world, camera.ScreenToWorld(camera.WorldToScreen(world)));
        Vector2 screen = new(17, -3);
        AssertNear(screen, camera.WorldToScreen(camera.ScreenToWorld(screen)));
        // A world step of one unit is Zoom pixels on the screen, turned by Rotation.
        Vector2 step = camera.WorldToScreen(camera.Position + Vector2.UnitX) - camera.Offset;
        AssertNear(new Vector2(MathF.Cos(rotation), MathF.Sin(rotation)) * zoom, step);
    }

    [Fact]
    public void ACameraTurnsClockwiseOnTheScreenAndOneOfZoomZeroMapsNothingBack()
    {
        var camera = new Camera2D { Position = new Vector2(10, 20), Zoom = 2, Rotation = MathF.PI / 2, Offset = new Vector2(100, 50) };
        // One unit right of the target is two pixels below it on the screen (y grows downwards).
        AssertNear(new Vector2(100, 52), camera.WorldToScreen(new Vector2(11, 20)));
        camera.Zoom = 0;
        Vector2 back = camera.ScreenToWorld(new Vector2(1, 1));
        Assert.True(float.IsNaN(back.X) && float.IsNaN(back.Y));
    }

    private static void AssertNear(Vector2 expected, Vector2 actual)
    {
        float tolerance = 1e-3f * MathF.Max(1, MathF.Max(MathF.Abs(expected.X), MathF.Abs(expected.Y)));
        Assert.True(Vector2.Distance(expected, actual) <= tolerance, $"expected {expected}, got {actual}");
    }
}

/// <summary>Drawing through the real host process: Graphics and Camera2D calls become the draw lines, with points for decimals whatever the game's culture.</summary>
public sealed class DrawHostTests
{
    [Theory]
    [InlineData(true)]
    [InlineData(false)]
    public void AGameUnderGermanDrawsThroughItsCameraWithPointDecimalsAndEachFrameStartsAfresh(bool realCultures)
    {
        using var copy = new TempFolder();
        foreach (string file in Directory.GetFiles(TestPaths.TestGamesFolder))
        {
            File.Copy(file, Path.Combine(copy.Path, Path.GetFileName(file)));
        }

        File.WriteAllBytes(Path.Combine(copy.Path, "sheet.png"), ImageBytes.Png(16, 16));
        if (realCultures)
        {
            File.WriteAllText(
                Path.Combine(copy.Path, "Vantorel.TestGames.runtimeconfig.json"),
                "{ \"runtimeOptions\": { \"tfm\": \"net8.0\", \"configProperties\": { \"System.Globalization.Invariant\": false } } }");
        }

        using HostProcess host = HostProcess.StartWithEnvironment(
            new Dictionary<string, string?> { ["VANTOREL_PROTOCOL"] = "2:image,draw" },
            copy.Path,
            Path.Combine(copy.Path, "Vantorel.TestGames.dll"),
            "Vantorel.TestGames.DrawGame");
        Assert.Equal(new[] { "PROTOCOL|2|image,draw" }, host.ReadUntil("READY"));
        host.Send("START");
        Assert.Equal(
            // The image loaded in the constructor goes out as soon as READY has.
            new[] { "IMAGE|1|sheet.png", realCultures ? "LOG|Info|culture de-DE: 1,5 back 3,5 -7,25" : "LOG|Info|culture : 1.5 back 3.5 -7.25" },
            host.ReadUntil("STARTED"));
        var frame = new List<string>
        {
            // The camera: x' = 1.5 (x - 10.5) + 100, y' = 1.5 (y - 20.25) + 50; antialiasing off, as Start set it.
            "TRANSFORM|1.5|0|0|1.5|84.25|19.625",
            "ANTIALIAS|0",
            "RECT|0.5|1.25|2|3|255|0|0",
            "LINE|0|0|10.5|0|1.5|255|255|255|255",
            "CIRCLE|2.5|2.5|0.75|0|0|0|255|128",
            "POLYGON|0|0|255|0|255|0,0,4.5,0,0,-2.25",
            "SPRITE_EX|1|0|0|16|16|1.5|2.5|0.5|-1.5|1|8|8|255|255|255|255",
            // After End, window pixels again.
            "TRANSFORM|1|0|0|1|0|0",
            "RECT|0|0|1|1|255|0|0",
        };
        Assert.Equal(frame, host.Frame());
        // Frame 2 leaves a push and a translation behind; frame 3 starts afresh and says the same.
        Assert.Equal(frame, host.Frame());
        Assert.Equal(frame, host.Frame());
        host.Send("SHUTDOWN");
        host.WaitForExit();
        Assert.Equal("", host.StandardError);
    }

    [Fact]
    public void AnEngineWithoutDrawGetsTheOldLinesUntransformedAndOneWarning()
    {
        using var folder = new TempFolder();
        File.WriteAllBytes(Path.Combine(folder.Path, "sheet.png"), ImageBytes.Png(16, 16));
        using HostProcess host = HostProcess.StartTestGame("DrawGame", "2:quit,input,alpha,window,text,image,sound,keys", folder.Path);
        Assert.Equal(new[] { "PROTOCOL|2|quit,input,alpha,window,text,image,sound,keys" }, host.ReadUntil("READY"));
        host.Send("START");
        Assert.Equal(
            new[] { "IMAGE|1|sheet.png", "LOG|Warn|" + DrawLines.DrawNotSupported, "LOG|Info|culture : 1.5 back 3.5 -7.25" },
            host.ReadUntil("STARTED"));
        for (int frame = 0; frame < 3; frame++)
        {
            Assert.Equal(new List<string> { "RECT|0.5|1.25|2|3|255|0|0", "RECT|0|0|1|1|255|0|0" }, host.Frame());
        }

        host.Send("SHUTDOWN");
        host.WaitForExit();
        Assert.Equal("", host.StandardError);
    }
}
