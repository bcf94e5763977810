// Command lines for CreateProcessW, written for the splitting rules that
// CommandLineToArgvW and the Microsoft C runtime share, so every argument of
// the script host arrives as exactly the text the engine meant: a path with
// blanks, a path ending in a backslash, or a name holding a quote cannot run
// into the next argument or add one. Limits: no cmd.exe escaping (the line is
// never given to a shell), and the 32767-unit limit of CreateProcessW.
#include "platform/win32/CommandLine.h"

namespace Vantorel::Win32 {
namespace {

// CreateProcessW takes at most 32767 units, the terminating null included.
constexpr std::size_t kMaxCommandLine = 32766;

} // namespace

std::wstring QuoteArgument(std::wstring_view argument)
{
    std::wstring quoted;
    quoted.reserve(argument.size() + 2);
    quoted.push_back(L'"');
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them: then each one
        // must be doubled, plus one more to escape the quote itself.
        const std::size_t copies = c == L'"' ? backslashes * 2 + 1 : backslashes;
        quoted.append(copies, L'\\');
        quoted.push_back(c);
        backslashes = 0;
    }
    // The closing quote follows: trailing backslashes must not escape it.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

bool BuildCommandLine(const std::vector<std::wstring>& arguments, std::wstring& commandLine)
{
    commandLine.clear();
    if (arguments.empty() || arguments[0].empty() || arguments[0].find(L'"') != std::wstring::npos)
        return false;
    commandLine = L"\"" + arguments[0] + L"\"";
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        commandLine.push_back(L' ');
        commandLine += QuoteArgument(arguments[i]);
    }
    if (commandLine.size() > kMaxCommandLine) {
        commandLine.clear();
        return false;
    }
    return true;
}

} // namespace Vantorel::Win32
