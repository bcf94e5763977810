/*
 * Feeds bytes to a LineFramer and compares the lines that come out. Bytes go in through Append in
 * pieces of any size, and NextLine is then called until it returns false; what has no line feed
 * yet stays inside and counts in PendingSize. The tests cover line endings, arbitrary splits and
 * the length limit.
 */
#include "scripting/LineFramer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Vantorel;

namespace {

// Copies each view into a string of its own, so the result does not depend on the framer's storage
// after the next call.
std::vector<std::string> Drain(LineFramer& framer)
{
    std::vector<std::string> lines;
    std::string_view line;
    while (framer.NextLine(line))
        lines.emplace_back(line);
    return lines;
}

std::vector<std::string> Frame(std::string_view bytes)
{
    LineFramer framer;
    framer.Append(bytes);
    return Drain(framer);
}

using Lines = std::vector<std::string>;

} // namespace

TEST(LineFramer, SplitsAtLineFeedsAndRemovesOneCarriageReturn)
{
    // The last row gives its lengths, 9 and 8, because a plain literal would end at the embedded
    // zero byte.
    const std::pair<std::string, Lines> cases[] = {
        {"READY\n", {"READY"}},
        {"READY\r\n", {"READY"}},
        {"READY\r\r\n", {"READY\r"}},      // only one carriage return is removed
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\rb\n", {"a\rb"}},              // a carriage return inside stays
        {"  spaced  \n", {"  spaced  "}},
        {"one\ntwo\r\nthree", {"one", "two"}}, // the tail waits for its line feed
        {"no line feed at all", {}},
        {std::string("bin\0ary\xFF\n", 9), {std::string("bin\0ary\xFF", 8)}},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(Frame(bytes), expected) << bytes;
}

TEST(LineFramer, IncompleteTailIsKeptForTheNextAppend)
{
    LineFramer framer;
    framer.Append("RECT|1|2|3");
    EXPECT_EQ(Drain(framer), Lines{});
    EXPECT_EQ(framer.PendingSize(), 10u);
    // The carriage return arrives before its line feed, so it has to wait with the tail and is
    // removed once the next piece completes the line.
    framer.Append("|4|5|6|7\r");
    EXPECT_EQ(Drain(framer), Lines{});
    framer.Append("\nEND_FRAME\nRE");
    EXPECT_EQ(Drain(framer), (Lines{"RECT|1|2|3|4|5|6|7", "END_FRAME"}));
    EXPECT_EQ(framer.PendingSize(), 2u);
    framer.Append("ADY\n");
    EXPECT_EQ(Drain(framer), Lines{"READY"});
    EXPECT_EQ(framer.PendingSize(), 0u);
}

TEST(LineFramer, AnySplitOfTheBytesGivesTheSameLines)
{
    std::string stream;
    Lines expected;
    for (int i = 0; i < 300; ++i) {
        const std::string line = "RECT|" + std::to_string(i) + "|2|3|4|5|6|7";
        expected.push_back(line);
        // Every third line ends in two bytes, so a split can also fall between the carriage return
        // and the line feed.
        stream += line + (i % 3 == 0 ? "\r\n" : "\n");
    }
    // The fixed seed gives the same splits on each run, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 50; ++round) {
        LineFramer framer;
        Lines got;
        std::size_t at = 0;
        while (at < stream.size()) {
            // A piece is 0 to 599 bytes: it may be empty, cut a line of about 20 bytes, or hold
            // many lines.
            const std::size_t piece = std::min<std::size_t>(stream.size() - at, random() % 600);
            framer.Append(std::string_view(stream).substr(at, piece));
            at += piece;
            for (auto& line : Drain(framer))
                got.push_back(std::move(line));
        }
        ASSERT_EQ(got, expected) << "round " << round;
    }
}

TEST(LineFramer, OverLongLineIsDroppedAndFramingResumes)
{
    LineFramer framer;
    framer.Append("READY\n");
    const std::string piece(512 * 1024, 'x');
    std::size_t sent = 0;
    Lines got;
    // Runs until the line is more than one whole piece past the limit, so the framer has to drop
    // it while it is still growing.
    while (sent <= LineFramer::kMaxLineLength + piece.size()) {
        framer.Append(piece);
        sent += piece.size();
        for (auto& line : Drain(framer))
            got.push_back(std::move(line));
        // Memory stays bounded however long the line grows.
        ASSERT_LE(framer.PendingSize(), LineFramer::kMaxLineLength + piece.size());
    }
    // The bytes up to the first line feed still belong to the dropped line and must not come out
    // as a line of their own.
    framer.Append("tail of the long line\r\nEND_FRAME\n");
    for (auto& line : Drain(framer))
        got.push_back(std::move(line));
    EXPECT_EQ(got, (Lines{"READY", "END_FRAME"}));
}

TEST(LineFramer, LongestAllowedLineStillArrives)
{
    LineFramer framer;
    // "LOG|Info|" is 9 bytes, so the line is exactly kMaxLineLength long. The line feed comes
    // separately and does not count towards the limit.
    const std::string line = "LOG|Info|" + std::string(LineFramer::kMaxLineLength - 9, 'y');
    framer.Append(line);
    framer.Append("\n");
    const Lines got = Drain(framer);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), LineFramer::kMaxLineLength);
}
