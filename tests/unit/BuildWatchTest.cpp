#include "project/BuildWatch.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace Vantorel;

namespace {

class BuildWatchTest : public ::testing::Test {
protected:
    using Clock = BuildWatch::Clock;
    Clock::time_point At(int milliseconds) const { return t0 + std::chrono::milliseconds(milliseconds); }
    const Clock::time_point t0 = Clock::now();
    TempDir dir;
};

} // namespace

TEST_F(BuildWatchTest, ANewBuildIsToldOnceItHoldsStill)
{
    const auto file = dir.Write("Game.dll", "build 1");
    BuildWatch watch(file, At(0));
    EXPECT_FALSE(watch.NewBuild(At(300))); // nothing changed
    dir.Write("Game.dll", "build 2, longer");
    EXPECT_FALSE(watch.NewBuild(At(400))); // within the poll interval: not looked at
    EXPECT_FALSE(watch.NewBuild(At(600))); // changed: it must hold still first
    EXPECT_FALSE(watch.NewBuild(At(850)));
    EXPECT_TRUE(watch.NewBuild(At(1100)));
    EXPECT_FALSE(watch.NewBuild(At(1400))); // told once
    EXPECT_FALSE(watch.NewBuild(At(2000)));
}

TEST_F(BuildWatchTest, AFileStillBeingWrittenWaitsAndSameSizeWithANewTimeCounts)
{
    const auto file = dir.Write("Game.dll", "aaaa");
    BuildWatch watch(file, At(0));
    dir.Write("Game.dll", "aaaabb");
    EXPECT_FALSE(watch.NewBuild(At(300)));
    dir.Write("Game.dll", "aaaabbcc"); // the writer went on: settling starts again
    EXPECT_FALSE(watch.NewBuild(At(600)));
    EXPECT_FALSE(watch.NewBuild(At(850)));
    EXPECT_TRUE(watch.NewBuild(At(1150)));

    // The same size, a later time: a new build all the same.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    EXPECT_FALSE(watch.NewBuild(At(1500)));
    EXPECT_TRUE(watch.NewBuild(At(1900)));
}

TEST_F(BuildWatchTest, MissingFilesFifosAndNoFileAreNoBuild)
{
    struct Case {
        const char* name;
        std::filesystem::path file;
    };
    std::vector<Case> cases = {
        {"no file to watch", {}},
        {"a file that never appears", dir.Path() / "missing.dll"},
        {"a folder in the build's place", dir.Path()},
    };
#ifndef _WIN32
    const auto fifo = dir.Path() / "fifo.dll";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({"a FIFO in the build's place", fifo});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildWatch watch(c.file, At(0));
        for (int ms = 300; ms < 2000; ms += 300)
            EXPECT_FALSE(watch.NewBuild(At(ms)));
    }

    // A build that appears where there was none is new; one that goes again is not.
    const auto later = dir.Path() / "later.dll";
    BuildWatch watch(later, At(0));
    dir.Write("later.dll", "built");
    EXPECT_FALSE(watch.NewBuild(At(300)));
    EXPECT_TRUE(watch.NewBuild(At(700)));
    std::filesystem::remove(later);
    EXPECT_FALSE(watch.NewBuild(At(1000)));
    EXPECT_FALSE(watch.NewBuild(At(1400)));
}
