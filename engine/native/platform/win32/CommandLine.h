#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Vantorel::Win32 {

// One argument written so that CommandLineToArgvW and the C runtime read it
// back unchanged: enclosed in double quotes, a quote escaped as \", and the
// backslashes before a quote or before the closing quote doubled.
std::wstring QuoteArgument(std::wstring_view argument);

// The command line for CreateProcessW: the program name in quotes (the system
// reads it up to the next quote, with no escapes), then each further argument
// through QuoteArgument, separated by one space. False when the program name
// is empty or holds a quote, or the line would pass the system's 32767 units.
bool BuildCommandLine(const std::vector<std::wstring>& arguments, std::wstring& commandLine);

} // namespace Vantorel::Win32
