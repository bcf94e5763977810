using System;
using System.Collections.Generic;
using System.Text;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

/// <summary>
/// One field rule for every line the engine writes: the same field text put into each line that
/// carries a number gets the verdict its kind of field has, whichever line it is in. Numbers are
/// read only as the engine writes them: floats as C's %g, integers as plain digits.
/// </summary>
public sealed class FieldRulesTests
{
    private enum Kind
    {
        Float,     // %g, finite
        Byte,      // 0 to 255
        Unsigned,  // 0 to 2147483647
        Signed,    // 32 bits
        Advance,   // 0 to 65534
        Codepoint, // 0 to 0x10FFFF
    }

    /// <summary>A field's text; what a float reads from it; its value when it is a minus and digits alone.</summary>
    private sealed record Shape(string Text, double? Number, long? Integer = null);

    private static readonly Shape[] Shapes =
    [
        new("1", 1, 1),
        new("42", 42, 42),
        new("0", 0, 0),
        new("01", 1, 1),
        new("001", 1, 1),
        new("0001", 1, 1),
        new("000001", 1, 1),
        new("-1", -1, -1),
        new("-0", -0.0, 0),
        new("255", 255, 255),
        new("256", 256, 256),
        new("65534", 65534, 65534),
        new("65535", 65535, 65535),
        new("1114111", 1114111, 1114111),
        new("1114112", 1114112, 1114112),
        new("2147483647", 2147483647.0, 2147483647),
        new("2147483648", 2147483648.0, 2147483648),
        new("-2147483648", -2147483648.0, -2147483648),
        new("-2147483649", -2147483649.0, -2147483649),
        new("99999999999", 99999999999.0, 99999999999),
        new("1.5", 1.5),
        new("1e-05", 1e-05),
        new("1e+06", 1e6),
        new("-1.5E+3", -1500),
        new("+1", null),
        new(" 1", null),
        new("1 ", null),
        new("\t1", null),
        new("1x", null),
        new("0x1", null),
        new("1,5", null),
        new("NaN", null),
        new("Infinity", null),
        new("1e39", null),
        new("", null),
        new("-", null),
        new("x", null),
    ];

    private static double? Expected(Kind kind, Shape shape)
    {
        if (kind == Kind.Float)
        {
            return shape.Number is double number ? (float)number : null;
        }

        if (shape.Integer is not long value)
        {
            return null;
        }

        bool negative = shape.Text.StartsWith('-');
        int digits = shape.Text.Length - (negative ? 1 : 0);
        (long least, long most) = kind switch
        {
            Kind.Byte => (0L, 255L),
            Kind.Unsigned => (0L, int.MaxValue),
            Kind.Signed => (int.MinValue, int.MaxValue),
            Kind.Advance => (0L, 65534L),
            _ => (0L, 0x10FFFFL),
        };
        // No sign where none can be, and no more digits than the greatest value has.
        bool fits = (!negative || least < 0) && digits <= most.ToString().Length;
        return fits && value >= least && value <= most ? value : null;
    }

    private static double? Frame(string line, bool key)
    {
        var codes = new int[256];
        if (!FrameLine.TryParse(Encoding.UTF8.GetBytes(line), out float delta, codes, out int count, out _))
        {
            return null;
        }

        return key ? (count == 1 ? codes[0] : null) : delta;
    }

    private static double? Input(string line, Func<FrameInput, double> field) =>
        InputLine.TryParse(Encoding.UTF8.GetBytes(line), out FrameInput input, out _) ? field(input) : null;

    private static double? Keys(string line, Func<byte[], byte[], double?> field)
    {
        var presses = new byte[KeyboardState.KeyCount];
        var repeats = new byte[KeyboardState.KeyCount];
        return KeysLine.TryParse(Encoding.UTF8.GetBytes(line), presses, repeats, out _) ? field(presses, repeats) : null;
    }

    private static double? PressedCode(byte[] presses, byte[] repeats) => Array.IndexOf(presses, (byte)1) is int code and >= 0 ? code : null;

    private static double? Font(string line) =>
        FontLines.TryParseFont(Encoding.UTF8.GetBytes(line), out ushort fallback, out _) ? fallback : null;

    private static double? Advances(string line, bool first)
    {
        var advances = new ushort[FontLines.MaxRun];
        if (!FontLines.TryParseAdvances(Encoding.UTF8.GetBytes(line), out int firstCodepoint, advances, out int count))
        {
            return null;
        }

        return first ? firstCodepoint : (count == 1 ? advances[0] : null);
    }

    /// <summary>A line with "%" where the field goes, its kind, and what the reader took from it (null: dropped).</summary>
    private static readonly (string Line, Kind Kind, Func<string, double?> Read)[] Rows =
    [
        ("FRAME|%|", Kind.Float, line => Frame(line, key: false)),
        ("FRAME|0.1|%", Kind.Byte, line => Frame(line, key: true)),
        ("INPUT|%|0|0|0|1|1|", Kind.Float, line => Input(line, input => input.MouseX)),
        ("INPUT|0|%|0|0|1|1|", Kind.Float, line => Input(line, input => input.MouseY)),
        ("INPUT|0|0|%|0|1|1|", Kind.Unsigned, line => Input(line, input => input.Buttons)),
        ("INPUT|0|0|0|%|1|1|", Kind.Signed, line => Input(line, input => input.Wheel)),
        ("INPUT|0|0|0|0|%|1|", Kind.Unsigned, line => Input(line, input => input.Width)),
        ("INPUT|0|0|0|0|1|%|", Kind.Unsigned, line => Input(line, input => input.Height)),
        ("KEYS|%:1:0", Kind.Byte, line => Keys(line, PressedCode)),
        ("KEYS|65:%:1", Kind.Byte, line => Keys(line, (presses, _) => presses[65])),
        ("KEYS|65:1:%", Kind.Byte, line => Keys(line, (_, repeats) => repeats[65])),
        ("FONT|%|Sans", Kind.Advance, Font),
        ("ADVANCES|%|500", Kind.Codepoint, line => Advances(line, first: true)),
        ("ADVANCES|65|%", Kind.Advance, line => Advances(line, first: false)),
    ];

    [Fact]
    public void EveryLineReadsAFieldByTheRuleOfItsKind()
    {
        var wrong = new List<string>();
        foreach ((string template, Kind kind, Func<string, double?> read) in Rows)
        {
            foreach (Shape shape in Shapes)
            {
                string line = template.Replace("%", shape.Text);
                double? got = read(line);
                double? expected = Expected(kind, shape);
                if (got != expected)
                {
                    wrong.Add($"'{line}': read {got?.ToString() ?? "nothing"}, expected {expected?.ToString() ?? "nothing"}");
                }
            }
        }

        Assert.True(wrong.Count == 0, string.Join("\n", wrong));
    }
}
