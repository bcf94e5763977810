#pragma once

// <windows.h> as every Win32 backend file includes it: the wide (W) names by
// default, without the rarely used parts and without the min/max macros that
// break std::min and std::max.
// Only files in platform/win32 (and the Win32 tests) include this header.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace Vantorel::Win32 {

// The system's text for an error code from GetLastError(), as UTF-8 without
// the trailing line break, followed by the code ("Access is denied. (5)").
std::string ErrorText(DWORD code);

// Sends "Vantorel: <what> failed: <ErrorText(code)>" to the debugger channel,
// so a failure's cause can be seen without changing the engine's log lines.
void ReportFailure(const char* what, DWORD code);

} // namespace Vantorel::Win32
