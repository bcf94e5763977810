#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace Vantorel {

// Notices a new build of one file (the game's assembly): a change of its size
// or time since it was last seen, which then holds still for the settle time,
// so a build still being written is not taken. Looks at the file at most once
// per poll interval; a file that is missing or cannot be read is no build.
// Never throws.
class BuildWatch {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds kPollInterval{250};
    static constexpr std::chrono::milliseconds kSettleTime{300};

    BuildWatch() = default;
    explicit BuildWatch(std::filesystem::path file, Clock::time_point now = Clock::now());

    // True once the file has changed since it was seen and held still for the
    // settle time; it is then seen, so each build is told once.
    bool NewBuild(Clock::time_point now = Clock::now());

  private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time{};
        bool operator==(const Stamp&) const = default;
    };
    std::optional<Stamp> Look() const;

    std::filesystem::path file;
    std::optional<Stamp> seen;
    std::optional<Stamp> changed; // the newer stamp, while it settles
    Clock::time_point changedAt{};
    Clock::time_point lookedAt{};
    bool looked = false;
};

} // namespace Vantorel
