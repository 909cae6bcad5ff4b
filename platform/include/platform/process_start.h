// Starting another program of the system and leaving it to run on its own.
#pragma once

#include <string>
#include <vector>

namespace kestrine::platform {

// Runs argv[0] with argv (no shell, no PATH search) in `workingFolder`, detached from
// this process: it is not a child that must be waited for, and it keeps running when
// this one ends. False when it could not be started (the program missing included).
bool StartDetached(const std::vector<std::string>& argv, const std::string& workingFolder);

}  // namespace kestrine::platform
