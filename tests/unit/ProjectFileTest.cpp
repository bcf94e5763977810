#include "project/ProjectFile.h"

#include "StreamCapture.h"
#include "TempDir.h"
#include "project/FileUtils.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstdint>
#include <fstream>
#include <stdexcept>

using namespace Vantorel;
namespace fs = std::filesystem;

struct StringFieldCase {
    const char* label;
    std::string text;
    std::string key;
    std::string expected;
};

TEST(ReadStringField, FindsTheFirstFittingOccurrence)
{
    const std::string fb = "FALLBACK";
    // The rows fix a text search, not a JSON parse: the quoted key, optional white space, a colon,
    // white space again, then a quoted value that runs to the very next quote. So "say \"hi\""
    // yields only the part up to and including the first backslash, and a key whose value has
    // another form is passed over for a later fit. The binary row gives its length, 13, because
    // the text starts with a zero byte that would otherwise end the string at once.
    const StringFieldCase cases[] = {
        {"plain", R"({"title": "Hello"})", "title", "Hello"},
        {"no blanks", R"({"title":"Hello"})", "title", "Hello"},
        {"every white space around the colon", "{\"title\" \t\r\n\v\f: \n\t\"Hi\"}", "title", "Hi"},
        {"empty value is a value", R"({"name": ""})", "name", ""},
        {"missing key", R"({"other": "x"})", "title", fb},
        {"other letter case", R"({"Title": "x"})", "title", fb},
        {"longer key that ends the same", R"({"subtitle": "x"})", "title", fb},
        {"longer key that starts the same", R"({"titles": "x"})", "title", fb},
        {"first of two wins", R"({"title": "one", "title": "two"})", "title", "one"},
        {"nested", R"({"a": {"b": [ {"title": "deep"} ]}})", "title", "deep"},
        {"wrong form skipped for a later one", R"({"title": 5, "x": {"title": "later"}})", "title", "later"},
        {"number is not a string", R"({"mainClass": 42})", "mainClass", fb},
        {"null is not a string", R"({"mainClass": null})", "mainClass", fb},
        {"multi-line value keeps its breaks", "{\"title\": \"a\r\nb\nc\"}", "title", "a\r\nb\nc"},
        {"escapes stay as written", R"({"title": "tab\tnew\nline\\"})", "title", R"(tab\tnew\nline\\)"},
        {"escaped quote ends the value", R"({"title": "say \"hi\""})", "title", "say \\"},
        {"utf-8 bytes unchanged", "{\"title\": \"Caf\xC3\xA9 \xE2\x9C\x93\"}", "title", "Caf\xC3\xA9 \xE2\x9C\x93"},
        {"blanks only", R"({"mainClass": "   "})", "mainClass", "   "},
        {"unterminated value", R"({"title": "never ends)", "title", fb},
        {"unterminated then a good one", "{\"title\": 1, \"title\": \"ok\"", "title", "ok"},
        {"colon missing", R"({"title" "x"})", "title", fb},
        {"key quote shared with value", R"("title":"title":"v")", "title", "title"},
        {"not json at all", "garbage \"name\" : \"found\" more garbage", "name", "found"},
        {"binary around", std::string("\0\xFF\"name\":\"x\"\0", 13), "name", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadStringField(c.text, c.key, fb), c.expected) << c.label;
}

struct IntFieldCase {
    const char* label;
    std::string text;
    std::int32_t expected;
};

