// A stand-in for the script host: a real process that speaks the line
// protocol over its standard streams, built as "dotnet" (Linux) or
// "dotnet.exe" (Windows) in a folder of its own, so the engine finds it
// through DOTNET_ROOT. The engine starts it as
//   dotnet <script host dll> <game assembly> <main class>
// and the main class (its last argument) picks the behaviour; any other name
// behaves as Normal:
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
//   Bench        the reference scene of PEER_RECT_COUNT rectangles per frame
//                (PEER_SPRITE_COUNT set: the sprite scene of that many sprites);
//                records MARK|100, MARK|10000 and MARK|100000 as it answers
//                those frames and, at SHUTDOWN, FRAMES|frames after the
//                first|seconds; PEER_KEY_SQUARE=1 adds a white 48x48 square at
//                the top left while the FRAME names a key
//   Stuck        as Normal for PEER_FRAMES frames (default 3); the next FRAME
//                gets "LOG|Info|entering the loop" at once, then, after
//                PEER_DELAY_MS (default 2500), its answer; then as Normal
//   Repeat       as Normal, with PEER_REPEAT (default 100) copies of
//                "ERROR|the same error" in each answer; after PEER_FRAMES
//                frames (default 0: never) one "LOG|Info|something else"
//                instead, and no more errors
//   Bye          as Normal; on SHUTDOWN sends "LOG|Info|Bye" and
//                "ERROR|last words", waits PEER_DELAY_MS (default 0), exits 0
//   Quitter      answers "PROTOCOL|2|quit" before READY when VANTOREL_PROTOCOL
//                offers level 2 with the feature quit (PEER_PROTOCOL_LINE, when
//                set, is sent instead, offered or not); then as Normal, and
//                sends QUIT before the END_FRAME of frame PEER_FRAMES (default
//                3), once, if it was offered or PEER_FORCE_QUIT=1
//   Spawner      before READY starts a process of its own that sleeps 600 s
//                (PEER_IGNORE_TERM=1: ignoring SIGTERM), records
//                GRANDCHILD|pid, then as Normal
//   Sleeper      sleeps the milliseconds given before the main class, then
//                exits 0, recording nothing (the Spawner's process on Windows)
// Every behaviour that answers frames adds PEER_LINES (raw lines, separated by
// line feeds) to each answer, and sends PEER_PROTOCOL_LINE, when set, before
// READY (the second level's answer, or a malformed one).
// What it is given and receives goes to the file PEER_LOG, in UTF-8:
// ARG|i|value, CWD|path, PID|n, FDS|descriptors above 2 it inherited (POSIX
// only), ENV|VANTOREL_PROTOCOL|value or ENVUNSET|VANTOREL_PROTOCOL, RECV|line,
// EXIT|code, and the records named above.
//
// Limits: on Windows there are no signals (PEER_SIGNAL raises the C runtime's,
// PEER_IGNORE_TERM and Stubborn's ignoring do nothing), no inherited
// descriptor list and no way to shrink the input pipe.
#include "tests/peers/PeerSystem.h"

#include "bench/frames/BenchScene.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

using PeerSystem::Send;

