#pragma once

#include "platform/ChildProcess.h"
#include "scripting/LineFramer.h"
#include "scripting/Protocol.h"
#include "scripting/ScriptHostConfig.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorel {

// The script host child process and the conversation with it: the start-up
// handshake, one FRAME / END_FRAME exchange per frame, and the shutdown.
// Every wait is bounded by its limit and ends early when the awaited line
// arrives, the child's output has ended or the child has exited.
class ScriptHostProcess {
  public:
    ScriptHostProcess() = default;
    // Shutdown(); throws nothing.
    ~ScriptHostProcess();

    ScriptHostProcess(const ScriptHostProcess&) = delete;
    ScriptHostProcess& operator=(const ScriptHostProcess&) = delete;

    // Starts "dotnet <scriptHostPath> <assemblyPath> <mainClass>" in the project
    // root and waits up to 5000 ms for READY. False after one error line was
    // logged and everything opened was closed again.
    bool Start(const ScriptHostConfig& config);

    // Sends START and waits up to 5000 ms for STARTED; the outcome is not judged.
    void Begin();

    // One frame: drops the previous rectangles, sends the FRAME line and reads
    // until END_FRAME or 200 ms. Logs once when the script host has exited.
    void Update(float deltaSeconds);

    // The rectangles of the current frame, in the order received.
    const std::vector<RectCommand>& DrawCommands() const { return state.drawList; }

    // Sends SHUTDOWN, gives the child 300 ms to end, ends it if it still runs,
    // reaps it and closes the pipes. Does nothing once closed.
    void Shutdown();

    // Queues one line (a line feed is added) and sends what the pipe takes now;
    // the rest goes out during later waits. Never blocks.
    void WriteLine(std::string_view line);

    // Takes the output waiting now, at most one read step's worth, and handles
    // each complete line. Never blocks.
    void ReadAvailable();

    // Reads until the token's flag ("READY", "STARTED", "END_FRAME") is set, the
    // output has ended, the child has exited, or the limit passes; then one
    // last read step.
    void WaitFor(std::string_view token, std::chrono::milliseconds limit);

    // Logs the message as an error, shuts down, returns false.
    bool Fail(const std::string& message);

    const ProtocolState& State() const { return state; }

  private:
    bool TokenSeen(std::string_view token) const;
    void FlushInput();
    void ReportExitOnce();

    ChildProcess child;
    LineFramer framer;
    ProtocolState state;
    std::string pendingInput;  // queued bytes the child has not taken yet
    bool outputClosed = false; // the child's output reached end of file
    bool hostExited = false;   // the child has ended (and was reaped)
    bool exitReported = false;
};

} // namespace Vantorel
