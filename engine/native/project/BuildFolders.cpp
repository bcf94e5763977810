#include "project/BuildFolders.h"

#include "app/Log.h"
#include "platform/FileRead.h"
#include "project/FileUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <system_error>

namespace Vantorel {
namespace {

namespace fs = std::filesystem;

// Entries of the project folder looked at for a .csproj when none is named
// after the assembly: a folder of game assets may be large.
constexpr std::size_t kMaxProjectFolderEntries = 4096;

// Longer than any framework name (net8.0-windows10.0.19041.0 is 26).
constexpr std::size_t kMaxFrameworkLength = 64;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text between <name ...> and the next '<' of the first such element
// outside comments; MSBuild reads element names without regard to case. One
// pass over the text.
std::optional<std::string_view> ElementText(std::string_view text, std::string_view name)
{
    std::size_t at = text.find('<');
    while (at != std::string_view::npos) {
        if (text.substr(at, 4) == "<!--") {
            const std::size_t end = text.find("-->", at + 4);
            if (end == std::string_view::npos)
                return std::nullopt;
            at = text.find('<', end + 3);
            continue;
        }
        const std::size_t after = at + 1 + name.size();
        if (after < text.size() && EqualNoCase(text.substr(at + 1, name.size()), name) &&
            (text[after] == '>' || IsSpace(text[after]) || text[after] == '/')) {
            const std::size_t close = text.find('>', after);
            if (close == std::string_view::npos)
                return std::nullopt;
            // <TargetFramework /> holds nothing; a later element may.
            if (text[close - 1] != '/') {
                const std::size_t end = text.find('<', close + 1);
                if (end == std::string_view::npos)
                    return std::nullopt;
                return text.substr(close + 1, end - close - 1);
            }
        }
        at = text.find('<', at + 1);
    }
    return std::nullopt;
}

// A framework name as it becomes a folder name: letters, digits, '.', '-', '_'.
bool IsFrameworkName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxFrameworkLength)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_';
    });
}

// Calls visit(entry) for at most limit entries of folder; a folder that
// cannot be listed, or an entry that cannot be read, ends the listing quietly.
template <class Visit> void ListFolder(const fs::path& folder, std::size_t limit, Visit visit)
{
    std::error_code error;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    for (std::size_t seen = 0; !error && entries != fs::directory_iterator() && seen < limit;
         entries.increment(error), ++seen)
        visit(*entries);
}

bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::status(path, error).type() == fs::file_type::regular;
}

// The path below root in the generic form (bin/Debug/net8.0/Game.dll), or the
// whole path when it lies outside root.
std::string ShownPath(const fs::path& root, const fs::path& path)
{
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return PathToString(path);
    const std::u8string text = relative.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::string ShownFolder(const fs::path& relativeFolder)
{
    if (relativeFolder == ".")
        return "./";
    const std::u8string text = relativeFolder.generic_u8string();
    return std::string(text.begin(), text.end()) + "/";
}

// The local wall-clock time of a file's last write, with the date when it is
// not today; empty when the clock cannot say.
std::string WrittenText(fs::file_time_type written)
{
    using namespace std::chrono;
    const std::time_t when =
        system_clock::to_time_t(time_point_cast<system_clock::duration>(file_clock::to_sys(written)));
    const std::time_t now = system_clock::to_time_t(system_clock::now());
    // Start-up runs on one thread, so localtime's shared result is safe here.
    const std::tm* const nowParts = std::localtime(&now);
    if (nowParts == nullptr)
        return "";
    const std::tm today = *nowParts;
    const std::tm* const parts = std::localtime(&when);
    if (parts == nullptr)
        return "";
    const bool sameDay = parts->tm_year == today.tm_year && parts->tm_yday == today.tm_yday;
    char text[32];
    const std::size_t length =
        std::strftime(text, sizeof text, sameDay ? "%H:%M:%S" : "%Y-%m-%d %H:%M:%S", parts);
    return std::string(text, length);
}

} // namespace

std::vector<BuildFile> FindBuilds(const fs::path& root, const fs::path& fileName)
{
    std::vector<BuildFile> builds;
    ListFolder(root / "bin", kMaxBuildFolderEntries, [&](const fs::directory_entry& configuration) {
        // Not a folder: listing it fails, and it is passed over.
        ListFolder(configuration.path(), kMaxBuildFolderEntries, [&](const fs::directory_entry& framework) {
            fs::path candidate = framework.path() / fileName;
            if (!IsRegularFile(candidate))
                return;
            std::error_code error;
            const fs::file_time_type written = fs::last_write_time(candidate, error);
            if (!error)
                builds.push_back({std::move(candidate), written});
        });
    });
    return builds;
}

