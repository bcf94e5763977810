/*
 * Feeds single protocol lines to the engine's line handler and number readers, and compares the
 * resulting state and captured output with expected values worked out by hand. Most handler tests
 * follow one path: set up a ProtocolState, open a StreamCapture, call HandleLine, then look at the
 * state's lists and flags. The rectangle tests instead set the quick readers against
 * RectLine::ReadGeneral, which serves as the reference. What a line does depends on what earlier
 * lines left in the state, so the tests set offered, answered and agreed before the first line
 * they handle. One test swaps the process-wide locale and must put it back for the others.
 */
#include "scripting/Protocol.h"
#include "scripting/RectLine.h"

#include "StreamCapture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <optional>
#include <vector>

using namespace Vantorel;

namespace {

// What one line did, starting from a default state: the state it left behind and the text it sent
// to each stream.
struct HandledLine {
    ProtocolState state;
    std::string out;
    std::string err;
};

// Each call gets its own state and its own capture, so no case sees flags, rectangles or log
// history from another. The capture has to be open before HandleLine runs, and its text is copied
// into the result before it goes out of scope.
HandledLine Handle(std::string_view line)
{
    HandledLine result;
    StreamCapture capture;
    HandleLine(result.state, line);
    result.out = capture.Out();
    result.err = capture.Err();
    return result;
}

// Compares with ==, so -0.0 equals 0.0 and a NaN equals nothing, not even itself. Alpha is left
// out as well. Tests that care about a sign, a NaN or alpha check it on their own.
bool SameCommand(const RectCommand& a, const RectCommand& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.color.r == b.color.r &&
           a.color.g == b.color.g && a.color.b == b.color.b;
}

} // namespace

// A state token is recognised without any negotiation and leaves no other trace: nothing is logged
// and no rectangle appears.
TEST(HandleLine, TokensSetTheirFlagOnly)
{
    auto ready = Handle("READY");
    EXPECT_TRUE(ready.state.ready);
    EXPECT_FALSE(ready.state.started);
    EXPECT_FALSE(ready.state.frameEnded);

    auto started = Handle("STARTED");
    EXPECT_TRUE(started.state.started);
    EXPECT_FALSE(started.state.ready);

    auto ended = Handle("END_FRAME");
    EXPECT_TRUE(ended.state.frameEnded);
    EXPECT_FALSE(ended.state.ready);

    // Looped over by pointer, so the three results are not copied.
    for (const auto* handled : {&ready, &started, &ended}) {
        EXPECT_EQ(handled->out, "");
        EXPECT_EQ(handled->err, "");
        EXPECT_TRUE(handled->state.drawList.rects.empty());
    }
}

// One input line and the exact text expected on each stream, final newline included.
struct LogCase {
    std::string line;
    std::string out;
    std::string err;
};

TEST(HandleLine, LogErrorAndOtherLines)
{
    // Only the second bar of a LOG line separates, so "LOG|Info|a|b" keeps "a|b" as its message.
    // An unknown or empty level falls back to Info. Error text goes to the error stream, the rest
    // to standard output. A line that matches no known form is logged as Info with the
    // [ScriptHost] mark, while an empty line vanishes.
    const LogCase cases[] = {
        {"LOG|Warn|disk low", "[Warn] disk low\n", ""},
        {"LOG|Error|boom", "", "[Error] boom\n"},
        {"LOG|Info|a|b", "[Info] a|b\n", ""},
        {"LOG||x", "[Info] x\n", ""},
        {"LOG|warn|x", "[Info] x\n", ""}, // level is case-sensitive
        {"LOG|Debug|x", "[Info] x\n", ""},
        {"LOG|Warn|", "[Warn] \n", ""},
        {"LOG|Warn", "", ""}, // no second bar: dropped
        {"LOG|", "", ""},
        {"ERROR|bad thing", "", "[Error] bad thing\n"},
        {"ERROR|", "", "[Error] \n"},
        {"ERROR|a|b", "", "[Error] a|b\n"},
        {"ERROR", "[Info] [ScriptHost] ERROR\n", ""},
        {"LOG", "[Info] [ScriptHost] LOG\n", ""},
        {"READY ", "[Info] [ScriptHost] READY \n", ""}, // tokens are whole lines
        {"ready", "[Info] [ScriptHost] ready\n", ""},
        {" END_FRAME", "[Info] [ScriptHost]  END_FRAME\n", ""},
        {"hello", "[Info] [ScriptHost] hello\n", ""},
        {"Unhandled exception. System.Exception: x",
         "[Info] [ScriptHost] Unhandled exception. System.Exception: x\n", ""},
        {"", "", ""},
        {"\r", "[Info] [ScriptHost] \r\n", ""}, // a lone CR left in a line is just text here
    };
    for (const auto& c : cases) {
        const auto handled = Handle(c.line);
        EXPECT_EQ(handled.out, c.out) << c.line;
        EXPECT_EQ(handled.err, c.err) << c.line;
        // A near miss such as "READY " or " END_FRAME" must not set the flag it resembles.
        EXPECT_FALSE(handled.state.ready || handled.state.started || handled.state.frameEnded) << c.line;
        EXPECT_TRUE(handled.state.drawList.rects.empty()) << c.line;
    }
}

// The line is a std::string, not a C string, so that a row can hold a NUL byte in the middle of a
// field.
struct RectCase {
    std::string line;
    RectCommand expected;
};

TEST(HandleLine, RectLinesAppendCommands)
{
    // A field is read as far as it makes sense and the rest is ignored: "12.5px" gives 12.5, and
    // "0x" gives 0 because no hex digit follows. Positions accept hex and infinity; channels are
    // decimal integers, so "5.9" gives 5. A channel keeps its low 8 bits: 300 - 256 = 44, -1
    // becomes 255, 256 becomes 0. The row with "\0" passes its length, 23, since a plain literal
    // would end at the NUL.
    const RectCase cases[] = {
        {"RECT|10|20|30|40|255|0|0", {10, 20, 30, 40, {255, 0, 0}}},
        {"RECT|10|20|30|40|255|0|0|", {10, 20, 30, 40, {255, 0, 0}}}, // trailing bar
        {"RECT|1.5|2.25|3|4|300|-1|256", {1.5f, 2.25f, 3, 4, {44, 255, 0}}},
        {"RECT|12.5px| 5|-3.5e1|0x10|5.9|+7|  -2", {12.5f, 5, -35, 16, {5, 7, 254}}},
        {"RECT|inf|-INFINITY|1e-3|0x1p-2|0|0|0",
         {std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(),
          0.001f,
          0.25f,
          {0, 0, 0}}},
        {"RECT|0x|.5|5.|1E+2|2147483647|-2147483648|0", {0, 0.5f, 5, 100, {255, 0, 0}}},
        {"RECT|\t\n\v\f\r 9|0|0|0|0|0|0", {9, 0, 0, 0, {0, 0, 0}}},
        {std::string("RECT|1\0junk|2|3|4|5|6|7", 23), {1, 2, 3, 4, {5, 6, 7}}},
    };
    for (const auto& c : cases) {
        const auto handled = Handle(c.line);
        // Stops the test here on failure, because the next check indexes the first rectangle.
        ASSERT_EQ(handled.state.drawList.rects.size(), 1u) << c.line;
        EXPECT_TRUE(SameCommand(handled.state.drawList.rects[0], c.expected)) << c.line;
        EXPECT_EQ(handled.out, "") << c.line;
        EXPECT_EQ(handled.err, "") << c.line;
    }

    // Checked apart from the table because a NaN compares unequal to itself, which SameCommand
    // would report as a difference. The form with a payload in brackets is accepted too.
    const auto nan = Handle("RECT|nan|NAN(123)|0|0|0|0|0");
    ASSERT_EQ(nan.state.drawList.rects.size(), 1u);
    EXPECT_TRUE(std::isnan(nan.state.drawList.rects[0].x));
    EXPECT_TRUE(std::isnan(nan.state.drawList.rects[0].y));
}

