// Win32 error text: FormatMessageW for the system's message, converted to UTF-8.
#include "platform/win32/Win32.h"

#include "platform/win32/WideText.h"

namespace Vantorel::Win32 {

std::string ErrorText(DWORD code)
{
    wchar_t* message = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and writes its address into message,
    // hence the cast; LocalFree releases it after the copy. IGNORE_INSERTS leaves placeholders
    // such as %1 alone, as no arguments are passed.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length > 0 ? std::wstring(message, length) : std::wstring(L"Unknown error");
    if (message != nullptr)
        LocalFree(message);
    // Strips the message's own ending so the code can follow: "Access is denied.\r\n" becomes
    // "Access is denied", then gains ". (5)".
    while (!text.empty() &&
           (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return NarrowToUtf8(text) + ". (" + std::to_string(code) + ")";
}

void ReportFailure(const char* what, DWORD code)
{
    const std::string line = std::string("Vantorel: ") + what + " failed: " + ErrorText(code) + "\n";
    OutputDebugStringA(line.c_str());
}

} // namespace Vantorel::Win32
