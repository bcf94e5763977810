#pragma once

#include "app/ErrorBanner.h"
#include "app/FrameClock.h"
#include "audio/AudioEngine.h"
#include "platform/Renderer.h"
#include "platform/Window.h"
#include "scripting/ScriptHost.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vantorel {

// One run of one project: loads it, opens the window, starts the script host
// and drives the frame loop until the window is closed. Members are destroyed
// in reverse order, so the script host is shut down before the window goes.
class Application {
  public:
    // 0 after the window was closed, 1 when start-up failed (one error line
    // was logged where it failed). A non-empty assembly is run instead of
    // project.json's mainAssembly. Called once.
    int Run(const std::filesystem::path& projectFolder, const std::filesystem::path& assembly = {});

  private:
    // Shows a start-up error in the window for a while (or until it is
    // closed); then 1, the run's exit code.
    int ShowStartupError(const std::vector<std::string>& messages);

    // The window's word on files the game asked for that did not load: each
    // file once in a run, to a host that speaks the second level.
    void ShowFileErrors(ErrorBanner& banner, std::vector<FileError> errors);

    // Starts the script host and begins the game; false after the reason was
    // logged (StartFailureMessages says it for the window).
    bool StartScriptHost(const ScriptHostConfig& scriptConfig);
    std::vector<std::string> StartFailureMessages() const;
    // Ends a host stuck in Update and starts a new one on the new build, in
    // the same window; false when the new one did not start.
    bool ReplaceStuckGame(const ScriptHostConfig& scriptConfig);

    // Acts on one sound line; the audio is made at the first one.
    void HandleSound(const SoundRequest& request);

    Window window;
    Renderer renderer;
    FrameClock clock;
    // Before the script host: its last lines at shutdown may still be sound
    // lines, and the audio closes (device first) only after it.
    std::filesystem::path projectRoot;
    std::unique_ptr<AudioEngine> audio;
    std::vector<FileError> soundErrors;         // sound loads that failed, not yet shown
    std::unordered_set<std::string> filesShown; // the files the window told of
    ScriptHost scriptHost;
};

} // namespace Vantorel