TEST(HandleLine, MalformedRectLinesAreDroppedSilently)
{
    // One bad field or a wrong part count drops the whole rectangle; no partial command and no log
    // line comes out. Out-of-range values are refused and not clamped, and that includes "1e-50",
    // which would otherwise turn into zero. Empty fields do not count as zero either. In the row
    // with the NUL, the space after "\0" also keeps the escape apart from the digit: "\01" would
    // be a single character.
    const std::string cases[] = {
        "RECT|10|20|30|40|255|0",     // seven parts
        "RECT|10|20|30|40|255|0|0|9", // nine parts
        "RECT|10|20|30|40|255|0|0||", // trailing empty part makes nine
        "RECT|",
        "RECT|||||||",
        "RECT|x|20|30|40|255|0|0", // no number at the start
        "RECT|10|20|30|40|red|0|0",
        "RECT|10|20|30|40| |0|0",
        "RECT|1e39|20|30|40|0|0|0", // beyond float range
        "RECT|10|-1e39|30|40|0|0|0",
        "RECT|10|20|1e-50|40|0|0|0",       // too small for a float
        "RECT|10|20|30|40|2147483648|0|0", // beyond 32-bit integer range
        "RECT|10|20|30|40|0|-2147483649|0",
        "RECT|10|20|30|40|0|0|99999999999999999999",
        "RECT|+-5|20|30|40|0|0|0",
        "RECT|10|20|30|40|0|0|+-5",
        "RECT|10|20|30|40|0|0|+",
        "RECT|--1|20|30|40|0|0|0",
        std::string("RECT|\0 1|2|3|4|5|6|7", 20), // the field ends, for a C string, before any digit
        "RECT" + std::string(10000, '|'),
    };
    for (const auto& line : cases) {
        const auto handled = Handle(line);
        // The failure message is cut to 60 characters, since the last case is ten thousand bars
        // long.
        EXPECT_TRUE(handled.state.drawList.rects.empty()) << line.substr(0, 60);
        EXPECT_EQ(handled.out, "") << line.substr(0, 60);
        EXPECT_EQ(handled.err, "") << line.substr(0, 60);
    }
}

TEST(HandleLine, RectsAccumulateInArrivalOrderAcrossLines)
{
    // One state is shared by all the lines here, unlike in Handle, because the point is what
    // builds up between them.
    ProtocolState state;
    StreamCapture capture;
    HandleLine(state, "RECT|1|1|1|1|1|1|1");
    HandleLine(state, "LOG|Info|between");
    // The malformed line adds no placeholder, so the next good rectangle lands at index 1.
    HandleLine(state, "RECT|bad");
    HandleLine(state, "RECT|2|2|2|2|2|2|2");
    HandleLine(state, "END_FRAME");
    HandleLine(state, "RECT|3|3|3|3|3|3|3");
    // END_FRAME only sets its flag and does not empty the list, so the two earlier rectangles are
    // still there when the third arrives.
    ASSERT_EQ(state.drawList.rects.size(), 3u);
    EXPECT_EQ(state.drawList.rects[0].x, 1);
    EXPECT_EQ(state.drawList.rects[1].x, 2);
    EXPECT_EQ(state.drawList.rects[2].x, 3); // lines after END_FRAME still count
    EXPECT_TRUE(state.frameEnded);
}

TEST(HandleLine, EnormousAndBinaryLinesAreHandledWithoutHarm)
{
    const std::string bigLog = "LOG|Info|" + std::string(4 << 20, 'm');
    auto handled = Handle(bigLog);
    // "[Info] " takes 7 characters, the message 4194304, and the newline 1. A shorter total would
    // mean the message had been cut.
    EXPECT_EQ(handled.out.size(), 7 + (4u << 20) + 1);

    // Holds each byte value once, NUL, newline and bar included. The handler takes it as one line
    // and does not split it again at the newline inside, so the bytes come back unchanged behind
    // the prefix.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    handled = Handle(binary);
    EXPECT_EQ(handled.out, "[Info] [ScriptHost] " + binary + "\n");

    handled = Handle("RECT|" + std::string(1 << 20, '9') + "|0|0|0|0|0|0");
    EXPECT_TRUE(handled.state.drawList.rects.empty()); // 10^1048576 is beyond float range
}

TEST(ParseNumbers, FieldsReadLikeTheClassicLocale)
{
    // The number may have blanks before it and other text after it. Hex works with a fraction and
    // a binary exponent: "0x1p3" is 1 times 2 to the 3rd, or 8, and "-0X.8" is minus 8/16, or
    // -0.5.
    EXPECT_EQ(ParseFloatField("1.5"), 1.5f);
    EXPECT_EQ(ParseFloatField("  -0.25rest"), -0.25f);
    EXPECT_EQ(ParseFloatField("0x1p3"), 8.0f);
    EXPECT_EQ(ParseFloatField("-0X.8"), -0.5f);
    EXPECT_EQ(ParseFloatField("3.4028235e38"), std::numeric_limits<float>::max());
    // Without a single digit there is no value at all, which is different from reading 0.
    EXPECT_FALSE(ParseFloatField(""));
    EXPECT_FALSE(ParseFloatField("."));
    // This check would also pass if nothing were read; the next one narrows it to exactly 1.
    EXPECT_FALSE(ParseFloatField("1,5").has_value() && *ParseFloatField("1,5") != 1.0f);
    EXPECT_EQ(ParseFloatField("1,5"), 1.0f); // a comma is never a decimal point here

    // Integers are read in base ten up to the first character that is not a digit. So "0x10" gives
    // 0 here, although as a float field the same text would be 16.
    EXPECT_EQ(ParseIntField("255"), 255);
    EXPECT_EQ(ParseIntField(" -12x"), -12);
    EXPECT_EQ(ParseIntField("+7"), 7);
    EXPECT_EQ(ParseIntField("5.9"), 5);
    EXPECT_EQ(ParseIntField("0x10"), 0);
    EXPECT_FALSE(ParseIntField("x1"));
    EXPECT_FALSE(ParseIntField("-"));
}

