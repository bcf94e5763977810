using System.IO;
using System.Text;
using Xunit;

namespace Vantorel.Tests;

public sealed class ProjectFileTests
{
    public static TheoryData<string, int, int> Sizes() => new()
    {
        { "{ \"width\": 800, \"height\": 600 }", 800, 600 },
        { "{ \"mainClass\": \"A.B\" }", 1280, 720 },
        { "", 1280, 720 },
        { "{ \"width\": 1024 }", 1024, 720 },
        { "{\"width\":640,\"height\":480}", 640, 480 },
        // White space of every kind around the colon, the value on the next line.
        { "{ \"width\" \t\r\n\v\f: \n 320, \"height\"\n:\n200 }", 320, 200 },
        // Leading digits only: fractions and exponents are cut, leading zeros allowed.
        { "{ \"width\": 1280.75, \"height\": 7e2 }", 1280, 7 },
        { "{ \"width\": 000800, \"height\": 0 }", 800, 0 },
        // A sign, a quoted number or a literal does not fit; the default stays.
        { "{ \"width\": -800, \"height\": \"600\" }", 1280, 720 },
        { "{ \"width\": true, \"height\": null }", 1280, 720 },
        // 32 bits, taken as signed.
        { "{ \"width\": 4294967295, \"height\": 2147483648 }", -1, -2147483648 },
        { "{ \"width\": 2147483647 }", 2147483647, 720 },
        // More than 32 bits: the engine refuses the project; the game gets the defaults.
        { "{ \"width\": 4294967296, \"height\": 600 }", 1280, 720 },
        { "{ \"width\": 800, \"height\": 99999999999999999999999 }", 1280, 720 },
        // The first place that fits wins, at any depth; a place that does not fit is passed over.
        { "{ \"width\": 1, \"width\": 2 }", 1, 720 },
        { "{ \"window\": { \"width\": 300 }, \"width\": 400 }", 300, 720 },
        { "{ \"width\": \"wide\", \"x\": { \"width\": 500 } }", 500, 720 },
        // Exact key: other letter case, longer keys and blanks inside the quotes do not fit.
        { "{ \"Width\": 300, \"maxwidth\": 301, \"widths\": 302, \" width\": 303, \"height \": 304 }", 1280, 720 },
        // Not JSON at all is fine.
        { "width height \"width\":9 junk \"height\" :8", 9, 8 },
    };

    [Theory]
    [MemberData(nameof(Sizes))]
    public void ClientSizeFollowsTheEnginesRules(string json, int width, int height) =>
        Assert.Equal((width, height), ProjectFile.ReadClientSize(Encoding.UTF8.GetBytes(json)));

    public static TheoryData<string, string, string?> Strings() => new()
    {
        { "{ \"title\": \"My Game\" }", "title", "My Game" },
        { "{ \"title\": \"\" }", "title", "" },
        { "{ \"title\" :\n\"a\" , \"title\": \"b\" }", "title", "a" },
        { "{ \"title\": 5, \"title\": \"later\" }", "title", "later" },
        // Escapes are not decoded; an escaped quote ends the value.
        { "{ \"title\": \"a\\\\nb\" }", "title", "a\\\\nb" },
        { "{ \"title\": \"say \\\"hi\\\"\" }", "title", "say \\" },
        { "{ \"title\": \"two\r\nlines\" }", "title", "two\r\nlines" },
        { "{ \"title\": \"Ünïcödé ✓\" }", "title", "Ünïcödé ✓" },
        { "{ \"title\": \"unterminated }", "title", null },
        { "{ \"Title\": \"x\" }", "title", null },
        { "{ \"mainClass\": \"BasicGame.MainGame\" }", "mainClass", "BasicGame.MainGame" },
        { "{ \"mainClass\": \"   \" }", "mainClass", "   " },
    };

    [Theory]
    [MemberData(nameof(Strings))]
    public void StringValuesAreTakenByteForByte(string json, string key, string? expected)
    {
        bool found = ProjectFile.TryGetString(Encoding.UTF8.GetBytes(json), key, out string value);
        Assert.Equal(expected is not null, found);
        Assert.Equal(expected ?? "", value);
    }

    [Theory]
    [InlineData("{ \"rectCount\": 10000 }", "rectCount", "Found", 10000)]
    [InlineData("{ \"rectCount\": \"10000\" }", "rectCount", "Missing", 0)]
    [InlineData("{ \"rectCount\": 4294967296 }", "rectCount", "OutOfRange", 0)]
    [InlineData("{ \"rectCount\": 12 }", "rect", "Missing", 0)]
    [InlineData("\"a\"\"a\": 5", "a", "Found", 5)] // the first "a" has no colon, the second has
    public void IntegerValuesReportWhatWasFound(string json, string key, string result, int value)
    {
        Assert.Equal(System.Enum.Parse<ProjectFile.IntResult>(result), ProjectFile.TryGetInt(Encoding.UTF8.GetBytes(json), key, out int found));
        Assert.Equal(value, found);
    }

    [Fact]
    public void FileIsReadFromTheFolderAndAMissingOneGivesNothing()
    {
        using var folder = new TempFolder();
        Assert.Null(ProjectFile.ReadBytes(folder.Path));
        Assert.Null(ProjectFile.ReadBytes(Path.Combine(folder.Path, "no-such-folder")));
        folder.File("project.json", "{ \"width\": 10 }");
        Assert.Equal((10, 720), ProjectFile.ReadClientSize(ProjectFile.ReadBytes(folder.Path)));
    }
}
