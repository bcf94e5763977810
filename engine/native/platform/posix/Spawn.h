#pragma once

// What the POSIX ChildProcess works out before it forks: the forked child may
// make only async-signal-safe calls, so every text it needs is made here, in
// the engine, as plain functions of their inputs. Only the POSIX backend
// (platform/posix/ChildProcess.cpp) and its tests include this header.
#include <string>
#include <vector>

namespace Vantorel::Spawn {

// The files to try for program, in order: the name itself when it holds a
// slash (no search); otherwise the name in each entry of path, a PATH value
// (nullptr when PATH is not set: "/bin:/usr/bin"). An empty entry means the
// current folder and, like any relative entry, is taken from currentFolder
// (the engine's), never from the folder the child starts in: a file in a
// game's folder must not run in place of a program on PATH. Without a
// currentFolder relative entries are left out. An empty name has no file.
std::vector<std::string> ProgramCandidates(const std::string& program, const char* path,
                                           const std::string& currentFolder);

// The child's environment: the entries of base (a null-terminated list of
// "NAME=value", as environ) whose variable no entry of extra names, then the
// entries of extra, each name once (a name given twice takes the last). An
// entry of extra without '=' names a variable the child does not get.
std::vector<std::string> ChildEnvironment(const char* const* base, const std::vector<std::string>& extra);

// A pointer to each text's characters and a null pointer after them, as
// execve takes argv and envp; valid while texts is unchanged.
std::vector<char*> NullTerminated(const std::vector<std::string>& texts);

// How a program is started from one candidate file: execve, or a stand-in in
// tests. It returns only when the file did not run, with the reason in errno.
using ExecFunction = int (*)(const char* file, char* const argv[], char* const envp[]);

// Tries the candidates in order with exec and moves on past files that are
// missing or may not be run (a folder, a file without the execute bit), as
// execvp does. The error to report when none ran: the one that stopped the
// search, else EACCES when some file was found but refused, else the last
// file's (ENOENT without candidates); 0 when exec returned 0 (only a stand-in
// does). Async-signal-safe when exec is.
int ExecFirst(const std::vector<std::string>& candidates, char* const argv[], char* const envp[],
              ExecFunction exec);

} // namespace Vantorel::Spawn