TEST(FrameLine, DeltaIsWrittenAsPrintfG)
{
    // The %g form keeps six significant digits, drops trailing zeros, and switches to an exponent
    // below 1e-4 or from 1e6 up. So 0.0001 stays plain while 0.00001 becomes "1e-05", and 123456
    // stays plain while 1234567 is rounded to "1.23457e+06". The exponent has at least two digits.
    const std::pair<float, const char*> cases[] = {
        {1.0f / 60.0f, "0.0166667"},
        {0.25f, "0.25"},
        {0.0f, "0"},
        {0.00001f, "1e-05"},
        {2.0f, "2"},
        {0.2f, "0.2"},
        {123456.0f, "123456"},
        {1234567.0f, "1.23457e+06"},
        {0.0001f, "0.0001"},
        {5.5e-7f, "5.5e-07"},
        {1e20f, "1e+20"},
    };
    for (const auto& [delta, text] : cases)
        EXPECT_EQ(FormatDelta(delta), text) << text;

    // The last bar is written even when no keys are given, so the line has the same number of
    // parts each time.
    EXPECT_EQ(FormatFrameLine(1.0f / 60.0f, "37,65"), "FRAME|0.0166667|37,65");
    EXPECT_EQ(FormatFrameLine(1.0f / 60.0f, ""), "FRAME|0.0166667|");
    EXPECT_EQ(FormatFrameLine(0.0f, ""), "FRAME|0|");
}

namespace {

// A German-style number format for C++ streams and, where it is generated,
// the German C locale: neither may change what goes over the wire.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the number 3 as a character value, not the digit '3'. It means groups of
    // three, so a stream using this facet writes 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

// Changes the locale for the whole process as long as it lives and restores it when it goes, so a
// test that leaves early through an ASSERT cannot pass the change on to the next one.
class ForeignLocale {
  public:
    // The new locale owns the facet and deletes it, so nothing here has to. std::locale::global
    // returns the locale it replaces, which is kept for the destructor. A locale built around a
    // custom facet has no name, so the C library's locale has to be set separately below.
    ForeignLocale() : previous(std::locale::global(std::locale(std::locale::classic(), new CommaDecimal)))
    {
        // Systems spell the same locale differently. setlocale returns null and changes nothing
        // for a name it doesn't know, so the loop tries the spellings in turn and stops at the
        // first that works.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
            if (std::setlocale(LC_ALL, name)) {
                cLocaleSet = true;
                break;
            }
        }
    }
    // Puts both halves back: the C library to "C", then the C++ global locale to the saved one.
    // strtof follows the C half, so other tests that compare against it would misread "1.5" if the
    // comma stayed in force.
    ~ForeignLocale()
    {
        std::setlocale(LC_ALL, "C");
        std::locale::global(previous);
    }
    // Stays false on a machine without the German locale, where a check of the C library's comma
    // would fail for reasons outside the code tested.
    bool cLocaleSet = false;

  private:
    std::locale previous;
};

} // namespace

TEST(ProtocolUnderForeignLocale, NumbersStayInTheClassicFormat)
{
    // Has to be created before the first number is read or written, and to stay alive to the end
    // of the test.
    ForeignLocale locale;
    if (locale.cLocaleSet) {
        // The C library itself now reads "1,5" as one and a half.
        EXPECT_EQ(std::strtof("1,5", nullptr), 1.5f);
    } else {
        std::cout << "(de_DE.UTF-8 not generated on this machine; C++ locale only)\n";
    }

    // A formatter that followed either locale would write 0,0166667 here and split the field in
    // the wrong place for the reader.
    EXPECT_EQ(FormatFrameLine(1.0f / 60.0f, "37"), "FRAME|0.0166667|37");
    EXPECT_EQ(FormatDelta(1234567.0f), "1.23457e+06");
    // The first two fields catch opposite slips. A reader that followed the German locale would
    // stop "1.5" at the point and give 1, and would take "2,5" as 2.5. Reading the classic format
    // gives 1.5 and 2.
    const auto command = ParseRectLine("RECT|1.5|2,5|1000|0.25|1|2|3");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->x, 1.5f);
    EXPECT_EQ(command->y, 2.0f);
    EXPECT_EQ(command->width, 1000.0f);
    EXPECT_EQ(command->height, 0.25f);
}

TEST(ParseNumbers, AgreesWithStrtofOnManyDecimals)
{
    // Short decimals take a quick path; every rounding must match the C library's.
    std::uint32_t state = 12345;
    // A small fixed-seed generator, so each run tries the same texts and a failure can be
    // repeated. The product can reach about 3.6e13, which is why it is formed in 64 bits before
    // the remainder. The first value is 12345 * 16807 = 207482415. The modulus is prime and the
    // seed is not a multiple of it, so the state cannot become 0 and get stuck.
    const auto next = [&] {
        return state = static_cast<std::uint32_t>(std::uint64_t{state} * 16807 % 2147483647);
    };
    for (int i = 0; i < 200000; ++i) {
        // One to nine digits, which goes past the 24 bits a float can hold exactly, so that
        // rounding really comes into play.
        const int digits = 1 + static_cast<int>(next() % 9);
        std::string text;
        for (int d = 0; d < digits; ++d)
            text += static_cast<char>('0' + next() % 10);
        // Half of the texts get a point, at any place from before the first digit to after the
        // last, so ".123" and "123." both occur.
        if (next() % 2)
            text.insert(next() % (text.size() + 1), ".");
        if (next() % 5 == 0)
            text.insert(0, "-");
        if (text == "." || text == "-.")
            continue;
        const auto parsed = ParseFloatField(text);
        ASSERT_TRUE(parsed) << text;
        // Compared for equality with no tolerance, since a result one step off is the kind of
        // error looked for. strtof follows the C library's locale, so this relies on it being "C".
        EXPECT_EQ(*parsed, std::strtof(text.c_str(), nullptr)) << text;
    }
}

