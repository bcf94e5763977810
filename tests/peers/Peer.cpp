// A stand-in for the script host: a real process that speaks the line
// protocol, built under the file name "dotnet" so the engine finds it through
// DOTNET_ROOT. The engine starts it as
//   dotnet <script host dll> <game assembly> <main class>
// and the main class picks the behaviour:
//   Normal       READY, STARTED on START, PEER_RECTS and END_FRAME per FRAME
//   NoStarted    as Normal, but START is never answered
//   ReadyAfter   READY only after PEER_DELAY_MS
//   NeverReady   never READY; ignores SHUTDOWN
//   DieAtStart   prints one line and exits with PEER_EXIT_CODE before READY
//   LateFrames   answers each FRAME after PEER_DELAY_MS, with a LOG line
//   DieAfter     as Normal for PEER_FRAMES frames, then exits with
//                PEER_EXIT_CODE or raises PEER_SIGNAL (PEER_ORPHAN=1: leaving
//                a process behind that holds its output open)
//   Flood        as Normal, and from START on writes RECT lines without pause
//   StopReading  after START never reads again, and sends END_FRAME every ms
//   Garbage      malformed, binary and over-long lines around each answer
//   Bench        the reference scene of PEER_RECT_COUNT rectangles per frame;
//                records MARK|100 and MARK|10000 as it answers those frames
//                and, at SHUTDOWN, FRAMES|frames after the first|seconds
// Everything it receives goes to the file PEER_LOG: ARG|i|value, CWD|path,
// PID|n, FDS|descriptors above 2 it inherited, RECV|line, EXIT|code.
#include "bench/frames/Scene.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

FILE* recordFile = nullptr;

void Record(const std::string& text)
{
    if (recordFile == nullptr)
        return;
    std::fputs(text.c_str(), recordFile);
    std::fputc('\n', recordFile);
    std::fflush(recordFile);
}

// One write per call: a block of at most 4096 bytes reaches the pipe whole,
// so lines from two threads never mix.
void Send(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (written <= 0)
            std::_Exit(0); // the engine has gone
        done += static_cast<std::size_t>(written);
    }
}

int EnvInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

