#include "app/Application.h"

#include "app/ErrorBanner.h"
#include "app/FrameSendTiming.h"
#include "app/Log.h"
#include "project/BuildFolders.h"
#include "project/BuildWatch.h"
#include "project/FileUtils.h"
#include "project/ProjectConfig.h"
#include "project/ProjectFile.h"
#include "scripting/ScriptHostConfig.h"
#include "scripting/SoundLines.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Vantorel {
namespace {

constexpr Color kBackground{18, 20, 26};
constexpr std::chrono::milliseconds kFramePause{1};

// A game's error stays on show this long after its last occurrence.
constexpr std::chrono::seconds kErrorShown{5};

// A game that answers frames for this long after a new build has had the
// chance to take it itself, between two frames.
constexpr std::chrono::seconds kTakeBuildWithin{2};

// The band's line for a frame that has not ended, replaced as its count goes up.
constexpr std::string_view kStuckKey = "stuck";

// How long the window shows a start-up error before the run ends, unless it
// is closed first. VANTOREL_ERROR_SECONDS (0 to 3600) sets another time, for
// scripts that run the engine and want its exit at once.
constexpr std::chrono::seconds kStartupErrorShown{5};
constexpr long kMaxErrorSeconds = 3600;

// Reloading is on unless VANTOREL_RELOAD is 0, the same switch the script host reads.
bool ReloadEnabled()
{
    const char* text = std::getenv("VANTOREL_RELOAD");
    if (text == nullptr)
        return true;
    std::string_view value(text);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    return value != "0";
}

std::chrono::milliseconds StartupErrorTime()
{
    const char* text = std::getenv("VANTOREL_ERROR_SECONDS");
    if (text == nullptr || *text == '\0')
        return kStartupErrorShown;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds < 0 || seconds > kMaxErrorSeconds)
        return kStartupErrorShown;
    return std::chrono::seconds(seconds);
}

} // namespace