TEST(ParseRectLine, QuickPathAgreesWithFieldByFieldConversion)
{
    // Lines of the shapes a host writes, and shapes just outside them (eight
    // digits, a sign, an exponent, a trailing bar, stray text): the quick path
    // and the general one must read each the same way.
    std::uint32_t state = 777;
    const auto next = [&] {
        return state = static_cast<std::uint32_t>(std::uint64_t{state} * 16807 % 2147483647);
    };
    // Builds one field as an optional prefix, digits, sometimes a point, and an optional suffix.
    // The calls to next() happen in a fixed order, so the whole series of lines follows from the
    // seed.
    const auto number = [&](bool integer) {
        std::string text;
        // Three times in ten the field starts with a sign or a blank; otherwise it starts with a
        // digit.
        switch (next() % 10) {
        case 0:
            text = "-";
            break;
        case 1:
            text = "+";
            break;
        case 2:
            text = " ";
            break;
        default:
            break;
        }
        // Integer fields go up to 11 digits and so can pass the 32-bit range, which makes some
        // lines unreadable on purpose. Float fields stop at nine.
        const int digits = 1 + static_cast<int>(next() % (integer ? 11 : 9));
        for (int d = 0; d < digits; ++d)
            text += static_cast<char>('0' + next() % 10);
        // The place is counted back from the end by at most digits - 1, so at least one digit
        // stays in front of the point. With "-123" the results are "-123.", "-12.3" and "-1.23".
        if (!integer && next() % 3 == 0)
            text.insert(text.size() - next() % static_cast<std::uint32_t>(digits), ".");
        // A quarter of the fields get a tail. In a float field "e2" is an exponent and multiplies
        // by 100, while in an integer field it is stray text that ends the number.
        switch (next() % 12) {
        case 0:
            text += "e2";
            break;
        case 1:
            text += "px";
            break;
        case 2:
            text += ".";
            break;
        default:
            break;
        }
        return text;
    };
    for (int i = 0; i < 100000; ++i) {
        std::string line = "RECT";
        std::vector<std::string> fields;
        for (int f = 0; f < 7; ++f) {
            // The first four fields are the position and size, read as floats; the last three are
            // the colour channels, read as integers.
            fields.push_back(number(f >= 4));
            line += "|" + fields.back();
        }
        // One bar at the end is allowed and does not count as another part, so the expected result
        // stays the same.
        if (next() % 5 == 0)
            line += "|";

        // Stays empty unless all seven fields can be read, just as one bad field drops a whole
        // line. The casts keep the low 8 bits of each channel, as the line reader does.
        std::optional<RectCommand> expected;
        const auto x = ParseFloatField(fields[0]), y = ParseFloatField(fields[1]);
        const auto w = ParseFloatField(fields[2]), h = ParseFloatField(fields[3]);
        const auto r = ParseIntField(fields[4]), g = ParseIntField(fields[5]), b = ParseIntField(fields[6]);
        if (x && y && w && h && r && g && b)
            expected = RectCommand{*x,
                                   *y,
                                   *w,
                                   *h,
                                   {static_cast<std::uint8_t>(*r), static_cast<std::uint8_t>(*g),
                                    static_cast<std::uint8_t>(*b)}};
        const auto got = ParseRectLine(line);
        ASSERT_EQ(got.has_value(), expected.has_value()) << line;
        if (got) {
            ASSERT_TRUE(SameCommand(*got, *expected)) << line;
            // SameCommand takes -0.0 and 0.0 as equal, so the sign of a field such as "-0" needs
            // its own check.
            ASSERT_EQ(std::signbit(got->x), std::signbit(expected->x)) << line;
        }
    }
}

// The plain-integer reader takes only its own shape, and what it takes it
// reads to the bit as the general reader does (-0.0 included).
TEST(ParseRectLine, PlainIntegerReaderMatchesTheGeneralReaderAtItsEdges)
{
    struct PlainCase {
        std::string line;
        bool plain; // taken by the plain-integer reader
    };
    // The plain form is an optional minus and one to seven digits in each field, with at most one
    // bar at the end. Seven digits reach 9999999, below 2 to the 24th, so each such value is exact
    // as a float. A line marked false is only left to another reader: "+12" still gives a
    // rectangle. The byte 0xB8 is the digit '8' with its top bit set, so it shows up a digit test
    // that ignores that bit. Rows with a NUL pass their length to keep it.
    const PlainCase cases[] = {
        {"RECT|12|345|20|16|255|0|128", true},
        {"RECT|12|345|20|16|255|0|128|", true}, // trailing bar
        {"RECT|1234567|0|7654321|1|9999999|1000000|0", true},
        {"RECT|12345678|0|0|0|0|0|0", false},            // eight digits: the simple reader's
        {"RECT|0|0|0|0|123456789|0|0", false},           // nine digits in a channel
        {"RECT|0|0|0|0|0|0|1234567890", false},          // ten: the general reader's
        {"RECT|0|0|0|0|0|0|99999999999", false},         // beyond 32 bits: dropped
        {"RECT|0007|000|00000001|0|0000255|0|0", false}, // leading zeros count as digits
        {"RECT|0007|000|0000001|0|0000255|0|0", true},
        {"RECT|-0|-0|-0|-0|-0|-0|-0", true},
        {"RECT|-12|-345|-1|-0|-1|-256|-300", true},
        {"RECT|+12|345|20|16|255|0|128", false},
        {"RECT|12|345|20|16|+255|0|128", false},
        {"RECT|--12|345|20|16|255|0|128", false},
        {"RECT|-|345|20|16|255|0|128", false},
        {"RECT|12|345|20|16|255|0|128||", false},
        {"RECT|12|345|20|16|255|0|", false},
        {"RECT|12|345|20|16|255|0", false},
        {"RECT|12|345|20|16|255|0|128|9", false},
        {"RECT||345|20|16|255|0|128", false},
        {"RECT|12 |345|20|16|255|0|128", false},
        {"RECT| 12|345|20|16|255|0|128", false},
        {"RECT|12|345|20|16|255|0|128 ", false},
        {"RECT|12|345|20|16|2e5|0|128", false},
        {"RECT|1.0|345|20|16|255|0|128", false},
        {"RECT|12|345|20|16|255|0|12\xB8", false}, // bytes from 0x80 are not digits
        {"RECT|\xB1\xB2|345|20|16|255|0|128", false},
        {"RECT|12|345|20|16|255|0|128\xFF", false},
        {std::string("RECT|12\0|345|20|16|255|0|128", 28), false},
        {std::string("RECT|12|345|20|16|255|0|128\0", 28), false},
        {std::string("RECT|12|345|20|16|255|0|128\0|", 29), false},
        {"RECT|1|2|3|4|5|6|7" + std::string(80, ' '), false}, // too long for its copy
        {"rect|12|345|20|16|255|0|128", false},
    };
    for (const auto& c : cases) {
        // The reference result, worked out for each row whether or not the plain reader takes the
        // line.
        const std::optional<RectCommand> general = RectLine::ReadGeneral(c.line);
        RectCommand plain;
        const bool taken = RectLine::ReadPlainIntegers(c.line, plain);
        EXPECT_EQ(taken, c.plain) << c.line;
        if (taken) {
            ASSERT_TRUE(general.has_value()) << c.line;
            // Compares bytes and not values, so the sign of -0.0 and the alpha channel count too.
            // This works only as long as RectCommand has no padding bytes, whose content would be
            // arbitrary.
            EXPECT_EQ(std::memcmp(&plain, &*general, sizeof plain), 0) << c.line;
        }
        // Whichever reader ends up with the line, the public entry point must give the general
        // reader's answer, and nothing where that one gives nothing.
        const std::optional<RectCommand> parsed = ParseRectLine(c.line);
        ASSERT_EQ(parsed.has_value(), general.has_value()) << c.line;
        if (parsed) {
            EXPECT_EQ(std::memcmp(&*parsed, &*general, sizeof *parsed), 0) << c.line;
        }
    }

    // Checks the values themselves and not just agreement between two readers, which could share a
    // mistake. The minus of "-0" survives in x, while the plain "0" in height has none. For the
    // channels, -1 becomes 255, -256 becomes 0, and -300 + 512 = 212.
    RectCommand negative;
    ASSERT_TRUE(RectLine::ReadPlainIntegers("RECT|-0|5|-7|0|-1|-256|-300", negative));
    EXPECT_TRUE(std::signbit(negative.x));
    EXPECT_FALSE(std::signbit(negative.height));
    EXPECT_EQ(negative.width, -7.0f);
    EXPECT_EQ(negative.color.r, 255);
    EXPECT_EQ(negative.color.g, 0);
    EXPECT_EQ(negative.color.b, 212);
}

