/*
 * Polls one file's size and write time, and reports a change once later looks still find the same
 * new stamp after the settle time.
 */
#include "project/BuildWatch.h"

#include <system_error>
#include <utility>

namespace Vantorel {

BuildWatch::BuildWatch(std::filesystem::path watched, Clock::time_point now) : file(std::move(watched))
{
    // A file missing here leaves seen empty, so its first appearance counts as a change.
    seen = Look();
    lookedAt = now;
    looked = true;
}

std::optional<BuildWatch::Stamp> BuildWatch::Look() const
{
    if (file.empty())
        return std::nullopt;
    std::error_code error;
    // A FIFO or device in the build's place is no build, and is never opened.
    if (!std::filesystem::is_regular_file(file, error) || error)
        return std::nullopt;
    Stamp stamp;
    stamp.size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    stamp.time = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return stamp;
}

bool BuildWatch::NewBuild(Clock::time_point now)
{
    if (looked && now - lookedAt < kPollInterval)
        return false;
    lookedAt = now;
    looked = true;
    const std::optional<Stamp> stamp = Look();
    // A file that vanishes or returns to the seen stamp loses its pending change, so settling
    // starts over.
    if (!stamp || stamp == seen) {
        changed.reset();
        return false;
    }
    if (stamp != changed) {
        changed = stamp;
        changedAt = now;
        return false;
    }
    // Stamp first found at 0 ms: the look at 250 waits, the one at 500 reports.
    if (now - changedAt < kSettleTime)
        return false;
    seen = stamp;
    changed.reset();
    return true;
}

} // namespace Vantorel
