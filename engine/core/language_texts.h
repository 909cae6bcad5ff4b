// The engine's texts from its language file. The table holds Windows-1251 (a UTF-8
// file's characters the code page lacks marked in it); its lines are brought to UTF-8
// once, when loaded, so that file names (the file
// system's UTF-8) fill the templates unchanged and every text can be shown
// as it is.
#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "common/engine_text.h"
#include "common/format.h"
#include "common/user_locale.h"
#include "engine/core/ports.h"

namespace kestrine::engine {

class LanguageTexts final : public Texts {
  public:
    explicit LanguageTexts(const EngineTextTable& table);

    std::string text(std::string_view key) const override;
    std::string format(std::string_view key, const std::vector<std::string>& args) const override;
    // The unit words are looked up at the first use and kept for the run.
    std::string duration(int64_t ms) const override;

    // Another language chosen while the engine runs: every text from now on is its.
    void replace(const EngineTextTable& table);

  private:
    EngineTextTable table_;
    mutable std::optional<DurationLabels> labels_;
};

// The file "Language" names in `languageFolder`; while the store names none, the one
// that serves the user's `locales`, else the built-in default. A name is a file of the
// folder, never a path elsewhere; a missing or unreadable file gives an empty table.
EngineTextTable LoadChosenLanguage(SettingsStore& store,
                                   const std::filesystem::path& languageFolder,
                                   std::span<const LocaleName> locales);

}  // namespace kestrine::engine