// A line cut after any byte (as a short read or a broken host leaves it) is
// read by every reader as the general reader reads that cut.
TEST(ParseRectLine, LinesCutAnywhereReadAsTheGeneralReaderReadsThem)
{
    // The first line ends in a bar, the second has signs and seven-digit numbers, and the third
    // has decimal points, which the plain-integer reader refuses when the line is whole.
    const std::string lines[] = {"RECT|12|345|20|16|255|0|128|", "RECT|-1234567|-0|7|0|9999999|-1|300",
                                 "RECT|1.5|2.25|3|4|5|6|7"};
    for (const std::string& whole : lines) {
        // Runs from the empty line to the uncut one. Some cuts are still complete lines with
        // another value: "RECT|12|345|20|16|255|0|12" is valid and gives a blue of 12 where the
        // whole line gives 128.
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            const std::string line = whole.substr(0, cut);
            const std::optional<RectCommand> general = RectLine::ReadGeneral(line);
            // Shared by both quick readers, so each result is compared right away, before the next
            // reader can overwrite it. A reader may refuse a cut; only what it accepts is checked.
            RectCommand quick;
            if (RectLine::ReadPlainIntegers(line, quick)) {
                ASSERT_TRUE(general.has_value()) << line;
                EXPECT_EQ(std::memcmp(&quick, &*general, sizeof quick), 0) << line;
            }
            if (RectLine::ReadSimple(line, quick)) {
                ASSERT_TRUE(general.has_value()) << line;
                EXPECT_EQ(std::memcmp(&quick, &*general, sizeof quick), 0) << line;
            }
            const std::optional<RectCommand> parsed = ParseRectLine(line);
            ASSERT_EQ(parsed.has_value(), general.has_value()) << line;
            if (parsed) {
                EXPECT_EQ(std::memcmp(&*parsed, &*general, sizeof *parsed), 0) << line;
            }
        }
    }
}

TEST(Negotiation, OfferNamesTheLevelAndTheFeatures)
{
    // The level comes first, then a colon and the feature names. The set is a bit mask and keeps
    // no order, so Alpha combined with Quit still prints "quit,alpha". An empty set leaves the
    // colon in place.
    EXPECT_EQ(FormatProtocolOffer(kEngineFeatures), "2:quit,input,alpha,window,text,image,sound,keys,draw");
    EXPECT_EQ(FormatProtocolOffer(Bit(Feature::Alpha) | Bit(Feature::Quit)), "2:quit,alpha");
    EXPECT_EQ(FormatProtocolOffer(0), "2:");
}

