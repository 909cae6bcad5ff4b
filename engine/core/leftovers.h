// Temporary bitmaps of earlier runs. The image library names a bitmap it writes
// "<bitmap>.tmp<pid>-<n>" only for the moment of renaming it into place (older
// builds for the whole write), so a run killed at that moment leaves one behind.
#pragma once

#include <string>

namespace kestrine::engine {

// Removes the temporary files of `bitmapPath` (and of the monitors' bitmaps beside
// it, "<stem>-<monitor>.bmp") whose process no longer runs; the number removed.
int removeStaleTemporaries(const std::string& bitmapPath);

}  // namespace kestrine::engine
