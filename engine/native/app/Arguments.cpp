#include "app/Arguments.h"

#include "project/FileUtils.h"
#include "project/ProjectFile.h"

namespace Vantorel {

Arguments ParseArguments(const std::vector<std::filesystem::path>& arguments)
{
    Arguments parsed;
    if (arguments.empty()) {
        parsed.projectFolder = "samples/BasicGame";
        return parsed;
    }
    // Only these exact words: a folder may well be named "-x". The first
    // argument is never an option but these, so a folder named --assembly
    // still runs.
    const std::string first = PathToString(arguments.front());
    if (first == "--help" || first == "-h") {
        parsed.help = true;
        return parsed;
    }
    parsed.projectFolder = ProjectFolderFromArgument(arguments.front());
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (PathToString(arguments[i]) != "--assembly")
            continue;
        if (!parsed.assembly.empty()) {
            parsed.error = "--assembly was given twice; give the one game assembly to run.";
            return parsed;
        }
        if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
            parsed.error =
                "--assembly needs the game assembly's path: vantorel <project-folder> --assembly <file.dll>";
            return parsed;
        }
        parsed.assembly = arguments[++i];
    }
    return parsed;
}

} // namespace Vantorel
