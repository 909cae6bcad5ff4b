// The engine's hot keys through the desktop's global-shortcut portal, for
// Wayland sessions where no program may grab keys. One session at a time,
// opened with the actions and their preferred triggers; every call is
// asynchronous with a deadline, so a slow or absent portal never holds the
// engine.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "common/portal_trigger.h"

namespace kestrine::engine {

struct PortalAction {
    QString id;           // kShortcut*
    QString description;  // what the desktop's binding dialog shows
    QString trigger;      // preferred, in the portal's form; empty for none
    uint32_t command = 0;
};

struct PortalHooks {
    std::function<void(uint32_t command)> activated;
    // What the desktop bound, each action with its trigger (empty when none).
    std::function<void(const std::vector<DesktopShortcut>&)> bound;
    // No portal, or it failed or did not answer in time.
    std::function<void()> unavailable;
};

class PortalHotKeys final : public QObject {
    Q_OBJECT

  public:
    // `deadlineMs` bounds every call and every answer but the binding dialog's.
    PortalHotKeys(QDBusConnection bus, PortalHooks hooks, int deadlineMs = 5000);
    ~PortalHotKeys() override;

    // The first call opens the session; later ones open a new one only when a
    // preferred trigger changed.
    void bind(std::vector<PortalAction> actions);

    // Asks the desktop to show its own dialog for the session's shortcuts;
    // false where it has none (a portal before version 2) or no session is open.
    bool configure();

  private Q_SLOTS:
    void onResponse(const QDBusMessage& message);
    void onActivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);

  private:
    using Answer = std::function<void(uint32_t code, const QVariantMap& results)>;
    void probe();
    void openSession();
    void listShortcuts();
    void bindShortcuts();
    // `then` runs once the portal answered (or the deadline passed).
    void closeSession(const std::function<void()>& then = {});
    // Calls `method` with `arguments`, whose last is the options taking the
    // request's handle_token; `answer` gets the Response, or code 2 with no
    // results when nothing came within `answerMs`.
    void request(const QString& method, QVariantList arguments, int answerMs, Answer answer);
    void report(const QVariant& shortcuts);
    void fail();

    QDBusConnection bus_;
    PortalHooks hooks_;
    int deadlineMs_;
    enum class State { Idle, Probing, Opening, Open, Failed } state_ = State::Idle;
    std::vector<PortalAction> actions_;
    std::vector<PortalAction> sessionActions_;  // what the open session was given
    QString session_;
    int tokens_ = 0;
    uint32_t version_ = 0;  // the portal interface's
    bool bindAsked_ = false;
    struct Waiting {
        Answer answer;
        QTimer* deadline;
    };
    std::map<QString, Waiting> waiting_;  // by request path
};

}  // namespace kestrine::engine
