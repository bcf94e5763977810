#include "project/ProjectFile.h"

#include "app/Log.h"
#include "project/FileUtils.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace Vantorel {
namespace {

// The keys are found by a hand-written matcher with the meaning of the
// patterns  "key"\s*:\s*"([^"]*)"  and  "key"\s*:\s*([0-9]+)  (leftmost match
// wins). std::regex would do the same but recurses once per character of a
// value, so a long value in a user's file overflows the stack.

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Position just after `\s*:\s*` that follows a quoted key ending at keyEnd, or npos.
std::size_t MatchColon(std::string_view text, std::size_t keyEnd)
{
    std::size_t p = keyEnd;
    while (p < text.size() && IsSpace(text[p]))
        ++p;
    if (p >= text.size() || text[p] != ':')
        return std::string_view::npos;
    ++p;
    while (p < text.size() && IsSpace(text[p]))
        ++p;
    return p;
}

// Calls match(valueStart) for each occurrence of `"key"` followed by the colon,
// in text order, until it returns a value.
template <class Match>
auto FindField(std::string_view text, const std::string& key, Match match) -> decltype(match(std::size_t{}))
{
    const std::string quotedKey = "\"" + key + "\"";
    for (std::size_t at = text.find(quotedKey); at != std::string_view::npos;
         at = text.find(quotedKey, at + 1)) {
        const std::size_t valueStart = MatchColon(text, at + quotedKey.size());
        if (valueStart == std::string_view::npos)
            continue;
        if (auto value = match(valueStart))
            return value;
    }
    return std::nullopt;
}

} // namespace

std::string ReadStringField(const std::string& text, const std::string& key, const std::string& fallback)
{
    const std::string_view view(text);
    const auto value = FindField(view, key, [&](std::size_t p) -> std::optional<std::string_view> {
        if (p >= view.size() || view[p] != '"')
            return std::nullopt;
        const std::size_t close = view.find('"', p + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return view.substr(p + 1, close - p - 1);
    });
    return value ? std::string(*value) : fallback;
}

std::int32_t ReadIntField(const std::string& text, const std::string& key, std::int32_t fallback)
{
    const std::string_view view(text);
    const auto digits = FindField(view, key, [&](std::size_t p) -> std::optional<std::string_view> {
        std::size_t end = p;
        while (end < view.size() && IsDigit(view[end]))
            ++end;
        if (end == p)
            return std::nullopt;
        return view.substr(p, end - p);
    });
    if (!digits)
        return fallback;

    // Any number of digits may come (leading zeros are fine); only the value
    // decides whether it fits in 32 bits.
    std::uint64_t value = 0;
    for (const char c : *digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull)
            throw std::out_of_range("stoul argument out of range");
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<bool> ReadBoolField(const std::string& text, const std::string& key)
{
    const std::string_view view(text);
    return FindField(view, key, [&](std::size_t p) -> std::optional<bool> {
        const std::string_view rest = view.substr(p);
        if (rest.substr(0, 4) == "true")
            return true;
        if (rest.substr(0, 5) == "false")
            return false;
        return std::nullopt;
    });
}

namespace {

constexpr std::int32_t kMaxTargetFps = 1000;

// Optional, so a value out of range is said and ignored rather than refusing
// the project.
std::int32_t ReadTargetFps(const std::string& json)
{
    std::int32_t value = 0;
    try {
        value = ReadIntField(json, "targetFps", 0);
    } catch (const std::out_of_range&) {
        value = -1;
    }
    if (value >= 0 && value <= kMaxTargetFps)
        return value;
    LogWarn("project.json: targetFps must be from 0 to " + std::to_string(kMaxTargetFps) +
            "; frames are not paced.");
    return 0;
}

// The assembly given on the command line: an existing .dll file, weakly
// canonical. Nothing after one error line.
std::optional<std::filesystem::path> GivenAssembly(const std::filesystem::path& assembly)
{
    const std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(assembly));
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        LogError("Game assembly was not found: " + PathToString(path) + " (given by --assembly)");
        return std::nullopt;
    }
    std::string extension = PathToString(path.extension());
    for (char& c : extension)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (status.type() != std::filesystem::file_type::regular || extension != ".dll") {
        LogError("Game assembly must be a .dll file: " + PathToString(path) + " (given by --assembly)");
        return std::nullopt;
    }
    return path;
}

} // namespace

bool LoadProject(const std::filesystem::path& projectFolder, ProjectConfig& config,
                 const std::filesystem::path& assembly)
{
    try {
        const std::filesystem::path root = std::filesystem::weakly_canonical(projectFolder);
        const std::filesystem::path projectFile = root / "project.json";
        const std::string json = ReadTextFile(projectFile);
        // UTF-8 like every other text the engine shows; the ANSI form could
        // not even hold a Windows folder name outside the code page.
        const std::string defaultName = PathToString(root.filename());

        config.name = ReadStringField(json, "name", defaultName);
        config.projectRoot = root;
        config.mainClass = ReadStringField(json, "mainClass", "");
        // The file holds UTF-8: build the path from it as such, not from
        // narrow text, which Windows would read in the ANSI code page.
        const std::string mainAssembly = ReadStringField(json, "mainAssembly", "");
        const std::u8string mainAssemblyText(mainAssembly.begin(), mainAssembly.end());
        config.assemblyPath = ResolveProjectPath(root, std::filesystem::path(mainAssemblyText));
        config.window.width = ReadIntField(json, "width", config.window.width);
        config.window.height = ReadIntField(json, "height", config.window.height);
        config.window.title = ReadStringField(json, "title", config.window.title);
        config.targetFps = ReadTargetFps(json);
        config.vsync = ReadBoolField(json, "vsync").value_or(false);

        if (config.mainClass.empty()) {
            LogError("project.json must define mainClass.");
            return false;
        }
        if (!assembly.empty()) {
            const std::optional<std::filesystem::path> given = GivenAssembly(assembly);
            if (!given)
                return false;
            config.assemblyPath = *given;
            config.assemblyFromCommandLine = true;
        }
        return true;
    } catch (const std::exception& exception) {
        LogError(exception.what());
        return false;
    }
}

std::filesystem::path ProjectFolderFromArgument(const std::filesystem::path& argument)
{
    if (argument.filename() != "project.json")
        return argument;
    std::error_code error;
    if (std::filesystem::is_directory(argument, error))
        return argument;
    const std::filesystem::path folder = argument.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

} // namespace Vantorel
