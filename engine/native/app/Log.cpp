#include "app/Log.h"

#include <iostream>

namespace Vantorel {

void LogInfo(const std::string& message)
{
    std::cout << "[Info] " << message << std::endl;
}

void LogWarn(const std::string& message)
{
    // Warnings go to standard output on purpose: only errors use standard error.
    std::cout << "[Warn] " << message << std::endl;
}

void LogError(const std::string& message)
{
    std::cerr << "[Error] " << message << std::endl;
}

} // namespace Vantorel
