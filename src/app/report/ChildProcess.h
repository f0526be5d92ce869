#pragma once
#include <functional>
#include <string>
#include <vector>

namespace bd::report {

// Runs a program (no shell: the arguments reach it as they are) and hands every line it writes
// on standard output to `onLine`. Standard error goes to `errorFile` (empty: /dev/null).
// Returns the exit status, or -1 when it could not be started or was killed.
int RunProgram(const std::vector<std::string>& argv, const std::string& errorFile,
               const std::function<void(const std::string&)>& onLine, const std::string& workDir = {});

// The path of this process's own executable.
std::string SelfExecutable();

}  // namespace bd::report
