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
//   Stubborn     READY after PEER_DELAY_MS, STARTED without reading START,
//                then END_FRAME every ms; never reads its input, ignores
//                SHUTDOWN and every signal it can, never exits on its own
//   Chaos        for PEER_CHAOS_MS (default 3000) answers frames with a mix,
//                drawn from PEER_SEED, of good RECT lines (colours of
//                kChaosPalette only), malformed lines, binary bytes, huge
//                lines, lines split at random points, delays around the
//                frame limit, bursts, pauses in reading; then as Normal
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
#include <poll.h>
#include <random>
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

[[noreturn]] void Stubborn(int delayMs)
{
    for (int number = 1; number < NSIG; ++number)
        std::signal(number, SIG_IGN); // SIGKILL and SIGSTOP refuse, as they should
    SleepMs(delayMs);
    const auto sendOrStay = [](const char* text) {
        // With the engine gone the write fails; staying is the point.
        if (write(STDOUT_FILENO, text, std::strlen(text)) < 0)
            for (;;)
                SleepMs(1000);
    };
    sendOrStay("READY\n");
    sendOrStay("STARTED\n");
    Record("STUBBORN|answering");
    for (;;) {
        sendOrStay("END_FRAME\n");
        SleepMs(1);
    }
}

// The colours of the chaos peer's good rectangles; its malformed lines carry
// other colours, so a malformed line that gets drawn shows on screen.
constexpr int kChaosPalette[][3] = {{200, 40, 40}, {40, 200, 40}, {40, 90, 220}, {230, 200, 30}};

class Chaos {
  public:
    explicit Chaos(unsigned seed) : random(seed) {}

    // Reads and answers until SHUTDOWN or the end of input.
    [[noreturn]] void Run()
    {
        fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        // A small input pipe, so the engine's writes meet a full pipe while we pause.
        fcntl(STDIN_FILENO, F_SETPIPE_SZ, 4096);
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(EnvInt("PEER_CHAOS_MS", 3000));
        if (Chance(50))
            SendSplit(Junk());
        SleepMs(Between(0, 250));
        SendSplit("READY\n");
        std::string pending;
        char buffer[65536];
        int frames = 0;
        for (;;) {
            const bool chaotic = std::chrono::steady_clock::now() < until;
            struct pollfd input {
                STDIN_FILENO, POLLIN, 0
            };
            poll(&input, 1, 50);
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got == 0)
                Exit(0);
            if (got > 0)
                pending.append(buffer, static_cast<std::size_t>(got));
            std::size_t newline;
            while ((newline = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                if (line.rfind("FRAME|", 0) != 0)
                    Record("RECV|" + line);
                if (line == "START") {
                    if (chaotic)
                        SleepMs(Between(0, 250));
                    Send("STARTED\n");
                } else if (line.rfind("FRAME|", 0) == 0) {
                    Record("ANSWER|" + std::to_string(++frames));
                    if (chaotic)
                        AnswerWildly();
                    else
                        Send(GoodRect() + "END_FRAME\n");
                } else if (line == "SHUTDOWN") {
                    // Now and then the engine has to end us itself.
                    if (chaotic && Chance(25)) {
                        Record("IGNORED|SHUTDOWN");
                        continue;
                    }
                    Exit(0);
                }
            }
        }
    }

  private:
    std::mt19937 random;

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    bool Chance(int percent) { return Between(1, 100) <= percent; }

    std::string GoodRect()
    {
        const auto& colour = kChaosPalette[Between(0, 3)];
        const std::string numbers[] = {std::to_string(Between(-20, 300)), std::to_string(Between(-20, 220)),
                                       std::to_string(Between(1, 80)), std::to_string(Between(1, 80))};
        std::string line = "RECT";
        for (int i = 0; i < 4; ++i) {
            line += '|';
            // Forms the parser takes as well as the plain one.
            switch (Between(0, 5)) {
            case 0:
                line += numbers[i] + ".5";
                break;
            case 1:
                line += " " + numbers[i];
                break;
            default:
                line += numbers[i];
                break;
            }
        }
        for (const int channel : colour)
            line += "|" + std::to_string(channel);
        return line + (Chance(10) ? "|\n" : "\n");
    }

