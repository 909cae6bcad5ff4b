// The Qt programs' start on a window system: Wayland where it can start, else X11.
#pragma once

namespace kestrine::platform {

// Before the application object: chooses the window system (false, with the
// reason on standard error, when there is none) and keeps the toolkit's
// warnings about each platform it tries quiet until ToolkitStarted().
bool StartToolkitWindowSystem(const char* program);
// After the application object: the toolkit's messages pass again.
void ToolkitStarted();

}  // namespace kestrine::platform
