/*
 * Checks the file helpers against a real file system: existence queries, bounded reading of text
 * files, path resolution, UTF-8 conversion and the lookup of the program's own folder. The tests
 * that need files build them in a temporary folder of their own, so they do not depend on each
 * other. Failed reads are compared by their full message, which makes the wording part of the
 * contract. Cases that need symbolic links, FIFOs or very deep program paths are skipped on
 * Windows.
 */
#include "project/FileUtils.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h> // mkfifo
#endif

using namespace Vantorel;
namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kExeSuffix = ".exe";
#else
// Stays an empty string rather than being left out, so the program name can be put together the
// same way on both platforms.
constexpr const char* kExeSuffix = "";
#endif

TEST(FileExists, AnyEntryCountsAbsenceIsFalse)
{
    TempDir dir;
    dir.Write("file.txt", "x");
    EXPECT_TRUE(FileExists(dir.Path() / "file.txt"));
    EXPECT_TRUE(FileExists(dir.Path()));                         // a folder counts
    EXPECT_FALSE(FileExists(dir.Path() / "missing.txt"));
    EXPECT_FALSE(FileExists(dir.Path() / "no" / "such" / "x"));  // missing folder on the way
    EXPECT_FALSE(FileExists(dir.Path() / "file.txt" / "below")); // a file on the way
}

TEST(FileExists, QueryFailureOtherThanAbsenceThrows)
{
#ifdef _WIN32
    GTEST_SKIP() << "Wine reports an over-long name as absent and cannot create symbolic links";
#endif
    // A name longer than any file system allows cannot be asked about.
    const fs::path tooLong = fs::temp_directory_path() / std::string(5000, 'n');
    // The system answers that the name is too long, which says nothing about whether the file
    // exists, so false would be a wrong answer.
    EXPECT_THROW(FileExists(tooLong), fs::filesystem_error);

    TempDir dir;
    // The target is relative to the link's own folder, so the link points at itself. Following it
    // fails with too many levels of links, not with "no such file".
    fs::create_symlink("loop", dir.Path() / "loop");
    EXPECT_THROW(FileExists(dir.Path() / "loop" / "x"), fs::filesystem_error);
}

TEST(ReadTextFile, ReturnsTheBytesExactlyAsStored)
{
    TempDir dir;
    // The cases would show newline translation, a stripped byte order mark, a stop at a NUL, and a
    // read that ends after one buffer. The length 15 takes in the literal's closing NUL too, so
    // that text has a NUL in the middle and one at the end.
    const std::string cases[] = {
        "",
        "line one\r\nline two\r\n",
        "\xEF\xBB\xBF{\"mainClass\": \"G\"}",
        std::string("nul\0and\xFF bytes", 15),
        std::string(3 << 20, 'z') + "end",
    };
    int index = 0;
    for (const std::string& content : cases) {
        const fs::path file = dir.Write("case" + std::to_string(index++), content);
        EXPECT_EQ(ReadTextFile(file), content) << "case " << index - 1;
    }
}

TEST(ReadTextFile, UnreadableGivesOneMessageWithTheUtf8Path)
{
    TempDir dir;
    const fs::path missing = dir.Path() / "sp ace" / "\xC3\xA9t\xC3\xA9" / "project.json";
    try {
        ReadTextFile(missing);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Could not open file: " + PathToString(missing));
    }

    // A folder opens on Linux but cannot be read: the same error, not an empty text.
    try {
        ReadTextFile(dir.Path());
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        // A folder gets the plain message, without the "(not a regular file)" ending that FIFOs
        // and devices get.
        EXPECT_EQ(std::string(error.what()), "Could not open file: " + PathToString(dir.Path()));
    }
}

TEST(ReadTextFile, RefusesWhatIsNotARegularFileWithoutOpeningIt)
{
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs, devices or symbolic links to them under Wine";
#else
    TempDir dir;
    fs::create_directories(dir.Path() / "fifo");
    const fs::path fifo = dir.Path() / "fifo" / "project.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir.Path() / "zero");
    const fs::path zero = dir.Path() / "zero" / "project.json";
    fs::create_symlink("/dev/zero", zero);
    // Opening the FIFO would wait for a writer, reading /dev/zero would never end.
    for (const fs::path& path : {fifo, zero, fs::path("/dev/null")}) {
        try {
            ReadTextFile(path);
            ADD_FAILURE() << "no exception for " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Could not open file: " + PathToString(path) + " (not a regular file)");
        }
    }
#endif
}

TEST(ReadTextFile, ReadsUpTo64MiBAndRefusesMore)
{
    TempDir dir;
    const fs::path limit = dir.Write("limit", "");
    // Growing an empty file gives it the wanted length filled with zero bytes, without the test
    // having to build 64 MiB of text.
    fs::resize_file(limit, kMaxTextFileBytes);
    // The size is written out, 64 * 2^20 = 67108864 bytes, so a changed constant fails here. The
    // limit itself still reads; one byte more is refused below.
    EXPECT_EQ(ReadTextFile(limit).size(), std::size_t{64} << 20);

    const fs::path over = dir.Write("over", "");
    fs::resize_file(over, kMaxTextFileBytes + 1);
    try {
        ReadTextFile(over);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Could not open file: " + PathToString(over) + " (larger than 64 MiB)");
    }
}

