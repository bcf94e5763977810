/*
 * Builds small project folders on disk and checks what is found in them: other builds of an
 * assembly, the target framework in a project file, and the hint and warning texts made from both.
 * Most tests walk a table whose rows describe files through Entry, and MakeProject turns a row
 * into a real folder with controlled write times. Each row gets its own folder inside one TempDir,
 * so files of one row cannot be found by another. The text tests of ReadTargetFramework need no
 * disk, while the last tests fill a ProjectConfig by hand and compare the message, captured from
 * the output where it is printed.
 */
#include "project/BuildFolders.h"

#include "StreamCapture.h"
#include "TempDir.h"
#include "project/FileUtils.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace Vantorel;
namespace fs = std::filesystem;

namespace {

// One entry of a project folder made for a case.
struct Entry {
    // FolderLink needs target as well; the other kinds ignore it. Rows that name only a path and a
    // time get a regular file.
    enum class Kind { File, Folder, Fifo, DanglingLink, FolderLink };
    std::string path;     // below the project folder
    int seconds = 0;      // last write, relative to the assembly's (File only)
    Kind kind = Kind::File;
    std::string target{}; // FolderLink: the folder below the project it points at
};

// A project folder holding the assembly (written an hour ago) and the entries.
fs::path MakeProject(const TempDir& dir, const std::string& name, const std::string& assembly,
                     const std::vector<Entry>& entries)
{
    // The folder itself is made only as a side effect of writing the assembly or an entry, so with
    // neither the returned path does not exist yet.
    const fs::path root = dir.Path() / name;
    // Taken once, so that all offsets in a project count from the same moment. An hour back leaves
    // room for positive offsets: an entry at 90 is newer than the assembly but still lies in the
    // past.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // An empty name means a project whose assembly is missing; root / "" would otherwise name the
    // folder itself.
    if (!assembly.empty()) {
        dir.Write(root / assembly, "assembly");
        // Must come after the write, which sets the time to now and would make the assembly newer
        // than every entry.
        fs::last_write_time(root / assembly, base);
    }
    for (const Entry& entry : entries) {
        const fs::path path = root / entry.path;
        // Needed for links and FIFOs, whose system calls do not create missing parent folders.
        fs::create_directories(path.parent_path());
        switch (entry.kind) {
        case Entry::Kind::File:
            dir.Write(path, "build");
            fs::last_write_time(path, base + std::chrono::seconds(entry.seconds));
            break;
        case Entry::Kind::Folder:
            fs::create_directories(path);
            break;
        case Entry::Kind::Fifo:
#ifndef _WIN32
            // Only the owner may read and write it. Where mkfifo does not exist nothing is made,
            // so a table with such rows has to ask CanMake first.
            EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
#endif
            break;
        case Entry::Kind::DanglingLink:
            // Nothing creates "nowhere", so the link has a name but no file behind it.
            fs::create_symlink(root / "nowhere", path);
            break;
        case Entry::Kind::FolderLink:
            // The target is made absolute through root; a relative one would be resolved from the
            // folder that holds the link, not from the project.
            fs::create_directory_symlink(root / entry.target, path);
            break;
        }
    }
    return root;
}

// FIFOs and links cannot be made under Wine: the rows that need them run on POSIX only.
bool CanMake(const std::vector<Entry>& entries)
{
#ifdef _WIN32
    // One entry of another kind is enough to leave out the whole row, since a half-made project
    // would test something else.
    return std::all_of(entries.begin(), entries.end(),
                       [](const Entry& e) { return e.kind == Entry::Kind::File || e.kind == Entry::Kind::Folder; });
#else
    (void)entries;
    return true;
#endif
}

// The assembly comes last because nearly all rows use the same one; a row names it only to place
// it elsewhere.
struct NewerCase {
    const char* label;
    std::vector<Entry> entries;
    const char* newer; // below the project folder, or nullptr for none
    const char* assembly = "bin/Debug/net8.0/Game.dll";
};

} // namespace

