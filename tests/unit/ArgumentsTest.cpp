/*
 * Checks how ParseArguments turns a list of words into a help flag, a project folder, an assembly
 * path and an error text. A table of argument lists is run through the parser and compared field
 * by field, and a second test looks only at the wording of the errors. The tests keep nothing
 * between rows, so rows can be added or moved freely.
 */
#include "app/Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantorel;
namespace fs = std::filesystem;

struct ArgumentsCase {
    const char* label;
    std::vector<fs::path> arguments;
    bool help;
    fs::path folder;
    fs::path assembly;
    // Rows that parse well leave this out; the text of the error is not part of the table, only
    // whether there is one.
    bool error = false;
};

TEST(ParseArguments, TheFolderFirstThenOnlyTheAssemblyOption)
{
    // Position decides before spelling does. In {"--assembly", "Game.dll"} the first word is the
    // folder and the second is an ignored word, so the assembly stays empty; in {"game",
    // "--assembly", "--assembly"} the last word is the option's value, not a repeated option.
    const ArgumentsCase cases[] = {
        {"none", {}, false, "samples/BasicGame", ""},
        {"a folder", {"game"}, false, "game", ""},
        {"--help", {"--help"}, true, "", ""},
        {"-h before more", {"-h", "game"}, true, "", ""},
        {"the file project.json", {"some/game/project.json"}, false, "some/game", ""},
        // One argument is always the folder, whatever it looks like.
        {"a folder named --assembly", {"--assembly"}, false, "--assembly", ""},
        {"a folder named --assembly, then a word", {"--assembly", "Game.dll"}, false, "--assembly", ""},
        {"the assembly after the folder", {"game", "--assembly", "bin/Release/net8.0/Game.dll"}, false, "game",
         "bin/Release/net8.0/Game.dll"},
        {"the assembly with project.json", {"game/project.json", "--assembly", "/abs/Game.dll"}, false, "game",
         "/abs/Game.dll"},
        {"other words are still ignored", {"game", "ignored", "--assembly", "G.dll", "--help", "more"}, false, "game",
         "G.dll"},
        {"--help after the folder is ignored", {"game", "--help"}, false, "game", ""},
        {"only the exact word", {"game", "--Assembly", "G.dll", "--assembly=G.dll", "-assembly", "G.dll"}, false,
         "game", ""},
        {"an assembly named like the option", {"game", "--assembly", "--assembly"}, false, "game", "--assembly"},
        {"--assembly without a path", {"game", "--assembly"}, false, "game", "", true},
        {"--assembly with an empty path", {"game", "--assembly", ""}, false, "game", "", true},
        {"--assembly twice", {"game", "--assembly", "a.dll", "--assembly", "b.dll"}, false, "game", "a.dll", true},
    };
    for (const ArgumentsCase& c : cases) {
        const Arguments parsed = ParseArguments(c.arguments);
        EXPECT_EQ(parsed.help, c.help) << c.label;
        EXPECT_EQ(!parsed.error.empty(), c.error) << c.label << ": " << parsed.error;
        // A help or error result is not used to open a project, so the folder and assembly columns
        // of those rows are not compared.
        if (c.help || c.error)
            continue;
        EXPECT_EQ(parsed.projectFolder, c.folder) << c.label;
        EXPECT_EQ(parsed.assembly, c.assembly) << c.label;
    }
}

TEST(ParseArguments, ErrorsAreOneLineNamingTheOption)
{
    // The second list gives the same path twice: repeating the option is an error even when both
    // values agree.
    for (const std::vector<fs::path>& arguments : std::vector<std::vector<fs::path>>{
             {"game", "--assembly"}, {"game", "--assembly", "a.dll", "--assembly", "a.dll"}}) {
        const std::string error = ParseArguments(arguments).error;
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test.
        EXPECT_EQ(error.rfind("--assembly ", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}