TEST(ResolveProjectPath, RelativeAbsoluteAndMissingPaths)
{
    TempDir dir;
    const fs::path root = dir.Path() / "game";
    fs::create_directories(root / "bin");
    dir.Write("elsewhere/Other.dll", "x");

    // Game.dll is not created, so a missing target is no error. The comparisons also rely on
    // dir.Path() having no links in it, because the result has its links resolved.
    EXPECT_EQ(ResolveProjectPath(root, "Game.dll"), root / "Game.dll");
    EXPECT_EQ(ResolveProjectPath(root, "bin/../Game.dll"), root / "Game.dll");
    EXPECT_EQ(ResolveProjectPath(root, "bin/./x/../Game.dll"), root / "bin" / "Game.dll");
    // An absolute path replaces the root instead of being joined to it, even when it leads outside
    // the project.
    EXPECT_EQ(ResolveProjectPath(root, dir.Path() / "elsewhere" / "Other.dll"),
              dir.Path() / "elsewhere" / "Other.dll");
    EXPECT_EQ(ResolveProjectPath(root, ""), root);  // the root itself, no trailing separator
    // Neither missing nor deeper exists, yet ".." still removes the folder before it.
    EXPECT_EQ(ResolveProjectPath(root, "missing/deeper/../Game.dll"), root / "missing" / "Game.dll");
}

TEST(ResolveProjectPath, LinksAreResolved)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links cannot be created under Wine";
#endif
    TempDir dir;
    fs::create_directories(dir.Path() / "real");
    fs::create_directory_symlink(dir.Path() / "real", dir.Path() / "link");
    // Here the link is part of the root, and it is followed although the file below it does not
    // exist.
    EXPECT_EQ(ResolveProjectPath(dir.Path() / "link", "Game.dll"), dir.Path() / "real" / "Game.dll");
}

TEST(PathToString, GivesUtf8Bytes)
{
#ifdef _WIN32
    // Narrow text is read in the ANSI code page on Windows, so the path is built from UTF-8 here.
    EXPECT_EQ(PathToString(fs::path(u8"/tmp/\u00e9t\u00e9 game/project.json")),
              "/tmp/\xC3\xA9t\xC3\xA9 game/project.json");
#else
    EXPECT_EQ(PathToString(fs::path("/tmp/\xC3\xA9t\xC3\xA9 game/project.json")),
              "/tmp/\xC3\xA9t\xC3\xA9 game/project.json");
#endif
    EXPECT_EQ(PathToString(fs::path(u8"caf\u00e9")), "caf\xC3\xA9");
    EXPECT_EQ(PathToString(fs::path()), "");
}

TEST(GetExecutableDirectory, IsTheFolderOfThisTestProgram)
{
    const fs::path directory = GetExecutableDirectory();
    EXPECT_TRUE(directory.is_absolute());
    // The program's name is fixed here, so renaming the test program means changing this line as
    // well.
    EXPECT_TRUE(fs::exists(directory / (std::string("vantorel_unit_tests") + kExeSuffix)));
    EXPECT_FALSE(PathToString(directory).ends_with("/"));
}

TEST(GetExecutableDirectory, WorksForLongPaths)
{
#ifdef _WIN32
    GTEST_SKIP() << "popen goes through cmd.exe, which under Wine cannot start a program this deep; "
                    "the Win32 tests try it with CreateProcessW (ExecutablePath.LongerThanMaxPath)";
#endif
    // The probe is copied below a folder chain far longer than the first
    // buffer the lookup tries, then run from there.
    const fs::path probe = GetExecutableDirectory() / "vantorel_exe_dir_probe";
    // The probe has to be built into the same folder as this test program.
    ASSERT_TRUE(fs::exists(probe));
    TempDir dir;
    fs::path deep = dir.Path();
    // Twelve names of 100 characters with their separators add 1212 characters, enough for the
    // check above 1200 below. The length is split over many folders because a single name is
    // commonly limited to 255 bytes.
    for (int i = 0; i < 12; ++i)
        deep /= std::string(100, static_cast<char>('a' + i));
    fs::create_directories(deep);
    fs::copy_file(probe, deep / "probe");
    fs::permissions(deep / "probe", fs::perms::owner_all);

    // popen hands the text to a shell; the quotes keep a space in the temporary path from
    // splitting it.
    const std::string command = "'" + (deep / "probe").string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[512];
    // The path is longer than one chunk, so the pieces are joined until the pipe ends. Reading to
    // the end before pclose also lets the probe finish writing and exit with 0.
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        output.append(chunk, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_GT(deep.string().size(), 1200u);
    // The probe prints no newline, so its output can be compared as it is.
    EXPECT_EQ(output, deep.string());
}