TEST(FindNewerBuild, FindsTheNewestOtherBuildOfTheSameName)
{
    using K = Entry::Kind;
    // A build counts only at bin/<folder>/<folder>/<name>, exactly two folders below bin, and only
    // when strictly newer: offsets -1 and 0 both give none. With offsets 30, 90 and 45 the one at
    // 90 wins, though it is neither first nor last. The link bin/Current leads to the assembly's
    // own file, whose time equals itself, while bin/Shared leads to another file and is reported
    // by the path through the link.
    const NewerCase cases[] = {
        {"a newer Release build", {{"bin/Release/net8.0/Game.dll", 60}}, "bin/Release/net8.0/Game.dll"},
        {"a newer framework", {{"bin/Debug/net10.0/Game.dll", 60}}, "bin/Debug/net10.0/Game.dll"},
        {"the newest of several",
         {{"bin/Release/net8.0/Game.dll", 30}, {"bin/Debug/net10.0/Game.dll", 90}, {"bin/Release/net10.0/Game.dll", 45}},
         "bin/Debug/net10.0/Game.dll"},
        {"only older builds", {{"bin/Release/net8.0/Game.dll", -60}, {"bin/Debug/net6.0/Game.dll", -1}}, nullptr},
        {"a build of the same time", {{"bin/Release/net8.0/Game.dll", 0}}, nullptr},
        {"no other build", {}, nullptr},
        {"another file name", {{"bin/Release/net8.0/Other.dll", 60}, {"bin/Release/net8.0/game.dll.bak", 60}}, nullptr},
        {"deeper folders are not looked in",
         {{"bin/Release/net8.0/publish/Game.dll", 60}, {"bin/Release/net8.0/linux-x64/Game.dll", 60}},
         nullptr},
        {"shallower folders are not looked in", {{"bin/Release/Game.dll", 60}, {"bin/Game.dll", 60}}, nullptr},
        {"outside bin", {{"obj/Release/net8.0/Game.dll", 60}, {"Game.dll", 60}}, nullptr},
        {"a folder of the name", {{"bin/Release/net8.0/Game.dll", 0, K::Folder}}, nullptr},
        {"a FIFO of the name", {{"bin/Release/net8.0/Game.dll", 0, K::Fifo}}, nullptr},
        {"a dangling link of the name", {{"bin/Release/net8.0/Game.dll", 0, K::DanglingLink}}, nullptr},
        {"files among the folders",
         {{"bin/readme.txt", 60}, {"bin/Release/notes.txt", 60}, {"bin/Release/net8.0/Game.dll", 60}},
         "bin/Release/net8.0/Game.dll"},
        {"bin is a file", {{"bin", 60}}, nullptr, "out/Game.dll"},
        {"a linked folder leads back to the assembly", {{"bin/Current", 0, K::FolderLink, "bin/Debug"}}, nullptr},
        {"a linked folder holds a newer build",
         {{"elsewhere/net8.0/Game.dll", 60}, {"bin/Shared", 0, K::FolderLink, "elsewhere"}},
         "bin/Shared/net8.0/Game.dll"},
        {"the assembly outside bin", {{"bin/Debug/net8.0/Game.dll", 60}}, "bin/Debug/net8.0/Game.dll", "Game.dll"},
    };
    TempDir dir;
    int index = 0;
    for (const NewerCase& c : cases) {
        // Asked before MakeProject, so that no unsupported entry is ever attempted.
        if (!CanMake(c.entries))
            continue;
        // The number keeps the folders apart; it counts only the rows that run, so it can differ
        // from the row's place in the table.
        const fs::path root = MakeProject(dir, "case" + std::to_string(index++), c.assembly, c.entries);
        const std::optional<BuildFile> found = FindNewerBuild(root, root / c.assembly);
        // No result and an expected nullptr both become an empty path, so one comparison covers
        // both outcomes and a failure prints the two paths.
        const fs::path expected = c.newer == nullptr ? fs::path() : root / c.newer;
        EXPECT_EQ(found ? found->path : fs::path(), expected) << c.label;
    }
}

TEST(FindNewerBuild, AnAssemblyThatCannotBeReadHasNoNewerBuild)
{
    TempDir dir;
    // The empty name leaves the assembly out although a Release build exists: with no write time
    // to compare against, that build cannot be called newer.
    const fs::path root = MakeProject(dir, "game", "", {{"bin/Release/net8.0/Game.dll", 60}});
    EXPECT_FALSE(FindNewerBuild(root, root / "bin/Debug/net8.0/Game.dll"));
    // Here even the project folder is absent, which must also end in an empty result.
    EXPECT_FALSE(FindNewerBuild(dir.Path() / "no project", dir.Path() / "no project/Game.dll"));
}

