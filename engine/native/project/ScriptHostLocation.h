#pragma once

#include <filesystem>

namespace Vantorel {

// The script host assembly, Vantorel.ScriptHost.dll: the first that exists of
// <executable folder>/ScriptHost/, <working folder>/<build output>/ and
// <project root>/../../<build output>/ (build output being
// engine/csharp/ScriptHost/bin/Debug/net8.0), made weakly canonical. When none
// exists, the working-folder candidate as composed. Logs nothing; throws the
// file-system errors of the calls it makes.
std::filesystem::path ResolveScriptHostPath(const std::filesystem::path& projectRoot);

} // namespace Vantorel
