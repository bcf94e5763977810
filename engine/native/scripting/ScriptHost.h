#pragma once

#include "render/DrawList.h"
#include "scripting/Protocol.h"
#include "scripting/ScriptHostConfig.h"
#include "text/TextLayout.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantorel {

class ScriptHostProcess;
struct SoundRequest;

// What the Application holds of the script host: the script host child
// process and the conversation with it, from the start-up handshake through
// one FRAME / END_FRAME exchange per frame to the shutdown. The work is done by
// the ScriptHostProcess (scripting/ScriptHostProcess.h) this class creates at
// construction, before anything is started, and forwards every call to; the
// comments here are the contract of both.
//
// Every wait is bounded by its limit and ends early when the awaited line
// arrives, the child's output has ended or the child has exited. One frame is
// in flight at a time: a FRAME goes out only once the previous one has ended,
// so a slow game is never handed frames it cannot keep up with. While a frame
// is late the last complete frame stays on show.
class ScriptHost {
  public:
    ScriptHost();
    // Shutdown(), then the process object goes; throws nothing.
    ~ScriptHost();

    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Starts "dotnet <scriptHostPath> <assemblyPath> <mainClass>" (or the
    // script host program an exported game brought with its runtime) in the
    // project root, offering the protocol's second level in its environment,
    // and waits up to 5000 ms for READY. True once the host runs and has sent
    // READY; false after one error line was logged (see Failure) and everything
    // opened was closed again.
    bool Start(const ScriptHostConfig& config);
    // Tells a host that took up text the font's advances (by default an empty
    // table: every character has the fallback advance), then sends START and
    // waits up to 5000 ms for STARTED; the run goes on either way.
    void Begin(const FontAdvances& font = FontAdvances());
    // True when no frame is in flight, so the next Update sends a FRAME; only
    // then does the caller take a new delta (the time since the previous
    // FRAME), so the deltas add up to the time.
    bool FrameDue() const;
    // One frame's exchange. When a frame is due: sends the FRAME line (the
    // delta, the keys held or tapped since the last one) and reads until
    // END_FRAME or 200 ms. When the frame is late: reads on for at most a short
    // slice, so the window stays served; deltaSeconds is not used. Says once
    // when the game has been stuck for 2 s, and when it answers again. Logs
    // once when the script host has exited.
    void Update(float deltaSeconds);
    // Update in two halves, so the game computes and its lines are read during
    // the frame's pause instead of after it: SendFrame sends the FRAME when one
    // is due (else nothing), ReadUntil handles what arrives until the time,
    // and FinishFrame waits for the frame's end (within the frame limit counted
    // from its FRAME, or the late slice) and does the rest of what Update does.
    void SendFrame(float deltaSeconds);
    void ReadUntil(std::chrono::steady_clock::time_point until);
    void FinishFrame();
    // The drawing of the last complete frame, in the order received; nothing
    // once the script host has exited. Valid and unchanged until the next
    // Update or FinishFrame.
    const DrawList& DrawCommands() const;
    // True when the host answered the second-level offer (whatever it took
    // up): only then does the window show what went wrong, so a base host sees
    // the base behaviour.
    bool SpeaksSecondLevel() const;
    // How many ERROR lines the host has sent, and the text of the last one.
    std::uint64_t ErrorCount() const;
    const std::string& LastError() const;
    // The line logged when the script host ended during the run; empty while
    // it runs.
    const std::string& ExitMessage() const;
    // The error line a failed Start logged, else empty.
    const std::string& Failure() const;
    // The ERROR lines the host sent before READY, in order (the first few).
    const std::vector<std::string>& StartupErrors() const;
    // The image loads that failed since the last call, each with its logged line.
    std::vector<FileError> TakeFileErrors();
    // How long the frame in flight has gone unanswered, once it was said to be
    // stuck (2 s); nothing while the game answers.
    std::optional<std::chrono::seconds> StuckFor() const;
    // True once the game asked to end (QUIT, where negotiated); the run then
    // closes as on a window close.
    bool QuitRequested() const;
    // The client size the game is told of with its next frame (its INPUT line).
    void SetClientSize(std::int32_t width, std::int32_t height);
    // The title the game set since the last call, if it set one.
    std::optional<std::string> TakeTitle();
    // Where each sound line goes as it is handled (none: they are dropped).
    void SetSoundHandler(std::function<void(const SoundRequest&)> handler);
    // Sends SHUTDOWN and, for up to 300 ms, handles what the child still says
    // (its last log lines) until it ends; then ends it and the processes it
    // started if they still run, reaps it and closes the pipes. Does nothing
    // once closed, so a second call does nothing.
    void Shutdown();
    // Ends the script host and starts over with a fresh link (no sound handler,
    // nothing received), ready for another Start.
    void Replace();

  private:
    std::unique_ptr<ScriptHostProcess> process;
};

} // namespace Vantorel
