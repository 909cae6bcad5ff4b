#include "platform/toolkit/toolkit_start.h"

#include <unistd.h>

#include <QLibraryInfo>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/window_system.h"

namespace kestrine::platform {
namespace {

// Qt ends a program that finds no platform to start on with an abort; here it
// ends with one line and status 2, as when the choice beforehand finds none.
// While the toolkit starts, its warnings about each platform it tries are left
// out: the one line says it all.
QtMessageHandler toolkitHandler = nullptr;
bool toolkitStarting = false;
const char* programName = "";

void onToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QStringLiteral("platform plugin"))) {
        std::fprintf(stderr, "%s: no window system to start on: tried %s, none of them started\n",
                     programName, qgetenv("QT_QPA_PLATFORM").constData());
        _exit(2);
    }
    if (toolkitStarting && type != QtFatalMsg) return;
    if (toolkitHandler) toolkitHandler(type, context, text);
}

}  // namespace

bool StartToolkitWindowSystem(const char* program) {
    programName = program;
    toolkitHandler = qInstallMessageHandler(onToolkitMessage);
    toolkitStarting = true;
    std::string folders = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    if (const char* extra = std::getenv("QT_PLUGIN_PATH")) {
        folders = std::string(extra) + ":" + folders;
    }
    return PrepareWindowSystem(program, folders);
}

void ToolkitStarted() {
    toolkitStarting = false;
}

}  // namespace kestrine::platform