    // Lines the engine must not draw; each would paint magenta if it did.
    std::string BadLine()
    {
        switch (Between(0, 9)) {
        case 0:
            return "RECT|1|2|300|200|255|0\n"; // too few fields
        case 1:
            return "RECT|1|2|300|200|255|0|255|7\n"; // too many
        case 2:
            return "RECT|x|2|300|200|255|0|255\n"; // not a number
        case 3:
            return "RECT|1|2|300|200|255|0|99999999999\n"; // channel out of range
        case 4:
            return "RECT||||||||\n";
        case 5:
            return " RECT|1|2|300|200|255|0|255\n"; // not at the line's start
        case 6:
            return "rect|1|2|300|200|255|0|255\n";
        case 7:
            return "RECT|1|2|300|200|255|-|255\n";
        case 8:
            return "RECT|1|2|300|200|255|0|255|" +
                   std::string(static_cast<std::size_t>(Between(1, 100)), '|') + "\n";
        default:
            return "LOG|NoSecondBar\nREADY \nEND_FRAMES\n\r\n\n";
        }
    }

    // Random bytes, newlines among them, never a line that starts like a rectangle.
    std::string Junk()
    {
        std::string bytes(static_cast<std::size_t>(Between(1, 3000)), '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(Between(0, 255));
        for (std::size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos; ++at) {
            if (at + 1 < bytes.size() && bytes[at + 1] == 'R')
                bytes[at + 1] = 'r';
        }
        if (!bytes.empty() && bytes[0] == 'R')
            bytes[0] = 'r';
        return bytes + "\n";
    }

    std::string HugeLine()
    {
        // Mostly a few MiB; now and then over the framer's 8 MiB limit.
        const std::size_t size = Chance(15) ? (9u << 20) : static_cast<std::size_t>(Between(1, 6)) << 20;
        switch (Between(0, 2)) {
        case 0:
            return std::string(size, 'Z') + "\n";
        case 1:
            return "RECT|1|2|300|200|255|0|255|" + std::string(size, '7') + "\n";
        default:
            return "RECT|" + std::string(size, '1') + "|2|300|200|255|0|255\n";
        }
    }

    // Writes text in pieces cut at random points, with short gaps between them.
    void SendSplit(const std::string& text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            const std::size_t piece =
                std::min<std::size_t>(text.size() - done, static_cast<std::size_t>(Between(1, 64)));
            Send(text.substr(done, piece));
            done += piece;
            if (Chance(20))
                SleepMs(Between(0, 30));
        }
    }

    void AnswerWildly()
    {
        const int actions = Between(0, 6);
        for (int i = 0; i < actions; ++i) {
            switch (Between(0, 9)) {
            case 0:
            case 1: {
                std::string rects;
                for (int n = Between(1, 20); n > 0; --n)
                    rects += GoodRect();
                Send(rects);
                break;
            }
            case 2: {
                std::string lines;
                for (int n = Between(1, 8); n > 0; --n)
                    lines += Chance(50) ? BadLine() : GoodRect();
                Send(lines);
                break;
            }
            case 3:
                Send(Junk());
                break;
            case 4:
                if (Chance(15))
                    Send(HugeLine());
                break;
            case 5: { // a burst
                std::string rects;
                for (int n = Between(500, 5000); n > 0; --n)
                    rects += GoodRect();
                Send(rects);
                break;
            }
            case 6:
                SendSplit(GoodRect() + BadLine() + GoodRect());
                break;
            case 7: { // protocol words out of place
                const char* words[] = {"READY\n", "STARTED\n", "END_FRAME\n", "LOG|Info|chaos\n",
                                       "ERROR|chaos|out of place\n"};
                Send(words[Between(0, 4)]);
                break;
            }
            case 8: { // output while not reading input
                const auto pauseEnd =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(Between(0, 400));
                while (std::chrono::steady_clock::now() < pauseEnd) {
                    Send(Chance(50) ? GoodRect() : "END_FRAME\n");
                    SleepMs(Between(0, 20));
                }
                break;
            }
            default:
                SleepMs(Between(0, 400));
                break; // a plain pause in reading
            }
        }
        // Around the frame limit, now and then well past it, now and then never.
        SleepMs(Chance(50) ? Between(150, 250) : Between(0, 250));
        if (Chance(90))
            SendSplit("END_FRAME\n");
    }
};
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

    if (behaviour == "Stubborn")
        Stubborn(delayMs);
    if (behaviour == "Chaos") {
        const unsigned seed = static_cast<unsigned>(EnvInt("PEER_SEED", 1));
        Record("SEED|" + std::to_string(seed));
        Chaos(seed).Run();
    }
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