TEST(ReadIntField, ReadsLeadingDigitsAsUnsigned32Bits)
{
    // The fallback -99 appears in no text, so a row that expects it proves that nothing was read.
    // Digits are read as an unsigned 32-bit number and then reinterpreted as signed: 2147483648
    // becomes the lowest negative value and 4294967295 becomes -1. Signs are not part of the
    // accepted form, so -5 is no match rather than minus five.
    const IntFieldCase cases[] = {
        {"plain", R"({"width": 800})", 800},
        {"fraction dropped", R"({"width": 1280.75})", 1280},
        {"exponent dropped", R"({"width": 12e3})", 12},
        {"leading zeros", R"({"width": 000640})", 640},
        {"many leading zeros", "{\"width\": " + std::string(5000, '0') + "7}", 7},
        {"minus sign does not fit", R"({"width": -5})", -99},
        {"plus sign does not fit", R"({"width": +5})", -99},
        {"quoted number does not fit", R"({"width": "800"})", -99},
        {"true does not fit", R"({"width": true})", -99},
        {"first fitting wins", R"({"width": "x", "width": 30, "width": 40})", 30},
        {"value on the next line", "{\"width\":\r\n\t 77}", 77},
        {"largest signed", R"({"width": 2147483647})", 2147483647},
        {"wraps to negative", R"({"width": 2147483648})", -2147483647 - 1},
        {"all ones is -1", R"({"width": 4294967295})", -1},
        {"missing", R"({"height": 5})", -99},
        {"other case", R"({"Width": 5})", -99},
        {"zero", R"({"width": 0})", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadIntField(c.text, "width", -99), c.expected) << c.label;
}

TEST(ReadIntField, MoreThan32BitsThrowsOutOfRange)
{
    // The first row is 2^32, one more than the largest value accepted. Where unsigned long has 64
    // bits, std::stoul alone would take it, so the 32-bit limit has to be enforced separately,
    // with the same message.
    const std::string cases[] = {
        R"({"width": 4294967296})",
        R"({"width": 99999999999999999999999999999})",
        "{\"width\": " + std::string(100000, '9') + "}",
    };
    for (const auto& text : cases) {
        try {
            ReadIntField(text, "width", 0);
            ADD_FAILURE() << "no exception for " << text.substr(0, 40);
        } catch (const std::out_of_range& error) {
            // The exact text matters because LoadProject logs it to the user, as the failure table
            // further down expects.
            EXPECT_STREQ(error.what(), "stoul argument out of range");
        }
    }
}

TEST(ProjectFields, HugeAndHostileInputsFinishWithoutCrashing)
{
    // Each of these would overflow the stack of a recursive regex matcher or
    // take quadratic time with a naive one.
    const std::string huge(8 << 20, 'x');
    EXPECT_EQ(ReadStringField("{\"title\": \"" + huge + "\"}", "title", "fb").size(), huge.size());
    EXPECT_EQ(ReadStringField("{\"title\": \"" + huge, "title", "fb"), "fb");

    std::string manyKeys;
    // The text becomes "title":"title":"title": and so on. As a string field the very first key
    // fits, its value being the next "title". As an integer field no colon is followed by a digit,
    // so all 200000 candidates must be rejected before the fallback 3 comes back.
    for (int i = 0; i < 200000; ++i)
        manyKeys += "\"title\":";
    EXPECT_EQ(ReadStringField(manyKeys, "title", "fb"), "title");
    EXPECT_EQ(ReadIntField(manyKeys, "title", 3), 3);

    std::string nested(1 << 20, '[');
    nested += "{\"width\": 5}";
    EXPECT_EQ(ReadIntField(nested, "width", 0), 5);

    // Four MiB of blanks before the colon and four MiB of line breaks after it; a reader that
    // rescans the blanks from each position would take quadratic time.
    const std::string spaces = "\"title\"" + std::string(4 << 20, ' ') + ":" + std::string(4 << 20, '\n') + "\"v\"";
    EXPECT_EQ(ReadStringField(spaces, "title", "fb"), "v");
}

// Project writes a project.json and Load runs LoadProject on a folder, leaving the outcome in
// config, out and err for the test to check.
class LoadProjectTest : public ::testing::Test {
protected:
    // Returns the folder, not the file, since that is what LoadProject takes. A second call with
    // the same folder name writes to the same project.json.
    fs::path Project(const std::string& json, const std::string& folder = "My Game")
    {
        dir.Write(fs::path(folder) / "project.json", json);
        return dir.Path() / folder;
    }

    // The capture lasts only for this call, and out and err are replaced each time, so they
    // describe the latest load. The config is not reset here, so values from an earlier load may
    // still be in it.
    bool Load(const fs::path& folder)
    {
        StreamCapture capture;
        const bool ok = LoadProject(folder, config);
        out = capture.Out();
        err = capture.Err();
        return ok;
    }

    TempDir dir;
    ProjectConfig config;
    std::string out;
    std::string err;
};

TEST_F(LoadProjectTest, FullProjectFillsEveryField)
{
    const fs::path folder = Project(R"({
        "name": "Basic Game", "title": "Caf\u00e9", "width": 800, "height": 600,
        "mainAssembly": "bin/Debug/net8.0/BasicGame.dll", "mainClass": "BasicGame.Game" })");
    ASSERT_TRUE(Load(folder));
    EXPECT_EQ(config.name, "Basic Game");
    EXPECT_EQ(config.projectRoot, folder);
    EXPECT_EQ(config.assemblyPath, folder / "bin" / "Debug" / "net8.0" / "BasicGame.dll");
    EXPECT_EQ(config.mainClass, "BasicGame.Game");
    EXPECT_EQ(config.window.width, 800);
    EXPECT_EQ(config.window.height, 600);
    EXPECT_EQ(config.window.title, "Caf\\u00e9"); // escapes are not decoded
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST_F(LoadProjectTest, OnlyMainClassTakesTheDefaults)
{
    const fs::path folder = Project(R"({"mainClass": "G"})", "BasicGame");
    ASSERT_TRUE(Load(folder));
    EXPECT_EQ(config.name, "BasicGame");
    EXPECT_EQ(config.window.width, 1280);
    EXPECT_EQ(config.window.height, 720);
    EXPECT_EQ(config.window.title, "Vantorel");
    EXPECT_EQ(config.assemblyPath, folder); // the folder itself, which exists
}

TEST_F(LoadProjectTest, EmptyNameAndTitleAreKept)
{
    // A field that is present but empty counts as given; only a missing one takes the folder name
    // or the default title.
    ASSERT_TRUE(Load(Project(R"({"mainClass": "G", "name": "", "title": ""})")));
    EXPECT_EQ(config.name, "");
    EXPECT_EQ(config.window.title, "");
}

TEST_F(LoadProjectTest, RelativeFolderWithDotsIsMadeCanonical)
{
    Project(R"({"mainClass": "G", "mainAssembly": "../shared/Game.dll"})", "a/b");
    const fs::path previous = fs::current_path();
    // The working folder belongs to the whole process. It is put back before the ASSERT, which
    // would leave the test at once on failure and let later tests run in the wrong place.
    fs::current_path(dir.Path() / "a");
    // The folder x does not exist, so making the path canonical must not require every part of it
    // to be there. From a, "./x/../b" becomes a/b, and "../shared/Game.dll" then leads from there
    // to a/shared/Game.dll.
    const bool ok = Load("./x/../b");
    fs::current_path(previous);
    ASSERT_TRUE(ok);
    EXPECT_EQ(config.projectRoot, dir.Path() / "a" / "b");
    EXPECT_EQ(config.assemblyPath, dir.Path() / "a" / "shared" / "Game.dll");
    EXPECT_EQ(config.name, "b");
}

TEST_F(LoadProjectTest, DotFolderTakesTheCurrentFolderName)
{
    Project(R"({"mainClass": "G"})", "Dot Game");
    const fs::path previous = fs::current_path();
    fs::current_path(dir.Path() / "Dot Game");
    const bool ok = Load(".");
    fs::current_path(previous);
    ASSERT_TRUE(ok);
    // The file name of the path "." is just ".", so the project name has to come from the
    // canonical folder.
    EXPECT_EQ(config.name, "Dot Game");
}

TEST_F(LoadProjectTest, AbsoluteMainAssemblyIgnoresTheFolder)
{
    // "/" on Linux; on Windows an absolute path needs its drive ("C:/").
    const std::string root = dir.Path().root_path().generic_string();
    // On Linux the field is /opt/games/../games/G.dll. An absolute path replaces the folder when
    // joined to it, and the ".." is folded away. The test does not create the assembly, so a load
    // must not depend on its existence.
    ASSERT_TRUE(Load(Project(R"({"mainClass": "G", "mainAssembly": ")" + root + R"(opt/games/../games/G.dll"})")));
    EXPECT_EQ(config.assemblyPath, fs::path(root + "opt/games/G.dll"));
}

struct FailureCase {
    const char* label;
    std::string json;
    std::string error;
};

TEST_F(LoadProjectTest, EachFailureLogsOneLineAndReturnsFalse)
{
    // A missing, empty or wrongly typed mainClass all end in the same message. The size rows hold
    // 2^32 and 2^64, the first too large for 32 bits and the second for 64 as well; both must
    // report the same error. The binary row gives its length, 14, to keep its leading zero byte.
    const FailureCase cases[] = {
        {"no mainClass", R"({"name": "x"})", "[Error] project.json must define mainClass.\n"},
        {"empty mainClass", R"({"mainClass": ""})", "[Error] project.json must define mainClass.\n"},
        {"numeric mainClass", R"({"mainClass": 3})", "[Error] project.json must define mainClass.\n"},
        {"empty file", "", "[Error] project.json must define mainClass.\n"},
        {"binary file", std::string("\x00\x01\xFF\"mainClass\"", 14), "[Error] project.json must define mainClass.\n"},
        {"width too large", R"({"mainClass": "G", "width": 4294967296})", "[Error] stoul argument out of range\n"},
        {"height too large", R"({"mainClass": "G", "height": 18446744073709551616})", "[Error] stoul argument out of range\n"},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Each row gets its own folder, case0, case1 and so on, so no row can read a file left by
        // the one before.
        const fs::path folder = Project(c.json, "case" + std::to_string(index++));
        EXPECT_FALSE(Load(folder)) << c.label;
        EXPECT_EQ(err, c.error) << c.label;
        EXPECT_EQ(out, "") << c.label;
    }
}

TEST_F(LoadProjectTest, MissingProjectFileNamesItsFullPath)
{
    fs::create_directories(dir.Path() / "empty");
    const fs::path file = dir.Write(fs::path("lonely") / "project.json", R"({"mainClass": "G"})");
    const fs::path cases[] = {
        dir.Path() / "empty",           // folder without project.json
        dir.Path() / "nowhere",         // no folder at all
        file,                           // the file given instead of its folder
    };
    // LoadProject appends project.json to whatever it is given. For the third case the message
    // therefore names lonely/project.json/project.json; turning a file argument into its folder is
    // the work of ProjectFolderFromArgument.
    for (const fs::path& folder : cases) {
        EXPECT_FALSE(Load(folder));
        EXPECT_EQ(err, "[Error] Could not open file: " + PathToString(folder / "project.json") + "\n");
    }
}

TEST_F(LoadProjectTest, ProjectFileThatIsAFolderIsAnError)
{
    fs::create_directories(dir.Path() / "odd" / "project.json");
    EXPECT_FALSE(Load(dir.Path() / "odd"));
    EXPECT_EQ(err, "[Error] Could not open file: " + PathToString(dir.Path() / "odd" / "project.json") + "\n");
}

TEST_F(LoadProjectTest, ProjectFileThatIsNotARegularFileOrTooLargeIsRefused)
{
    const fs::path huge = Project("");
    // 1 << 30 bytes is 1 GiB, sixteen times the limit of 64 MiB, so the refusal has to come from
    // the size and not from reading the content.
    fs::resize_file(huge / "project.json", std::uintmax_t{1} << 30); // sparse: nothing is written
    EXPECT_FALSE(Load(huge));
    EXPECT_EQ(err, "[Error] Could not open file: " + PathToString(huge / "project.json") +
                       " (larger than 64 MiB)\n");
#ifndef _WIN32
    fs::create_directories(dir.Path() / "zero");
    // Reading /dev/zero never reaches an end, so a load that followed this link and read to the
    // end would hang. The kind of file must be checked before its content is read.
    fs::create_symlink("/dev/zero", dir.Path() / "zero" / "project.json");
    EXPECT_FALSE(Load(dir.Path() / "zero"));
    EXPECT_EQ(err, "[Error] Could not open file: " + PathToString(dir.Path() / "zero" / "project.json") +
                       " (not a regular file)\n");
#endif
}

TEST_F(LoadProjectTest, NonAsciiNamesAreTakenAsUtf8)
{
    // u8 literals, so the names are the same on every system whatever its
    // narrow encoding; on Windows the ANSI code page cannot hold them.
    const fs::path folder = dir.Path() / fs::path(u8"Spiel \u65e5\u672c");
    fs::create_directories(folder);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Load opens it. It takes the path object itself, which keeps the name out of any
    // narrow encoding.
    std::ofstream(folder / "project.json", std::ios::binary)
        << "{\"mainClass\": \"G\", \"mainAssembly\": \"bin/Jeu \xC3\xA9t\xC3\xA9 \xE6\x97\xA5.dll\"}";
    ASSERT_TRUE(Load(folder)) << err;
    EXPECT_EQ(config.assemblyPath, folder / "bin" / fs::path(u8"Jeu \u00e9t\u00e9 \u65e5.dll"));
    // The name comes back as UTF-8 bytes: U+65E5 is E6 97 A5 and U+672C is E6 9C AC.
    EXPECT_EQ(config.name, "Spiel \xE6\x97\xA5\xE6\x9C\xAC");
}

TEST(ProjectFolderFromArgument, APathToProjectJsonThatIsNoFolderMeansItsFolder)
{
    TempDir dir;
    const fs::path file = dir.Write(fs::path("game") / "project.json", "{}");
    fs::create_directories(dir.Path() / "odd" / "project.json");
    const struct {
        const char* label;
        fs::path argument;
        fs::path expected;
    } cases[] = {
        {"the file", file, dir.Path() / "game"},
        {"a missing file", dir.Path() / "gone" / "project.json", dir.Path() / "gone"},
        {"a bare file name", "project.json", "."},
        {"a folder named project.json", dir.Path() / "odd" / "project.json",
         dir.Path() / "odd" / "project.json"},
        {"a trailing separator", dir.Path() / "game" / "project.json" / "",
         dir.Path() / "game" / "project.json" / ""},
        {"another letter case", dir.Path() / "game" / "Project.json", dir.Path() / "game" / "Project.json"},
        {"a longer name", dir.Path() / "game" / "project.json.bak", dir.Path() / "game" / "project.json.bak"},
        {"the folder", dir.Path() / "game", dir.Path() / "game"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectFolderFromArgument(c.argument), c.expected) << c.label;
}

TEST_F(LoadProjectTest, FileSystemErrorIsCaughtAndLogged)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links (for the loop) cannot be created under Wine";
#endif
    // Canonicalising through a link loop fails with a file-system error.
    fs::create_directories(dir.Path() / "p");
    // The link's target is relative to its own folder, so p/loop points to itself.
    fs::create_symlink("loop", dir.Path() / "p" / "loop");
    EXPECT_FALSE(Load(dir.Path() / "p" / "loop" / "game"));
    // The wording of a file-system error differs between libraries and systems, so only the prefix
    // and the single line are checked.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_TRUE(err.starts_with("[Error] ")) << err;
}

TEST_F(LoadProjectTest, TargetFpsIsOptionalAndAnOddValueIsSaidAndIgnored)
{
    const std::string warning = "[Warn] project.json: targetFps must be from 0 to 1000; frames are not paced.\n";
    struct Case {
        const char* json;
        std::int32_t fps;
        std::string out;
    };
    // An odd targetFps costs only a warning on the normal output, while an odd width fails the
    // load. 4294967295 would read as -1 and 99999999999 is beyond 32 bits, yet both end like 1001:
    // no pacing, and the load succeeds. The quoted "60" counts as absent, so it brings no warning.
    const Case cases[] = {
        {R"({"mainClass": "G"})", 0, ""},
        {R"({"mainClass": "G", "targetFps": 60})", 60, ""},
        {R"({"mainClass": "G", "targetFps": 0})", 0, ""},
        {R"({"mainClass": "G", "targetFps": 1000})", 1000, ""},
        {R"({"mainClass": "G", "targetFps": 1001})", 0, warning},
        {R"({"mainClass": "G", "targetFps": 4294967295})", 0, warning},
        {R"({"mainClass": "G", "targetFps": 99999999999})", 0, warning},
        {R"({"mainClass": "G", "targetFps": "60"})", 0, ""}, // not a number: absent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A fresh config for each row, so that an expected 0 cannot be confused with, or hidden
        // by, the value of the row before.
        config = ProjectConfig{};
        ASSERT_TRUE(Load(Project(c.json)));
        EXPECT_EQ(config.targetFps, c.fps);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, "");
    }
}