std::string EnvText(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void SleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

[[noreturn]] void Exit(int code)
{
    Record("EXIT|" + std::to_string(code));
    std::_Exit(code);
}

// PEER_RECTS: "x|y|w|h|r|g|b" items separated by ';', sent as RECT lines.
std::string RectLines()
{
    std::string lines;
    const std::string rects = EnvText("PEER_RECTS");
    std::size_t start = 0;
    while (start < rects.size()) {
        std::size_t end = rects.find(';', start);
        if (end == std::string::npos)
            end = rects.size();
        if (end > start)
            lines += "RECT|" + rects.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return lines;
}

std::string GarbageLines()
{
    std::string lines;
    lines += "RECT|1|2|3\n";             // too few fields
    lines += "RECT|1|2|3|4|5|6|7|8|9\n"; // too many
    lines += "RECT|x|y|w|h|r|g|b\n";     // no numbers
    lines += "RECT|nan|inf|1e40|-5|300|-1|99999999999\n";
    lines += "LOG|NoSecondBar\n";
    lines += "READY \n"; // not the token
    lines += std::string("bin\0ary\xff\xfe\x01|line\n", 17);
    lines += "\r\n";
    lines += "\n";
    lines += "lone\rcarriage\rreturns\n";
    lines += "garbage line\n";
    lines += std::string(200000, 'Z') + "\n"; // long, but under the framer's limit
    return lines;
}

void Flood()
{
    std::string block;
    const std::string line = "RECT|0|0|1|1|1|2|3\n";
    while (block.size() + line.size() <= 4096)
        block += line;
    for (;;)
        Send(block);
}

void StopReading()
{
    // The smallest pipe the kernel allows, so the engine's writes fill it soon.
    fcntl(STDIN_FILENO, F_SETPIPE_SZ, 4096);
    Record("STOPPED");
    for (;;) {
        Send("END_FRAME\n");
        SleepMs(1);
    }
}

} // namespace

// Descriptors above 2 that were open when the peer started.
std::string InheritedDescriptors()
{
    std::string list;
    for (int fd = 3; fd < 1024; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            list += (list.empty() ? "" : ",") + std::to_string(fd);
    }
    return list;
}

int main(int argc, char** argv)
{
    const std::string inherited = InheritedDescriptors();
    const std::string log = EnvText("PEER_LOG");
    if (!log.empty())
        recordFile = std::fopen(log.c_str(), "a");
    for (int i = 0; i < argc; ++i)
        Record("ARG|" + std::to_string(i) + "|" + argv[i]);
    Record("CWD|" + std::filesystem::current_path().string());
    Record("PID|" + std::to_string(getpid()));
    Record("FDS|" + inherited);

    const std::string behaviour = argc > 1 ? argv[argc - 1] : "Normal";
    const int delayMs = EnvInt("PEER_DELAY_MS", 0);

    // Output that is not a protocol line, on both streams.
    std::fprintf(stderr, "peer says hello on stderr\n");
    std::fflush(stderr);

    if (behaviour == "DieAtStart") {
        Send("peer could not load the game\n");
        Exit(EnvInt("PEER_EXIT_CODE", 3));
    }
    if (behaviour == "ReadyAfter")
        SleepMs(delayMs);
    if (behaviour == "Garbage")
        Send(GarbageLines());
    if (behaviour != "NeverReady")
        Send("READY\n");

    const std::string rects = RectLines();
    const bool bench = behaviour == "Bench";
    // The scene repeats every 40 frames, so its lines are made once.
    std::vector<std::string> sceneFrames;
    if (bench) {
        const auto scene = VantorelBench::MakeScene(EnvInt("PEER_RECT_COUNT", 0));
        for (int shift = 0; shift < 40; ++shift) {
            sceneFrames.emplace_back();
            VantorelBench::AppendSceneLines(scene, shift, sceneFrames.back());
        }
    }
    std::chrono::steady_clock::time_point firstFrame;
    int frames = 0;
    std::string answer;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!bench || line.rfind("FRAME|", 0) != 0)
            Record("RECV|" + line);
        if (line == "START") {
            if (behaviour == "NoStarted")
                continue;
            if (behaviour != "NeverReady")
                Send("STARTED\n");
            // Several writers, so the engine can never empty the pipe.
            if (behaviour == "Flood") {
                for (int i = 0; i < 4; ++i)
                    std::thread(Flood).detach();
            }
            if (behaviour == "StopReading")
                StopReading();
        } else if (line.rfind("FRAME|", 0) == 0) {
            ++frames;
            answer.clear();
            if (behaviour == "LateFrames")
                SleepMs(delayMs);
            if (behaviour == "Garbage")
                answer += GarbageLines();
            if (bench) {
                if (frames == 1)
                    firstFrame = std::chrono::steady_clock::now();
                if (frames == 100 || frames == 10000)
                    Record("MARK|" + std::to_string(frames));
                answer += sceneFrames[static_cast<std::size_t>(frames % 40)];
            }
            answer += rects;
            if (behaviour == "LateFrames")
                answer += "LOG|Info|answer " + std::to_string(frames) + "\n";
            answer += "END_FRAME\n";
            Send(answer);
            if (behaviour == "DieAfter" && frames >= EnvInt("PEER_FRAMES", 1)) {
                // PEER_ORPHAN: a process of its own keeps the output open.
                if (EnvInt("PEER_ORPHAN", 0) != 0) {
                    const pid_t orphan = fork();
                    if (orphan == 0) {
                        SleepMs(30000);
                        std::_Exit(0);
                    }
                    Record("PID|" + std::to_string(orphan));
                }
                const int signal = EnvInt("PEER_SIGNAL", 0);
                if (signal != 0) {
                    Record("EXIT|signal");
                    std::signal(signal, SIG_DFL);
                    std::raise(signal);
                }
                Exit(EnvInt("PEER_EXIT_CODE", 0));
            }
        } else if (line == "SHUTDOWN") {
            if (behaviour == "NeverReady")
                continue;
            if (bench && frames > 1) {
                const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - firstFrame;
                Record("FRAMES|" + std::to_string(frames - 1) + "|" + std::to_string(elapsed.count()));
            }
            Exit(0);
        }
    }
    Exit(0);
}
