#include "app/Application.h"
#include "app/Log.h"

#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    const std::filesystem::path projectFolder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path("samples/BasicGame");
    // The one boundary for what nothing below handles (a file-system error
    // while the script host is located, memory exhaustion): one line, exit
    // code 1, and the Application's destructor still ends the script host.
    try {
        Vantorel::Application application;
        return application.Run(projectFolder);
    } catch (const std::exception& exception) {
        Vantorel::LogError(exception.what());
        return 1;
    }
}
