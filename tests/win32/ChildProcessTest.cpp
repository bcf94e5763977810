// The Win32 ChildProcess against the protocol peer (dotnet.exe beside the
// tests): arguments, both pipes, exit codes, a child that stops reading and
// one that never stops writing. Every wait here is bounded.
#include "platform/ChildProcess.h"
#include "platform/ExecutablePath.h"
#include "platform/win32/Win32.h"
#include "project/FileUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace Vantorel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

fs::path PeerPath()
{
    return GetExecutablePath().parent_path().parent_path() / "peer-root" / "dotnet.exe";
}

// A temporary folder with the peer's record file; the environment variables
// that steer the peer are set while it lives.
class PeerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(PeerPath())) << PathToString(PeerPath());
        folder = fs::temp_directory_path() /
                 ("vantorel-cp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
        fs::create_directories(folder);
        record = folder / "peer.log";
        SetEnvironmentVariableW(L"PEER_LOG", record.wstring().c_str());
    }
    void TearDown() override
    {
        for (const wchar_t* name : {L"PEER_LOG", L"PEER_EXIT_CODE", L"PEER_RECTS"})
            SetEnvironmentVariableW(name, nullptr);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    bool StartPeer(ChildProcess& child, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all{PathToString(PeerPath())};
        all.insert(all.end(), arguments.begin(), arguments.end());
        ChildProcess::StartError error = ChildProcess::StartError::None;
        const bool started = child.Start(all, folder, error);
        EXPECT_EQ(error, ChildProcess::StartError::None);
        return started;
    }

    // Reads until text has arrived or the output ended or limit passed.
    static std::string ReadUntil(ChildProcess& child, const std::string& text, Clock::duration limit)
    {
        std::string received;
        const auto deadline = Clock::now() + limit;
        char buffer[65536];
        while (received.find(text) == std::string::npos && Clock::now() < deadline) {
            std::size_t count = 0;
            const ChildProcess::ReadResult result = child.Read(buffer, sizeof buffer, count);
            if (result == ChildProcess::ReadResult::Closed)
                break;
            received.append(buffer, count);
            if (result == ChildProcess::ReadResult::Empty)
                child.Wait(deadline - Clock::now(), false);
        }
        return received;
    }

    std::vector<std::string> Records(const std::string& kind) const
    {
        std::vector<std::string> values;
        const std::string text = ReadTextFile(record);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(kind + "|", 0) == 0)
                values.push_back(line.substr(kind.size() + 1));
        return values;
    }

    fs::path folder;
    fs::path record;
    static inline int counter = 0;
};

} // namespace

TEST_F(PeerFixture, ArgumentsArriveExactlyAsGiven)
{
    const std::vector<std::string> arguments{
        "C:\\My Games\\engine\\Vantorel.ScriptHost.dll",
        "C:\\games\\out\\",
        "Say \"hi\" \\\" \\",
        "Main\" \"--inject",
        "",
        "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
    };
    ChildProcess child;
    ASSERT_TRUE(StartPeer(child, arguments));
    EXPECT_NE(ReadUntil(child, "READY\n", 20s).find("READY\n"), std::string::npos);
    EXPECT_EQ(child.Write("SHUTDOWN\n"), 9u);
    EXPECT_TRUE(child.WaitForExit(20s));

    std::vector<std::string> expected{"0|" + PathToString(PeerPath())};
    for (std::size_t i = 0; i < arguments.size(); ++i)
        expected.push_back(std::to_string(i + 1) + "|" + arguments[i]);
    EXPECT_EQ(Records("ARG"), expected);
    EXPECT_EQ(Records("CWD"), std::vector<std::string>{PathToString(folder)});
}

TEST_F(PeerFixture, ConversationBothWaysAndTheExitCode)
{
    SetEnvironmentVariableW(L"PEER_RECTS", L"1|2|3|4|5|6|7");
    ChildProcess child;
    ASSERT_TRUE(StartPeer(child, {"host.dll", "game.dll", "Normal"}));
    EXPECT_TRUE(child.IsOpen());
    // The peer's stderr comes through the same pipe as its stdout.
    const std::string hello = ReadUntil(child, "READY\n", 20s);
    EXPECT_NE(hello.find("peer says hello on stderr\n"), std::string::npos) << hello;
    EXPECT_NE(hello.find("READY\n"), std::string::npos) << hello;

    const std::string request = "START\nFRAME|0.016|37,65\n";
    EXPECT_EQ(child.Write(request), request.size());
    const std::string answer = ReadUntil(child, "END_FRAME\n", 20s);
    EXPECT_EQ(answer, "STARTED\nRECT|1|2|3|4|5|6|7\nEND_FRAME\n");
    EXPECT_FALSE(child.PollExit());
    EXPECT_FALSE(child.ExitCode().has_value());

    child.Write("SHUTDOWN\n");
    EXPECT_TRUE(child.WaitForExit(20s));
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_EQ(Records("RECV"), (std::vector<std::string>{"START", "FRAME|0.016|37,65", "SHUTDOWN"}));
    child.Close();
    EXPECT_FALSE(child.IsOpen());
    EXPECT_EQ(child.ExitCode(), 0) << "kept after Close";
}

