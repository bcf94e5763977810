#include "scripting/ScriptHostProcess.h"

#include "app/Log.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "project/FileUtils.h"
#include "project/ScriptHostLocation.h"
#include "scripting/DotnetHost.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>
#include <thread>

namespace Vantorel {
namespace {

constexpr std::chrono::milliseconds kReadyLimit{5000};
constexpr std::chrono::milliseconds kStartedLimit{5000};
constexpr std::chrono::milliseconds kFrameLimit{200};
constexpr std::chrono::milliseconds kShutdownLimit{300};

// While a frame is late the engine reads on in slices this long, so the
// window is pumped and redrawn, and a close is seen, about 60 times a second.
constexpr std::chrono::milliseconds kLateFrameSlice{16};

// The shortest time the game's own processes get to end when asked.
constexpr std::chrono::milliseconds kGroupGraceMin{20};

// A frame unanswered this long is said to be stuck, once.
constexpr std::chrono::seconds kStuckAfter{2};

// One read step takes at most this much, so a child that writes without pause
// returns control to the wait (and the frame loop) between steps.
constexpr std::size_t kReadStepBytes = std::size_t{1} << 20;
constexpr std::size_t kReadChunkBytes = std::size_t{64} << 10;

// Input the child has not taken yet is kept up to this size; beyond it whole
// lines are dropped, so a child that stops reading costs bounded memory.
constexpr std::size_t kMaxPendingInput = std::size_t{1} << 20;

} // namespace

ScriptHostProcess::~ScriptHostProcess()
{
    Shutdown();
}

bool ScriptHostProcess::Start(const ScriptHostConfig& config)
{
    // UTF-8 text: the same bytes as the paths on Linux, and on Windows no name is
    // lost to the ANSI code page before the backend widens it.
    std::vector<std::string> arguments;
    if (const std::optional<std::filesystem::path> program =
            FindSelfContainedScriptHost(config.scriptHostPath)) {
        // An exported game brings its runtime: no dotnet is looked for.
        arguments = {PathToString(*program), PathToString(config.assemblyPath), config.mainClass};
    } else {
        std::filesystem::path dotnetHost = FindDotnetHost();
        // The child starts in the project root, so a relative program path would
        // name another file there; a bare name stays bare for the PATH search.
        if (dotnetHost.has_parent_path()) {
            std::error_code error;
            std::filesystem::path absolute = std::filesystem::absolute(dotnetHost, error);
            if (!error)
                dotnetHost = std::move(absolute);
        }
        arguments = {PathToString(dotnetHost), PathToString(config.scriptHostPath),
                     PathToString(config.assemblyPath), config.mainClass};
    }
    // A host that knows the second level answers the offer before READY; one
    // that does not never looks at the variable.
    state.offered = kEngineFeatures;
    projectRoot = config.projectRoot;
    const std::vector<std::string> environment{std::string(kProtocolVariable) + "=" +
                                               FormatProtocolOffer(state.offered)};
    ChildProcess::StartError error = ChildProcess::StartError::None;
    if (!child.Start(arguments, config.projectRoot, error, environment)) {
        switch (error) {
        case ChildProcess::StartError::CreateStdIn:
            return Fail("Could not create stdin pipe.");
        case ChildProcess::StartError::ConfigureStdIn:
            return Fail("Could not configure stdin pipe.");
        case ChildProcess::StartError::CreateStdOut:
            return Fail("Could not create stdout pipe.");
        case ChildProcess::StartError::ConfigureStdOut:
            return Fail("Could not configure stdout pipe.");
        case ChildProcess::StartError::None:
        case ChildProcess::StartError::Launch:
            break;
        }
        return Fail("Could not start .NET script host. Make sure dotnet is available on PATH.");
    }

    WaitFor(Token::Ready, kReadyLimit);
    if (state.ready) {
        LogInfo("C# script host started.");
        return true;
    }
    return Fail("Script host did not become ready.");
}

void ScriptHostProcess::Begin(const FontAdvances& font)
{
    // Ahead of START, so the game can measure text from its Start hook on.
    if (state.Agreed(Feature::Text)) {
        std::string lines = FormatFontLines(font);
        lines.pop_back(); // WriteLine adds the last line feed
        WriteLine(lines);
    }
    WriteLine("START");
    WaitFor(Token::Started, kStartedLimit);
}

void ScriptHostProcess::Update(float deltaSeconds)
{
    SendFrame(deltaSeconds);
    FinishFrame();
}

void ScriptHostProcess::SendFrame(float deltaSeconds)
{
    if (frameInFlight || outputClosed || hostExited || !child.IsOpen())
        return;
    state.drawList.Clear();
    state.frameEnded = false;
    // The mouse and typed text of the frame go just ahead of its FRAME line.
    MouseInput input = TakeMouseInput();
    if (state.Agreed(Feature::Input))
        WriteLine(FormatInputLine(input, clientWidth, clientHeight));
    // Taken every frame, agreed or not, so the counts are always this frame's.
    const std::string keyCounts = TakeKeyCounts();
    if (state.Agreed(Feature::Keys) && !keyCounts.empty())
        WriteLine("KEYS|" + keyCounts);
    WriteLine(FormatFrameLine(deltaSeconds, TakeFrameKeys()));
    frameInFlight = true;
    frameSentAt = Clock::now();
    stuckReported = false;
}

void ScriptHostProcess::ReadUntil(Clock::time_point until)
{
    for (;;) {
        ReadAvailable();
        const Clock::duration remaining = until - Clock::now();
        if (remaining <= Clock::duration::zero())
            return;
        if (outputClosed || hostExited || !child.IsOpen()) {
            std::this_thread::sleep_for(remaining);
            return;
        }
        // Ends early when output arrives (read, then wait on) or the child exits.
        if (child.Wait(remaining, !pendingInput.empty()) && child.PollExit()) {
            ReadAvailable();
            hostExited = true;
        }
    }
}

void ScriptHostProcess::FinishFrame()
{
    if (frameInFlight && !state.frameEnded) {
        // A frame's answer has the frame limit from its FRAME line; a late one,
        // once that has passed, gets a short slice a frame.
        const Clock::duration left = frameSentAt + kFrameLimit - Clock::now();
        if (left > Clock::duration::zero())
            WaitFor(Token::EndFrame, std::chrono::ceil<std::chrono::milliseconds>(left));
        else
            WaitFor(Token::EndFrame, kLateFrameSlice);
    } else {
        ReadAvailable();
    }
    if (frameInFlight && state.frameEnded)
        EndFrame();
    else if (frameInFlight)
        ReportIfStuck();
    if (outputClosed || hostExited) {
        ReportExitOnce();
        frameInFlight = false;
        shownList.Clear();
    }
    state.log.Flush();
}

void ScriptHostProcess::EndFrame()
{
    frameInFlight = false;
    // The old list's storage is reused by the next frame.
    std::swap(shownList, state.drawList);
    if (stuckReported) {
        const std::chrono::duration<double> waited = Clock::now() - frameSentAt;
        char seconds[32];
        const auto [end, ec] =
            std::to_chars(seconds, seconds + sizeof seconds, waited.count(), std::chars_format::fixed, 1);
        (void)ec; // 32 bytes hold any duration this can be
        state.log.WriteEvent(LogLevel::Info,
                             "Game answered again after " + std::string(seconds, end) + " s.");
    }
}

std::optional<std::chrono::seconds> ScriptHostProcess::StuckFor() const
{
    if (!frameInFlight || !stuckReported || exitReported)
        return std::nullopt;
    return std::chrono::floor<std::chrono::seconds>(Clock::now() - frameSentAt);
}

void ScriptHostProcess::ReportIfStuck()
{
    if (stuckReported || Clock::now() - frameSentAt < kStuckAfter)
        return;
    stuckReported = true;
    state.log.WriteEvent(LogLevel::Warn,
                         "Game has not finished its frame for 2 s (it may be stuck in Update).");
}

void ScriptHostProcess::Shutdown()
{
    if (!child.IsOpen())
        return;
    Clock::time_point deadline = Clock::now();
    shuttingDown = true;
    if (!child.PollExit()) {
        WriteLine("SHUTDOWN");
        // The game's Shutdown hook may still log ("Bye"): its lines are shown.
        deadline += kShutdownLimit;
        for (;;) {
            ReadAvailable();
            // Rectangles after SHUTDOWN are never drawn.
            state.drawList.Clear();
            if (outputClosed && child.PollExit())
                break;
            const Clock::duration remaining = deadline - Clock::now();
            if (remaining <= Clock::duration::zero())
                break;
            if (outputClosed) {
                // Nothing more to read: only the exit is left to wait for.
                child.WaitForExit(remaining);
                break;
            }
            if (child.Wait(remaining, !pendingInput.empty()) && child.PollExit()) {
                ReadAvailable();
                break;
            }
        }
    }
    // The game's own processes get what is left of the 300 ms to end when
    // asked, within bounds: never nothing, never much beyond the limit.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    child.Close(std::clamp(left, kGroupGraceMin, ChildProcess::kDefaultGroupGrace));
    pendingInput.clear();
    state.log.End();
}

void ScriptHostProcess::WriteLine(std::string_view line)
{
    if (!child.IsOpen())
        return;
    if (pendingInput.size() + line.size() + 1 > kMaxPendingInput)
        return;
    pendingInput.append(line);
    pendingInput.push_back('\n');
    FlushInput();
}

void ScriptHostProcess::FlushInput()
{
    if (pendingInput.empty())
        return;
    const std::size_t written = child.Write(pendingInput);
    pendingInput.erase(0, written);
}

void ScriptHostProcess::ReadAvailable()
{
    if (!child.IsOpen())
        return;
    FlushInput();
    if (outputClosed)
        return;

    std::array<char, kReadChunkBytes> buffer;
    std::size_t taken = 0;
    while (taken < kReadStepBytes) {
        std::size_t count = 0;
        const ChildProcess::ReadResult result = child.Read(buffer.data(), buffer.size(), count);
        if (result == ChildProcess::ReadResult::Closed)
            outputClosed = true;
        if (result != ChildProcess::ReadResult::Data)
            break;
        taken += count;
        framer.Append(std::string_view(buffer.data(), count));
        std::string_view line;
        while (framer.NextLine(line)) {
            HandleLine(state, line);
            // Before the next line, so a SPRITE after an IMAGE draws the new image.
            if (!state.imageRequests.empty())
                CarryOutImageRequests();
            if (!state.soundRequests.empty())
                DeliverSoundRequests();
        }
    }
}

void ScriptHostProcess::DeliverSoundRequests()
{
    if (soundHandler) {
        for (const SoundRequest& request : state.soundRequests)
            soundHandler(request);
    }
    state.soundRequests.clear();
}

void ScriptHostProcess::CarryOutImageRequests()
{
    // A game that is shutting down draws nothing more: its loads would only
    // hold up the exit.
    if (shuttingDown)
        state.imageRequests.clear();
    else
        PerformImageRequests(state, projectRoot);
}

bool ScriptHostProcess::TokenSeen(Token token) const
{
    switch (token) {
    case Token::Ready:
        return state.ready;
    case Token::Started:
        return state.started;
    case Token::EndFrame:
        return state.frameEnded;
    }
    return false;
}

void ScriptHostProcess::WaitFor(Token token, std::chrono::milliseconds limit)
{
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < limit) {
        ReadAvailable();
        // An ended output can bring nothing more: waiting on would only stall.
        if (TokenSeen(token) || outputClosed || !child.IsOpen())
            return;
        const Clock::duration remaining = limit - (Clock::now() - start);
        if (remaining <= Clock::duration::zero())
            break;
        // A process the script host started may hold its output open after
        // it ended, so its exit counts as the end as well.
        if (child.Wait(remaining, !pendingInput.empty()) && child.PollExit()) {
            ReadAvailable();
            hostExited = true;
            return;
        }
    }
    ReadAvailable();
}

bool ScriptHostProcess::Fail(const std::string& message)
{
    state.log.End();
    failure = message;
    LogError(message);
    Shutdown();
    return false;
}

void ScriptHostProcess::ReportExitOnce()
{
    if (exitReported || !child.IsOpen() || !child.PollExit())
        return;
    exitReported = true;
    exitMessage = "Script host exited unexpectedly (exit code " + std::to_string(*child.ExitCode()) + ").";
    state.log.WriteEvent(LogLevel::Error, exitMessage);
}

} // namespace Vantorel
