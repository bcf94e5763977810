// The launch of a POSIX child before fork (platform/posix/Spawn.h): the
// program's candidate files from PATH, the environment with the engine's
// replacements, the argv and envp arrays, and the exec of the first candidate
// that runs.
//
// Limits: PATH is the engine's, not the one extra sets for the child, and the
// search is done once, before fork: a program added to a PATH folder after it
// is not seen. A file the system refuses as no program (ENOEXEC, a script
// without "#!") is reported, not handed to a shell as execvp would.
#include "platform/posix/Spawn.h"

#include <cerrno>
#include <string_view>

namespace Vantorel::Spawn {
namespace {

std::string_view NameOf(std::string_view entry)
{
    return entry.substr(0, entry.find('='));
}

} // namespace

std::vector<std::string> ProgramCandidates(const std::string& program, const char* path,
                                           const std::string& currentFolder)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return {program};
    const std::string_view entries = path != nullptr ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = entries.find(':', start);
        const std::string_view entry =
            entries.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string candidate;
        if (entry.empty())
            candidate = currentFolder;
        else if (entry.front() != '/' && !currentFolder.empty())
            candidate.append(currentFolder).append(1, '/').append(entry);
        else if (entry.front() == '/')
            candidate = entry;
        if (!candidate.empty()) {
            candidate.append(1, '/').append(program);
            candidates.push_back(std::move(candidate));
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return candidates;
}

std::vector<std::string> ChildEnvironment(const char* const* base, const std::vector<std::string>& extra)
{
    const auto named = [&](std::string_view name) {
        for (const std::string& entry : extra)
            if (NameOf(entry) == name)
                return true;
        return false;
    };
    std::vector<std::string> entries;
    for (const char* const* item = base; item != nullptr && *item != nullptr; ++item) {
        if (!named(NameOf(*item)))
            entries.emplace_back(*item);
    }
    for (std::size_t i = 0; i < extra.size(); ++i) {
        const std::string& entry = extra[i];
        if (entry.find('=') == std::string::npos)
            continue; // a removal: the engine's entry was left out above
        bool laterSameName = false;
        for (std::size_t j = i + 1; j < extra.size() && !laterSameName; ++j)
            laterSameName = NameOf(extra[j]) == NameOf(entry);
        if (!laterSameName)
            entries.push_back(entry);
    }
    return entries;
}

std::vector<char*> NullTerminated(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

int ExecFirst(const std::vector<std::string>& candidates, char* const argv[], char* const envp[],
              ExecFunction exec)
{
    bool refused = false;
    int last = ENOENT;
    for (const std::string& candidate : candidates) {
        if (exec(candidate.c_str(), argv, envp) == 0)
            return 0;
        const int error = errno;
        last = error;
        switch (error) {
        case EACCES:
            // A folder of that name, or a file without the execute bit: a
            // later entry may hold the program.
            refused = true;
            break;
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            break;
        default:
            return error;
        }
    }
    return refused ? EACCES : last;
}

} // namespace Vantorel::Spawn
