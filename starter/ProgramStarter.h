#pragma once
// Starts the engine and the result browser by their command lines, the way
// the launcher always has: no shell, no waiting, the launcher's environment
// and working folder, and nothing but the standard streams handed down.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace starter {

// Splits the command line at blanks into the program (a file in the working
// folder, found regardless of letter case) and its arguments, and starts it.
// Returns the new process id, or -1 when the program could not be started;
// `failure` then receives the reason ("not found in the working folder", or
// the system's own, as "Permission denied" or "Exec format error").
pid_t StartProgram(std::string_view commandLine, std::string* failure = nullptr);

// Collects every started program that has ended, so none is left as a
// zombie. Never blocks; returns how many were collected.
int ReapFinishedPrograms();

// Started programs not collected yet.
int RunningProgramCount();

}  // namespace starter
