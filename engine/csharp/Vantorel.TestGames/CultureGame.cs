using System;
using System.Globalization;

namespace Vantorel.TestGames;

/// <summary>Switches to German, where it can, and draws and logs numbers with fractions.</summary>
public sealed class CultureGame : Game
{
    protected override void Start()
    {
        try
        {
            CultureInfo german = CultureInfo.GetCultureInfo("de-DE");
            CultureInfo.CurrentCulture = german;
            CultureInfo.CurrentUICulture = german;
            Log.Info($"culture {CultureInfo.CurrentCulture.Name}: {1.5}");
        }
        catch (CultureNotFoundException)
        {
            Log.Info($"no culture de-DE: {1.5}");
        }
    }

    protected override void Update(float deltaSeconds)
    {
        Graphics.FillRect(1.5f, -2.25f, deltaSeconds, 1e-5f, Color.White);
        Log.Info($"delta {deltaSeconds}");
    }
}
