#pragma once

#include "project/ProjectConfig.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorel {

// The builds of a game that dotnet build leaves in the project folder, one
// per configuration and framework: <project>/bin/<configuration>/<framework>/.
// Looking never throws a file-system error and never opens a build: a folder
// that cannot be listed, a FIFO, a dangling link are passed over in silence.

// At most this many entries of bin/ and of each bin/<configuration>/ are
// looked at, so a folder of a million entries costs no more than a few.
inline constexpr std::size_t kMaxBuildFolderEntries = 64;

// At most this much of a project file (.csproj) is read.
inline constexpr std::size_t kMaxProjectFileBytes = std::size_t{1} << 20;

struct BuildFile {
    std::filesystem::path path; // <root>/bin/<configuration>/<framework>/<name>
    std::filesystem::file_time_type written;
};

// Every regular file (links followed) named fileName directly in a
// bin/<configuration>/<framework>/ folder of root, in no set order.
std::vector<BuildFile> FindBuilds(const std::filesystem::path& root, const std::filesystem::path& fileName);

// The newest of FindBuilds(root, <assembly's file name>) that is another file
// than assembly and was written after it; nothing when there is none or
// assembly's own time cannot be read.
std::optional<BuildFile> FindNewerBuild(const std::filesystem::path& root,
                                        const std::filesystem::path& assembly);

// The framework a project file's text builds for: the value of the first
// <TargetFramework> element, else the first entry of the first
// <TargetFrameworks>, outside XML comments, blanks trimmed. Empty when there
// is none or the value is no plain name (a $(Property), markup, too long).
std::string ReadTargetFramework(std::string_view projectText);

// The framework of the game's project file in root: <assemblyStem>.csproj when
// it exists, else the first by name of the .csproj files there. Empty when
// there is none or it cannot be read; never throws a file-system error.
std::string ProjectTargetFramework(const std::filesystem::path& root,
                                   const std::filesystem::path& assemblyStem);

// What to add to the "Game assembly was not found" line of a project whose
// project.json names a build that is not there: where the project builds to,
// or that it has not been built; empty when there is nothing to say or the
// assembly came from the command line. Starts with "; " when not empty.
std::string MissingAssemblyHint(const ProjectConfig& config);

// Logs one warning when the assembly project.json names is older than a build
// of the same name in another bin/*/*/ folder of the project; nothing when the
// assembly came from the command line (its build was chosen on purpose).
void WarnOfNewerBuild(const ProjectConfig& config);

} // namespace Vantorel
