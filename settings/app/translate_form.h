// TranslateForm: the component lines of a language table applied to a form's objects,
// found by objectName (Windows-1251 case folded). The property names of language files
// map to Qt ones: Caption -> text, title or windowTitle (the first the object has),
// Hint -> toolTip and statusTip, Text -> text; any other name is taken as it stands.
#pragma once

#include <QObject>
#include <string_view>

#include "common/language_table.h"

namespace kestrine::settings {

// With the program's table; an empty prefix means the form's own objectName.
void TranslateForm(QObject* form, std::string_view prefix);
void TranslateForm(QObject* form, std::string_view prefix, const LanguageTable& table);

// The built-in language file, which holds the forms' design-time texts: a form applies
// it first, so that a text the chosen file lacks keeps its design-time value.
const LanguageTable& DesignTexts();

// A dialog's start: caption from LanguageText(prefix + ".Caption"), then its components.
void TranslateDialog(QWidget* dialog, std::string_view prefix);

}  // namespace kestrine::settings
