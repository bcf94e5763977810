#pragma once

#include <string>

namespace Vantorel {

// One line per call: "[Info] " / "[Warn] " on standard output, "[Error] " on
// standard error, the message unchanged, flushed before the call returns.
void LogInfo(const std::string& message);
void LogWarn(const std::string& message);
void LogError(const std::string& message);

} // namespace Vantorel
