#include "app/Application.h"
#include "app/Arguments.h"
#include "app/Log.h"
#include "platform/ProcessEnvironment.h"
#include "scripting/DotnetHost.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

void PrintUsage()
{
    const std::string dotnet = Vantorel::DotnetHostFileName();
    std::cout << "Usage: vantorel [project-folder]\n"
                 "       vantorel path/to/project.json\n"
                 "       vantorel project-folder --assembly path/to/Game.dll\n"
                 "       vantorel --help | -h\n"
                 "\n"
                 "Runs the game project in project-folder (default: samples/BasicGame). Its\n"
                 "project.json names the game assembly and its main class. A path whose last\n"
                 "part is project.json and that is not a folder means the folder holding it.\n"
                 "--assembly runs the given build of the game instead of project.json's\n"
                 "mainAssembly (dotnet run passes the one it has just built); a relative path\n"
                 "is taken from the current folder. Other arguments after the folder are ignored.\n"
                 "\n"
                 "The script host, Vantorel.ScriptHost.dll, is the first found of:\n"
                 "  <folder of vantorel>/ScriptHost/\n"
                 "  engine/csharp/ScriptHost/bin/Debug/net8.0/ below the current folder\n"
                 "  engine/csharp/ScriptHost/bin/Debug/net8.0/ two levels above the project folder\n"
                 "The .NET host is the first found of DOTNET_ROOT/"
              << dotnet << ", USERPROFILE/.dotnet/" << dotnet
              << ",\n"
                 "else dotnet on PATH.\n"
                 "\n"
                 "Environment:\n"
                 "  DOTNET_ROOT      a folder holding the .NET host to use\n"
                 "  USERPROFILE      a folder whose .dotnet folder holds the .NET host\n"
                 "  SDL_VIDEODRIVER  (Linux) the SDL video driver to use (x11, wayland, ...);\n"
                 "                   without it the window goes to WAYLAND_DISPLAY or DISPLAY\n"
                 "\n"
                 "Exit code: 0 after the window was closed, 1 when start-up failed.\n"
              << std::flush;
}

} // namespace

int main(int argc, char** argv)
{
    // First of all: a standard stream the engine was started without would
    // be taken by the next file opened (the display connection), and the log
    // lines would go into it.
    std::string reason;
    if (!Vantorel::OpenMissingStandardStreams(reason)) {
        Vantorel::LogError("Could not open the null device for a missing standard stream: " + reason);
        return 1;
    }
    // The one boundary for what nothing below handles (a file-system error
    // while the script host is located, memory exhaustion): one line, exit
    // code 1, and the Application's destructor still ends the script host.
    try {
        const Vantorel::Arguments arguments =
            Vantorel::ParseArguments(Vantorel::CommandLineArguments(argc, argv));
        if (arguments.help) {
            PrintUsage();
            return 0;
        }
        if (!arguments.error.empty()) {
            Vantorel::LogError(arguments.error);
            return 1;
        }
        Vantorel::Application application;
        return application.Run(arguments.projectFolder, arguments.assembly);
    } catch (const std::exception& exception) {
        Vantorel::LogError(exception.what());
        return 1;
    }
}
