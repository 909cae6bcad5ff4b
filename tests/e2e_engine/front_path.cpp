// Prints the path of the application in front as the engine finds it in this
// session, then whether the desktop tells it at all.
#include <cstdio>

#include "platform/foreground_app.h"

int main() {
    auto front = kestrine::platform::makeForegroundApplication();
    std::printf("%s\n%s\n", front->path().c_str(), front->told() ? "told" : "not told");
    return 0;
}
