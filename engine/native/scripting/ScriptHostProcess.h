#pragma once

#include "platform/ChildProcess.h"
#include "scripting/LineFramer.h"
#include "scripting/Protocol.h"
#include "scripting/ScriptHostConfig.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vantorel {

// The script host child process and the conversation with it: the start-up
// handshake, one FRAME / END_FRAME exchange per frame, and the shutdown.
// Every wait is bounded by its limit and ends early when the awaited line
// arrives, the child's output has ended or the child has exited.
//
// One frame is in flight at a time: a FRAME goes out only once the previous
// one has ended, so a slow game is never handed frames it cannot keep up
// with. While a frame is late the last complete frame stays on show.
class ScriptHostProcess {
  public:
    // The lines a wait can wait for.
    enum class Token { Ready, Started, EndFrame };

    ScriptHostProcess() = default;
    // Shutdown(); throws nothing.
    ~ScriptHostProcess();

    ScriptHostProcess(const ScriptHostProcess&) = delete;
    ScriptHostProcess& operator=(const ScriptHostProcess&) = delete;

    // Starts "dotnet <scriptHostPath> <assemblyPath> <mainClass>" in the project
    // root, offering the protocol's second level in its environment, and waits
    // up to 5000 ms for READY. False after one error line was logged and
    // everything opened was closed again.
    bool Start(const ScriptHostConfig& config);

    // Sends the font's advances where the host took up text, then START, and
    // waits up to 5000 ms for STARTED; the outcome is not judged.
    void Begin(const FontAdvances& font = FontAdvances());

    // True when no frame is in flight, so the next Update sends a FRAME; the
    // caller then takes the delta since the previous FRAME.
    bool FrameDue() const { return !frameInFlight; }
    // How long the frame in flight has gone unanswered, once it was said to be
    // stuck (2 s); nothing while the game answers.
    std::optional<std::chrono::seconds> StuckFor() const;

    // When a frame is due: sends the FRAME line (the delta, the keys held or
    // tapped since the last one) and reads until END_FRAME or 200 ms. When the
    // frame is late: reads on for at most a short slice, so the window stays
    // served; deltaSeconds is not used. Says once when the game has been stuck
    // for 2 s, and when it answers again. Logs once when the script host has
    // exited.
    void Update(float deltaSeconds);

    // Update in two halves, so the game computes and its lines are read
    // during the frame's pause instead of after it: SendFrame sends the
    // FRAME when one is due (else nothing), ReadUntil handles what arrives
    // until the time, and FinishFrame waits for the frame's end (within the
    // frame limit counted from its FRAME, or the late slice) and does the rest
    // of what Update does.
    void SendFrame(float deltaSeconds);
    void ReadUntil(std::chrono::steady_clock::time_point until);
    void FinishFrame();

    // The drawing of the last complete frame, in the order received; nothing
    // once the script host has exited.
    const DrawList& DrawCommands() const { return shownList; }

    // True when the host answered the second-level offer (whatever it took up).
    bool SpeaksSecondLevel() const { return state.answered; }

    // How many ERROR lines the host has sent, and the text of the last one.
    std::uint64_t ErrorCount() const { return state.errors; }
    const std::string& LastError() const { return state.lastError; }

    // The line logged when the script host ended during the run; empty while
    // it runs.
    const std::string& ExitMessage() const { return exitMessage; }

    // The error line a failed Start logged.
    const std::string& Failure() const { return failure; }

    // True once the game asked to end (QUIT, where negotiated).
    bool QuitRequested() const { return state.quitRequested; }
    const std::vector<std::string>& StartupErrors() const { return state.startupErrors; }
    std::vector<FileError> TakeFileErrors() { return std::exchange(state.fileErrors, {}); }

    // The client size the next INPUT line reports.
    void SetClientSize(std::int32_t width, std::int32_t height)
    {
        clientWidth = width;
        clientHeight = height;
    }

    // The title the game set since the last call, if it set one.
    std::optional<std::string> TakeTitle() { return std::exchange(state.title, std::nullopt); }

    // Sends SHUTDOWN and, for up to 300 ms, handles what the child still says
    // (its last log lines) until it ends; then ends it if it still runs, reaps
    // it and closes the pipes. Does nothing once closed.
    void Shutdown();

    // Queues one line (a line feed is added) and sends what the pipe takes now;
    // the rest goes out during later waits. Never blocks.
    void WriteLine(std::string_view line);

    // Takes the output waiting now, at most one read step's worth, and handles
    // each complete line. Never blocks.
    void ReadAvailable();

    // Reads until the token's flag is set, the output has ended, the child has
    // exited, or the limit passes; then one last read step.
    void WaitFor(Token token, std::chrono::milliseconds limit);

    // Logs the message as an error, shuts down, returns false.
    bool Fail(const std::string& message);

    const ProtocolState& State() const { return state; }

    // Where each sound line goes as it is handled (none: they are dropped).
    void SetSoundHandler(std::function<void(const SoundRequest&)> handler)
    {
        soundHandler = std::move(handler);
    }

  private:
    using Clock = std::chrono::steady_clock;

    bool TokenSeen(Token token) const;
    void FlushInput();
    void ReportExitOnce();
    void EndFrame();
    void ReportIfStuck();
    void CarryOutImageRequests();
    void DeliverSoundRequests();

    ChildProcess child;
    LineFramer framer;
    ProtocolState state;
    std::function<void(const SoundRequest&)> soundHandler;
    std::string pendingInput;  // queued bytes the child has not taken yet
    bool outputClosed = false; // the child's output reached end of file
    bool hostExited = false;   // the child has ended (and was reaped)
    bool exitReported = false;
    bool shuttingDown = false;         // SHUTDOWN sent: image lines are no longer carried out
    std::filesystem::path projectRoot; // where image paths are relative to

    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;

    std::string exitMessage;
    std::string failure;

    DrawList shownList;         // the last complete frame
    bool frameInFlight = false; // a FRAME was sent and has not ended
    Clock::time_point frameSentAt{};
    bool stuckReported = false; // the 2 s warning for this frame was given
};

} // namespace Vantorel