std::optional<BuildFile> FindNewerBuild(const fs::path& root, const fs::path& assembly)
{
    std::error_code error;
    const fs::file_time_type own = fs::last_write_time(assembly, error);
    if (error)
        return std::nullopt;
    std::optional<BuildFile> newest;
    for (BuildFile& build : FindBuilds(root, assembly.filename())) {
        if (build.written <= own || (newest && build.written <= newest->written))
            continue;
        // The assembly itself, perhaps reached through a link.
        std::error_code sameError;
        const bool same = fs::equivalent(build.path, assembly, sameError);
        if (same || (sameError && build.path.lexically_normal() == assembly.lexically_normal()))
            continue;
        newest = std::move(build);
    }
    return newest;
}

std::string ReadTargetFramework(std::string_view projectText)
{
    if (const auto single = ElementText(projectText, "TargetFramework")) {
        const std::string_view name = Trim(*single);
        return IsFrameworkName(name) ? std::string(name) : std::string();
    }
    if (const auto list = ElementText(projectText, "TargetFrameworks")) {
        std::string_view rest = *list;
        // The first entry with a name; "net8.0;;net10.0" and a leading ';' skip the empty ones.
        while (!rest.empty()) {
            const std::size_t semicolon = rest.find(';');
            const std::string_view name = Trim(rest.substr(0, semicolon));
            if (!name.empty())
                return IsFrameworkName(name) ? std::string(name) : std::string();
            if (semicolon == std::string_view::npos)
                break;
            rest.remove_prefix(semicolon + 1);
        }
    }
    return "";
}

std::string ProjectTargetFramework(const fs::path& root, const fs::path& assemblyStem)
{
    fs::path projectFile = root / assemblyStem;
    projectFile += ".csproj";
    if (assemblyStem.empty() || !IsRegularFile(projectFile)) {
        projectFile.clear();
        ListFolder(root, kMaxProjectFolderEntries, [&](const fs::directory_entry& entry) {
            const fs::path& path = entry.path();
            if (!EqualNoCase(PathToString(path.extension()), ".csproj") || !IsRegularFile(path))
                return;
            if (projectFile.empty() || path.filename() < projectFile.filename())
                projectFile = path;
        });
        if (projectFile.empty())
            return "";
    }
    std::vector<std::uint8_t> data;
    FileReadError error = FileReadError::None;
    if (!ReadWholeFile(projectFile, kMaxProjectFileBytes, data, error))
        return "";
    return ReadTargetFramework(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::string MissingAssemblyHint(const ProjectConfig& config)
{
    if (config.assemblyFromCommandLine)
        return "";
    const fs::path& root = config.projectRoot;
    const fs::path named = config.assemblyPath.parent_path().lexically_relative(root);
    // Outside the project folder there is no build folder to speak of.
    if (named.empty() || *named.begin() == "..")
        return "";
    const std::string names = "; project.json's mainAssembly names " + ShownFolder(named);

    const std::string framework = ProjectTargetFramework(root, config.assemblyPath.stem());
    if (!framework.empty()) {
        // The configuration project.json names (bin/<configuration>/<framework>), else dotnet build's.
        std::vector<fs::path> parts(named.begin(), named.end());
        const fs::path configuration = parts.size() == 3 && parts[0] == "bin" ? parts[1] : fs::path("Debug");
        const fs::path expected = fs::path("bin") / configuration / framework;
        if (expected != named)
            return names + "; this project builds to " + ShownFolder(expected);
    }
    // The project builds where project.json looks, or it cannot be told: a
    // build elsewhere still says where the game went.
    std::vector<BuildFile> builds = FindBuilds(root, config.assemblyPath.filename());
    const auto newest =
        std::max_element(builds.begin(), builds.end(),
                         [](const BuildFile& a, const BuildFile& b) { return a.written < b.written; });
    if (newest != builds.end())
        return names + "; the newest build of " + PathToString(config.assemblyPath.filename()) + " is in " +
               ShownFolder(newest->path.parent_path().lexically_relative(root));
    if (!framework.empty())
        return "; the project has not been built yet (run dotnet build)";
    return "";
}

void WarnOfNewerBuild(const ProjectConfig& config)
{
    if (config.assemblyFromCommandLine)
        return;
    const std::optional<BuildFile> newer = FindNewerBuild(config.projectRoot, config.assemblyPath);
    if (!newer)
        return;
    const std::string written = WrittenText(newer->written);
    LogWarn("Running " + ShownPath(config.projectRoot, config.assemblyPath) + ", but " +
            ShownPath(config.projectRoot, newer->path) + " is newer" +
            (written.empty() ? std::string() : " (built " + written + ")") +
            ": project.json's mainAssembly names the first. Point mainAssembly at the build you mean, "
            "or start the game with dotnet run, which runs what it builds.");
}

} // namespace Vantorel
