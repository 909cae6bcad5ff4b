// One shortcut as the desktop portal's global shortcuts carry it, (sa{sv}):
// its id and properties such as "description" or "trigger_description".
#pragma once

#include <QDBusArgument>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace kestrine::engine {

struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& s);
const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& s);

}  // namespace kestrine::engine

Q_DECLARE_METATYPE(kestrine::engine::PortalShortcut)