TEST_F(PeerFixture, ExitCodesAndTheEndOfOutput)
{
    for (const int code : {0, 3, 259, 1000}) {
        SetEnvironmentVariableW(L"PEER_EXIT_CODE", std::to_wstring(code).c_str());
        ChildProcess child;
        ASSERT_TRUE(StartPeer(child, {"DieAtStart"}));
        const std::string output = ReadUntil(child, "never sent", 20s);
        EXPECT_NE(output.find("peer could not load the game\n"), std::string::npos) << code;
        char byte = 0;
        std::size_t count = 0;
        EXPECT_EQ(child.Read(&byte, 1, count), ChildProcess::ReadResult::Closed) << code;
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(child.WaitForExit(20s)) << code;
        // 259 is STILL_ACTIVE: the exit is known from the process object, not the code.
        EXPECT_EQ(child.ExitCode(), code);
        // The child has gone: writes are dropped without blocking or failing loudly.
        child.Write("FRAME|0|\n");
        EXPECT_EQ(child.Write("FRAME|0|\n"), 0u) << code;
    }
}

TEST_F(PeerFixture, AChildThatStopsReadingNeverBlocksAWrite)
{
    ChildProcess child;
    ASSERT_TRUE(StartPeer(child, {"StopReading"}));
    ReadUntil(child, "READY\n", 20s);
    child.Write("START\n");
    ReadUntil(child, "STARTED\n", 20s);
    // Far more than any pipe holds: what is not taken is reported, not waited for.
    const std::string block(1 << 20, 'x');
    std::size_t taken = 0;
    for (int i = 0; i < 32; ++i)
        taken += child.Write(block);
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, block.size() * 32);
    // A write still in flight: nothing more is taken, and nothing waits.
    EXPECT_EQ(child.Write(block), 0u);
    EXPECT_TRUE(child.IsOpen());
    child.Close();
    EXPECT_FALSE(child.IsOpen());
    EXPECT_TRUE(child.ExitCode().has_value()) << "ended by Close";
}

TEST_F(PeerFixture, WaitWakesWhenOutputArrivesAndElseAtItsLimit)
{
    ChildProcess child;
    ASSERT_TRUE(StartPeer(child, {"NoStarted"}));
    ReadUntil(child, "READY\n", 20s);
    // Nothing comes: the wait lasts its limit and a read finds nothing.
    auto before = Clock::now();
    child.Wait(100ms, false);
    EXPECT_GE(Clock::now() - before, 90ms);
    char buffer[256];
    std::size_t count = 0;
    EXPECT_EQ(child.Read(buffer, sizeof buffer, count), ChildProcess::ReadResult::Empty);

    // An answer ends a long wait long before its limit.
    child.Write("FRAME|0|\n");
    before = Clock::now();
    child.Wait(30s, false);
    EXPECT_LT(Clock::now() - before, 15s);
    EXPECT_NE(ReadUntil(child, "END_FRAME\n", 20s).find("END_FRAME\n"), std::string::npos);
}

TEST_F(PeerFixture, ReadsAreBoundedAgainstAFloodAndCloseEndsIt)
{
    ChildProcess child;
    ASSERT_TRUE(StartPeer(child, {"Flood"}));
    ReadUntil(child, "READY\n", 20s);
    child.Write("START\n");
    char buffer[4096];
    std::size_t total = 0;
    const auto deadline = Clock::now() + 20s;
    while (total < (std::size_t{4} << 20) && Clock::now() < deadline) {
        std::size_t count = 0;
        const ChildProcess::ReadResult result = child.Read(buffer, sizeof buffer, count);
        ASSERT_NE(result, ChildProcess::ReadResult::Closed);
        EXPECT_LE(count, sizeof buffer);
        total += count;
        if (result == ChildProcess::ReadResult::Empty)
            child.Wait(1s, false);
    }
    EXPECT_GE(total, std::size_t{4} << 20);
    child.Close();
    EXPECT_FALSE(child.IsOpen());
    child.Close();  // harmless twice
}

TEST(ChildProcessStart, AMissingProgramIsALaunchFailure)
{
    const std::vector<std::vector<std::string>> cases{
        {"C:\\no\\such\\folder\\dotnet.exe", "x"},
        {"vantorel-no-such-program-on-path"},
        {"dot\"net.exe"},
        {},
    };
    for (const auto& arguments : cases) {
        ChildProcess child;
        ChildProcess::StartError error = ChildProcess::StartError::None;
        EXPECT_FALSE(child.Start(arguments, fs::temp_directory_path(), error));
        EXPECT_EQ(error, ChildProcess::StartError::Launch);
        EXPECT_FALSE(child.IsOpen());
        char byte = 0;
        std::size_t count = 0;
        EXPECT_EQ(child.Read(&byte, 1, count), ChildProcess::ReadResult::Closed);
        EXPECT_EQ(child.Write("x"), 0u);
        EXPECT_FALSE(child.PollExit());
    }
}
