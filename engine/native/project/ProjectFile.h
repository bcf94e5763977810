#pragma once

#include "project/ProjectConfig.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Vantorel {

// Fills config from <projectFolder>/project.json. A non-empty assembly is the
// game assembly to run instead of the file mainAssembly names (a relative one
// is taken from the current folder); it must be an existing .dll file. False
// after exactly one error line was logged; never throws.
bool LoadProject(const std::filesystem::path& projectFolder, ProjectConfig& config,
                 const std::filesystem::path& assembly = {});

// The project folder that a command-line argument names: the argument
// itself, or, when its last part is "project.json" and it is not a folder,
// the folder holding it ("." for a bare project.json). Never throws.
std::filesystem::path ProjectFolderFromArgument(const std::filesystem::path& argument);

// The first `"key" : "value"` in text (whitespace allowed around the colon,
// the value taken byte for byte up to the next double quote), else fallback.
// The file is searched, not parsed as JSON, so the key may stand anywhere.
std::string ReadStringField(const std::string& text, const std::string& key, const std::string& fallback);

// The first `"key" : digits` in text as a 32-bit unsigned number carried in a
// signed int (4294967295 gives -1), else fallback. Throws std::out_of_range
// "stoul argument out of range" when the digits exceed 4294967295.
std::int32_t ReadIntField(const std::string& text, const std::string& key, std::int32_t fallback);

// The first `"key": true` or `"key": false`; empty when there is none.
std::optional<bool> ReadBoolField(const std::string& text, const std::string& key);

} // namespace Vantorel