int Application::ShowStartupError(const std::vector<std::string>& messages)
{
    using Clock = ErrorBanner::Clock;
    const Clock::time_point end = Clock::now() + StartupErrorTime();
    ErrorBanner banner;
    for (const std::string& message : messages)
        banner.Show(message, Clock::time_point::max());
    while (Clock::now() < end && window.PumpMessages()) {
        renderer.Clear(kBackground);
        banner.Draw(renderer, window.ClientWidth(), window.ClientHeight(), Clock::now());
        renderer.Present();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return 1;
}

void Application::HandleSound(const SoundRequest& request)
{
    if (!audio)
        audio = std::make_unique<AudioEngine>(projectRoot);
    switch (request.kind) {
    case SoundRequest::Kind::Load:
        if (std::optional<std::string> error = audio->Load(request.id, request.path);
            error && soundErrors.size() < kMaxPendingFileErrors)
            soundErrors.push_back(FileError{request.path, std::move(*error)});
        break;
    case SoundRequest::Kind::Play:
        audio->Play(request.id, request.volume, request.pan, request.loop);
        break;
    case SoundRequest::Kind::Stop:
        audio->Stop(request.id);
        break;
    case SoundRequest::Kind::Volume:
        audio->SetVolume(request.id, request.volume);
        break;
    case SoundRequest::Kind::Master:
        audio->SetMaster(request.volume);
        break;
    case SoundRequest::Kind::Free:
        audio->Free(request.id);
        break;
    }
}

void Application::ShowFileErrors(ErrorBanner& banner, std::vector<FileError> errors)
{
    // Bounded: a game that asks for endless missing names has been told enough.
    constexpr std::size_t kMaxFilesShown = 1024;
    const auto until = ErrorBanner::Clock::now() + kErrorShown;
    for (FileError& error : errors) {
        if (filesShown.size() >= kMaxFilesShown || !filesShown.insert(error.path).second)
            continue;
        banner.Show(std::move(error.message), until);
    }
}

bool Application::StartScriptHost(const ScriptHostConfig& scriptConfig)
{
    scriptHost.SetSoundHandler([this](const SoundRequest& request) { HandleSound(request); });
    if (!scriptHost.Start(scriptConfig))
        return false;
    scriptHost.Begin(renderer.Font());
    return true;
}

std::vector<std::string> Application::StartFailureMessages() const
{
    // What the host said went wrong names the cause; the engine's own line
    // ("did not become ready") only says that it went wrong.
    std::vector<std::string> messages = scriptHost.StartupErrors();
    messages.push_back(scriptHost.Failure());
    return messages;
}

bool Application::ReplaceStuckGame(const ScriptHostConfig& scriptConfig)
{
    // The host's own reload runs between frames, on the thread that is stuck,
    // so the new build gets a new host; the window stays.
    LogInfo("The game was rebuilt while stuck in Update: starting the new build in a new script host.");
    if (audio)
        audio->AwaitDevice();
    scriptHost.Replace();
    // The old game's voices end with it.
    audio.reset();
    soundErrors.clear();
    if (!StartScriptHost(scriptConfig))
        return false;
    clock.Reset();
    return true;
}

int Application::Run(const std::filesystem::path& projectFolder, const std::filesystem::path& assembly)
{
    ProjectConfig config;
    if (!LoadProject(projectFolder, config, assembly))
        return 1;
    std::string windowError;
    if (!window.Create(config.window.width, config.window.height, config.window.title, windowError)) {
        LogError(windowError);
        return 1;
    }
    renderer.Initialize(window);

    const ScriptHostConfig scriptConfig = MakeScriptHostConfig(config);
    projectRoot = config.projectRoot;

    // From here on the window is open: a failure is shown in it as well.
    if (!FileExists(scriptConfig.scriptHostPath)) {
        const std::string message = "Script host was not found: " + PathToString(scriptConfig.scriptHostPath);
        LogError(message);
        return ShowStartupError({message});
    }
    if (!FileExists(scriptConfig.assemblyPath)) {
        const std::string message =
            "Game assembly was not found: " + PathToString(scriptConfig.assemblyPath) +
            MissingAssemblyHint(config);
        LogError(message);
        return ShowStartupError({message});
    }
    WarnOfNewerBuild(config);
    if (config.vsync && !renderer.EnableVsync())
        LogWarn(
            "project.json: vsync is not available with this window backend; frames are paced by targetFps.");
    if (!StartScriptHost(scriptConfig))
        return ShowStartupError(StartFailureMessages());

    clock.Reset();
    LogInfo("Running project: " + config.name);

    // Paced frames keep to a grid of deadlines, so the rate does not drift;
    // a frame that overran starts a new grid rather than rushing to catch up.
    using Clock = std::chrono::steady_clock;
    const Clock::duration period =
        config.targetFps > 0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / config.targetFps
            : Clock::duration::zero();
    Clock::time_point deadline = Clock::now();

    // Errors are shown in the window only to a host that speaks the second
    // level; a base host's window shows exactly its own drawing.
    ErrorBanner banner;
    std::uint64_t errorsSeen = 0;

    // A game stuck in Update cannot take its own reload: a new build then
    // gets a new host (see ReplaceStuckGame).
    const bool reloading = ReloadEnabled();
    BuildWatch buildWatch(reloading ? scriptConfig.assemblyPath : std::filesystem::path());
    // A build the game has not yet had the chance to take: until it has
    // answered for a while after it, a stuck frame means it cannot.
    bool buildPending = false;
    Clock::time_point buildSeenAt{};
    bool replaceFailed = false; // the last new host did not start: the next build tries again

    // Each FRAME goes out in step or overlapped with the previous frame's
    // present and pause, whichever the game's answers make faster.
    FrameSendTiming overlap;
    const auto sendFrame = [&](bool pumpFirst) {
        // Overlapped, the keys and pointer are taken again after the draw: a
        // press during it reaches the game a frame sooner. A close seen here
        // ends the loop at its next test.
        if (pumpFirst)
            static_cast<void>(window.PumpMessages());
        // A late frame keeps its FRAME's time: the next delta covers it all.
        const float delta = scriptHost.FrameDue() ? clock.Tick() : 0.0f;
        scriptHost.SetClientSize(window.ClientWidth(), window.ClientHeight());
        scriptHost.SendFrame(delta);
    };
    while (window.PumpMessages()) {
        const bool inStep = !overlap.Overlapped() && scriptHost.FrameDue();
        if (inStep)
            sendFrame(false);
        const Clock::time_point sent = Clock::now();
        scriptHost.FinishFrame();
        if (inStep && scriptHost.FrameDue())
            overlap.AnsweredInStep(Clock::now() - sent);
        if (audio)
            audio->Pump();
        if (reloading) {
            const bool stuck = scriptHost.StuckFor().has_value();
            if (buildWatch.NewBuild()) {
                buildPending = true;
                buildSeenAt = Clock::now();
            } else if (buildPending && !stuck && Clock::now() - buildSeenAt >= kTakeBuildWithin) {
                buildPending = false;
            }
            if (buildPending && (stuck || replaceFailed)) {
                buildPending = false;
                replaceFailed = !ReplaceStuckGame(scriptConfig);
                overlap = FrameSendTiming{};
                errorsSeen = 0;
                banner.Remove(kStuckKey);
                if (replaceFailed)
                    for (const std::string& message : StartFailureMessages())
                        banner.Show(message, Clock::time_point::max());
                else
                    banner.Clear();
            }
        }
        const Clock::time_point now = Clock::now();
        if (scriptHost.SpeaksSecondLevel()) {
            if (!scriptHost.ExitMessage().empty()) {
                banner.Show(scriptHost.ExitMessage(), Clock::time_point::max());
            } else if (scriptHost.ErrorCount() != errorsSeen) {
                errorsSeen = scriptHost.ErrorCount();
                banner.Show(scriptHost.LastError(), now + kErrorShown);
            }
            ShowFileErrors(banner, scriptHost.TakeFileErrors());
            ShowFileErrors(banner, std::exchange(soundErrors, {}));
            if (const std::optional<std::chrono::seconds> stuck = scriptHost.StuckFor())
                banner.Show(kStuckKey,
                            "The game has not finished its frame for " + std::to_string(stuck->count()) +
                                " s (it may be stuck in Update).",
                            Clock::time_point::max());
            else
                banner.Remove(kStuckKey);
        } else {
            static_cast<void>(scriptHost.TakeFileErrors());
            soundErrors.clear();
        }
        renderer.Clear(kBackground);
        renderer.Draw(scriptHost.DrawCommands());
        banner.Draw(renderer, window.ClientWidth(), window.ClientHeight(), now);
        // Game.Quit: this frame is the last; no FRAME follows it.
        const bool quitting = scriptHost.QuitRequested();
        if (overlap.Overlapped() && !quitting) {
            sendFrame(true);
            overlap.FrameOverlapped();
        }
        renderer.Present();
        if (std::optional<std::string> title = scriptHost.TakeTitle())
            window.SetTitle(*title);
        if (quitting)
            break;
        if (period == Clock::duration::zero()) {
            scriptHost.ReadUntil(Clock::now() + kFramePause);
        } else {
            deadline += period;
            if (const Clock::time_point later = Clock::now(); deadline < later)
                deadline = later;
            scriptHost.ReadUntil(deadline);
        }
    }

    // The engine's word on the audio device comes before the game's last ones.
    if (audio)
        audio->AwaitDevice();
    scriptHost.Shutdown();
    audio.reset();
    return 0;
}

} // namespace Vantorel
