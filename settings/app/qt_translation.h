// Qt's own texts (standard dialog buttons, the line edits' context menus, the file and
// colour dialogs) in the language of the chosen language file.
#pragma once

#include <string_view>

namespace kestrine::settings {

// Installs Qt's translation (qtbase_<code>.qm from Qt's translations folder) of the
// language a language file names in "EnglishName", as Qt names languages ("Russian"),
// in place of the one installed before. A language Qt does not know, or a translation
// that is not installed, leaves Qt's own English; true when one was installed.
bool UseQtTranslation(std::string_view englishName);

}  // namespace kestrine::settings
