// What only the Win32 ChildProcess has, against the protocol peer (dotnet.exe
// beside the tests): exit codes beyond a byte, among them STILL_ACTIVE, a
// command line that cannot be built, environment names without case, and the
// job that holds the child. What every backend shares is in
// tests/process/ChildProcessTest.cpp.
#include "tests/process/PeerFixture.h"

using namespace PeerTests;

TEST_F(PeerFixture, ExitCodesBeyondAByteAndStillActive)
{
    for (const int code : {259, 1000, 70000}) {
        SCOPED_TRACE(code);
        ChildProcess child;
        ASSERT_TRUE(StartPeer(child, {"DieAtStart"}, {"PEER_EXIT_CODE=" + std::to_string(code)}));
        ReadUntil(child, "never sent", 20s);
        EXPECT_TRUE(child.WaitForExit(20s));
        // 259 is STILL_ACTIVE: the exit is known from the process object, not the code.
        EXPECT_EQ(child.ExitCode(), code);
    }
}

TEST_F(PeerFixture, AQuoteInTheProgramNameIsALaunchFailure)
{
    ChildProcess child;
    ChildProcess::StartError error = ChildProcess::StartError::None;
    EXPECT_FALSE(child.Start({"dot\"net.exe"}, folder, error));
    EXPECT_EQ(error, ChildProcess::StartError::Launch);
    EXPECT_NE(child.StartFailureReason(), "");
    EXPECT_FALSE(child.IsOpen());
}

TEST_F(PeerFixture, AMissingProgramGivesTheSystemsReason)
{
    ChildProcess child;
    ChildProcess::StartError error = ChildProcess::StartError::None;
    EXPECT_FALSE(child.Start({kMissingProgram}, folder, error));
    // "CreateProcessW: <the system's text>. (<code>)", as Win32::ErrorText gives it.
    const std::string& reason = child.StartFailureReason();
    EXPECT_EQ(reason.rfind("CreateProcessW: ", 0), 0u) << reason;
    EXPECT_NE(reason.find(". ("), std::string::npos) << reason;
    EXPECT_EQ(reason.back(), ')') << reason;
}

TEST_F(PeerFixture, AnExtraVariableReplacesOneWhoseNameDiffersInCase)
{
    SetParentVariable("VANTOREL_PROTOCOL", "1:old");
    {
        ChildProcess child;
        ASSERT_TRUE(StartPeer(child, {"Normal"}, {"vantorel_protocol=2:quit"}));
        ReadUntil(child, "READY\n", 20s);
        child.Write("SHUTDOWN\n");
        EXPECT_TRUE(child.WaitForExit(20s));
    }
    SetParentVariable("VANTOREL_PROTOCOL", nullptr);
    EXPECT_EQ(Records("ENV"), std::vector<std::string>{"VANTOREL_PROTOCOL|2:quit"});
}

// The child is in a job of the engine's, and what it starts is in it too.
TEST_F(PeerFixture, TheChildAndItsOwnProcessesRunInAJob)
{
    ChildProcess child;
    ASSERT_TRUE(StartPeer(child, {"Spawner"}));
    ReadUntil(child, "READY\n", 20s);
    for (const char* kind : {"PID", "GRANDCHILD"}) {
        SCOPED_TRACE(kind);
        const long pid = std::atol(AwaitRecord(kind, 5s).c_str());
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(pid));
        ASSERT_NE(process, nullptr);
        BOOL inJob = FALSE;
        EXPECT_TRUE(IsProcessInJob(process, nullptr, &inJob)) << Win32::ErrorText(GetLastError());
        EXPECT_TRUE(inJob);
        CloseHandle(process);
    }
    BOOL engineInJob = TRUE;
    IsProcessInJob(GetCurrentProcess(), nullptr, &engineInJob);
    EXPECT_FALSE(engineInJob) << "the engine itself is left where it was";
}
