/*
 * Passes each call on to a process object held by unique pointer, so users of the class depend on
 * none of the pipe and child handling behind it. The object exists from construction on, which
 * lets the queries be called before Start. Frame calls run SendFrame, ReadUntil, FinishFrame, or
 * Update for both ends at once.
 */
#include "scripting/ScriptHost.h"

#include "scripting/ScriptHostProcess.h"

namespace Vantorel {

ScriptHost::ScriptHost() : process(std::make_unique<ScriptHostProcess>()) {}

// Defined here, where ScriptHostProcess is a complete type, because the unique pointer cannot
// delete an incomplete one.
ScriptHost::~ScriptHost()
{
    Shutdown();
}

void ScriptHost::Replace()
{
    process->Shutdown();
    // The old object is destroyed here, so references obtained earlier from DrawCommands,
    // StartupErrors, LastError, ExitMessage or Failure dangle; copy what is still needed first.
    process = std::make_unique<ScriptHostProcess>();
}

bool ScriptHost::Start(const ScriptHostConfig& config)
{
    return process->Start(config);
}

void ScriptHost::Begin(const FontAdvances& font)
{
    process->Begin(font);
}

bool ScriptHost::FrameDue() const
{
    return process->FrameDue();
}

bool ScriptHost::QuitRequested() const
{
    return process->QuitRequested();
}

void ScriptHost::SetClientSize(std::int32_t width, std::int32_t height)
{
    process->SetClientSize(width, height);
}

void ScriptHost::SetSoundHandler(std::function<void(const SoundRequest&)> handler)
{
    process->SetSoundHandler(std::move(handler));
}

const std::vector<std::string>& ScriptHost::StartupErrors() const
{
    return process->StartupErrors();
}

std::vector<FileError> ScriptHost::TakeFileErrors()
{
    return process->TakeFileErrors();
}

std::optional<std::chrono::seconds> ScriptHost::StuckFor() const
{
    return process->StuckFor();
}

std::optional<std::string> ScriptHost::TakeTitle()
{
    return process->TakeTitle();
}

void ScriptHost::Update(float deltaSeconds)
{
    process->Update(deltaSeconds);
}

void ScriptHost::SendFrame(float deltaSeconds)
{
    process->SendFrame(deltaSeconds);
}

void ScriptHost::ReadUntil(std::chrono::steady_clock::time_point until)
{
    process->ReadUntil(until);
}

// Needed even when ReadUntil has already read END_FRAME: only this step clears the frame in
// flight, and until then SendFrame sends nothing.
void ScriptHost::FinishFrame()
{
    process->FinishFrame();
}

const DrawList& ScriptHost::DrawCommands() const
{
    return process->DrawCommands();
}

bool ScriptHost::SpeaksSecondLevel() const
{
    return process->SpeaksSecondLevel();
}

std::uint64_t ScriptHost::ErrorCount() const
{
    return process->ErrorCount();
}

const std::string& ScriptHost::LastError() const
{
    return process->LastError();
}

const std::string& ScriptHost::ExitMessage() const
{
    return process->ExitMessage();
}

const std::string& ScriptHost::Failure() const
{
    return process->Failure();
}

void ScriptHost::Shutdown()
{
    if (process)
        process->Shutdown();
}

} // namespace Vantorel
