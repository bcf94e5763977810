// ChildProcess against the protocol peer, the same cases on every backend
// (Linux: ctest; Windows: the Win32 test program under Wine): what reaches
// the child, both pipes, exit codes, the answers without a child, a child
// that stops reading or never stops writing, and what Close ends. Every wait
// here is bounded.
#include "tests/process/PeerFixture.h"

using namespace PeerTests;

// What the peer received is compared through its record file, not through the pipe, and only after
// WaitForExit, when the child writes no more. Records strips the kind and its bar, so a line
// "ARG|1|x" is compared as "1|x".
TEST_F(PeerFixture, ArgumentsAndTheWorkingFolderArriveExactlyAsGiven)
{
    // On a Windows command line a backslash run before a quote and the quote itself need escaping,
    // so these hold a backslash at the end, quotes after backslashes and a quoted gap that would
    // split into two arguments. The empty one must not vanish, the blanks must stay, no shell may
    // expand the variables, and the last is UTF-8 beyond ASCII.
    const std::vector<std::string> arguments{
        "C:\\My Games\\engine\\Vantorel.ScriptHost.dll",
        "C:\\games\\out\\",
        "Say \"hi\" \\\" \\",
        "Main\" \"--inject",
        "",
        "  leading and trailing blanks  ",
        "$HOME %PATH% `id` ; | & *",
        "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
    };
    ChildProcess child;
    ASSERT_TRUE(StartPeer(child, arguments));
    EXPECT_NE(ReadUntil(child, "READY\n", 20s).find("READY\n"), std::string::npos);
    // Write returns the bytes taken: eight letters and the newline make 9.
    EXPECT_EQ(child.Write("SHUTDOWN\n"), 9u);
    EXPECT_TRUE(child.WaitForExit(20s));

    // Argument 0 is the program path that StartPeer puts in front, so the given ones count from 1:
    // the empty string at index 4 is expected as "5|". Comparing whole vectors also catches an
    // argument that was split, dropped or added.
    std::vector<std::string> expected{"0|" + PathToString(PeerPath())};
    for (std::size_t i = 0; i < arguments.size(); ++i)
        expected.push_back(std::to_string(i + 1) + "|" + arguments[i]);
    EXPECT_EQ(Records("ARG"), expected);
    EXPECT_EQ(Records("CWD"), std::vector<std::string>{PathToString(folder)});
}

