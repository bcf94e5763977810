// The running program's own path, also from a folder deeper than MAX_PATH.
#include "platform/ChildProcess.h"
#include "platform/ExecutablePath.h"
#include "platform/win32/Win32.h"
#include "project/FileUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;
using namespace Vantorel;

TEST(ExecutablePath, IsThisProgram)
{
    const fs::path path = GetExecutablePath();
    EXPECT_TRUE(path.is_absolute()) << PathToString(path);
    // The name is compared whole, so renaming this test executable means changing the literal too.
    EXPECT_EQ(path.filename(), fs::path("vantorel_win32_tests.exe"));
    EXPECT_TRUE(fs::exists(path));
}

TEST(ExecutablePath, LongerThanMaxPath)
{
    // The unit tests' probe prints the folder that the engine's lookup gives.
    const fs::path probe = GetExecutablePath().parent_path() / "vantorel_exe_dir_probe.exe";
    ASSERT_TRUE(fs::exists(probe));
    // The process id keeps runs side by side out of each other's folder, and both clean-ups remove
    // everything below base.
    const fs::path base = fs::temp_directory_path() / ("vantorel-long-" + std::to_string(GetCurrentProcessId()));
    fs::path deep = base;
    // Four nested folders of 90 equal letters, aaa… to ddd…, add 4 * 91 = 364 characters with
    // their separators. That passes MAX_PATH (260) however short the temp path is, while each
    // single name stays under the 255 a file system takes.
    for (char c = 'a'; c < 'a' + 4; ++c)
        deep /= std::string(90, c);
    ASSERT_GT(deep.wstring().size(), static_cast<std::size_t>(MAX_PATH));
    fs::create_directories(deep);
    fs::copy_file(probe, deep / "probe.exe", fs::copy_options::overwrite_existing);

    std::string output;
    {
        // The inner scope ends the child object's life before the folder is removed: Windows does
        // not delete the file of a program that is still running.
        ChildProcess child;
        ChildProcess::StartError error = ChildProcess::StartError::None;
        if (!child.Start({PathToString(deep / "probe.exe")}, deep, error)) {
            std::error_code ignored;
            fs::remove_all(base, ignored);
            // Windows without long-path support, and Wine, start no program from so deep a folder.
            GTEST_SKIP() << "the system cannot start a program from a path past MAX_PATH here";
        }
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            std::size_t count = 0;
            const ChildProcess::ReadResult result = child.Read(buffer, sizeof buffer, count);
            // Closed is the regular way out of the loop. A silent probe and one that never stops
            // writing both meet the deadline below instead.
            if (result == ChildProcess::ReadResult::Closed)
                break;
            output.append(buffer, count);
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the probe did not finish";
            // Only an empty read waits, for up to 100 ms, so the loop neither spins nor delays
            // output that is already there.
            if (result == ChildProcess::ReadResult::Empty)
                child.Wait(std::chrono::milliseconds(100), false);
        }
        EXPECT_TRUE(child.WaitForExit(std::chrono::seconds(10)));
        EXPECT_EQ(child.ExitCode(), 0);
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
    // The match is exact, so the probe must print the folder alone, without a line feed.
    EXPECT_EQ(output, PathToString(deep));
}
