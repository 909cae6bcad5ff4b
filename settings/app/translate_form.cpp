/*
 * Puts the texts of a language table into live Qt objects by writing their string properties
 * through the meta-object system, so no form needs code of its own for it. For each text under a
 * prefix, TranslateForm finds the object by name and Assign picks the property; texts with no
 * matching object or property are skipped silently. TranslateDialog runs this twice, and the later
 * pass wins.
 */
#include "settings/app/translate_form.h"

#include <QMetaProperty>
#include <QWidget>
#include <string>

#include "common/text1251.h"
#include "languages/default_language.h"
#include "settings/app/qt_helpers.h"
#include "settings/services/language_service.h"

namespace kestrine::settings {
namespace {

// A string-typed property of that name, letter case ignored; -1 when there is none.
int StringProperty(const QMetaObject* meta, std::string_view name) {
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // A property of the right name but another type, or a read-only one, is passed over.
        // Inherited properties are searched too.
        if (property.typeId() == QMetaType::QString && property.isWritable() &&
            SameTextAscii(property.name(), name)) {
            return i;
        }
    }
    return -1;
}

void Assign(QObject* object, std::string_view property, const QString& value) {
    const QMetaObject* meta = object->metaObject();
    auto set = [&](std::string_view name) {
        const int index = StringProperty(meta, name);
        if (index < 0) return false;
        meta->property(index).write(object, value);
        return true;
    };
    if (SameTextAscii(property, "Caption")) {
        // The order matters because every widget has a windowTitle: a group box has no text, so
        // its title is set and the search stops there.
        for (std::string_view name : {"text", "title", "windowTitle"}) {
            if (set(name)) return;
        }
        return;
    }
    // Unlike a caption, a hint goes to both properties, and an object that lacks one simply misses
    // it.
    if (SameTextAscii(property, "Hint")) {
        set("toolTip");
        set("statusTip");
        return;
    }
    set(property);
}

QObject* FindComponent(QObject* form, std::string_view name) {
    // The form itself is tried before its descendants, which are searched at every depth; the
    // first match wins.
    if (SameText1251(form->objectName().toStdString(), name)) return form;
    const auto children = form->findChildren<QObject*>();
    for (QObject* child : children) {
        if (!child->objectName().isEmpty() &&
            SameText1251(child->objectName().toStdString(), name)) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace

void TranslateForm(QObject* form, std::string_view prefix, const LanguageTable& table) {
    // Kept in a variable because the view below may point into it for the whole loop.
    const std::string ownName = form->objectName().toStdString();
    const std::string_view used = prefix.empty() ? std::string_view(ownName) : prefix;
    for (const ComponentText& text : table.ComponentTexts(used)) {
        if (QObject* component = FindComponent(form, text.component)) {
            Assign(component, text.property, FromCp1251(text.value));
        }
    }
}

void TranslateForm(QObject* form, std::string_view prefix) {
    TranslateForm(form, prefix, Languages());
}

const LanguageTable& DesignTexts() {
    // Loaded on the first call and kept until the program ends, so the reference may be held.
    static const LanguageTable table = [] {
        LanguageTable t;
        const auto bytes = DefaultLanguageBytes();
        t.LoadBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return t;
    }();
    return table;
}

void TranslateDialog(QWidget* dialog, std::string_view prefix) {
    // Set before the component texts, so a caption line that names the dialog itself can still
    // replace it.
    dialog->setWindowTitle(QText(std::string(prefix) + ".Caption"));
    TranslateForm(dialog, prefix, DesignTexts());
    TranslateForm(dialog, prefix);
}

}  // namespace kestrine::settings
