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

// What the Application holds of the script host: forwards to the process
// object it creates at construction, before anything is started.
class ScriptHost {
  public:
    ScriptHost();
    // Shutdown(), then the process object goes.
    ~ScriptHost();

    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // True once the script host runs and has sent READY; false after the reason
    // was logged and everything opened was closed.
    bool Start(const ScriptHostConfig& config);
    // Tells a host that draws text the font's advances, sends START and
    // waits (bounded) for STARTED; the run goes on either way.
    void Begin(const FontAdvances& font);
    // True when the next Update sends a FRAME (no frame is in flight); only
    // then does the caller take a new delta, so the deltas add up to the time.
    bool FrameDue() const;
    // One frame's exchange, or, while the frame is late, a short wait for it;
    // DrawCommands then holds the last complete frame's drawing.
    void Update(float deltaSeconds);
    // Update in two halves with the frame's pause between them, spent reading
    // what the game sends while it computes: SendFrame (a FRAME when one is
    // due), ReadUntil (the pause), FinishFrame (the bounded wait for the end).
    void SendFrame(float deltaSeconds);
    void ReadUntil(std::chrono::steady_clock::time_point until);
    void FinishFrame();
    // Valid and unchanged until the next Update.
    const DrawList& DrawCommands() const;
    // True when the host speaks the second level: only then does the window
    // show what went wrong, so a base host sees the base behaviour.
    bool SpeaksSecondLevel() const;
    // ERROR lines so far, and the text of the last one.
    std::uint64_t ErrorCount() const;
    const std::string& LastError() const;
    // The line logged when the host ended during the run, else empty.
    const std::string& ExitMessage() const;
    // The error line a failed Start logged, else empty.
    const std::string& Failure() const;
    // The ERROR lines the host sent before READY, in order (the first few).
    const std::vector<std::string>& StartupErrors() const;
    // The image loads that failed since the last call, each with its logged line.
    std::vector<FileError> TakeFileErrors();
    // How long the frame in flight has gone unanswered once it counts as stuck
    // (2 s); nothing while the game answers.
    std::optional<std::chrono::seconds> StuckFor() const;
    // True once the game asked to end; the run then closes as on a window close.
    bool QuitRequested() const;
    // The client size the game is told of with its next frame.
    void SetClientSize(std::int32_t width, std::int32_t height);
    // The title the game set since the last call, if it set one.
    std::optional<std::string> TakeTitle();
    // Where the host's sound lines go, each as it is read.
    void SetSoundHandler(std::function<void(const SoundRequest&)> handler);
    // Ends the script host; a second call does nothing.
    void Shutdown();
    // Ends the script host and starts over with a fresh link (no sound handler,
    // nothing received), ready for another Start.
    void Replace();

  private:
    std::unique_ptr<ScriptHostProcess> process;
};

} // namespace Vantorel
