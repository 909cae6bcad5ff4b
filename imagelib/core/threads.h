// How many threads the library's parallel work may use.
#pragma once

namespace rastrel {

// RASTREL_THREADS when set; else the processors not already busy, at least 2:
// threads beyond the free processors wait for each other and make the work
// slower, not faster (measured on a loaded machine).
unsigned WorkerThreadLimit();

}  // namespace rastrel
