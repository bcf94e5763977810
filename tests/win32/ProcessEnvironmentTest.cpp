// The process's own environment on Win32: missing standard handles replaced by
// the null device (in this process, and vantorel.exe started without them),
// and environment values read as UTF-16.
#include "platform/ProcessEnvironment.h"

#include "platform/win32/Win32.h"
#include "project/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>

using namespace Vantorel;

namespace {

// Puts a standard handle back when a test is done with it.
class SavedStdHandle {
  public:
    explicit SavedStdHandle(DWORD which) : id(which), handle(GetStdHandle(which)) {}
    ~SavedStdHandle() { SetStdHandle(id, handle); }
    SavedStdHandle(const SavedStdHandle&) = delete;
    SavedStdHandle& operator=(const SavedStdHandle&) = delete;

  private:
    DWORD id;
    HANDLE handle;
};

} // namespace

TEST(OpenMissingStandardStreams, MissingOrClosedHandlesBecomeTheNullDevice)
{
    // Standard output stays as it is: GoogleTest reports through it.
    const SavedStdHandle input(STD_INPUT_HANDLE);
    const SavedStdHandle error(STD_ERROR_HANDLE);
    const HANDLE closed = CreateFileW(L"NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(closed, INVALID_HANDLE_VALUE);
    CloseHandle(closed);
    const HANDLE missingHandles[] = {nullptr, INVALID_HANDLE_VALUE, closed};
    for (const DWORD id : {STD_INPUT_HANDLE, STD_ERROR_HANDLE}) {
        for (const HANDLE missing : missingHandles) {
            SCOPED_TRACE(testing::Message() << "stream " << id << ", handle " << missing);
            SetStdHandle(id, missing);
            std::string reason;
            ASSERT_TRUE(OpenMissingStandardStreams(reason)) << reason;

            // The null device (a closed handle's value may well come back for it).
            const HANDLE handle = GetStdHandle(id);
            ASSERT_EQ(GetFileType(handle), static_cast<DWORD>(FILE_TYPE_CHAR));
            char byte = 0;
            DWORD count = 1;
            if (id == STD_INPUT_HANDLE) {
                EXPECT_TRUE(ReadFile(handle, &byte, 1, &count, nullptr));
                EXPECT_EQ(count, 0u) << "the null device is at its end";
                EXPECT_EQ(std::fgetc(stdin), EOF);
                continue;
            }
            EXPECT_TRUE(WriteFile(handle, "x", 1, &count, nullptr));
            EXPECT_EQ(count, 1u);
            // The C and C++ streams write without failing.
            EXPECT_GE(std::fputs("[Error] dropped\n", stderr), 0);
            EXPECT_EQ(std::fflush(stderr), 0);
            std::cerr << "[Error] dropped" << std::endl;
            EXPECT_TRUE(std::cerr.good());
        }
    }
}

TEST(OpenMissingStandardStreams, PresentHandlesAreLeftAlone)
{
    const HANDLE before[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                             GetStdHandle(STD_ERROR_HANDLE)};
    std::string reason;
    ASSERT_TRUE(OpenMissingStandardStreams(reason)) << reason;
    EXPECT_EQ(GetStdHandle(STD_INPUT_HANDLE), before[0]);
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), before[1]);
    EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), before[2]);
}

TEST(EnvironmentPath, ValuesOutsideTheAnsiCodePageArriveWhole)
{
    const wchar_t* name = L"VANTOREL_TEST_ENVIRONMENT_PATH";
    const struct {
        const char* label;
        std::wstring value;
    } cases[] = {
        {"outside the code page", L"Z:\\games\\dotnet \u65e5\u672c"},
        {"inside it", L"C:\\Users\\Ren\u00e9e"},
        {"longer than the first buffer", L"C:\\" + std::wstring(300, L'\u00e9') + L"\\x"},
        {"empty", L""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetEnvironmentVariableW(name, c.value.c_str())) << c.label;
        const std::optional<std::filesystem::path> value = EnvironmentPath("VANTOREL_TEST_ENVIRONMENT_PATH");
        ASSERT_TRUE(value.has_value()) << c.label;
        EXPECT_EQ(value->native(), c.value) << c.label;
    }
    ASSERT_TRUE(SetEnvironmentVariableW(name, nullptr));
    EXPECT_FALSE(EnvironmentPath("VANTOREL_TEST_ENVIRONMENT_PATH").has_value());
}

namespace {

// Runs vantorel.exe (beside this program's folder) with the given argument
// and no standard handles but its standard error, which goes to a file.
// Returns the exit code and fills err with what was written there.
DWORD RunEngineWithOnlyStandardError(const std::wstring& argument, std::string& err)
{
    const std::filesystem::path engine = GetExecutableDirectory().parent_path() / "vantorel.exe";
    const std::filesystem::path errFile =
        std::filesystem::temp_directory_path() / "vantorel-no-std-handles.err";
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE errHandle = CreateFileW(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (errHandle == INVALID_HANDLE_VALUE)
        return 1000;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = nullptr;
    startup.hStdError = errHandle;
    std::wstring commandLine = L"\"" + engine.native() + L"\" " + argument;
    PROCESS_INFORMATION process{};
    DWORD code = 1001;
    if (CreateProcessW(engine.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        code = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0 ? 0 : 1002;
        if (code == 0)
            GetExitCodeProcess(process.hProcess, &code);
        else
            TerminateProcess(process.hProcess, 9);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(errHandle);
    std::ostringstream text;
    text << std::ifstream(errFile, std::ios::binary).rdbuf();
    err = text.str();
    std::filesystem::remove(errFile);
    return code;
}

} // namespace

TEST(OpenMissingStandardStreams, TheEngineStartedWithoutStandardHandlesStillRunsAndReports)
{
    // The C runtime has no stream for a missing handle; the engine must
    // neither fail nor hang on it, and its error line still arrives.
    const std::filesystem::path missing = std::filesystem::temp_directory_path() / "vantorel-nowhere";
    std::string err;
    EXPECT_EQ(RunEngineWithOnlyStandardError(L"\"" + missing.native() + L"\"", err), 1u);
    EXPECT_EQ(err,
              "[Error] Could not open file: " + PathToString(missing / "project.json") + "\r\n"); // text mode
    EXPECT_EQ(RunEngineWithOnlyStandardError(L"--help", err), 0u);
    EXPECT_EQ(err, "");
}