TEST(FindBuilds, ListsEachRegularFileOfTheNameInTheBuildFolders)
{
    TempDir dir;
    // Unlike FindNewerBuild, the listing includes the assembly's own build and does not look at
    // times. The folder named Game.dll, the other file name and the file three folders below bin
    // are the entries that must drop out.
    const fs::path root = MakeProject(dir, "game", "bin/Debug/net8.0/Game.dll",
                                      {{"bin/Release/net8.0/Game.dll", 5},
                                       {"bin/Release/net10.0/Game.dll", 0, Entry::Kind::Folder},
                                       {"bin/Release/net6.0/Other.dll", 5},
                                       {"bin/x/y/z/Game.dll", 5}});
    std::vector<fs::path> paths;
    for (const BuildFile& build : FindBuilds(root, "Game.dll"))
        paths.push_back(build.path);
    // Directory iteration has no fixed order, so the list is sorted before it is compared.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<fs::path>{root / "bin/Debug/net8.0/Game.dll", root / "bin/Release/net8.0/Game.dll"}));
}

struct FrameworkCase {
    const char* label;
    std::string text;
    std::string expected;
};

TEST(ReadTargetFramework, ReadsTheFirstFrameworkOfTheProjectFile)
{
    // An empty expected text stands for "cannot be told", whether the element is missing,
    // malformed or holds something that is no plain name. In " ; ;net9.0 ; net8.0" the first two
    // parts are blank after trimming, so net9.0 is the first real entry. The binary row passes its
    // length, 21, because the text starts with a NUL and would otherwise be cut to nothing: three
    // bytes, the 17 of the tag and a closing NUL.
    const FrameworkCase cases[] = {
        {"plain", "<Project><PropertyGroup><TargetFramework>net8.0</TargetFramework></PropertyGroup></Project>",
         "net8.0"},
        {"blanks around", "<TargetFramework>\n  net10.0 \t</TargetFramework>", "net10.0"},
        {"a platform framework", "<TargetFramework>net8.0-windows10.0.19041.0</TargetFramework>",
         "net8.0-windows10.0.19041.0"},
        {"several frameworks: the first", "<TargetFrameworks>net10.0;net8.0</TargetFrameworks>", "net10.0"},
        {"empty entries skipped", "<TargetFrameworks> ; ;net9.0 ; net8.0</TargetFrameworks>", "net9.0"},
        {"only empty entries", "<TargetFrameworks>;;</TargetFrameworks>", ""},
        {"the single one wins over a list before it",
         "<TargetFrameworks>net6.0;net7.0</TargetFrameworks><TargetFramework>net8.0</TargetFramework>", "net8.0"},
        {"first of two", "<TargetFramework>net8.0</TargetFramework><TargetFramework>net9.0</TargetFramework>",
         "net8.0"},
        {"commented out",
         "<!-- <TargetFramework>net6.0</TargetFramework> --><TargetFramework>net8.0</TargetFramework>", "net8.0"},
        {"a comment that never ends", "<!-- <TargetFramework>net6.0</TargetFramework>", ""},
        {"with a condition", "<TargetFramework Condition=\"'$(X)' == ''\">net8.0</TargetFramework>", "net8.0"},
        {"empty element then a full one", "<TargetFramework /><TargetFramework>net9.0</TargetFramework>", "net9.0"},
        {"other letter case", "<targetframework>net8.0</targetframework>", "net8.0"},
        {"longer names are other elements",
         "<TargetFrameworkVersion>v4.8</TargetFrameworkVersion><TargetFrameworkIdentifier>x</TargetFrameworkIdentifier>",
         ""},
        {"a property", "<TargetFramework>$(GameFramework)</TargetFramework>", ""},
        {"markup inside", "<TargetFramework><![CDATA[net8.0]]></TargetFramework>", ""},
        {"a value with a blank inside", "<TargetFramework>net 8.0</TargetFramework>", ""},
        {"too long a value", "<TargetFramework>" + std::string(65, 'n') + "</TargetFramework>", ""},
        {"never closed", "<TargetFramework>net8.0", ""},
        {"tag never closed", "<TargetFramework", ""},
        {"none", "<Project Sdk=\"Microsoft.NET.Sdk\"></Project>", ""},
        {"empty text", "", ""},
        {"binary", std::string("\0<\xFF<TargetFramework>\0", 21), ""},
    };
    for (const FrameworkCase& c : cases)
        EXPECT_EQ(ReadTargetFramework(c.text), c.expected) << c.label;
}

