// Prints a token of the compositor's xdg-activation, as a launcher gets one for the
// program it starts; status 1 when the compositor gives none.
#include <chrono>
#include <cstdio>

#include "platform/window_activation.h"

int main() {
    const std::string token =
        kestrine::platform::RequestActivationToken("kestrine-ui", std::chrono::seconds(5));
    if (token.empty()) return 1;
    std::printf("%s\n", token.c_str());
    return 0;
}
