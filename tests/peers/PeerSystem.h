#pragma once

// What the protocol peer needs from its operating system, kept small so the
// peer's behaviours (Peer.cpp) are written once in standard C++. One file per
// system implements it: posix/PeerSystem.cpp and win32/PeerSystem.cpp. Every
// text here is UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PeerSystem {

// The peer's entry, called by the system's main with the arguments as given
// and, where the system can tell, the descriptors above 2 that were open at
// start ("3,7"; nullopt where there are none to speak of).
int RunPeer(const std::vector<std::string>& arguments, const std::optional<std::string>& inherited);

// The value of an environment variable; nullopt when it is not set.
std::optional<std::string> Env(const char* name);

// Sends text to standard output in one write call (repeated only for what a
// partial write left). Ends the peer with exit code 0 when the engine has gone.
void Send(std::string_view text);

// One write of text to standard output; false when it failed.
bool TrySend(std::string_view text);

// One write of text to standard error; the result is not looked at.
void SendError(std::string_view text);

// Blocks until input arrives: the number of bytes read into buffer, 0 at the
// end of the input.
std::size_t ReadInput(char* buffer, std::size_t size);

// Waits up to timeoutMs for input: the number of bytes read, 0 at the end of
// the input, -1 when nothing came.
long ReadInputFor(char* buffer, std::size_t size, int timeoutMs);

// Makes the input pipe as small as the system allows, so the engine's writes
// meet a full pipe soon. Does nothing where a reader cannot size the pipe.
void ShrinkInputPipe();

// Ignores every signal that can be ignored. Nothing on a system without them.
void IgnoreEverySignal();

// Opens the record file for appending; lines are then written whole, one
// write each, so the record survives the peer's sudden end.
void OpenRecord(const std::string& path);
void AppendRecord(std::string_view line);

std::string CurrentFolder();
long ProcessId();

// Starts a process of the peer's own that sleeps milliseconds and then exits
// 0, holding the peer's standard streams; ignoreTerm makes it ignore SIGTERM
// where there is one. Its process id, or -1 when it could not be started.
long StartSleeper(int milliseconds, bool ignoreTerm);

// Whether the Bench behaviour records each FRAME line it receives.
extern const bool kBenchRecordsFrames;

// Ends the peer at once with code, without running any clean-up.
[[noreturn]] void ExitNow(int code);

} // namespace PeerSystem
