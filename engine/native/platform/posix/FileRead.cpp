// Whole-file reads on POSIX: open(O_NONBLOCK) so a FIFO without a writer does
// not block, fstat on the descriptor (no race with a rename), read to the end.
// Limits: a file that grows past the limit while read is refused as too large.
#include "platform/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantorel {

FileReadError ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes,
                            std::vector<std::uint8_t>& data)
{
    data.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? FileReadError::NotFound
               : errno == EISDIR                                            ? FileReadError::NotAFile
                                                                            : FileReadError::Unreadable;
    struct stat info {};
    FileReadError result = FileReadError::None;
    if (fstat(fd, &info) != 0) {
        result = FileReadError::Unreadable;
    } else if (!S_ISREG(info.st_mode)) {
        result = FileReadError::NotAFile;
    } else if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        result = FileReadError::TooLarge;
    } else {
        // The size is a hint: read until the end, one byte past the limit at most.
        data.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t done = 0;
        for (;;) {
            if (done == data.size()) {
                if (data.size() > maxBytes)
                    break;
                data.resize(std::min(maxBytes + 1, data.size() * 2));
            }
            const ssize_t count = read(fd, data.data() + done, data.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                result = FileReadError::Unreadable;
                break;
            }
            if (count == 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        data.resize(done);
        if (result == FileReadError::None && done > maxBytes)
            result = FileReadError::TooLarge;
    }
    close(fd);
    if (result != FileReadError::None)
        data.clear();
    return result;
}

} // namespace Vantorel
