#pragma once

#include "platform/Drawing.h"
#include "scripting/ScriptHostConfig.h"

#include <memory>
#include <vector>

namespace Vantorel {

class ScriptHostProcess;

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
    // Sends START and waits (bounded) for STARTED; the run goes on either way.
    void Begin();
    // One frame's exchange; DrawCommands then holds this frame's rectangles.
    void Update(float deltaSeconds);
    // Valid and unchanged until the next Update.
    const std::vector<RectCommand>& DrawCommands() const;
    // Ends the script host; a second call does nothing.
    void Shutdown();

  private:
    std::unique_ptr<ScriptHostProcess> process;
};

} // namespace Vantorel