TEST(ReadTargetFramework, HugeTextsTakeOnePass)
{
    // Many tags that start like the element but are not it, and an open comment.
    std::string tags;
    // 18 characters each make 3.6 million in all. Searching again from the start, or on to the
    // end, for each near miss would take quadratic time and show as a test that hardly finishes.
    for (int i = 0; i < 200000; ++i)
        tags += "<TargetFrameworkX>";
    EXPECT_EQ(ReadTargetFramework(tags + "<TargetFramework>net8.0</TargetFramework>"), "net8.0");
    // Four MiB in which each character could open a tag and none does.
    EXPECT_EQ(ReadTargetFramework(std::string(4 << 20, '<')), "");
    // Each pair of dashes could begin the end of the comment, but no '>' follows, so the comment
    // runs to the end of the text.
    EXPECT_EQ(ReadTargetFramework("<!--" + std::string(4 << 20, '-')), "");
}

TEST(ProjectTargetFramework, ReadsTheGamesProjectFile)
{
    TempDir dir;
    const std::string net9 = "<TargetFramework>net9.0</TargetFramework>";
    // Another.csproj sorts before Game.csproj, so getting net10.0 shows that the assembly's name
    // goes before the alphabet.
    dir.Write("named/Game.csproj", "<TargetFramework>net10.0</TargetFramework>");
    dir.Write("named/Another.csproj", net9);
    dir.Write("first/Zeta.csproj", "<TargetFramework>net6.0</TargetFramework>");
    // Written after Zeta.csproj on purpose for the check: neither file is named Game, and the
    // first by name is expected, not the first written. Alpha.txt holds a framework too but has
    // the wrong extension.
    dir.Write("first/Alpha.csproj", net9);
    dir.Write("first/Alpha.txt", "<TargetFramework>net5.0</TargetFramework>");
    dir.Write("upper/GAME.CSPROJ", net9);
    // The padding alone is as large as the limit, so the element in front puts the file over it.
    // The framework stands at the very start, so an empty answer means the file was refused and
    // not merely cut short.
    dir.Write("large/Game.csproj", net9 + std::string(kMaxProjectFileBytes, ' '));
#ifndef _WIN32
    fs::create_directories(dir.Path() / "fifo");
    // Opening a FIFO for reading waits for a writer, and there is none here: code that opened it
    // without checking the file type would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((dir.Path() / "fifo/Game.csproj").c_str(), 0600), 0);
    EXPECT_EQ(ProjectTargetFramework(dir.Path() / "fifo", "Game"), "");
#endif
    fs::create_directories(dir.Path() / "none");
    // A folder that carries the project file's name must be passed over like a missing file.
    fs::create_directories(dir.Path() / "folder/Game.csproj");

    EXPECT_EQ(ProjectTargetFramework(dir.Path() / "named", "Game"), "net10.0");
    EXPECT_EQ(ProjectTargetFramework(dir.Path() / "first", "Game"), "net9.0");
    // Asked for "Other", so the file is found by its extension alone, which must match in capitals
    // as well.
    EXPECT_EQ(ProjectTargetFramework(dir.Path() / "upper", "Other"), "net9.0");
    EXPECT_EQ(ProjectTargetFramework(dir.Path() / "large", "Game"), "");
    EXPECT_EQ(ProjectTargetFramework(dir.Path() / "none", "Game"), "");
    EXPECT_EQ(ProjectTargetFramework(dir.Path() / "folder", "Game"), "");
    EXPECT_EQ(ProjectTargetFramework(dir.Path() / "missing", "Game"), "");
}

// The hint is the complete text, from the leading "; " on, since it is meant to be added to
// another message; empty means nothing is added.
struct HintCase {
    const char* label;
    std::string mainAssembly; // below the project folder
    std::string csproj;       // Game.csproj's text; empty: none
    std::vector<Entry> entries;
    std::string hint;
    bool fromCommandLine = false;
};

