// The user a test's desktop session runs as, apart from the test's own: when
// the tests run as root, nobody (compositors will not run as root).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/e2e_engine/harness.h"

namespace kestrine::e2e {

// When the tests run as root.
inline constexpr uid_t kSessionUser = 65534;

// A whole file, or "" when it cannot be read.
std::string readText(const std::string& path);

// Kills every process given `runtimeDir` as its XDG_RUNTIME_DIR, so what a
// session leaves behind goes and no other test's processes are touched, and
// detaches the document portal's mount there.
void endSessionProcesses(const std::string& runtimeDir);

// Hands the sandbox to the session's user when the tests run as root, so the
// engine started inside the session can write its home. Fails the test
// (ASSERT) on an error: call it in ASSERT_NO_FATAL_FAILURE.
void giveToSessionUser(const Sandbox& box);

// `command` as the session's user when the tests run as root, with no
// environment but PATH; it may begin with NAME=VALUE settings.
std::vector<std::string> AsSessionUser(const std::vector<std::string>& command);

// `command` with the sandbox's home and XDG folders and a UTF-8 locale ahead.
std::vector<std::string> InSandboxHome(const Sandbox& box, const std::vector<std::string>& command);

// Both list files of the session's user holding `pictures`.
void writeSessionUserLists(const Sandbox& box, const std::vector<std::string>& pictures);

}  // namespace kestrine::e2e
