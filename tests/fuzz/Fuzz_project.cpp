// The project file readers on any bytes: every key, both value kinds, and
// the framework reader of the game's .csproj.
#include "project/BuildFolders.h"
#include "project/ProjectFile.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"name", "mainClass", "mainAssembly", "title"}) {
        const std::string value = Vantorel::ReadStringField(text, key, "fallback");
        // A found value lies inside the text and holds no double quote.
        if (value != "fallback" && (value.size() > size || value.find('"') != std::string::npos))
            __builtin_trap();
    }
    for (const char* key : {"width", "height"}) {
        try {
            (void)Vantorel::ReadIntField(text, key, 1280);
        } catch (const std::out_of_range&) {
            // the one exception the reader may raise: a number above 32 bits
        }
    }
    // A framework found is a plain name taken from the text.
    const std::string framework = Vantorel::ReadTargetFramework(text);
    if (framework.size() > 64 || framework.find_first_of("<>;$/ \t\r\n") != std::string::npos ||
        (!framework.empty() && text.find(framework) == std::string::npos))
        __builtin_trap();
    return 0;
}
