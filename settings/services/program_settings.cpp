/*
 * Keeps one accessor pointer and one folder string for the whole program, each in a function-local
 * static that is created at its first use and reached by reference.
 */
#include "settings/services/program_settings.h"

#include <stdexcept>

namespace kestrine::settings {
namespace {

const SettingAccess*& Current() {
    static const SettingAccess* access = nullptr;
    return access;
}

std::string& Folder() {
    static std::string folder;
    return folder;
}

}  // namespace

void SetProgramSettings(const SettingAccess* access) {
    Current() = access;
}

const SettingAccess& ProgramSettings() {
    // Passing null to SetProgramSettings brings this state back.
    if (!Current()) throw std::logic_error("the settings store is not open yet");
    return *Current();
}

void SetProgramFolder(std::string folder) {
    Folder() = std::move(folder);
}

const std::string& ProgramFolder() {
    return Folder();
}

}  // namespace kestrine::settings
