#pragma once

#include <string>
#include <string_view>

namespace Vantorel::Win32 {

// UTF-16 for the system's wide calls. Valid UTF-8 is decoded; text that is not
// valid UTF-8 (a project file in a legacy code page) is widened byte by byte,
// each byte taken as the code point of the same value (Latin-1).
std::wstring WidenUtf8(std::string_view text);

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string NarrowToUtf8(std::wstring_view text);

} // namespace Vantorel::Win32
