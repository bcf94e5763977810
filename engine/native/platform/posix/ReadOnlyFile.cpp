/*
 * Holds one regular file open so that callers can read any byte range of it. Open records the
 * descriptor and its size only once every check has passed, so after a failed Open the object is
 * closed. ReadAt passes its own offset to pread and moves no shared file position, and Close may
 * be repeated because it resets the handle to -1.
 */
#include "platform/ReadOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantorel {

ReadOnlyFile::~ReadOnlyFile()
{
    Close();
}

bool ReadOnlyFile::Open(const std::filesystem::path& path, OpenError& error)
{
    Close();
    // O_NONBLOCK: opening a FIFO without a writer must not wait for one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno == ENOENT || errno == ENOTDIR ? OpenError::NotFound
                : errno == EISDIR                   ? OpenError::NotAFile
                                                    : OpenError::CannotRead;
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = OpenError::CannotRead;
        close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = OpenError::NotAFile;
        close(fd);
        return false;
    }
    handle = fd;
    size = static_cast<std::uint64_t>(info.st_size);
    error = OpenError::None;
    return true;
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const
{
    if (handle < 0)
        return false;
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            pread(static_cast<int>(handle), bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before count bytes arrived, which fails like a read error; the
        // buffer may by then hold a partial result.
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

void ReadOnlyFile::Close()
{
    if (handle >= 0)
        close(static_cast<int>(handle));
    handle = -1;
    size = 0;
}

} // namespace Vantorel