TEST_F(PeerFixture, ExtraEnvironmentReachesTheChildInPlaceOfTheEnginesOwn)
{
    struct Case {
        const char* name;
        const char* parentValue; // nullptr: not set in the engine
        std::vector<std::string> extra;
        std::vector<std::string> expected; // the peer's ENV and ENVUNSET records
    };
    const Case cases[] = {
        {"inherited as it is", "1:old", {}, {"ENV|VANTOREL_PROTOCOL|1:old"}},
        {"added", nullptr, {"VANTOREL_PROTOCOL=2:quit"}, {"ENV|VANTOREL_PROTOCOL|2:quit"}},
        {"replaced, once",
         "1:old",
         {"VANTOREL_PROTOCOL=2:quit,\xC3\xA9"},
         {"ENV|VANTOREL_PROTOCOL|2:quit,\xC3\xA9"}},
        {"replaced by an empty value", "1:old", {"VANTOREL_PROTOCOL="}, {"ENV|VANTOREL_PROTOCOL|"}},
        {"absent", nullptr, {}, {"ENVUNSET|VANTOREL_PROTOCOL"}},
        {"given twice: the last wins",
         "1:old",
         {"VANTOREL_PROTOCOL=2:quit", "VANTOREL_PROTOCOL=2:input"},
         {"ENV|VANTOREL_PROTOCOL|2:input"}},
        {"a name alone removes it", "1:old", {"VANTOREL_PROTOCOL"}, {"ENVUNSET|VANTOREL_PROTOCOL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetParentVariable("VANTOREL_PROTOCOL", c.parentValue);
        fs::remove(record);
        {
            ChildProcess child;
            ASSERT_TRUE(StartPeer(child, {"Normal"}, c.extra));
            ReadUntil(child, "READY\n", 20s);
            child.Write("SHUTDOWN\n");
            EXPECT_TRUE(child.WaitForExit(20s));
        }
        std::vector<std::string> seen;
        for (const std::string& value : Records("ENV"))
            seen.push_back("ENV|" + value);
        for (const std::string& value : Records("ENVUNSET"))
            seen.push_back("ENVUNSET|" + value);
        EXPECT_EQ(seen, c.expected);
    }
    SetParentVariable("VANTOREL_PROTOCOL", nullptr);
}

TEST_F(PeerFixture, ConversationBothWaysAndTheExitCode)
{
    ChildProcess child;
    ASSERT_TRUE(StartPeer(child, {"host.dll", "game.dll", "Normal"}, {"PEER_RECTS=1|2|3|4|5|6|7"}));
    EXPECT_TRUE(child.IsOpen());
    // The peer's stderr comes through the same pipe as its stdout.
    const std::string hello = ReadUntil(child, "READY\n", 20s);
    EXPECT_NE(hello.find("peer says hello on stderr\n"), std::string::npos) << hello;
    EXPECT_NE(hello.find("READY\n"), std::string::npos) << hello;

    // Two messages go out in a single write. The answer is compared as a whole, so it must hold
    // both replies in order and nothing left over from before READY.
    const std::string request = "START\nFRAME|0.016|37,65\n";
    EXPECT_EQ(child.Write(request), request.size());
    const std::string answer = ReadUntil(child, "END_FRAME\n", 20s);
    EXPECT_EQ(answer, "STARTED\nRECT|1|2|3|4|5|6|7\nEND_FRAME\n");
    // While the child runs, polling must say so and there is no code yet; a default of 0 here
    // would look like a normal exit.
    EXPECT_FALSE(child.PollExit());
    EXPECT_FALSE(child.ExitCode().has_value());

    child.Write("SHUTDOWN\n");
    EXPECT_TRUE(child.WaitForExit(20s));
    EXPECT_EQ(child.ExitCode(), 0);
    // The peer saw three separate lines although the first two were sent together, and they carry
    // no newline.
    EXPECT_EQ(Records("RECV"), (std::vector<std::string>{"START", "FRAME|0.016|37,65", "SHUTDOWN"}));
    child.Close();
    EXPECT_FALSE(child.IsOpen());
    EXPECT_EQ(child.ExitCode(), 0) << "kept after Close";
}

TEST_F(PeerFixture, ExitCodesAndTheEndOfOutput)
{
    // Zero must come back as a code and not as a missing one, and 255 is the largest exit status a
    // POSIX system passes on.
    for (const int code : {0, 3, 7, 255}) {
        SCOPED_TRACE(code);
        ChildProcess child;
        ASSERT_TRUE(StartPeer(child, {"DieAtStart"}, {"PEER_EXIT_CODE=" + std::to_string(code)}));
        // The text never comes, so ReadUntil ends when Read reports Closed and returns all that
        // was sent before. If the end of output went unnoticed, it would run to its 20 seconds and
        // the Closed checks below would fail.
        const std::string output = ReadUntil(child, "never sent", 20s);
        EXPECT_NE(output.find("peer could not load the game\n"), std::string::npos);
        char byte = 0;
        std::size_t count = 0;
        EXPECT_EQ(child.Read(&byte, 1, count), ChildProcess::ReadResult::Closed);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(child.Read(&byte, 1, count), ChildProcess::ReadResult::Closed) << "and from then on";
        EXPECT_TRUE(child.WaitForExit(20s));
        EXPECT_EQ(child.ExitCode(), code);
        // The child has gone: writes are dropped without blocking or failing loudly.
        child.Write("FRAME|0|\n");
        // The count of the write before is left open; by this one nothing may be reported as
        // taken.
        EXPECT_EQ(child.Write("FRAME|0|\n"), 0u);
    }
}

// Before Start, after a failed Start and after Close, every call answers at
// once and alike on every backend.
TEST_F(PeerFixture, WithoutAChildEveryCallAnswersAtOnce)
{
    // The trace prints these as numbers: 0 is Fresh, 1 FailedStart, 2 Closed and 3
    // ClosedAfterExit.
    enum class State { Fresh, FailedStart, Closed, ClosedAfterExit };
    for (const State state : {State::Fresh, State::FailedStart, State::Closed, State::ClosedAfterExit}) {
        SCOPED_TRACE(static_cast<int>(state));
        ChildProcess child;
        // Stays empty where no child ever ran. The checks below derive their answers from it: an
        // exit is reported exactly when a code is known.
        std::optional<int> expectedCode;
        if (state == State::FailedStart) {
            ChildProcess::StartError error = ChildProcess::StartError::None;
            EXPECT_FALSE(child.Start({kMissingProgram}, folder, error));
        } else if (state == State::Closed) {
            ASSERT_TRUE(StartPeer(child, {"NeverReady"}));
            child.Close();
            // The test fixes no value for a child that Close had to end. It takes the code
            // reported now and requires that the later calls keep it.
            expectedCode = child.ExitCode();
            EXPECT_TRUE(expectedCode.has_value()) << "a closed child has been reaped";
        } else if (state == State::ClosedAfterExit) {
            ASSERT_TRUE(StartPeer(child, {"DieAtStart"}, {"PEER_EXIT_CODE=4"}));
            EXPECT_TRUE(child.WaitForExit(20s));
            child.Close();
            expectedCode = 4;
        }
        const auto before = Clock::now();
        EXPECT_FALSE(child.IsOpen());
        EXPECT_EQ(child.Write("FRAME|0|\n"), 0u);
        char byte = 0;
        // Starts off zero so that the check below proves Read sets it even when it answers Closed.
        std::size_t count = 7;
        EXPECT_EQ(child.Read(&byte, 1, count), ChildProcess::ReadResult::Closed);
        EXPECT_EQ(count, 0u);
        // The limits of 10 seconds are longer than the 5 allowed for the whole sequence, so a
        // single call that ran to its limit would fail the time check at the end.
        EXPECT_TRUE(child.Wait(10s, true));
        EXPECT_TRUE(child.Wait(10s, false));
        EXPECT_EQ(child.PollExit(), expectedCode.has_value());
        EXPECT_EQ(child.WaitForExit(10s), expectedCode.has_value());
        EXPECT_EQ(child.ExitCode(), expectedCode);
        child.Close();
        child.Close();
        EXPECT_EQ(child.ExitCode(), expectedCode);
        EXPECT_LT(Clock::now() - before, 5s) << "nothing waited";
    }
}

TEST_F(PeerFixture, AFailedStartSaysWhyAndLeavesNothingOpen)
{
    const fs::path missingFolder = folder / "no such folder";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        fs::path workingFolder;
    };
    // The causes differ: a path that does not exist, a failed search of PATH, an empty argument
    // list, and a good program with a bad folder. They must all give the same error, so a caller
    // needs to handle only one.
    const Case cases[] = {
        {"a missing program", {kMissingProgram, "x"}, folder},
        {"a bare name that is not on PATH", {"vantorel-no-such-program-on-path"}, folder},
        {"no program at all", {}, folder},
        {"a missing working folder", {PathToString(PeerPath()), "Normal"}, missingFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child;
        ChildProcess::StartError error = ChildProcess::StartError::None;
        // Start is called directly because StartPeer expects success. The record path is still
        // passed, so that a peer started by mistake would leave a trace for the count at the end.
        EXPECT_FALSE(child.Start(c.arguments, c.workingFolder, error, {"PEER_LOG=" + PathToString(record)}));
        EXPECT_EQ(error, ChildProcess::StartError::Launch);
        EXPECT_NE(child.StartFailureReason(), "");
        EXPECT_FALSE(child.IsOpen());
        EXPECT_FALSE(child.ExitCode().has_value());
        // A later start that works forgets the reason.
        if (&c == &cases[0]) {
            ASSERT_TRUE(StartPeer(child, {"Normal"}));
            EXPECT_EQ(child.StartFailureReason(), "");
            ReadUntil(child, "READY\n", 20s);
        }
    }
    // The record file is kept across the cases, so a peer that ran in spite of a reported failure
    // would add a second CWD line.
    EXPECT_EQ(Records("CWD").size(), 1u) << "only the peer that started ran";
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
    // The loop offers 32 blocks of 1 MiB, 33554432 bytes in all. A total above zero shows that the
    // writes reach the pipe, and one below the full amount shows that the rest was refused and
    // reported.
    std::size_t taken = 0;
    for (int i = 0; i < 32; ++i)
        taken += child.Write(block);
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, block.size() * 32);
    // The pipe is full: nothing more is taken, and nothing waits.
    EXPECT_EQ(child.Write(block), 0u);
    EXPECT_TRUE(child.IsOpen());
    EXPECT_FALSE(child.PollExit());
    // The child has not been told to shut down, so it is Close that must end it and collect its
    // exit code, with the pipe still full.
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
    // Ten milliseconds of slack allow for a timer that fires slightly early; a wait that returned
    // at once would still fail.
    EXPECT_GE(Clock::now() - before, 90ms);
    char buffer[256];
    std::size_t count = 0;
    EXPECT_EQ(child.Read(buffer, sizeof buffer, count), ChildProcess::ReadResult::Empty);

    // An answer ends a long wait long before its limit.
    child.Write("FRAME|0|\n");
    before = Clock::now();
    // The wait may wake on the first part of the answer, so ReadUntil collects the rest. Half of
    // the limit is enough to tell a wake by output from a wait that ran out.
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
    // The goal is 4 MiB, which takes at least 1024 reads of 4096 bytes. The deadline ends the loop
    // if the output stalls, and the check after it then fails.
    while (total < (std::size_t{4} << 20) && Clock::now() < deadline) {
        std::size_t count = 0;
        const ChildProcess::ReadResult result = child.Read(buffer, sizeof buffer, count);
        ASSERT_NE(result, ChildProcess::ReadResult::Closed);
        EXPECT_LE(count, sizeof buffer);
        total += count;
        // An empty pipe only means that the reader was faster, so the loop waits for more instead
        // of spinning.
        if (result == ChildProcess::ReadResult::Empty)
            child.Wait(1s, false);
    }
    EXPECT_GE(total, std::size_t{4} << 20);
    const long pid = std::atol(AwaitRecord("PID", 5s).c_str());
    child.Close();
    EXPECT_FALSE(child.IsOpen());
    EXPECT_TRUE(child.ExitCode().has_value());
    // Asked once and without a grace period: when Close returns, the child itself must already
    // have stopped running.
    EXPECT_FALSE(ProcessRuns(pid));
    child.Close(); // harmless twice
}

// A child that ended while a process of its own holds its output open: the
// exit is seen all the same, and Close ends that process.
TEST_F(PeerFixture, TheExitIsSeenWhileAnotherProcessHoldsTheOutput)
{
    ChildProcess child;
    ASSERT_TRUE(StartPeer(child, {"DieAfter"}, {"PEER_FRAMES=1", "PEER_ORPHAN=1", "PEER_EXIT_CODE=5"}));
    ReadUntil(child, "READY\n", 20s);
    child.Write("FRAME|0|\n");
    ReadUntil(child, "END_FRAME\n", 20s);
    // The exit has to be learned from the process itself, since the end of its output does not
    // come while the other process holds the pipe.
    EXPECT_TRUE(child.WaitForExit(20s));
    EXPECT_EQ(child.ExitCode(), 5);
    const std::vector<std::string> pids = Records("PID");
    ASSERT_EQ(pids.size(), 2u) << "the peer and the process it left";
    // The lines stand in the order they were written, the peer's own id first and that of the
    // process it left second.
    const long orphan = std::atol(pids[1].c_str());
    EXPECT_TRUE(ProcessRuns(orphan));
    char byte = 0;
    std::size_t count = 0;
    // Empty, not Closed: there is nothing to read, but the writing end is still open.
    EXPECT_EQ(child.Read(&byte, 1, count), ChildProcess::ReadResult::Empty) << "the output is still held";
    child.Close();
    EXPECT_TRUE(GoneWithin(orphan, 2s));
    // Ending the leftover process must not replace the code of the child, which had already exited
    // by itself.
    EXPECT_EQ(child.ExitCode(), 5);
}

// Close ends the child and what it started: a child that ignores SHUTDOWN and
// what signals it can, and the processes of a child that ended on SHUTDOWN,
// whether or not they ignore SIGTERM (only a system with signals can ignore it).
TEST_F(PeerFixture, CloseEndsTheChildAndTheProcessesItStarted)
{
    {
        ChildProcess child;
        ASSERT_TRUE(StartPeer(child, {"Stubborn"}));
        ReadUntil(child, "READY\n", 20s);
        const long pid = std::atol(AwaitRecord("PID", 5s).c_str());
        child.Close();
        EXPECT_FALSE(child.IsOpen());
        EXPECT_TRUE(child.ExitCode().has_value());
        EXPECT_FALSE(ProcessRuns(pid));
    }
    for (const char* ignoreTerm : {"0", "1"}) {
        SCOPED_TRACE(ignoreTerm);
        fs::remove(record);
        ChildProcess child;
        ASSERT_TRUE(StartPeer(child, {"Spawner"}, {std::string("PEER_IGNORE_TERM=") + ignoreTerm}));
        ReadUntil(child, "READY\n", 20s);
        const long grandchild = std::atol(AwaitRecord("GRANDCHILD", 5s).c_str());
        ASSERT_GT(grandchild, 0);
        EXPECT_TRUE(ProcessRuns(grandchild));
        child.Write("SHUTDOWN\n");
        EXPECT_TRUE(child.WaitForExit(20s));
        EXPECT_EQ(child.ExitCode(), 0);
        EXPECT_TRUE(ProcessRuns(grandchild)) << "the child's own process outlives it until Close";
        child.Close();
        EXPECT_TRUE(GoneWithin(grandchild, 2s));
    }
}

#ifndef _WIN32
namespace {

void WriteFile(const fs::path& file, const std::string& text, fs::perms permissions)
{
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, permissions);
}

// The engine's working folder and PATH for one test, put back after it.
class EngineFolderAndPath {
  public:
    explicit EngineFolderAndPath(const fs::path& folder) : ownFolder(fs::current_path())
    {
        if (const char* path = std::getenv("PATH"))
            ownPath = path;
        fs::current_path(folder);
    }
    ~EngineFolderAndPath()
    {
        std::error_code ignored;
        fs::current_path(ownFolder, ignored);
        SetParentVariable("PATH", ownPath ? ownPath->c_str() : nullptr);
    }
    EngineFolderAndPath(const EngineFolderAndPath&) = delete;
    EngineFolderAndPath& operator=(const EngineFolderAndPath&) = delete;

  private:
    fs::path ownFolder;
    std::optional<std::string> ownPath;
};

} // namespace

