/*
 * Gathers from a loaded project what starting its script host needs: three values are taken as
 * they stand, and the host's path is resolved from the root.
 */
#include "scripting/ScriptHostConfig.h"

#include "project/ProjectConfig.h"
#include "project/ScriptHostLocation.h"

namespace Vantorel {

ScriptHostConfig MakeScriptHostConfig(const ProjectConfig& config)
{
    ScriptHostConfig scriptConfig;
    scriptConfig.projectRoot = config.projectRoot;
    scriptConfig.assemblyPath = config.assemblyPath;
    scriptConfig.scriptHostPath = ResolveScriptHostPath(config.projectRoot);
    scriptConfig.mainClass = config.mainClass;
    return scriptConfig;
}

} // namespace Vantorel
