#pragma once

#include <filesystem>

namespace Vantorel {

// The full path of the running executable, of any length; empty when the
// platform cannot tell.
std::filesystem::path GetExecutablePath();

} // namespace Vantorel
