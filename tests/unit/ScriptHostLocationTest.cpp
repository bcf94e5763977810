/*
 * Checks which script host folders count as self-contained, by building small folder layouts on
 * disk and passing the assembly's path to the search. The search looks beside that path for a
 * program and a runtime resolver, both under the names of the current platform, and returns the
 * program's path or no value. Problems with the folder itself must also end in no value, not in an
 * exception.
 */
#include "project/ScriptHostLocation.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
const std::string kProgram = "Vantorel.ScriptHost.exe";
const std::string kResolver = "hostfxr.dll";
// The resolver name of the other platform, used to show that a foreign runtime beside the program
// does not count.
const std::string kOtherResolver = "libhostfxr.so";
#else
const std::string kProgram = "Vantorel.ScriptHost";
const std::string kResolver = "libhostfxr.so";
const std::string kOtherResolver = "hostfxr.dll";
#endif

struct Layout {
    // Printed with a failed check to tell which layout it was.
    const char* what;
    std::vector<std::string> files;   // made below ScriptHost/
    std::vector<std::string> folders; // made below ScriptHost/
    bool selfContained;
};

} // namespace

// Only a program with the resolver beside it is started directly; every other
// folder keeps the dotnet start, including a framework-dependent build that
// carries an apphost of its own.
TEST(FindSelfContainedScriptHost, TakesTheProgramOnlyWhenItsRuntimeCameAlong)
{
    const std::vector<Layout> layouts{
        {"self-contained", {"Vantorel.ScriptHost.dll", kProgram, kResolver}, {}, true},
        {"without the assembly itself", {kProgram, kResolver}, {}, true},
        {"framework-dependent with an apphost", {"Vantorel.ScriptHost.dll", kProgram}, {}, false},
        {"resolver but no program", {"Vantorel.ScriptHost.dll", kResolver}, {}, false},
        {"the other platform's resolver", {"Vantorel.ScriptHost.dll", kProgram, kOtherResolver}, {}, false},
        {"the program is a folder", {"Vantorel.ScriptHost.dll", kResolver}, {kProgram}, false},
        {"the resolver is a folder", {"Vantorel.ScriptHost.dll", kProgram}, {kResolver}, false},
        {"plain development build", {"Vantorel.ScriptHost.dll", "Vantorel.dll"}, {}, false},
    };
    for (const Layout& layout : layouts) {
        // A new directory for each layout keeps files of an earlier one from completing a later
        // one.
        TempDir temp;
        const std::filesystem::path folder = temp.Path() / "ScriptHost";
        std::filesystem::create_directories(folder);
        for (const std::string& file : layout.files)
            temp.Write(std::filesystem::path("ScriptHost") / file, "x");
        // A folder may carry the name of the program or the resolver, so finding that the name
        // exists is not enough; it must be a file.
        for (const std::string& sub : layout.folders)
            std::filesystem::create_directories(folder / sub);

        const std::optional<std::filesystem::path> found =
            Vantorel::FindSelfContainedScriptHost(folder / "Vantorel.ScriptHost.dll");
        if (layout.selfContained) {
            ASSERT_TRUE(found.has_value()) << layout.what;
            // The result is the program, although the path passed in names the assembly.
            EXPECT_EQ(*found, folder / kProgram) << layout.what;
        } else {
            EXPECT_FALSE(found.has_value()) << layout.what << ": " << found.value_or("").string();
        }
    }
}

TEST(FindSelfContainedScriptHost, AMissingOrUnreadableFolderIsNoneAndDoesNotThrow)
{
    TempDir temp;
    // The assembly's name is only a path here: neither it nor its parent folder has been created.
    EXPECT_FALSE(Vantorel::FindSelfContainedScriptHost(temp.Path() / "absent" / "Vantorel.ScriptHost.dll"));
    // The working-folder fallback of the search may be a relative path.
    EXPECT_FALSE(Vantorel::FindSelfContainedScriptHost(
        "engine/csharp/ScriptHost/bin/Debug/net8.0/Vantorel.ScriptHost.dll"));
    // A file where the folder should be.
    temp.Write("file", "x");
    // The parent exists but is a regular file, so nothing can be looked up below it. The nested
    // macros check both the empty result and that no exception escapes.
    EXPECT_NO_THROW(EXPECT_FALSE(
        Vantorel::FindSelfContainedScriptHost(temp.Path() / "file" / "Vantorel.ScriptHost.dll")));
}
