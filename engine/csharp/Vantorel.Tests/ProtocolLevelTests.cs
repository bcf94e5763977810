using System.Collections.Generic;
using System.Linq;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

/// <summary>The engine's offer in VANTOREL_PROTOCOL, and the host's answer to it.</summary>
public sealed class ProtocolLevelTests
{
    [Theory]
    // Not offered, or not readable as an offer: the base protocol, no answer line at all.
    [InlineData(null, null)]
    [InlineData("", null)]
    [InlineData("1", null)]
    [InlineData("1:quit", null)]
    [InlineData("0:quit", null)]
    [InlineData("01:quit", null)]
    [InlineData("-2:quit", null)]
    [InlineData("+2:quit", null)]
    [InlineData(" 2:quit", null)]
    [InlineData("2.0:quit", null)]
    [InlineData("two:quit", null)]
    [InlineData(":quit", null)]
    [InlineData("quit", null)]
    // Level 2 offered: the answer names the offered features this host uses, possibly none.
    [InlineData("2:quit", "PROTOCOL|2|quit")]
    [InlineData("2", "PROTOCOL|2|")]
    [InlineData("2:", "PROTOCOL|2|")]
    [InlineData("2:audio,mouse", "PROTOCOL|2|")]
    [InlineData("2:audio,quit,mouse", "PROTOCOL|2|quit")]
    [InlineData("2:quit,quit", "PROTOCOL|2|quit")]
    [InlineData("2:,,quit,", "PROTOCOL|2|quit")]
    [InlineData("2:Quit", "PROTOCOL|2|")]
    [InlineData("2: quit ", "PROTOCOL|2|quit")]
    [InlineData("002:quit", "PROTOCOL|2|quit")]
    [InlineData("3:quit", "PROTOCOL|2|quit")]
    [InlineData("10:quit", "PROTOCOL|2|quit")]
    [InlineData("99999999999999999999:quit", "PROTOCOL|2|quit")]
    [InlineData("2:quit:more", "PROTOCOL|2|")]
    public void TheOfferIsReadTolerantlyAndAnsweredWithWhatBothSidesUse(string? offer, string? answer)
    {
        ProtocolLevel level = ProtocolLevel.Parse(offer);
        Assert.Equal(answer, level.AnswerLine);
        Assert.Equal(answer is not null, level.SecondLevel);
        Assert.Equal(answer == "PROTOCOL|2|quit", level.Supports(ProtocolLevel.Quit));
        Assert.Equal(answer == "PROTOCOL|2|quit" ? new[] { "quit" } : new string[0], level.Agreed.ToArray());
    }

    [Theory]
    [InlineData("2:quit,input,alpha,window", "quit,input,alpha,window")]
    [InlineData("2:window,alpha,input,quit", "quit,input,alpha,window")]
    [InlineData("2:input", "input")]
    [InlineData("2:alpha", "alpha")]
    [InlineData("2:window", "window")]
    [InlineData("2:alpha,audio,window", "alpha,window")]
    [InlineData("2:text", "text")]
    [InlineData("2:text,alpha,window", "alpha,window,text")]
    [InlineData("2:text,window,alpha,input,quit", "quit,input,alpha,window,text")]
    [InlineData("2:keys", "keys")]
    [InlineData("2:keys,sound,input,quit", "quit,input,sound,keys")]
    [InlineData("2:draw", "draw")]
    [InlineData("2:draw,image,quit,keys", "quit,image,keys,draw")]
    [InlineData("2:quit,input,alpha,window,text,image,sound,keys,draw", "quit,input,alpha,window,text,image,sound,keys,draw")]
    [InlineData("2:Draw,drawing", "")]
    [InlineData("2:fonts,input,vsync", "input")]
    [InlineData("2:Input,ALPHA,window ", "window")]
    [InlineData("1:quit,input,alpha,window", null)]
    public void EachKnownFeatureIsAgreedOnlyWhenOffered(string offer, string? agreed)
    {
        ProtocolLevel level = ProtocolLevel.Parse(offer);
        Assert.Equal(agreed is null ? null : "PROTOCOL|2|" + agreed, level.AnswerLine);
        string[] expected = agreed is null or "" ? new string[0] : agreed.Split(',');
        Assert.Equal(expected, level.Agreed.ToArray());
        foreach (string feature in new[] { ProtocolLevel.Quit, ProtocolLevel.Input, ProtocolLevel.Alpha, ProtocolLevel.Window, ProtocolLevel.Text, ProtocolLevel.Image, ProtocolLevel.Sound, ProtocolLevel.Keys, ProtocolLevel.Draw })
        {
            Assert.Equal(expected.Contains(feature), level.Supports(feature));
        }
    }

    [Fact]
    public void TheBaseLevelSupportsNothing()
    {
        foreach (string feature in new[] { ProtocolLevel.Quit, ProtocolLevel.Input, ProtocolLevel.Alpha, ProtocolLevel.Window, ProtocolLevel.Text, ProtocolLevel.Image, ProtocolLevel.Sound, ProtocolLevel.Keys, ProtocolLevel.Draw })
        {
            Assert.False(ProtocolLevel.Base.Supports(feature));
        }

        Assert.Null(ProtocolLevel.Base.AnswerLine);
    }
}
