using System;
using System.IO;
using System.Text;

namespace Vantorel.ScriptHost;

/// <summary>
/// Stands in for Console.Out and Console.Error inside the script host: what game code prints
/// becomes LOG lines, one per line of text, so it can never reach the protocol stream raw.
/// </summary>
internal sealed class ConsoleLogWriter : TextWriter
{
    private readonly IGameOutput output;
    private readonly LogLevel level;
    private readonly StringBuilder pending = new();
    private readonly object gate = new();

    // A \r already ended the line; a \n straight after it belongs to the same break.
    private bool afterCarriageReturn;

    public ConsoleLogWriter(IGameOutput output, LogLevel level)
    {
        this.output = output;
        this.level = level;
    }

    public override Encoding Encoding => Encoding.UTF8;

    public override void Write(char value)
    {
        lock (gate)
        {
            Append(value);
        }
    }

    public override void Write(char[] buffer, int index, int count) => Write(buffer.AsSpan(index, count));

    public override void Write(string? value) => Write(value.AsSpan());

    public override void Write(ReadOnlySpan<char> buffer)
    {
        lock (gate)
        {
            foreach (char value in buffer)
            {
                Append(value);
            }
        }
    }

    /// <summary>Sends a started line that has no line break yet, so that nothing waits past the frame.</summary>
    public void FlushPartialLine()
    {
        lock (gate)
        {
            if (pending.Length > 0)
            {
                EndLine();
            }
        }
    }

    private void Append(char value)
    {
        if (value == '\n')
        {
            if (!afterCarriageReturn)
            {
                EndLine();
            }

            afterCarriageReturn = false;
        }
        else if (value == '\r')
        {
            EndLine();
            afterCarriageReturn = true;
        }
        else
        {
            pending.Append(value);
            afterCarriageReturn = false;
        }
    }

    private void EndLine()
    {
        output.Log(level, pending.ToString());
        pending.Clear();
    }
}