// A bare name is looked for on the engine's PATH as execvp would: past a
// folder and a file without the execute bit named like it, and with empty and
// relative entries in the engine's own working folder. The child starts in
// the game's folder, which holds a program of the same name that must never
// run in its place: it says WRONG and exits.
TEST_F(PeerFixture, ABareNameIsFoundOnTheEnginesPathAndNeverInTheChildsFolder)
{
    const std::string name = "vantorel-path-peer";
    const fs::path places = folder / "places";
    const fs::path engineFolder = places / "engine";
    fs::create_directories(places / "folder" / name);
    fs::create_directories(places / "not executable");
    fs::create_directories(places / "program");
    fs::create_directories(engineFolder / "bin");
    WriteFile(places / "not executable" / name, "#!/bin/sh\necho WRONG\n",
              fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(PeerPath(), places / "program" / name);
    fs::create_symlink(PeerPath(), engineFolder / name);
    fs::create_symlink(PeerPath(), engineFolder / "bin" / name);
    fs::create_directories(folder / "bin");
    for (const fs::path& impostor : {folder / name, folder / "bin" / name})
        WriteFile(impostor, "#!/bin/sh\necho WRONG\nexit 3\n", fs::perms::owner_all);
    const std::string at = PathToString(places) + "/";

    struct Case {
        const char* what;
        std::string path;
        const char* failure; // nullptr: the peer starts
    };
    const Case cases[] = {
        {"past a folder and a file that may not run",
         at + "folder:" + at + "not executable:" + at + "program", nullptr},
        {"an empty entry at the end", at + "missing:", nullptr},
        {"an empty entry between", at + "missing::" + at + "folder", nullptr},
        {"a relative entry", "bin", nullptr},
        {"\".\"", ".", nullptr},
        {"only files that may not run", at + "folder:" + at + "not executable", "execve: Permission denied"},
        {"not on PATH at all", at + "missing", "execve: No such file or directory"},
    };
    const EngineFolderAndPath engine(engineFolder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(record);
        SetParentVariable("PATH", c.path.c_str());
        ChildProcess child;
        ChildProcess::StartError error = ChildProcess::StartError::None;
        const bool started =
            child.Start({name, "Normal"}, folder, error, {"PEER_LOG=" + PathToString(record)});
        EXPECT_EQ(started, c.failure == nullptr) << child.StartFailureReason();
        if (!started) {
            EXPECT_EQ(child.StartFailureReason(), c.failure);
            continue;
        }
        const std::string said = ReadUntil(child, "READY\n", 20s);
        EXPECT_NE(said.find("READY\n"), std::string::npos) << said;
        child.Write("SHUTDOWN\n");
        EXPECT_TRUE(child.WaitForExit(20s));
        EXPECT_EQ(child.ExitCode(), 0);
        EXPECT_EQ(Records("CWD"), std::vector<std::string>{PathToString(folder)});
    }
}
#endif