TEST(MissingAssemblyHint, SaysWhereTheProjectBuildsTo)
{
    const std::string net8 = "<TargetFramework>net8.0</TargetFramework>";
    const std::string net10 = "<TargetFramework>net10.0</TargetFramework>";
    // A differing framework is reported first, even when a build of it exists, and it keeps the
    // configuration: bin/Release/net8.0/ becomes bin/Release/net10.0/. When the framework agrees
    // or cannot be told, the newest existing build is named, so offset 9 wins over 5. With no such
    // build, a known framework gives the "not been built" text and an unknown one gives nothing.
    // An assembly directly beside project.json is shown as ./ and Debug is assumed.
    const HintCase cases[] = {
        {"another framework", "bin/Debug/net8.0/Game.dll", net10, {},
         "; project.json's mainAssembly names bin/Debug/net8.0/; this project builds to bin/Debug/net10.0/"},
        {"another framework in Release", "bin/Release/net8.0/Game.dll", net10, {},
         "; project.json's mainAssembly names bin/Release/net8.0/; this project builds to bin/Release/net10.0/"},
        {"a framework list", "bin/Debug/net8.0/Game.dll", "<TargetFrameworks>net9.0;net8.0</TargetFrameworks>", {},
         "; project.json's mainAssembly names bin/Debug/net8.0/; this project builds to bin/Debug/net9.0/"},
        {"another framework, also built", "bin/Debug/net8.0/Game.dll", net10, {{"bin/Debug/net10.0/Game.dll", 5}},
         "; project.json's mainAssembly names bin/Debug/net8.0/; this project builds to bin/Debug/net10.0/"},
        {"built in Release only", "bin/Debug/net8.0/Game.dll", net8,
         {{"bin/Release/net8.0/Game.dll", 5}},
         "; project.json's mainAssembly names bin/Debug/net8.0/; the newest build of Game.dll is in bin/Release/net8.0/"},
        {"no project file, two builds", "bin/Debug/net8.0/Game.dll", "",
         {{"bin/Release/net8.0/Game.dll", 5}, {"bin/Debug/net10.0/Game.dll", 9}},
         "; project.json's mainAssembly names bin/Debug/net8.0/; the newest build of Game.dll is in bin/Debug/net10.0/"},
        {"not built yet", "bin/Debug/net8.0/Game.dll", net8, {{"bin/Debug/net8.0/Other.dll", 5}},
         "; the project has not been built yet (run dotnet build)"},
        {"beside project.json", "Game.dll", net8, {},
         "; project.json's mainAssembly names ./; this project builds to bin/Debug/net8.0/"},
        {"no project file, nothing built", "bin/Debug/net8.0/Game.dll", "", {}, ""},
        {"a framework that cannot be told", "bin/Debug/net8.0/Game.dll", "<TargetFramework>$(F)</TargetFramework>",
         {}, ""},
        {"outside the project", "../elsewhere/Game.dll", net10, {{"bin/Debug/net10.0/Game.dll", 5}}, ""},
        {"given on the command line", "bin/Debug/net8.0/Game.dll", net10, {}, "", true},
    };
    TempDir dir;
    int index = 0;
    for (const HintCase& c : cases) {
        const std::string name = "case" + std::to_string(index++);
        // No assembly is written, as the hint is about one that is missing; a row may still add
        // other builds as entries.
        const fs::path root = MakeProject(dir, name, "", c.entries);
        // A row without entries has no folder yet, and the row without a project file would never
        // get one.
        fs::create_directories(root);
        if (!c.csproj.empty())
            dir.Write(root / "Game.csproj", "<Project>" + c.csproj + "</Project>");
        ProjectConfig config;
        config.projectRoot = root;
        config.assemblyPath = ResolveProjectPath(root, c.mainAssembly);
        // With this set, the same files that give the first row its hint must give none.
        config.assemblyFromCommandLine = c.fromCommandLine;
        EXPECT_EQ(MissingAssemblyHint(config), c.hint) << c.label;
    }
}

TEST(WarnOfNewerBuild, NamesBothBuildsInOneLine)
{
    TempDir dir;
    // The Release build is 60 seconds newer, the smallest setup that leads to a warning.
    const fs::path root = MakeProject(dir, "game", "bin/Debug/net8.0/Game.dll", {{"bin/Release/net8.0/Game.dll", 60}});
    ProjectConfig config;
    config.projectRoot = root;
    config.assemblyPath = root / "bin/Debug/net8.0/Game.dll";
    {
        // The inner block ends this capture before the second one starts, so the warning cannot
        // show up in the later check for silence.
        StreamCapture capture;
        WarnOfNewerBuild(config);
        const std::string out = capture.Out();
        // Only the start is compared, because the build time that follows depends on when the test
        // runs.
        EXPECT_EQ(out.rfind("[Warn] Running bin/Debug/net8.0/Game.dll, but bin/Release/net8.0/Game.dll is newer (built ", 0), 0u) << out;
        EXPECT_NE(out.find("project.json's mainAssembly names the first"), std::string::npos) << out;
        // The first line break must also be the last character, which makes the warning exactly
        // one finished line.
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
        EXPECT_EQ(capture.Err(), "");
    }
    // A build chosen on the command line was chosen on purpose.
    config.assemblyFromCommandLine = true;
    // The files are unchanged and would still give the warning, so silence here can come only from
    // the flag.
    StreamCapture capture;
    WarnOfNewerBuild(config);
    EXPECT_EQ(capture.Out(), "");
}
