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

// The script host child process and the conversation with it. The members
// of the same names as ScriptHost's keep the contract written there
// (scripting/ScriptHost.h), which forwards to them; the comments below are
// only for what is this class's own: the steps those members are made of,
// open to the tests and benches that drive a link without a window.
class ScriptHostProcess {
  public:
    // The lines a wait can wait for.
    enum class Token { Ready, Started, EndFrame };

    ScriptHostProcess() = default;
    ~ScriptHostProcess();

    ScriptHostProcess(const ScriptHostProcess&) = delete;
    ScriptHostProcess& operator=(const ScriptHostProcess&) = delete;

    bool Start(const ScriptHostConfig& config);
    void Begin(const FontAdvances& font = FontAdvances());
    bool FrameDue() const { return !frameInFlight; }
    std::optional<std::chrono::seconds> StuckFor() const;
    void Update(float deltaSeconds);
    void SendFrame(float deltaSeconds);
    void ReadUntil(std::chrono::steady_clock::time_point until);
    void FinishFrame();
    const DrawList& DrawCommands() const { return shownList; }
    bool SpeaksSecondLevel() const { return state.answered; }
    std::uint64_t ErrorCount() const { return state.errors; }
    const std::string& LastError() const { return state.lastError; }
    const std::string& ExitMessage() const { return exitMessage; }
    const std::string& Failure() const { return failure; }
    bool QuitRequested() const { return state.quitRequested; }
    const std::vector<std::string>& StartupErrors() const { return state.startupErrors; }
    std::vector<FileError> TakeFileErrors() { return std::exchange(state.fileErrors, {}); }
    void SetClientSize(std::int32_t width, std::int32_t height)
    {
        clientWidth = width;
        clientHeight = height;
    }
    std::optional<std::string> TakeTitle() { return std::exchange(state.title, std::nullopt); }
    void SetSoundHandler(std::function<void(const SoundRequest&)> handler)
    {
        soundHandler = std::move(handler);
    }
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

    // What the protocol has received so far.
    const ProtocolState& State() const { return state; }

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
