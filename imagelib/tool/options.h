// The command line of the rastrel tool, parsed without touching any file.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rastrel::tool {

// Bad arguments: the tool ends with exit code 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Size {
    std::int32_t width = 0, height = 0;
};
struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum class Verb { Help, Formats, Info, Convert, Thumb, Decode };

struct Command {
    Verb verb = Verb::Help;
    std::string input, output;
    // Defaults of convert: the engine's (6, 6, 5, black, no work area);
    // thumb overrides them with its own (6, 0, 1, black).
    std::int32_t largeView = 6, smallView = 6, filter = 5, backColor = 0;
    bool useWorkArea = false;
    std::optional<Size> screen;     // convert: replaces the display's size
    std::optional<Rect> workArea;   // convert: replaces the display's work area
    std::optional<Size> thumbSize;  // thumb: required
    bool pam = false;               // decode: PAM with alpha, else PPM
};

// args excludes the program name. Throws UsageError.
Command ParseCommand(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace rastrel::tool
