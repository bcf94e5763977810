namespace Vantorel.TestGames.Helper;

public static class Greeting
{
    public static string For(string name) => $"hello from {typeof(Greeting).Assembly.GetName().Name} to {name}";
}
