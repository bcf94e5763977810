// Text conversion between the engine's UTF-8 strings and Win32's UTF-16, with
// MultiByteToWideChar and WideCharToMultiByte. Limits: texts up to 2^31 - 1
// units (the calls take an int length); longer texts come back empty.
#include "platform/win32/WideText.h"

#include "platform/win32/Win32.h"

#include <climits>

namespace Vantorel::Win32 {

std::wstring WidenUtf8(std::string_view text)
{
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(text.size());
    // MB_ERR_INVALID_CHARS makes the call fail on bad UTF-8 instead of
    // silently substituting U+FFFD, so such text takes the byte widening.
    const int wideLength =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wideLength > 0) {
        std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), wideLength);
        return wide;
    }
    std::wstring widened;
    widened.reserve(text.size());
    for (const char byte : text)
        widened.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    return widened;
}

std::string NarrowToUtf8(std::wstring_view text)
{
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(text.size());
    const int narrowLength =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrowLength <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(narrowLength), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), narrowLength, nullptr, nullptr);
    return narrow;
}

} // namespace Vantorel::Win32
