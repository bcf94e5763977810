using System;
using Xunit;

namespace Vantorel.Tests;

public sealed class ColorTests
{
    public static TheoryData<Color, byte, byte, byte> NamedColors() => new()
    {
        { Color.Black, 0, 0, 0 },
        { Color.White, 255, 255, 255 },
        { Color.Red, 255, 0, 0 },
        { Color.Green, 0, 255, 0 },
        { Color.Blue, 0, 0, 255 },
        { Color.Yellow, 255, 255, 0 },
        { Color.Cyan, 0, 255, 255 },
        { Color.Magenta, 255, 0, 255 },
        { Color.Orange, 255, 165, 0 },
        { Color.Purple, 128, 0, 128 },
        { Color.Brown, 139, 69, 19 },
        { Color.Pink, 255, 192, 203 },
        { Color.Gray, 128, 128, 128 },
        { Color.LightGray, 192, 192, 192 },
        { Color.DarkGray, 64, 64, 64 },
        { Color.CornflowerBlue, 100, 149, 237 },
    };

    [Theory]
    [MemberData(nameof(NamedColors))]
    public void NamedColorsHaveTheirUsualChannels(Color color, byte r, byte g, byte b)
    {
        Assert.Equal((r, g, b, (byte)255), (color.R, color.G, color.B, color.A));
        Assert.Equal(new Color(r, g, b), color);
        Assert.Equal(new Color(r, g, b, 255), color);
        Assert.Equal(Color.FromRgb((r << 16) | (g << 8) | b), color);
    }

    [Theory]
    [InlineData(1, 2, 3, 1, 2, 3, true)]
    [InlineData(1, 2, 3, 0, 2, 3, false)]
    [InlineData(1, 2, 3, 1, 0, 3, false)]
    [InlineData(1, 2, 3, 1, 2, 0, false)]
    public void EqualityComparesEveryChannel(byte r1, byte g1, byte b1, byte r2, byte g2, byte b2, bool equal)
    {
        var left = new Color(r1, g1, b1);
        var right = new Color(r2, g2, b2);
        Assert.Equal(equal, left == right);
        Assert.Equal(!equal, left != right);
        Assert.Equal(equal, left.Equals((object)right));
        Assert.Equal(equal, left.GetHashCode() == right.GetHashCode());
    }

    [Theory]
    [InlineData(0, 0, 0, 0, 0, 0, 0, 1)]
    [InlineData(1, 2, 3, 255, 1, 2, 3, 254)]
    [InlineData(1, 2, 3, 128, 1, 2, 3, 127)]
    [InlineData(9, 9, 9, 9, 9, 9, 9, 9)]
    public void EqualityAndHashIncludeAlpha(byte r1, byte g1, byte b1, byte a1, byte r2, byte g2, byte b2, byte a2)
    {
        var left = new Color(r1, g1, b1, a1);
        var right = new Color(r2, g2, b2, a2);
        bool equal = a1 == a2;
        Assert.Equal(equal, left == right);
        Assert.Equal(equal, left.Equals((object)right));
        Assert.Equal(equal, left.GetHashCode() == right.GetHashCode());
    }

    [Fact]
    public void DefaultIsOpaqueBlackAndTextShowsTheChannels()
    {
        // Games written before colours had alpha may draw default colours (a new Color[n], say): still black.
        Assert.Equal(Color.Black, default);
        Assert.Equal(255, default(Color).A);
        Assert.Equal("Color(255, 165, 0, 255)", Color.Orange.ToString());
        Assert.Equal("Color(1, 2, 3, 0)", new Color(1, 2, 3, 0).ToString());
        Assert.False(Color.Red.Equals("red"));
    }

    [Theory]
    [InlineData(0)]
    [InlineData(1)]
    [InlineData(128)]
    [InlineData(254)]
    [InlineData(255)]
    public void AlphaIsKeptAndWithAlphaChangesOnlyIt(byte a)
    {
        var color = new Color(10, 20, 30, a);
        Assert.Equal(((byte)10, (byte)20, (byte)30, a), (color.R, color.G, color.B, color.A));
        Assert.Equal(new Color(100, 149, 237, a), Color.CornflowerBlue.WithAlpha(a));
        Assert.Equal(Color.CornflowerBlue, Color.CornflowerBlue.WithAlpha(a).WithAlpha(255));
    }

    [Fact]
    public void TheThreeChannelConstructorStaysForGamesBuiltAgainstTheOldApi()
    {
        // Games compiled before alpha call Color(byte, byte, byte); the host's Vantorel.dll must still have it.
        Assert.NotNull(typeof(Color).GetConstructor(new[] { typeof(byte), typeof(byte), typeof(byte) }));
        Assert.NotNull(typeof(Color).GetConstructor(new[] { typeof(byte), typeof(byte), typeof(byte), typeof(byte) }));
    }

    [Theory]
    [InlineData(0x6495ED, 100, 149, 237)]
    [InlineData(0x000000, 0, 0, 0)]
    [InlineData(0x7F000001, 0, 0, 1)] // bits above the low 24 are ignored
    [InlineData(-1, 255, 255, 255)]
    public void FromRgbTakesTheLow24Bits(int rgb, byte r, byte g, byte b) =>
        Assert.Equal(new Color(r, g, b), Color.FromRgb(rgb));

    [Theory]
    [InlineData(0f, 0, 100, 200)]
    [InlineData(1f, 200, 50, 0)]
    [InlineData(0.5f, 100, 75, 100)]
    [InlineData(0.25f, 50, 88, 150)] // 87.5 rounds to even
    [InlineData(-3f, 0, 100, 200)]
    [InlineData(7f, 200, 50, 0)]
    [InlineData(float.NaN, 0, 100, 200)]
    public void LerpMixesAndClampsTheAmount(float amount, byte r, byte g, byte b) =>
        Assert.Equal(new Color(r, g, b), Color.Lerp(new Color(0, 100, 200), new Color(200, 50, 0), amount));

    [Theory]
    [InlineData(0f, 0)]
    [InlineData(1f, 200)]
    [InlineData(0.5f, 100)]
    [InlineData(0.25f, 50)]
    [InlineData(2f, 200)]
    public void LerpMixesAlphaToo(float amount, byte a) =>
        Assert.Equal(new Color(0, 100, 200, a), Color.Lerp(new Color(0, 100, 200, 0), new Color(0, 100, 200, 200), amount));
}
