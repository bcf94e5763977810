using System;
using System.Globalization;
using System.Text;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

public sealed class ProtocolNumbersTests
{
    [Theory]
    [InlineData(0f, "0")]
    [InlineData(-0f, "-0")]
    [InlineData(10f, "10")]
    [InlineData(-250f, "-250")]
    [InlineData(1.5f, "1.5")]
    [InlineData(0.1f, "0.1")]
    [InlineData(2.25f, "2.25")]
    [InlineData(0.0166667f, "0.0166667")]
    [InlineData(1e-05f, "1E-05")]
    [InlineData(9999999f, "9999999")]
    [InlineData(16777216f, "16777216")]
    [InlineData(1e10f, "1E+10")]
    [InlineData(float.MaxValue, "3.4028235E+38")]
    [InlineData(-float.Epsilon, "-1E-45")]
    [InlineData(float.NaN, "NaN")]
    [InlineData(float.PositiveInfinity, "Infinity")]
    [InlineData(float.NegativeInfinity, "-Infinity")]
    public void FloatsAreShortInvariantText(float value, string expected)
    {
        Span<byte> text = stackalloc byte[32];
        int length = ProtocolNumbers.WriteFloat(value, text);
        Assert.Equal(expected, Encoding.ASCII.GetString(text[..length]));
    }

    [Fact]
    public void FloatsReadBackToTheSameValue()
    {
        // Park-Miller values spread over many magnitudes, including fractions of whole pixels.
        long state = 12345;
        Span<byte> text = stackalloc byte[32];
        for (int i = 0; i < 20000; i++)
        {
            state = state * 16807 % 2147483647;
            float value = BitConverter.Int32BitsToSingle((int)(state * 2)) is var bits && float.IsFinite(bits) ? bits : i / 7f;
            int length = ProtocolNumbers.WriteFloat(value, text);
            float back = float.Parse(Encoding.ASCII.GetString(text[..length]), CultureInfo.InvariantCulture);
            Assert.Equal(BitConverter.SingleToInt32Bits(value), BitConverter.SingleToInt32Bits(back));
        }
    }

    [Fact]
    public void WholeNumbersChannelsAndIdsComeOutOfTheirShortPathsAsTheGeneralFormatterWritesThem()
    {
        // Whole pixels below 100000, every byte and small ids skip the general formatter: each value
        // on either side of that line must read the same as the invariant culture writes it.
        Span<byte> text = stackalloc byte[32];
        for (int value = -1000; value <= 101_000; value++)
        {
            int length = ProtocolNumbers.WriteFloat((float)value, text);
            Assert.Equal(((float)value).ToString(CultureInfo.InvariantCulture), Encoding.ASCII.GetString(text[..length]));
        }

        // Every eighth of a pixel (and beyond, where the short path ends) reads as the general formatter writes it.
        for (int eighths = -600_000; eighths <= 600_000; eighths++)
        {
            float value = eighths / 8f;
            int length = ProtocolNumbers.WriteFloat(value, text);
            Assert.Equal(value.ToString(CultureInfo.InvariantCulture), Encoding.ASCII.GetString(text[..length]));
        }

        for (int value = 0; value <= byte.MaxValue; value++)
        {
            int length = ProtocolNumbers.WriteByte((byte)value, ref text[0]);
            Assert.Equal(value.ToString(CultureInfo.InvariantCulture), Encoding.ASCII.GetString(text[..length]));
        }

        foreach (int id in new[] { 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 99999, 100000, 100001, 999999999, 1000000000, int.MaxValue })
        {
            int length = ProtocolNumbers.WriteId(id, ref text[0]);
            Assert.Equal(id.ToString(CultureInfo.InvariantCulture), Encoding.ASCII.GetString(text[..length]));
        }
    }
}
