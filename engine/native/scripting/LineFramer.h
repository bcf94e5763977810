#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Vantorel {

// Splits the bytes received from the script host into lines. A line ends at a
// line feed; one carriage return before it is removed. Bytes not yet followed
// by a line feed wait for the next Append. Work is linear in the bytes
// received, however they are cut into pieces.
class LineFramer {
  public:
    // A line longer than this is dropped whole, so a peer that never sends a
    // line feed cannot make the engine hold unbounded memory.
    static constexpr std::size_t kMaxLineLength = std::size_t{8} << 20;

    void Append(std::string_view bytes);

    // The next complete line, if there is one. The view stays valid until the
    // next call of Append or NextLine.
    bool NextLine(std::string_view& line);

    // Bytes received and not yet given out as a line.
    std::size_t PendingSize() const { return buffer.size() - consumed; }

  private:
    std::string buffer;
    std::size_t consumed = 0; // bytes at the front already given out
    std::size_t scanned = 0;  // bytes before this hold no line feed past `consumed`
    bool discarding = false;  // inside an over-long line: drop up to its line feed
};

} // namespace Vantorel
