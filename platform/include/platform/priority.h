// The priority levels 0..6 of both programs (idle .. real-time) as nice values.
#pragma once

#include <optional>

namespace kestrine::platform {

// 19, 15, 10, 0, -5, -10, -20 for levels 0..6; empty for any other level.
std::optional<int> NiceValueForPriorityLevel(int level);

// Sets the nice value of every thread of the process (the main thread
// included) from `level`. A level outside 0..6 changes nothing; a change the
// system refuses (raising priority without the right) is ignored thread by thread.
void SetProcessPriorityLevel(int level);

}  // namespace kestrine::platform
