#pragma once

// The protocol peer as a child of the tests, for the ChildProcess tests of
// every backend (tests/process/ChildProcessTest.cpp) and of one
// (tests/win32/ChildProcessTest.cpp): where the peer is, its record file, and
// the few things that differ between the systems.
#include "platform/ChildProcess.h"
#include "platform/ExecutablePath.h"
#include "project/FileUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "platform/win32/WideText.h"
#include "platform/win32/Win32.h"
#else
#include <csignal>
#include <unistd.h>
#endif

namespace PeerTests {

namespace fs = std::filesystem;
using namespace Vantorel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What differs between the systems: where the peer is, the parent's own
// environment, and whether a process id still names a running process.
#ifdef _WIN32
inline fs::path PeerPath()
{
    return GetExecutablePath().parent_path().parent_path() / "peer-root" / "dotnet.exe";
}

inline void SetParentVariable(const char* name, const char* value)
{
    SetEnvironmentVariableW(Win32::WidenUtf8(name).c_str(),
                            value != nullptr ? Win32::WidenUtf8(value).c_str() : nullptr);
}

inline bool ProcessRuns(long pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return false;
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

inline void KillProcess(long pid)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (process != nullptr) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
}

inline const std::string kMissingProgram = "C:\\no\\such\\folder\\dotnet.exe";
#else
inline fs::path PeerPath()
{
    return VANTOREL_PEER_PATH;
}

inline void SetParentVariable(const char* name, const char* value)
{
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// An ended process that nobody has reaped yet (a zombie) does not run.
inline bool ProcessRuns(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos || end + 2 >= text.size())
        return false;
    const char state = text[end + 2];
    return state != 'Z' && state != 'X';
}

inline void KillProcess(long pid)
{
    kill(static_cast<pid_t>(pid), SIGKILL);
}

inline const std::string kMissingProgram = "/no/such/folder/dotnet";
#endif

inline bool GoneWithin(long pid, Clock::duration limit)
{
    const auto deadline = Clock::now() + limit;
    while (ProcessRuns(pid)) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A folder of its own per test, with a blank and non-ASCII letters in its
// name, and the peer's record file in it. The peer is told where that file is
// through the child's extra environment, so the tests' own stays untouched.
class PeerFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(PeerPath())) << PathToString(PeerPath());
        folder = fs::temp_directory_path() / fs::path(u8"vantorel cp \u00e9\u65e5");
        folder += std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        fs::create_directories(folder);
        record = folder / "peer.log";
    }

    void TearDown() override
    {
        // A process a failed test left behind must not outlive it.
        for (const char* kind : {"PID", "GRANDCHILD"})
            for (const std::string& pid : Records(kind))
                if (ProcessRuns(std::atol(pid.c_str())))
                    KillProcess(std::atol(pid.c_str()));
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    bool StartPeer(ChildProcess& child, const std::vector<std::string>& arguments,
                   std::vector<std::string> environment = {})
    {
        std::vector<std::string> all{PathToString(PeerPath())};
        all.insert(all.end(), arguments.begin(), arguments.end());
        environment.push_back("PEER_LOG=" + PathToString(record));
        ChildProcess::StartError error = ChildProcess::StartError::None;
        const bool started = child.Start(all, folder, error, environment);
        EXPECT_EQ(error, ChildProcess::StartError::None) << child.StartFailureReason();
        EXPECT_EQ(child.StartFailureReason(), "");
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
        if (!fs::exists(record))
            return values;
        std::istringstream lines(ReadTextFile(record));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind(kind + "|", 0) == 0)
                values.push_back(line.substr(kind.size() + 1));
        }
        return values;
    }

    // The first record of kind, waited for up to limit.
    std::string AwaitRecord(const std::string& kind, Clock::duration limit) const
    {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            const std::vector<std::string> values = Records(kind);
            if (!values.empty() || Clock::now() >= deadline)
                return values.empty() ? "" : values.front();
            std::this_thread::sleep_for(5ms);
        }
    }

    fs::path folder;
    fs::path record;
};

} // namespace PeerTests