namespace {

bool recording = false;

void Record(const std::string& text)
{
    if (recording)
        PeerSystem::AppendRecord(text);
}

int EnvInt(const char* name, int fallback)
{
    const std::optional<std::string> value = PeerSystem::Env(name);
    return value && !value->empty() ? std::atoi(value->c_str()) : fallback;
}

std::string EnvText(const char* name)
{
    return PeerSystem::Env(name).value_or("");
}

void SleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

[[noreturn]] void Exit(int code)
{
    Record("EXIT|" + std::to_string(code));
    PeerSystem::ExitNow(code);
}

// The input split into lines, read a piece at a time.
class LineReader {
  public:
    // False at the end of the input; a last line without a line feed still counts.
    bool Next(std::string& line)
    {
        for (;;) {
            const std::size_t end = pending.find('\n');
            if (end != std::string::npos) {
                line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            char chunk[4096];
            const std::size_t got = PeerSystem::ReadInput(chunk, sizeof chunk);
            if (got == 0) {
                if (pending.empty())
                    return false;
                line.swap(pending);
                pending.clear();
                return true;
            }
            pending.append(chunk, got);
        }
    }

  private:
    std::string pending;
};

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

// PEER_LINES: raw lines (separated by line feeds) added to every answer.
std::string ExtraLines()
{
    std::string lines = EnvText("PEER_LINES");
    if (!lines.empty() && lines.back() != '\n')
        lines += '\n';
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

[[noreturn]] void StopReading()
{
    // The smallest pipe the system allows, so the engine's writes fill it soon.
    PeerSystem::ShrinkInputPipe();
    Record("STOPPED");
    for (;;) {
        Send("END_FRAME\n");
        SleepMs(1);
    }
}

[[noreturn]] void Stubborn(int delayMs)
{
    PeerSystem::IgnoreEverySignal(); // SIGKILL and SIGSTOP refuse, as they should
    SleepMs(delayMs);
    const auto sendOrStay = [](const char* text) {
        // With the engine gone the write fails; staying is the point.
        if (!PeerSystem::TrySend(text))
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

// True when VANTOREL_PROTOCOL ("<level>:<feature>,<feature>...") offers level
// 2 with feature among its features.
bool Offered(const std::string& feature)
{
    const std::string offer = EnvText("VANTOREL_PROTOCOL");
    const std::size_t colon = offer.find(':');
    if (colon == std::string::npos || offer.substr(0, colon) != "2")
        return false;
    std::size_t start = colon + 1;
    for (;;) {
        const std::size_t end = offer.find(',', start);
        if (offer.substr(start, end == std::string::npos ? std::string::npos : end - start) == feature)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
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
        // A small input pipe, so the engine's writes meet a full pipe while we pause.
        PeerSystem::ShrinkInputPipe();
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
            const long got = PeerSystem::ReadInputFor(buffer, sizeof buffer, 50);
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

// The answer to one FRAME of the behaviours that read their input line by line.
class Frames {
  public:
    explicit Frames(const std::string& behaviourName)
        : behaviour(behaviourName), rects(RectLines()), bench(behaviour == "Bench"),
          frameLimit(EnvInt("PEER_FRAMES", behaviour == "Stuck" || behaviour == "Quitter" ? 3 : 0)),
          repeat(EnvInt("PEER_REPEAT", 100))
    {
        // The scene repeats every 40 frames, so its lines are made once.
        if (bench) {
            const int sprites = EnvInt("PEER_SPRITE_COUNT", -1);
            const auto scene = VantorelBench::MakeScene(sprites >= 0 ? 0 : EnvInt("PEER_RECT_COUNT", 0));
            const auto spriteScene = VantorelBench::MakeSpriteScene(sprites);
            for (int shift = 0; shift < 40; ++shift) {
                sceneFrames.emplace_back();
                if (sprites >= 0)
                    VantorelBench::AppendSpriteSceneLines(spriteScene, shift, sceneFrames.back());
                else
                    VantorelBench::AppendSceneLines(scene, shift, sceneFrames.back());
            }
        }
    }

    bool Bench() const { return bench; }
    int Count() const { return frames; }
    std::chrono::steady_clock::time_point First() const { return firstFrame; }

    // Answers the next FRAME, and ends the peer where its behaviour says so.
    void Answer(int delayMs, bool quitAgreed, bool keysHeld)
    {
        ++frames;
        answer.clear();
        if (behaviour == "LateFrames")
            SleepMs(delayMs);
        if (behaviour == "Stuck" && frames == frameLimit + 1) {
            Send("LOG|Info|entering the loop\n");
            SleepMs(EnvInt("PEER_DELAY_MS", 2500));
        }
        if (behaviour == "Garbage")
            answer += GarbageLines();
        if (bench) {
            if (frames == 1)
                firstFrame = std::chrono::steady_clock::now();
            if (frames == 100 || frames == 10000 || frames == 100000)
                Record("MARK|" + std::to_string(frames));
            answer += sceneFrames[static_cast<std::size_t>(frames % 40)];
            if (keySquare && keysHeld)
                answer += "RECT|0|0|48|48|255|255|255\n";
        }
        answer += rects;
        answer += extraLines;
        if (behaviour == "LateFrames")
            answer += "LOG|Info|answer " + std::to_string(frames) + "\n";
        if (behaviour == "Repeat") {
            if (frameLimit == 0 || frames <= frameLimit) {
                for (int i = 0; i < repeat; ++i)
                    answer += "ERROR|the same error\n";
            } else if (frames == frameLimit + 1) {
                answer += "LOG|Info|something else\n";
            }
        }
        if (behaviour == "Quitter" && frames == frameLimit &&
            (quitAgreed || EnvInt("PEER_FORCE_QUIT", 0) == 1))
            answer += "QUIT\n";
        answer += "END_FRAME\n";
        Send(answer);
        if (behaviour == "DieAfter" && frames >= EnvInt("PEER_FRAMES", 1))
            DieAfter();
    }

  private:
    [[noreturn]] static void DieAfter()
    {
        // PEER_ORPHAN: a process of its own keeps the output open.
        if (EnvInt("PEER_ORPHAN", 0) != 0)
            Record("PID|" + std::to_string(PeerSystem::StartSleeper(30000, false)));
        const int signal = EnvInt("PEER_SIGNAL", 0);
        if (signal != 0) {
            Record("EXIT|signal");
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        }
        Exit(EnvInt("PEER_EXIT_CODE", 0));
    }

    const std::string behaviour;
    const std::string rects;
    const std::string extraLines = ExtraLines();
    const bool bench;
    const bool keySquare = EnvInt("PEER_KEY_SQUARE", 0) == 1;
    const int frameLimit;
    const int repeat;
    std::vector<std::string> sceneFrames;
    std::chrono::steady_clock::time_point firstFrame;
    int frames = 0;
    std::string answer;
};

} // namespace

int PeerSystem::RunPeer(const std::vector<std::string>& arguments,
                        const std::optional<std::string>& inherited)
{
    const std::string behaviour = arguments.size() > 1 ? arguments.back() : "Normal";
    if (behaviour == "Sleeper") {
        SleepMs(arguments.size() > 2 ? std::atoi(arguments[arguments.size() - 2].c_str()) : 600000);
        PeerSystem::ExitNow(0);
    }

    const std::string log = EnvText("PEER_LOG");
    if (!log.empty()) {
        PeerSystem::OpenRecord(log);
        recording = true;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i)
        Record("ARG|" + std::to_string(i) + "|" + arguments[i]);
    Record("CWD|" + PeerSystem::CurrentFolder());
    Record("PID|" + std::to_string(PeerSystem::ProcessId()));
    if (inherited)
        Record("FDS|" + *inherited);
    const std::optional<std::string> protocol = PeerSystem::Env("VANTOREL_PROTOCOL");
    Record(protocol ? "ENV|VANTOREL_PROTOCOL|" + *protocol : std::string("ENVUNSET|VANTOREL_PROTOCOL"));

    const int delayMs = EnvInt("PEER_DELAY_MS", 0);

    // Output that is not a protocol line, on the error stream.
    PeerSystem::SendError("peer says hello on stderr\n");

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
    bool quitAgreed = false;
    const std::optional<std::string> answerLine = PeerSystem::Env("PEER_PROTOCOL_LINE");
    if (behaviour == "Quitter")
        quitAgreed = Offered("quit");
    if (answerLine)
        Send(*answerLine + "\n");
    else if (behaviour == "Quitter" && quitAgreed)
        Send("PROTOCOL|2|quit\n");
    if (behaviour == "Spawner")
        Record("GRANDCHILD|" +
               std::to_string(PeerSystem::StartSleeper(600000, EnvInt("PEER_IGNORE_TERM", 0) == 1)));
    if (behaviour != "NeverReady")
        Send("READY\n");

    Frames frames(behaviour);
    // Under Wine the frame bench counts the FRAME records, as the engine it
    // stops is killed and sends no SHUTDOWN; on Linux the bench reads FRAMES.
    const bool recordFrames = !frames.Bench() || PeerSystem::kBenchRecordsFrames;
    LineReader input;
    std::string line;
    while (input.Next(line)) {
        const bool frame = line.rfind("FRAME|", 0) == 0;
        if (!frame || recordFrames)
            Record("RECV|" + line);
        if (line == "START") {
            if (behaviour == "NoStarted" || behaviour == "NeverReady")
                continue;
            Send("STARTED\n");
            // Several writers, so the engine can never empty the pipe.
            if (behaviour == "Flood") {
                for (int i = 0; i < 4; ++i)
                    std::thread(Flood).detach();
            }
            if (behaviour == "StopReading")
                StopReading();
        } else if (frame) {
            // "FRAME|<delta>|<keys>": anything after the second bar is a key held.
            const std::size_t keys = line.find('|', 6);
            frames.Answer(delayMs, quitAgreed, keys != std::string::npos && keys + 1 < line.size());
        } else if (line == "SHUTDOWN") {
            if (behaviour == "NeverReady")
                continue;
            if (frames.Bench() && frames.Count() > 1) {
                const std::chrono::duration<double> elapsed =
                    std::chrono::steady_clock::now() - frames.First();
                Record("FRAMES|" + std::to_string(frames.Count() - 1) + "|" +
                       std::to_string(elapsed.count()));
            }
            if (behaviour == "Bye") {
                Send("LOG|Info|Bye\n");
                Send("ERROR|last words\n");
                SleepMs(delayMs);
            }
            Exit(0);
        }
    }
    Exit(0);
}
