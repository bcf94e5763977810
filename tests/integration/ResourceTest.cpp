// Script host links opened and closed many times, against peers of every
// behaviour, leave the engine's process as they found it: the same open file
// descriptors and no child processes, zombies included.
#include "scripting/ScriptHostProcess.h"
#include "scripting/ScriptHostConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace Vantorel;
namespace fs = std::filesystem;

namespace {

int OpenDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::string Children()
{
    std::string all;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream file(task.path() / "children");
        all += std::string(std::istreambuf_iterator<char>(file), {});
    }
    return all;
}

// Quiet: the peers' log and error lines are not what is under test here.
struct Silence {
    Silence() : out(std::cout.rdbuf(sink.rdbuf())), err(std::cerr.rdbuf(sink.rdbuf())) {}
    ~Silence()
    {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
    }
    std::ostringstream sink;
    std::streambuf* out;
    std::streambuf* err;
};

} // namespace

TEST(ScriptHostResources, NothingIsLeftOpenOrUnreaped)
{
    setenv("DOTNET_ROOT", VANTOREL_PEER_ROOT, 1);
    setenv("PEER_FRAMES", "3", 1);
    setenv("PEER_EXIT_CODE", "4", 1);
    setenv("PEER_DELAY_MS", "50", 1);
    const fs::path folder = fs::temp_directory_path();

    const char* behaviours[] = {"Normal", "NoStarted", "DieAtStart", "DieAfter", "LateFrames",
                                "Flood",  "StopReading", "Garbage"};
    const int before = OpenDescriptors();
    for (int round = 0; round < 2; ++round) {
        for (const char* behaviour : behaviours) {
            SCOPED_TRACE(behaviour);
            Silence silence;
            {
                ScriptHostProcess process;
                ScriptHostConfig config;
                config.projectRoot = folder;
                config.assemblyPath = folder / "Game.dll";
                config.scriptHostPath = folder / "Vantorel.ScriptHost.dll";
                config.mainClass = behaviour;
                if (process.Start(config)) {
                    process.Begin();
                    for (int frame = 0; frame < 10; ++frame)
                        process.Update(0.016f);
                }
                process.Shutdown();
                process.Shutdown(); // a second shutdown does nothing
            }
            EXPECT_EQ(OpenDescriptors(), before);
            EXPECT_EQ(Children(), "");
        }
    }
}
