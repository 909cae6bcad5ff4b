// The application in front on KWin under Wayland, which tells it only to its
// own scripts: at each question a small script is loaded over D-Bus, reports
// the active window's pid back to the engine and is unloaded again. Nothing
// runs between questions.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QThread>
#include <memory>
#include <string>

#include "platform/foreground_app.h"

namespace kestrine::engine {

class KWinReports;

class KWinForeground final : public platform::ForegroundApplication {
  public:
    // `scriptFile` is where the script is written for KWin to read;
    // `deadlineMs` bounds a whole question.
    KWinForeground(QDBusConnection bus, std::string scriptFile, int deadlineMs = 1000);
    ~KWinForeground() override;
    KWinForeground(const KWinForeground&) = delete;
    KWinForeground& operator=(const KWinForeground&) = delete;

    std::string path() override;
    // The pid alone; 0 when KWin named none in time.
    long activePid();

  private:
    QDBusConnection bus_;
    std::string scriptFile_;
    int deadlineMs_;
    int serial_ = 0;
    std::unique_ptr<KWinReports> reports_;
    std::unique_ptr<QThread> thread_;  // ended before reports_ goes
};

// The KWin source when the session bus has KWin on it, else nothing.
std::unique_ptr<platform::ForegroundApplication> makeKWinForeground(QDBusConnection bus,
                                                                    std::string scriptFile);

}  // namespace kestrine::engine
