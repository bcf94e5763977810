/*
 * Swaps the buffers of std::cout and std::cerr for counting ones in memory, and the destructor
 * puts the old ones back.
 */
#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Captures what is written to std::cout and std::cerr while it lives, and
// counts the flushes each stream receives.
class StreamCapture {
public:
    StreamCapture() : oldOut(std::cout.rdbuf(&out)), oldErr(std::cerr.rdbuf(&err)) {}
    ~StreamCapture()
    {
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
    }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    std::string Out() const { return out.str(); }
    std::string Err() const { return err.str(); }
    int OutFlushes() const { return out.flushes; }
    int ErrFlushes() const { return err.flushes; }

private:
    struct CountingBuffer : std::stringbuf {
        int flushes = 0;
        // A flush of the stream ends up here. std::cerr normally flushes after each insertion, so
        // its count grows without std::endl.
        int sync() override
        {
            ++flushes;
            return std::stringbuf::sync();
        }
    };

    // Declared before the old pointers, so both buffers exist when the constructor hands out their
    // addresses.
    CountingBuffer out;
    CountingBuffer err;
    std::streambuf* oldOut;
    std::streambuf* oldErr;
};
