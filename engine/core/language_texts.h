// The engine's texts from its language file. The file is Windows-1251; its
// lines are brought to UTF-8 once, when loaded, so that file names (the file
// system's UTF-8) fill the templates unchanged and every text can be shown
// as it is.
#pragma once

#include <optional>

#include "common/engine_text.h"
#include "common/format.h"
#include "engine/core/ports.h"

namespace kestrine::engine {

class LanguageTexts final : public Texts {
  public:
    explicit LanguageTexts(const EngineTextTable& table);

    std::string text(std::string_view key) const override;
    std::string format(std::string_view key, const std::vector<std::string>& args) const override;
    // The unit words are looked up at the first use and kept for the run.
    std::string duration(int64_t ms) const override;

  private:
    EngineTextTable table_;
    mutable std::optional<DurationLabels> labels_;
};

}  // namespace kestrine::engine
