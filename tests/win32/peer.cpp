// A stand-in for the script host on Windows: a real process that speaks the
// line protocol over its standard streams, built as "dotnet.exe" so the engine
// finds it through DOTNET_ROOT. The engine starts it as
//   dotnet.exe <script host dll> <game assembly> <main class>
// and the main class (its last argument) picks the behaviour; any other name
// behaves as Normal:
//   Normal       READY, STARTED on START, PEER_RECTS and END_FRAME per FRAME
//   NoStarted    as Normal, but START is never answered
//   NeverReady   never READY; ignores SHUTDOWN
//   DieAtStart   prints one line and exits with PEER_EXIT_CODE before READY
//   DieAfter     as Normal for PEER_FRAMES frames, then exits with PEER_EXIT_CODE
//   LateFrames   answers each FRAME after PEER_DELAY_MS, with a LOG line
//   Flood        as Normal, and from START on writes RECT lines without pause
//   StopReading  after START never reads again, and sends END_FRAME every ms
//   Bench        PEER_RECT_COUNT small rectangles per frame
// What it is given and receives goes to the file PEER_LOG, in UTF-8:
// ARG|i|value (as the C runtime split the command line), CWD|path, PID|n,
// RECV|line, EXIT|code.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

HANDLE recordFile = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

std::string EnvText(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

int EnvInt(const char* name, int fallback)
{
    const std::string value = EnvText(name);
    return value.empty() ? fallback : std::atoi(value.c_str());
}

void Record(const std::string& text)
{
    if (recordFile == INVALID_HANDLE_VALUE)
        return;
    const std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(recordFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

[[noreturn]] void Exit(int code)
{
    Record("EXIT|" + std::to_string(code));
    ExitProcess(static_cast<UINT>(code));
}

// One WriteFile per call, so lines from two threads never mix.
void Send(const std::string& text)
{
    DWORD written = 0;
    if (!WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        ExitProcess(0);  // the engine has gone
}

void SleepMs(int milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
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

// count rectangles of 8 x 8 in rows across a 640-pixel-wide area, moving with the frame.
std::string BenchLines(int count, int frame)
{
    std::string lines;
    for (int i = 0; i < count; ++i) {
        const int x = (i * 9 + frame) % 640;
        const int y = (i / 70) * 9 % 480;
        lines += "RECT|" + std::to_string(x) + "|" + std::to_string(y) + "|8|8|" + std::to_string(i % 256) + "|" +
                 std::to_string((i * 7) % 256) + "|200\n";
    }
    return lines;
}

DWORD WINAPI Flood(void*)
{
    std::string block;
    const std::string line = "RECT|0|0|1|1|1|2|3\n";
    while (block.size() + line.size() <= 4096)
        block += line;
    for (;;)
        Send(block);
}

// Reads one line from standard input; false at end of input.
bool ReadLine(HANDLE input, std::string& pending, std::string& line)
{
    for (;;) {
        const std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pending.erase(0, end + 1);
            return true;
        }
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(input, chunk, sizeof chunk, &got, nullptr) || got == 0)
            return false;
        pending.append(chunk, got);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const std::string log = EnvText("PEER_LOG");
    if (!log.empty())
        recordFile = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    for (int i = 0; i < argc; ++i)
        Record("ARG|" + std::to_string(i) + "|" + Utf8(argv[i]));
    wchar_t folder[4096];
    const DWORD folderLength = GetCurrentDirectoryW(4096, folder);
    Record("CWD|" + Utf8(std::wstring(folder, folderLength)));
    Record("PID|" + std::to_string(GetCurrentProcessId()));

    const std::string behaviour = argc > 1 ? Utf8(argv[argc - 1]) : "Normal";
    const int delayMs = EnvInt("PEER_DELAY_MS", 0);

    // Output that is not a protocol line, on the error stream.
    const std::string hello = "peer says hello on stderr\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), hello.data(), static_cast<DWORD>(hello.size()), &written, nullptr);

    if (behaviour == "DieAtStart") {
        Send("peer could not load the game\n");
        Exit(EnvInt("PEER_EXIT_CODE", 3));
    }
    if (behaviour != "NeverReady")
        Send("READY\n");

    const std::string rects = RectLines();
    const int rectCount = EnvInt("PEER_RECT_COUNT", 0);
    int frames = 0;
    std::string pending;
    std::string line;
    std::string answer;
    while (ReadLine(input, pending, line)) {
        Record("RECV|" + line);
        if (line == "START") {
            if (behaviour == "NoStarted" || behaviour == "NeverReady")
                continue;
            Send("STARTED\n");
            if (behaviour == "Flood")
                CreateThread(nullptr, 0, Flood, nullptr, 0, nullptr);
            if (behaviour == "StopReading") {
                Record("STOPPED");
                for (;;) {
                    Send("END_FRAME\n");
                    SleepMs(1);
                }
            }
        } else if (line.rfind("FRAME|", 0) == 0) {
            ++frames;
            answer.clear();
            if (behaviour == "LateFrames")
                SleepMs(delayMs);
            if (behaviour == "Bench")
                answer += BenchLines(rectCount, frames);
            answer += rects;
            if (behaviour == "LateFrames")
                answer += "LOG|Info|answer " + std::to_string(frames) + "\n";
            answer += "END_FRAME\n";
            Send(answer);
            if (behaviour == "DieAfter" && frames >= EnvInt("PEER_FRAMES", 1))
                Exit(EnvInt("PEER_EXIT_CODE", 0));
        } else if (line == "SHUTDOWN") {
            if (behaviour == "NeverReady")
                continue;
            Exit(0);
        }
    }
    Exit(0);
}
