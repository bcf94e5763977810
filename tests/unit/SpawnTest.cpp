// The POSIX launch worked out before fork: which files are tried for a
// program, the child's environment, argv and envp, and which exec failures
// move the search on. No process is started: exec is a stand-in here (the
// real search runs in tests/process).
#ifndef _WIN32
#include "platform/posix/Spawn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Vantorel::Spawn::ChildEnvironment;
using Vantorel::Spawn::ExecFirst;
using Vantorel::Spawn::NullTerminated;
using Vantorel::Spawn::ProgramCandidates;

using Texts = std::vector<std::string>;

// A base environment as environ is: the texts, then a null pointer.
struct Environ {
    // The pointers are made from the member texts and not from entries, so they stay good after
    // the caller's list is gone. An Environ must not be copied: the copy's pointers would still
    // aim at the first object's strings.
    explicit Environ(const Texts& entries) : texts(entries), pointers(NullTerminated(texts)) {}
    // Has to be declared before pointers, because members are initialised in the order of their
    // declaration and pointers is built from this one.
    Texts texts;
    std::vector<char*> pointers;
};

} // namespace

// Relative and empty PATH entries are joined with the engine's folder before the launch, so a
// child that is given another working folder does not change where they lead.
TEST(Spawn, ProgramCandidatesFollowPathAndNeverTheChildsFolder)
{
    struct Case {
        const char* what;
        std::string program;
        const char* path; // nullptr: PATH not set
        // Empty means there is no folder to join relative entries to.
        std::string currentFolder;
        Texts expected;
    };
    // An unset PATH falls back to /bin and then /usr/bin, while an empty one is a single empty
    // entry and leads to the engine's folder. Splitting :/a: gives three entries, the first and
    // last of them empty, and the repeated folder is kept. Blanks are not trimmed, so " /a " does
    // not begin with a slash and counts as relative.
    const Case cases[] = {
        {"each entry in order", "dotnet", "/a:/b/c", "/engine", {"/a/dotnet", "/b/c/dotnet"}},
        {"a name with a slash is not searched", "bin/dotnet", "/a:/b", "/engine", {"bin/dotnet"}},
        {"an absolute name is not searched", "/opt/x/dotnet", "/a", "/engine", {"/opt/x/dotnet"}},
        {"an empty entry is the engine's folder",
         "dotnet",
         "/a::/b",
         "/engine",
         {"/a/dotnet", "/engine/dotnet", "/b/dotnet"}},
        {"empty entries first and last",
         "dotnet",
         ":/a:",
         "/engine",
         {"/engine/dotnet", "/a/dotnet", "/engine/dotnet"}},
        {"an empty PATH is the engine's folder", "dotnet", "", "/engine", {"/engine/dotnet"}},
        {"relative entries are in the engine's folder",
         "dotnet",
         "bin:.:/a",
         "/engine",
         {"/engine/bin/dotnet", "/engine/./dotnet", "/a/dotnet"}},
        {"without a folder of its own relative entries are left out",
         "dotnet",
         "/a::bin:/b",
         "",
         {"/a/dotnet", "/b/dotnet"}},
        {"PATH not set", "dotnet", nullptr, "/engine", {"/bin/dotnet", "/usr/bin/dotnet"}},
        {"an empty name has no file", "", "/a:/b", "/engine", {}},
        {"blanks belong to the entry",
         "my tool",
         " /a :/b c",
         "/engine",
         {"/engine/ /a /my tool", "/b c/my tool"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ProgramCandidates(c.program, c.path, c.currentFolder), c.expected);
    }
}

TEST(Spawn, ChildEnvironmentReplacesWhatExtraNames)
{
    struct Case {
        const char* what;
        Texts base;
        Texts extra;
        Texts expected;
    };
    // Names are compared whole, up to the first '='. An entry that is replaced loses its old place
    // and the new one goes to the end. Given A=2, B=3 and A=4 over a base of A=1, only the last A
    // survives, and the result is B=3, A=4. An entry without '=' removes the name, including one
    // set earlier in extra.
    const Case cases[] = {
        {"the engine's as it is", {"A=1", "B=2"}, {}, {"A=1", "B=2"}},
        {"added after the engine's", {"A=1"}, {"N=v"}, {"A=1", "N=v"}},
        {"replaced, not duplicated", {"A=1", "PATH=/bin", "B=2"}, {"PATH=/x"}, {"A=1", "B=2", "PATH=/x"}},
        {"a name that only starts the same is kept",
         {"PATHEXT=1", "PATH=/bin", "PAT=2"},
         {"PATH=/x"},
         {"PATHEXT=1", "PAT=2", "PATH=/x"}},
        {"replaced by an empty value", {"A=1"}, {"A="}, {"A="}},
        {"a value holding '='", {"A=1", "x=3"}, {"A=x=y"}, {"x=3", "A=x=y"}},
        {"a name given twice takes the last", {"A=1"}, {"A=2", "B=3", "A=4"}, {"B=3", "A=4"}},
        {"a name without '=' is removed", {"A=1", "B=2"}, {"A"}, {"B=2"}},
        {"removed, then set again", {"A=1"}, {"A", "A=5"}, {"A=5"}},
        {"set, then removed", {"A=1"}, {"A=5", "A"}, {}},
        {"removing what is not there", {"B=2"}, {"A"}, {"B=2"}},
        {"names differ in case", {"path=/p"}, {"PATH=/x"}, {"path=/p", "PATH=/x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Environ base(c.base);
        EXPECT_EQ(ChildEnvironment(base.pointers.data(), c.extra), c.expected);
    }
    EXPECT_EQ(ChildEnvironment(nullptr, {"A=1"}), Texts{"A=1"}) << "no environment at all";
}

TEST(Spawn, NullTerminatedPointsAtEveryTextThenNull)
{
    // No texts must still give the closing null, and an empty text gets a real pointer, since only
    // the null may end the array.
    for (const Texts& texts : {Texts{}, Texts{""}, Texts{"dotnet", "", "a b", "\xC3\xA9"}}) {
        SCOPED_TRACE(texts.size());
        const std::vector<char*> pointers = NullTerminated(texts);
        ASSERT_EQ(pointers.size(), texts.size() + 1);
        // This compares addresses, not contents: the array points into the caller's strings, which
        // must stay alive and unchanged for as long as it is used.
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(pointers[i], texts[i].c_str());
        EXPECT_EQ(pointers.back(), nullptr);
    }
}

namespace {

// The stand-in for execve: what each file does when run (0: it runs, else the
// error execve would give), and the files tried, in order.
std::map<std::string, int> gOutcomes;
// These are globals because FakeExec has the parameters of execve and so no room for a test's own
// data. They keep their values between cases, so each case sets them anew.
Texts gTried;
char* const* gArgv = nullptr;
char* const* gEnvp = nullptr;
bool gSameArrays = true;

int FakeExec(const char* file, char* const argv[], char* const envp[])
{
    gTried.emplace_back(file);
    // Once false this stays false, so a single wrong call among several is still seen at the end
    // of the case.
    gSameArrays = gSameArrays && argv == gArgv && envp == gEnvp;
    const auto found = gOutcomes.find(file);
    // A file without an entry counts as missing.
    const int outcome = found != gOutcomes.end() ? found->second : ENOENT;
    if (outcome == 0)
        return 0;
    // errno is set last before returning, so nothing in between can change it before the caller
    // reads it.
    errno = outcome;
    return -1;
}

} // namespace

TEST(Spawn, ExecFirstMovesOnPastWhatCannotRunAsExecvpDoes)
{
    struct Case {
        const char* what;
        // A list of pairs and not a map, because the order of the candidates matters.
        std::vector<std::pair<std::string, int>> files; // the candidates and what each does
        Texts tried;
        int reported;
    };
    // ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG and EACCES move the search on; the other errors here
    // end it at once and are reported as they are. When every file fails, a refusal outranks a
    // missing file: ENOENT, EACCES, ENOENT reports EACCES. Without a refusal the last error
    // counts, and with no candidates the answer is ENOENT. ENOEXEC ends the search too, where
    // execvp would hand the file to a shell.
    const Case cases[] = {
        {"the first that runs", {{"/a/p", 0}, {"/b/p", 0}}, {"/a/p"}, 0},
        {"missing files are passed over",
         {{"/a/p", ENOENT}, {"/b/p", ENOTDIR}, {"/c/p", ELOOP}, {"/d/p", ENAMETOOLONG}, {"/e/p", 0}},
         {"/a/p", "/b/p", "/c/p", "/d/p", "/e/p"},
         0},
        // execve refuses a folder and a file without the execute bit alike.
        {"a folder or a file that may not run is passed over",
         {{"/a/p", EACCES}, {"/b/p", EACCES}, {"/c/p", 0}},
         {"/a/p", "/b/p", "/c/p"},
         0},
        {"refused and nothing else found says so",
         {{"/a/p", ENOENT}, {"/b/p", EACCES}, {"/c/p", ENOENT}},
         {"/a/p", "/b/p", "/c/p"},
         EACCES},
        {"nothing found: the last file's reason",
         {{"/a/p", ENOENT}, {"/b/p", ENOTDIR}},
         {"/a/p", "/b/p"},
         ENOTDIR},
        {"no candidate at all", {}, {}, ENOENT},
        {"a file that is no program stops the search", {{"/a/p", ENOEXEC}, {"/b/p", 0}}, {"/a/p"}, ENOEXEC},
        {"another error stops the search and is told as it is, after a refusal too",
         {{"/a/p", EACCES}, {"/b/p", ETXTBSY}, {"/c/p", 0}},
         {"/a/p", "/b/p"},
         ETXTBSY},
        {"too many arguments stops", {{"/a/p", E2BIG}, {"/b/p", 0}}, {"/a/p"}, E2BIG},
    };
    // The argv and envp arrays point into arguments and environment, so both lists must outlive
    // the loop.
    const Texts arguments{"p", "x"};
    const std::vector<char*> argv = NullTerminated(arguments);
    const Texts environment{"A=1"};
    const std::vector<char*> envp = NullTerminated(environment);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texts candidates;
        gOutcomes.clear();
        for (const auto& [file, outcome] : c.files) {
            candidates.push_back(file);
            gOutcomes[file] = outcome;
        }
        gTried.clear();
        gArgv = argv.data();
        gEnvp = envp.data();
        gSameArrays = true;
        // The result is 0 when a file ran and otherwise the error number itself, not -1 with
        // errno.
        EXPECT_EQ(ExecFirst(candidates, argv.data(), envp.data(), FakeExec), c.reported);
        EXPECT_EQ(gTried, c.tried);
        EXPECT_TRUE(gSameArrays) << "every file gets the same argv and envp";
    }
}
#endif