TEST(ReadBoolField, TrueFalseOrNothing)
{
    struct Case {
        const char* text;
        std::optional<bool> expected;
    };
    // The optional keeps "false" apart from "not given", so a caller can apply its own default. As
    // with the other readers, an occurrence of the wrong form is skipped and the search goes on.
    const Case cases[] = {
        {R"({"vsync": true})", true},
        {R"({"vsync" :false})", false},
        {R"({"vsync": "true"})", std::nullopt}, // a string is not a boolean
        {R"({"vsync": 1})", std::nullopt},
        {R"({"vsync": tru})", std::nullopt},
        {R"({"other": true})", std::nullopt},
        {R"({"vsync": null, "vsync": true})", true}, // the first that is one
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBoolField(c.text, "vsync"), c.expected) << c.text;
}

struct GivenAssemblyCase {
    const char* label;
    fs::path given;    // as on the command line, from the current folder dir/cwd
    fs::path expected; // the assembly path, or what the error line names
    const char* error; // the error line's start, or nullptr when it loads
};

TEST_F(LoadProjectTest, AnAssemblyGivenOnTheCommandLineReplacesMainAssembly)
{
    const fs::path folder = Project(R"({"mainClass": "G", "mainAssembly": "bin/Debug/net8.0/G.dll"})");
    dir.Write("builds/G.dll", "dll");
    dir.Write("builds/G.DLL.txt", "text");
    dir.Write("builds/UPPER.DLL", "dll");
    dir.Write("builds/G.exe", "exe");
    fs::create_directories(dir.Path() / "builds/folder.dll");
    fs::create_directories(dir.Path() / "cwd");
    const std::string notFound = "[Error] Game assembly was not found: ";
    const std::string notDll = "[Error] Game assembly must be a .dll file: ";
    const GivenAssemblyCase cases[] = {
        {"absolute", dir.Path() / "builds/G.dll", dir.Path() / "builds/G.dll", nullptr},
        {"relative to the current folder, not the project", "../builds/G.dll", dir.Path() / "builds/G.dll", nullptr},
        {"upper-case extension", dir.Path() / "builds/UPPER.DLL", dir.Path() / "builds/UPPER.DLL", nullptr},
        {"missing", "../builds/Gone.dll", dir.Path() / "builds/Gone.dll", notFound.c_str()},
        {"in a missing folder", dir.Path() / "nowhere/G.dll", dir.Path() / "nowhere/G.dll", notFound.c_str()},
        {"a folder", dir.Path() / "builds/folder.dll", dir.Path() / "builds/folder.dll", notDll.c_str()},
        {"another kind of file", dir.Path() / "builds/G.exe", dir.Path() / "builds/G.exe", notDll.c_str()},
        {"a longer extension", dir.Path() / "builds/G.DLL.txt", dir.Path() / "builds/G.DLL.txt", notDll.c_str()},
    };
    const fs::path previous = fs::current_path();
    fs::current_path(dir.Path() / "cwd");
    for (const GivenAssemblyCase& c : cases) {
        config = ProjectConfig{};
        StreamCapture capture;
        const bool ok = LoadProject(folder, config, c.given);
        if (c.error == nullptr) {
            EXPECT_TRUE(ok) << c.label << capture.Err();
            EXPECT_EQ(config.assemblyPath, c.expected) << c.label;
            EXPECT_TRUE(config.assemblyFromCommandLine) << c.label;
            EXPECT_EQ(capture.Err(), "") << c.label;
        } else {
            EXPECT_FALSE(ok) << c.label;
            // The line shows the path in the system's own separators.
            const fs::path shown = fs::path(c.expected).make_preferred();
            EXPECT_EQ(capture.Err(), std::string(c.error) + PathToString(shown) + " (given by --assembly)\n")
                << c.label;
        }
        EXPECT_EQ(capture.Out(), "") << c.label;
    }
    fs::current_path(previous);

    // Without one, project.json's.
    config = ProjectConfig{};
    ASSERT_TRUE(Load(folder));
    EXPECT_EQ(config.assemblyPath, folder / "bin/Debug/net8.0/G.dll");
    EXPECT_FALSE(config.assemblyFromCommandLine);
}

TEST_F(LoadProjectTest, AProjectFileErrorComesBeforeTheGivenAssemblys)
{
    const fs::path folder = Project(R"({"name": "no main class"})");
    StreamCapture capture;
    EXPECT_FALSE(LoadProject(folder, config, dir.Path() / "Gone.dll"));
    EXPECT_EQ(capture.Err(), "[Error] project.json must define mainClass.\n");
}