// Each row: the lines a host sends in order, what the engine offered, and
// what it then understands; lines it does not take are the base protocol's
// "other" lines, logged as info.
TEST(Negotiation, AnswersCountOnlyBeforeReadyAndOnlyForWhatWasOffered)
{
    // The first fields are what goes in, the offer and the lines; the rest is the expected state
    // and log text.
    struct Case {
        const char* name;
        FeatureSet offered;
        std::vector<std::string_view> lines;
        bool answered;
        FeatureSet agreed;
        bool quit;
        std::string out;
    };
    const FeatureSet quit = Bit(Feature::Quit);
    // What is agreed is the overlap between the names in the answer and the offer, so
    // "mouse,quit,,x" gives just quit. Being answered and having agreed to something are separate:
    // "PROTOCOL|2|" counts as an answer with an empty set, and it uses up the one chance to
    // answer. QUIT has an effect only once quit has been agreed; otherwise it is logged.
    const Case cases[] = {
        {"agreed, then QUIT", quit, {"PROTOCOL|2|quit", "READY", "QUIT"}, true, quit, true, ""},
        {"an empty list agrees to nothing",
         quit,
         {"PROTOCOL|2|", "READY", "QUIT"},
         true,
         0,
         false,
         "[Info] [ScriptHost] QUIT\n"},
        {"unknown names are left out",
         quit,
         {"PROTOCOL|2|mouse,quit,,x", "READY", "QUIT"},
         true,
         quit,
         true,
         ""},
        {"nothing offered: the answer is another line",
         0,
         {"PROTOCOL|2|quit", "QUIT"},
         false,
         0,
         false,
         "[Info] [ScriptHost] PROTOCOL|2|quit\n[Info] [ScriptHost] QUIT\n"},
        {"after READY it is too late",
         quit,
         {"READY", "PROTOCOL|2|quit", "QUIT"},
         false,
         0,
         false,
         "[Info] [ScriptHost] PROTOCOL|2|quit\n[Info] [ScriptHost] QUIT\n"},
        {"a second answer changes nothing",
         quit,
         {"PROTOCOL|2|", "PROTOCOL|2|quit", "QUIT"},
         true,
         0,
         false,
         "[Info] [ScriptHost] PROTOCOL|2|quit\n[Info] [ScriptHost] QUIT\n"},
        {"another level",
         quit,
         {"PROTOCOL|3|quit", "QUIT"},
         false,
         0,
         false,
         "[Info] [ScriptHost] PROTOCOL|3|quit\n[Info] [ScriptHost] QUIT\n"},
        {"no feature field", quit, {"PROTOCOL|2"}, false, 0, false, "[Info] [ScriptHost] PROTOCOL|2\n"},
        {"QUIT must be the whole line",
         quit,
         {"PROTOCOL|2|quit", "QUIT ", "quit"},
         true,
         quit,
         false,
         "[Info] [ScriptHost] QUIT \n[Info] [ScriptHost] quit\n"},
        {"no answer: a base host", quit, {"READY", "QUIT"}, false, 0, false, "[Info] [ScriptHost] QUIT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolState state;
        // Set before any line is handled, since an answer is weighed against the offer at the
        // moment it arrives.
        state.offered = c.offered;
        StreamCapture capture;
        // The lines of a row go through one state in order, because the same answer is accepted
        // before READY and refused after it.
        for (const std::string_view line : c.lines)
            HandleLine(state, line);
        EXPECT_EQ(state.answered, c.answered);
        EXPECT_EQ(state.agreed, c.agreed);
        EXPECT_EQ(state.quitRequested, c.quit);
        EXPECT_EQ(capture.Out(), c.out);
        EXPECT_EQ(capture.Err(), "");
        EXPECT_TRUE(state.drawList.rects.empty());
    }
}

TEST(HandleLine, AFrameKeepsAtMostItsLimitOfRectangles)
{
    ProtocolState state;
    // Fills the list to one below the limit, so the first line takes the last free place and the
    // second finds none.
    state.drawList.rects.resize(kMaxFrameRects - 1);
    HandleLine(state, "RECT|1|2|3|4|5|6|7");
    HandleLine(state, "RECT|9|9|9|9|9|9|9");
    ASSERT_EQ(state.drawList.rects.size(), kMaxFrameRects);
    // The rectangle over the limit is the one dropped; an earlier one is not pushed out to make
    // room.
    EXPECT_EQ(state.drawList.rects.back().x, 1.0f);
}

TEST(HandleLine, AGameThatRepeatsItselfIsCounted)
{
    ProtocolState state;
    StreamCapture capture;
    // The first of the 50 lines is written at once and the other 49 are only counted.
    for (int i = 0; i < 50; ++i)
        HandleLine(state, "ERROR|Game.Update threw");
    // A different message ends the run and brings out the count. The count goes to the error
    // stream, where the repeated message went, and not to the output stream of the new one.
    HandleLine(state, "LOG|Info|next");
    EXPECT_EQ(capture.Err(), "[Error] Game.Update threw\n[Error] (the last message repeated 49 times)\n");
    EXPECT_EQ(capture.Out(), "[Info] next\n");
}

// NOTICE lines are the host's own events: logged like LOG, never folded, and
// only from a host that answered the offer; from any other they are other lines.
TEST(SecondLevelLines, NoticesAreLoggedUnfoldedOnlyFromAnAnsweringHost)
{
    // The first two lines are the same on purpose: as ERROR lines the second would be held back
    // and counted. An unknown level falls back to Info as it does for LOG, and a line without a
    // second bar is dropped.
    const char* const lines[] = {"NOTICE|Info|Reloaded Game in 1 ms.",
                                 "NOTICE|Info|Reloaded Game in 1 ms.",
                                 "NOTICE|Warn|a|b",
                                 "NOTICE|Error|broke",
                                 "NOTICE|warn|case counts",
                                 "NOTICE|no second bar"};
    {
        ProtocolState state;
        // Being answered is enough; no feature is set as agreed here.
        state.answered = true;
        StreamCapture capture;
        for (const char* line : lines)
            HandleLine(state, line);
        state.log.End();
        EXPECT_EQ(capture.Out(), "[Info] Reloaded Game in 1 ms.\n[Info] Reloaded Game in 1 ms.\n[Warn] a|b\n"
                                 "[Info] case counts\n");
        EXPECT_EQ(capture.Err(), "[Error] broke\n");
        EXPECT_EQ(state.errors, 0u); // not a game error for the window's band
    }
    {
        ProtocolState base;
        StreamCapture capture;
        HandleLine(base, lines[0]);
        // The whole line is logged as it came, prefix and level included, since a state without an
        // answer does not recognise its form.
        EXPECT_EQ(capture.Out(), std::string("[Info] [ScriptHost] ") + lines[0] + "\n");
    }
}

// Each row: a line, then what the state holds when the feature it needs was
// agreed and when it was not (then it is another line, logged as info).
TEST(SecondLevelLines, FillAndTitleCountOnlyWhereAgreed)
{
    // The rectangle count, colour and title describe the case where the feature was agreed.
    // Without it there is no rectangle and no title, so the table needs no second set of values.
    struct Case {
        const char* name;
        std::string line;
        std::size_t rects;
        Color color;
        std::optional<std::string> title;
    };
    // 1023 bytes of 'a' and two characters of two bytes each. A cut at 1024 bytes would keep only
    // the first half of the first é and leave broken UTF-8, so the expected title goes back to
    // 1023.
    const std::string longTitle = std::string(1023, 'a') + "\xC3\xA9\xC3\xA9"; // an é across the limit
    const Case cases[] = {
        {"half-transparent fill", "FILL|1|2|3|4|255|128|0|128", 1, Color{255, 128, 0, 128}, std::nullopt},
        {"a trailing bar", "FILL|1|2|3|4|5|6|7|8|", 1, Color{5, 6, 7, 8}, std::nullopt},
        {"channels keep their low 8 bits", "FILL|1|2|3|4|300|-1|256|511", 1, Color{44, 255, 0, 255},
         std::nullopt},
        {"too few fields", "FILL|1|2|3|4|5|6|7", 0, {}, std::nullopt},
        {"too many fields", "FILL|1|2|3|4|5|6|7|8|9", 0, {}, std::nullopt},
        {"a field that does not convert", "FILL|1|2|3|4|5|6|7|x", 0, {}, std::nullopt},
        {"a title", "TITLE|Level 2 | Boss", 0, {}, std::string("Level 2 | Boss")},
        {"an empty title", "TITLE|", 0, {}, std::string()},
        {"a long title is cut before a split character",
         "TITLE|" + longTitle,
         0,
         {},
         longTitle.substr(0, 1023)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ProtocolState state;
            // FILL depends on Alpha and TITLE on Window, so with both set one state serves for
            // each row.
            state.agreed = Bit(Feature::Alpha) | Bit(Feature::Window);
            StreamCapture capture;
            HandleLine(state, c.line);
            EXPECT_EQ(capture.Out(), "");
            ASSERT_EQ(state.drawList.rects.size(), c.rects);
            if (c.rects == 1) {
                const Color got = state.drawList.rects[0].color;
                // Widened to int so that a failure prints numbers and not characters, with all
                // four channels in one comparison.
                EXPECT_EQ(std::vector<int>({got.r, got.g, got.b, got.a}),
                          std::vector<int>({c.color.r, c.color.g, c.color.b, c.color.a}));
                EXPECT_EQ(state.drawList.rects[0].x, 1.0f);
                EXPECT_EQ(state.drawList.rects[0].height, 4.0f);
            }
            // An absent title and an empty one are different: "TITLE|" must give an empty string,
            // while a FILL line must leave no title at all.
            EXPECT_EQ(state.title, c.title);
        }
        {
            ProtocolState base;
            // Something else was agreed here, which shows that the line needs its own feature and
            // not just any agreement.
            base.agreed = Bit(Feature::Quit);
            StreamCapture capture;
            HandleLine(base, c.line);
            EXPECT_EQ(capture.Out(), "[Info] [ScriptHost] " + c.line + "\n");
            EXPECT_TRUE(base.drawList.rects.empty());
            EXPECT_FALSE(base.title.has_value());
        }
    }
}

TEST(SecondLevelLines, RectLinesStayOpaque)
{
    ProtocolState state;
    state.agreed = Bit(Feature::Alpha);
    // The first line is plain integers and the second has a decimal point, which the plain-integer
    // reader does not take, so alpha is checked for both kinds of line. Having agreed on Alpha
    // does not change how RECT is read.
    HandleLine(state, "RECT|1|2|3|4|5|6|7");
    HandleLine(state, "RECT|1.5|2|3|4|5|6|7");
    ASSERT_EQ(state.drawList.rects.size(), 2u);
    EXPECT_EQ(state.drawList.rects[0].color.a, 255);
    EXPECT_EQ(state.drawList.rects[1].color.a, 255);
}

TEST(InputLine, CarriesThePointerButtonsWheelSizeAndText)
{
    MouseInput input;
    // Position, buttons and wheel come first, then the window size, then the text. Without any
    // text the line still ends in its bar.
    EXPECT_EQ(FormatInputLine(input, 800, 600), "INPUT|0|0|0|0|800|600|");
    input.mouseX = 12.5f;
    input.mouseY = -3.0f;
    input.buttons = 5;
    input.wheel = -2;
    // The text is the last field, so a bar in it is passed on as it is, with no escaping, and its
    // UTF-8 bytes stay as they are.
    input.text = "h\xC3\xA9|x";
    EXPECT_EQ(FormatInputLine(input, 1, 2), "INPUT|12.5|-3|5|-2|1|2|h\xC3\xA9|x");
    input.mouseX = 0.1f;
    // Only the start matters here: 0.1 as a float is slightly more than 0.1, and the line must
    // carry the short form.
    EXPECT_EQ(FormatInputLine(input, 1, 2).substr(0, 10), "INPUT|0.1|");
}

// One field rule for every line kind: the same field text put into each line
// that carries an id or a number gets the verdict the protocol gives that kind
// of field, whichever line it is in. Ids are strict (decimal digits only);
// numbers read as strtof / strtol read them in the C locale.
namespace {

// Says which rule a field follows, and so which column of a FieldShape the expected value comes
// from and what is then done to it.
enum class FieldKind {
    Id,      // 1 to 2147483647, digits only
    Float,   // taken as read
    Channel, // an integer reduced to its low 8 bits
    Volume,  // a float clamped to [0, 4]
    Pan,     // a float clamped to [-1, 1]
    Loop,    // an integer: 1 loops, any other plays once
};

// A field's text and what each kind of field reads from it: nothing where
// the line is dropped.
struct FieldShape {
    // The same text can be good for one kind and not for another: "2147483648" is a float, but
    // neither an id nor a 32-bit integer.
    std::string text;
    std::optional<double> id;
    std::optional<double> number;  // as strtof
    std::optional<double> integer; // as strtol, within 32 bits
};

const std::vector<FieldShape>& FieldShapes()
{
    const auto none = std::nullopt;
    // Built once and shared, since two of the texts are a million characters long. Ids refuse
    // signs, blanks and leading zeros that the number readers let pass. "4294967297" is 2 to the
    // 32nd plus 1: cut to 32 bits it would become id 1 and reach the wrong image or sound, so it
    // has to be dropped.
    static const std::vector<FieldShape> shapes = {
        {"1", 1, 1, 1},
        {"42", 42, 42, 42},
        {"2147483647", 2147483647, 2147483648.0, 2147483647}, // the float rounds up
        {"+1", none, 1, 1},
        {"1x", none, 1, 1},
        {" 1", none, 1, 1},
        {"\t1", none, 1, 1},
        {"1 ", none, 1, 1},
        {"01", none, 1, 1},
        {"007", none, 7, 7},
        {"1.0", none, 1, 1},
        {"1.5", none, 1.5, 1},
        {"1e0", none, 1, 1},
        {"0x1", none, 1, 0}, // a hex float; strtol base 10 stops after the 0
        {"-1", none, -1, -1},
        {"-0", none, -0.0, 0},
        {"0", none, 0, 0},
        {"2147483648", none, 2147483648.0, none},
        {"4294967297", none, 4294967296.0, none},
        {"99999999999", none, 99999999999.0, none},
        {"", none, none, none},
        {" ", none, none, none},
        {"x1", none, none, none},
        {"+-1", none, none, none},
        {"-", none, none, none},
        {std::string(1 << 20, '9'), none, none, none}, // beyond every range
        {"1" + std::string(1 << 20, ' '), none, 1, 1}, // a huge rest is ignored
    };
    return shapes;
}

// Turns a shape into the value the state should show for one kind of field. An empty result means
// the line must be dropped.
std::optional<double> Expected(FieldKind kind, const FieldShape& shape)
{
    const auto clamp = [&](double low, double high) -> std::optional<double> {
        if (!shape.number)
            return std::nullopt;
        // Goes through float because the reader produces one; a double such as 99999999999 would
        // otherwise keep digits that a float loses.
        const double value = static_cast<float>(*shape.number);
        // A value out of range is moved to the nearest limit and the line is kept: 42 as a volume
        // gives 4, -1 gives 0, and 1.5 as a pan gives 1.
        return value < low ? low : value > high ? high : value;
    };
    switch (kind) {
    case FieldKind::Id:
        return shape.id;
    case FieldKind::Float:
        return shape.number ? std::optional<double>(static_cast<float>(*shape.number)) : std::nullopt;
    case FieldKind::Channel:
        // Cast to a signed integer first, because converting a negative double straight to an
        // unsigned type is undefined. -1 then becomes 0xFFFFFFFF, and its low byte is 255.
        return shape.integer
                   ? std::optional<double>(
                         static_cast<std::uint32_t>(static_cast<std::int32_t>(*shape.integer)) & 0xFFu)
                   : std::nullopt;
    case FieldKind::Volume:
        return clamp(0.0, 4.0);
    case FieldKind::Pan:
        return clamp(-1.0, 1.0);
    case FieldKind::Loop:
        // The integer part decides: "1.5" reads as 1 and loops, while "0x1" reads as 0 and plays
        // once, like 42.
        return shape.integer ? std::optional<double>(*shape.integer == 1 ? 1 : 0) : std::nullopt;
    }
    return std::nullopt;
}

// A line with "%" where the field goes, the kind of field it is, and what the
// state shows of the field once the line was handled (nothing: dropped).
struct FieldRow {
    std::string line;
    FieldKind kind;
    // Points to one of the small readers below. Each returns nothing unless the line left exactly
    // one entry in its list, so a dropped line and a doubled one both show.
    std::optional<double> (*read)(const ProtocolState& state);
};

// The load flag is checked too, because loading and freeing share one request list and a request
// of the wrong sort must not pass.
std::optional<double> LoadedImageId(const ProtocolState& state)
{
    if (state.imageRequests.size() != 1 || !state.imageRequests[0].load)
        return std::nullopt;
    return state.imageRequests[0].id;
}

std::optional<double> FreedImageId(const ProtocolState& state)
{
    if (state.imageRequests.size() != 1 || state.imageRequests[0].load)
        return std::nullopt;
    return state.imageRequests[0].id;
}

// The ids loaded in each case: a sprite names its id by the image it holds.
constexpr std::uint32_t kLoadedIds[] = {1, 42, 2147483647};

// A sprite keeps the image and not the id, so the id is found by comparing image pointers. This
// works because each loaded id has an image object of its own.
std::optional<double> SpriteImageId(const ProtocolState& state)
{
    if (state.drawList.sprites.size() != 1)
        return std::nullopt;
    for (const std::uint32_t id : kLoadedIds) {
        if (state.images.Find(id) == state.drawList.sprites[0].image)
            return id;
    }
    return std::nullopt;
}

std::optional<double> SpriteX(const ProtocolState& state)
{
    if (state.drawList.sprites.size() != 1)
        return std::nullopt;
    return state.drawList.sprites[0].sprite.x;
}

std::optional<double> SpriteRed(const ProtocolState& state)
{
    if (state.drawList.sprites.size() != 1)
        return std::nullopt;
    return state.drawList.sprites[0].sprite.tint.r;
}

// Serves the sound lines that carry an id, whatever they ask for; it looks at the id alone and not
// at the kind of request.
std::optional<double> SoundId(const ProtocolState& state)
{
    if (state.soundRequests.size() != 1)
        return std::nullopt;
    return state.soundRequests[0].id;
}

// Also reads the result of a MASTER line, which has a volume but no id.
std::optional<double> SoundVolume(const ProtocolState& state)
{
    if (state.soundRequests.size() != 1)
        return std::nullopt;
    return state.soundRequests[0].volume;
}

std::optional<double> SoundPan(const ProtocolState& state)
{
    if (state.soundRequests.size() != 1)
        return std::nullopt;
    return state.soundRequests[0].pan;
}

// Turned into 1 or 0 to match the form in which Expected gives a loop field.
std::optional<double> SoundLoop(const ProtocolState& state)
{
    if (state.soundRequests.size() != 1)
        return std::nullopt;
    return state.soundRequests[0].loop ? 1 : 0;
}

std::optional<double> RectX(const ProtocolState& state)
{
    if (state.drawList.rects.size() != 1)
        return std::nullopt;
    return state.drawList.rects[0].x;
}

std::optional<double> RectRed(const ProtocolState& state)
{
    if (state.drawList.rects.size() != 1)
        return std::nullopt;
    return state.drawList.rects[0].color.r;
}

// The last field of a RECT line, where the text put in runs to the end of the line and no bar
// closes it.
std::optional<double> RectBlue(const ProtocolState& state)
{
    if (state.drawList.rects.size() != 1)
        return std::nullopt;
    return state.drawList.rects[0].color.b;
}

// The last field of a FILL line; a RECT line has no such field.
std::optional<double> RectAlpha(const ProtocolState& state)
{
    if (state.drawList.rects.size() != 1)
        return std::nullopt;
    return state.drawList.rects[0].color.a;
}

std::optional<double> TextX(const ProtocolState& state)
{
    if (state.drawList.texts.size() != 1)
        return std::nullopt;
    return state.drawList.texts[0].x;
}

std::optional<double> TextRed(const ProtocolState& state)
{
    if (state.drawList.texts.size() != 1)
        return std::nullopt;
    return state.drawList.texts[0].color.r;
}

} // namespace

TEST(FieldRules, EveryLineKindReadsAFieldByTheSameRule)
{
    // Each line has exactly one "%" and is valid in its other fields, so whether it is dropped
    // depends only on the text put in. Fields at the start, in the middle and at the end of a line
    // are covered.
    const FieldRow rows[] = {
        {"IMAGE|%|a.png", FieldKind::Id, LoadedImageId},
        {"IMAGE_FREE|%", FieldKind::Id, FreedImageId},
        {"SPRITE|%|0|0|1|1|0|0|1|1|255|255|255|255", FieldKind::Id, SpriteImageId},
        {"SPRITE|1|0|0|1|1|%|0|1|1|255|255|255|255", FieldKind::Float, SpriteX},
        {"SPRITE|1|0|0|1|1|0|0|1|1|%|255|255|255", FieldKind::Channel, SpriteRed},
        {"SOUND|%|a.wav", FieldKind::Id, SoundId},
        {"PLAY|%|1|0|0", FieldKind::Id, SoundId},
        {"PLAY|1|%|0|0", FieldKind::Volume, SoundVolume},
        {"PLAY|1|1|%|0", FieldKind::Pan, SoundPan},
        {"PLAY|1|1|0|%", FieldKind::Loop, SoundLoop},
        {"STOP|%", FieldKind::Id, SoundId},
        {"VOLUME|%|1", FieldKind::Id, SoundId},
        {"VOLUME|1|%", FieldKind::Volume, SoundVolume},
        {"MASTER|%", FieldKind::Volume, SoundVolume},
        {"SOUND_FREE|%", FieldKind::Id, SoundId},
        {"RECT|%|0|1|1|0|0|0", FieldKind::Float, RectX},
        {"RECT|0|0|1|1|%|0|0", FieldKind::Channel, RectRed},
        {"RECT|0|0|1|1|0|0|%", FieldKind::Channel, RectBlue},
        {"FILL|%|0|1|1|0|0|0|128", FieldKind::Float, RectX},
        {"FILL|0|0|1|1|0|0|0|%", FieldKind::Channel, RectAlpha},
        {"TEXT|%|0|16|0|0|0|255|hi", FieldKind::Float, TextX},
        {"TEXT|0|0|16|%|0|0|255|hi", FieldKind::Channel, TextRed},
    };
    for (const FieldRow& row : rows) {
        const std::size_t at = row.line.find('%');
        for (const FieldShape& shape : FieldShapes()) {
            // Put together by hand around the "%", so the field text goes in unchanged, blanks and
            // all.
            const std::string line = row.line.substr(0, at) + shape.text + row.line.substr(at + 1);
            // Cut to 80 characters because some of the texts are a million characters long.
            SCOPED_TRACE("line \"" + line.substr(0, 80) + "\"");
            // A new state for each combination, since the readers expect a single entry and an
            // earlier line would have left its own.
            ProtocolState state;
            state.offered = kEngineFeatures;
            state.answered = true;
            // With all features agreed, a line that shows no result was dropped for its field and
            // not for want of an agreement.
            state.agreed = kEngineFeatures;
            state.ready = true;
            // A sprite names an image by its id, so the ids that count as valid in FieldShapes
            // must exist beforehand. The smallest image, one pixel, is enough.
            for (const std::uint32_t id : kLoadedIds) {
                auto image = std::make_shared<Image>();
                image->width = 1;
                image->height = 1;
                image->pixels.assign(1, 0xFFFFFFFFu);
                state.images.Insert(id, std::move(image));
            }
            StreamCapture capture;
            HandleLine(state, line);
            // Taken by its kind whether it was read or dropped: never another line.
            EXPECT_EQ(capture.Out(), "");
            EXPECT_EQ(capture.Err(), "");
            // Two empty results are equal, and an empty one never equals a number, so a dropped
            // line cannot pass for a field read as 0. The sign of -0.0 is not seen here, because
            // it compares equal to 0.
            EXPECT_EQ(row.read(state), Expected(row.kind, shape));
        }
    }
}
