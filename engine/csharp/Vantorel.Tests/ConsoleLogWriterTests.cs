using System;
using System.Collections.Generic;
using Vantorel.ScriptHost;
using Xunit;

namespace Vantorel.Tests;

public sealed class ConsoleLogWriterTests
{
    private sealed class Recorder : IGameOutput
    {
        public List<string> Lines { get; } = new();

        public void FillRect(float x, float y, float width, float height, Color color) => throw new InvalidOperationException();

        public void DrawText(string text, float x, float y, float size, Color color) => throw new InvalidOperationException();

        public void Log(LogLevel level, ReadOnlySpan<char> message) => Lines.Add($"{level}:{message}");

        public void Quit() => throw new InvalidOperationException();

        public void SetTitle(string title) => throw new InvalidOperationException();
    }

    [Theory]
    [InlineData(new[] { "hello\n" }, new[] { "Info:hello" })]
    [InlineData(new[] { "hel", "lo", "\n" }, new[] { "Info:hello" })]
    [InlineData(new[] { "a\r\nb\n" }, new[] { "Info:a", "Info:b" })]
    [InlineData(new[] { "a\r", "\nb\n" }, new[] { "Info:a", "Info:b" })] // a CRLF split over two writes is one break
    [InlineData(new[] { "a\rb\n" }, new[] { "Info:a", "Info:b" })]
    [InlineData(new[] { "\n\n" }, new[] { "Info:", "Info:" })]
    [InlineData(new[] { "no break yet" }, new string[0])]
    public void TextBecomesOneLogCallPerLine(string[] writes, string[] expected)
    {
        var recorder = new Recorder();
        var writer = new ConsoleLogWriter(recorder, LogLevel.Info);
        foreach (string text in writes)
        {
            writer.Write(text);
        }

        Assert.Equal(expected, recorder.Lines);
    }

    [Fact]
    public void EveryWriteOverloadEndsUpInTheLine()
    {
        var recorder = new Recorder();
        var writer = new ConsoleLogWriter(recorder, LogLevel.Error);
        writer.Write('c');
        writer.Write(new[] { 'x', 'a', 'r', 'y' }, 1, 2);
        writer.Write("s".AsSpan());
        writer.Write(42);
        writer.WriteLine(true);
        writer.WriteLine("{0}+{1}", 1, 2);
        Assert.Equal(new[] { "Error:cars42True", "Error:1+2" }, recorder.Lines);
    }

    [Fact]
    public void APartialLineIsSentWhenTheFrameEnds()
    {
        var recorder = new Recorder();
        var writer = new ConsoleLogWriter(recorder, LogLevel.Warn);
        writer.FlushPartialLine();
        Assert.Empty(recorder.Lines);
        writer.Write("progress 50%");
        writer.FlushPartialLine();
        writer.FlushPartialLine();
        writer.Write("done\n");
        Assert.Equal(new[] { "Warn:progress 50%", "Warn:done" }, recorder.Lines);
    }
}
