// The script host's command line, split back by the system's own
// CommandLineToArgvW: every argument must arrive as exactly the same text.
#include "platform/win32/CommandLine.h"
#include "platform/win32/Win32.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantorel::Win32;

namespace {

std::vector<std::wstring> Split(const std::wstring& commandLine)
{
    int count = 0;
    wchar_t** parts = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> result;
    if (parts == nullptr)
        return result;
    for (int i = 0; i < count; ++i)
        result.emplace_back(parts[i]);
    LocalFree(parts);
    return result;
}

// The old form: each argument between quotes, nothing escaped.
std::wstring PlainQuoted(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (const std::wstring& argument : arguments)
        line += (line.empty() ? L"\"" : L" \"") + argument + L"\"";
    return line;
}

const wchar_t* kProgram = L"C:\\Program Files\\dotnet\\dotnet.exe";

struct Case {
    const char* name;
    std::vector<std::wstring> arguments;  // after the program
    bool breaksPlainQuoting;              // the old form would split or change it
};

const Case kCases[] = {
    {"plain words", {L"Vantorel.ScriptHost.dll", L"Game.dll", L"Game.Main"}, false},
    {"paths with blanks", {L"C:\\My Games\\engine\\Vantorel.ScriptHost.dll", L"D:\\a b\\c  d\\Game.dll"}, false},
    {"a trailing backslash", {L"C:\\games\\out\\", L"Next"}, true},
    {"two trailing backslashes", {L"C:\\games\\out\\\\", L"Next"}, true},
    {"backslashes inside stay single", {L"a\\b\\\\c\\\\\\d"}, false},
    {"a quote in the main class", {L"Game.dll", L"Say\"Hi"}, true},
    {"backslash before a quote", {L"Game.dll", L"a\\\"b"}, true},
    {"many backslashes before a quote", {L"x\\\\\\\"y\\\\"}, true},
    {"a quote alone and two quotes", {L"\"", L"\"\""}, true},
    {"an injected argument stays inside", {L"Game.dll", L"Main\" \"--inject"}, true},
    {"an empty argument", {L"", L"after"}, false},
    {"tabs and line feeds", {L"a\tb", L"c\nd"}, false},
    {"non-ASCII text", {L"C:\\Spiele\\\u00e9t\u00e9\\Game.dll", L"\u65e5\u672c.Main", L"\U0001F600"}, false},
};

} // namespace

TEST(CommandLine, EveryArgumentArrivesUnchanged)
{
    for (const Case& item : kCases) {
        std::vector<std::wstring> arguments{kProgram};
        arguments.insert(arguments.end(), item.arguments.begin(), item.arguments.end());
        std::wstring line;
        ASSERT_TRUE(BuildCommandLine(arguments, line)) << item.name;
        EXPECT_EQ(Split(line), arguments) << item.name;
        // The case really exercises the escaping: without it the text changes.
        EXPECT_EQ(Split(PlainQuoted(arguments)) != arguments, item.breaksPlainQuoting) << item.name;
    }
}

TEST(CommandLine, QuotingFollowsTheBackslashRules)
{
    const struct {
        std::wstring argument;
        std::wstring quoted;
    } cases[] = {
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"a\\b", L"\"a\\b\""},          // not before a quote: literal
        {L"dir\\", L"\"dir\\\\\""},       // before the closing quote: doubled
        {L"a\"b", L"\"a\\\"b\""},         // a quote is escaped
        {L"a\\\"b", L"\"a\\\\\\\"b\""},   // one backslash before a quote: 2n+1
    };
    for (const auto& item : cases)
        EXPECT_EQ(QuoteArgument(item.argument), item.quoted);
}

TEST(CommandLine, ProgramNameIsTakenToTheNextQuote)
{
    // No escapes apply to the program name: a folder path with blanks passes,
    // a name with a quote cannot be written and is refused.
    const std::vector<std::wstring> cases[] = {
        {L"dotnet"},
        {L"C:\\Program Files\\dotnet\\dotnet.exe", L"x"},
        {L"relative dir\\dotnet.exe"},
    };
    for (const auto& arguments : cases) {
        std::wstring line;
        ASSERT_TRUE(BuildCommandLine(arguments, line));
        EXPECT_EQ(Split(line), arguments);
    }

    std::wstring line = L"left over";
    EXPECT_FALSE(BuildCommandLine({}, line));
    EXPECT_TRUE(line.empty());
    EXPECT_FALSE(BuildCommandLine({L""}, line));
    EXPECT_FALSE(BuildCommandLine({L"dot\"net"}, line));
}

TEST(CommandLine, LongerThanTheSystemTakesIsRefused)
{
    std::wstring line;
    EXPECT_TRUE(BuildCommandLine({L"dotnet", std::wstring(32000, L'a')}, line));
    EXPECT_LE(line.size(), 32766u);
    EXPECT_FALSE(BuildCommandLine({L"dotnet", std::wstring(32760, L'a')}, line));
    EXPECT_TRUE(line.empty());
}
