#include "engine/core/startup.h"

#include "common/engine_text.h"

namespace kestrine::engine {
namespace {

bool equalsAsciiFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace

std::string fileNameOf(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isEngineFileName(std::string_view fileName) {
    return equalsAsciiFolded(fileName, kEngineFileName);
}

StartupRequest parseStartupRequest(int argc, const char* const* argv) {
    if (argc < 2 || !argv[1]) return StartupRequest::None;
    std::string_view arg = argv[1];
    if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"')
        arg = arg.substr(1, arg.size() - 2);
    if (equalsAsciiFolded(arg, "-next")) return StartupRequest::Next;
    if (equalsAsciiFolded(arg, "-prev")) return StartupRequest::Previous;
    return StartupRequest::None;
}

InformationRequest parseInformationRequest(int argc, const char* const* argv) {
    if (argc < 2 || !argv[1]) return InformationRequest::None;
    std::string_view arg = argv[1];
    if (arg == "--help") return InformationRequest::Help;
    if (arg == "--version") return InformationRequest::Version;
    return InformationRequest::None;
}

std::string helpText(const Texts& texts) {
    const std::string translated = texts.text("Engine.Help");
    if (!translated.empty()) return ReplaceEveryLineBreak(translated) + "\n";
    return "Usage: kestrine [-next | -prev]\n"
           "Starts the Kestrine wallpaper changer in the tray. With -next or -prev it also\n"
           "changes the wallpaper once, after its start-up change. A second start while it\n"
           "runs only says so; a running engine is driven with kestrinectl.\n"
           "\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n";
}

std::string versionText() {
    return std::string(kEngineFileName) + " " + KESTRINE_VERSION_TEXT + "\n";
}

MessageText unpackFailedMessage() {
    return {"Fatal Error", "Unable to unpack translation modules"};
}

MessageText secondInstanceMessage(const Texts& texts) {
    return {texts.format("ErrorSecondInstance", {quoted(kProductName)}),
            texts.text("ErrorSecondInstanceText")};
}

MessageText renamedMessage(const Texts& texts, const std::string& actualFileName) {
    return {texts.text("ErrorAppRename"),
            texts.format("ErrorAppRenameText", {quoted(kEngineFileName), quoted(actualFileName)})};
}

}  // namespace kestrine::engine
