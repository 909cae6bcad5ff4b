// A write to a pipe nobody reads any more (a launcher's log that went away) must
// fail, not end the program.
#pragma once

namespace kestrine::platform {

// From now on such a write fails with EPIPE instead of raising SIGPIPE's default.
// The signal is caught rather than ignored, so the programs this one starts get
// the default back.
void SurviveBrokenPipes();

}  // namespace kestrine::platform
