// Executable path on Linux: /proc/self/exe, read with a buffer that grows
// until the link fits, so paths longer than PATH_MAX work too.
#include "platform/ExecutablePath.h"

#include <string>
#include <unistd.h>

namespace Vantorel {

std::filesystem::path GetExecutablePath()
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        // readlink truncates silently; a result that fills the buffer may be cut.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return std::filesystem::path(buffer);
        }
        if (buffer.size() > (std::size_t{1} << 24))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace Vantorel
