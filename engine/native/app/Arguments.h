#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Vantorel {

// What the engine's command line asks for.
struct Arguments {
    bool help = false;                   // print the usage, run nothing
    std::filesystem::path projectFolder; // the folder holding project.json
    std::filesystem::path assembly;      // --assembly's path as given; empty: project.json's mainAssembly
    std::string error;                   // when not empty: the one error line to log, and run nothing
};

// The first argument is --help or -h, or the project folder (through
// ProjectFolderFromArgument; samples/BasicGame when there is none). Of the
// further arguments only "--assembly <path>" counts; the others are ignored
// as they always were, so an old script's extra words still run the game.
// Never throws but for memory.
Arguments ParseArguments(const std::vector<std::filesystem::path>& arguments);

} // namespace Vantorel
