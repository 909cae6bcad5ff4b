// The pure parts of start-up: the file-name check, the command line and the
// texts of the start-up messages.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/ports.h"

namespace kestrine::engine {

inline constexpr char kEngineFileName[] = "kestrine";
inline constexpr char kProductName[] = "Kestrine";

// The last component of a path.
std::string fileNameOf(std::string_view path);

// The executable must be called "kestrine", ASCII letters case folded.
bool isEngineFileName(std::string_view fileName);

enum class StartupRequest { None, Next, Previous };

// Only the first argument counts, its surrounding double quotes removed,
// compared with "-next" and "-prev" ignoring ASCII letter case.
StartupRequest parseStartupRequest(int argc, const char* const* argv);

// "--help" and "--version" as the first argument, exactly, print and end instead
// of starting the engine; every other argument keeps the rules above.
enum class InformationRequest { None, Help, Version };
InformationRequest parseInformationRequest(int argc, const char* const* argv);
// What they print on standard output.
// The help in the user's language ("Engine.Help"), English without one.
std::string helpText(const Texts& texts);
std::string versionText();

struct MessageText {
    std::string caption;
    std::string text;
};

// Fixed, because without a language file there is nothing to translate with.
MessageText unpackFailedMessage();
MessageText secondInstanceMessage(const Texts& texts);
MessageText renamedMessage(const Texts& texts, const std::string& actualFileName);

}  // namespace kestrine::engine
