#include "tests/support/modal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <list>
#include <memory>

namespace kestrine::test {
namespace {

using Clock = std::chrono::steady_clock;

// A modal window nothing was armed for is closed after this long: its exec() would
// otherwise wait for ever.
constexpr std::chrono::milliseconds kUnansweredLimit = 10s;

QString Describe(const QWidget* w) {
    QString text = QString::fromLatin1(w->metaObject()->className());
    text += QStringLiteral(" '") + w->objectName() + QStringLiteral("'");
    if (!w->windowTitle().isEmpty()) {
        text += QStringLiteral(" \"") + w->windowTitle() + QStringLiteral("\"");
    }
    return text;
}

QString Listed(const QStringList& items) {
    return items.isEmpty() ? QStringLiteral("none") : items.join(QStringLiteral(", "));
}

QString VisibleWindows() {
    QStringList shown;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) {
            shown << Describe(top) + (top->isModal() ? QStringLiteral(" (modal)") : QString());
        }
    }
    return Listed(shown);
}

QString Ms(std::chrono::milliseconds ms) {
    return QString::number(ms.count()) + QStringLiteral(" ms");
}

// Reported at the line that armed the answer: that is where the test went wrong.
struct Where {
    const char* file;
    int line;
};

void Fail(const Where& where, const QString& message) {
    ADD_FAILURE_AT(where.file, where.line) << message.toStdString();
}

struct Waiter {
    QString kind;
    std::function<void(QWidget*)> act;
    std::chrono::milliseconds allowed{};
    Clock::time_point deadline;
    Where where{};
    bool running = false;
    QPointer<QWidget> answering;
    QStringList seen;  // other modal windows shown while this one waited

    QString Wanted() const {
        return kind.isEmpty() ? QStringLiteral("of any kind") : QStringLiteral("of kind ") + kind;
    }
    bool Matches(const QWidget* modal) const {
        return kind.isEmpty() || modal->objectName() == kind ||
               modal->inherits(kind.toLatin1().constData());
    }
};

class Dispatcher final : public QObject {
  public:
    static Dispatcher& Instance() {
        static QPointer<Dispatcher> instance;
        if (instance.isNull()) instance = new Dispatcher(QCoreApplication::instance());
        return *instance;
    }

    void Arm(const QString& kind, std::function<void(QWidget*)> act,
             std::chrono::milliseconds allowed, Where where) {
        auto waiter = std::make_shared<Waiter>();
        waiter->kind = kind;
        waiter->act = std::move(act);
        waiter->allowed = allowed;
        waiter->deadline = Clock::now() + allowed;
        waiter->where = where;
        waiters_.push_back(std::move(waiter));
    }

    // What is still armed when a test ends would answer a window of the next one.
    void Disarm() {
        const auto left = std::move(waiters_);
        waiters_.clear();
        for (const auto& w : left) {
            if (w->running) continue;
            Fail(w->where, QStringLiteral("no modal window ") + w->Wanted() +
                               QStringLiteral(" was shown before the test ended; open windows: ") +
                               VisibleWindows());
        }
        unanswered_ = nullptr;
    }

  private:
    explicit Dispatcher(QObject* parent) : QObject(parent) {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &Dispatcher::Tick);
        timer_.start();
    }

    bool InHand(const QWidget* modal) const {
        return std::any_of(waiters_.begin(), waiters_.end(),
                           [modal](const auto& w) { return w->running && w->answering == modal; });
    }

    void Expire(const std::shared_ptr<Waiter>& w) {
        waiters_.remove(w);
        const QString windows = VisibleWindows();
        const QString closed = CloseAllModals();
        const QString what =
            w->running ? QStringLiteral("the answer to the modal window ") + w->Wanted() +
                             QStringLiteral(" had not returned after ") + Ms(w->allowed)
                       : QStringLiteral("no modal window ") + w->Wanted() +
                             QStringLiteral(" within ") + Ms(w->allowed) +
                             QStringLiteral("; other modal windows shown: ") + Listed(w->seen);
        Fail(w->where, what + QStringLiteral("; open windows: ") + windows +
                           QStringLiteral("; closed: ") + closed);
    }

    void Tick() {
        const auto now = Clock::now();
        for (const auto& w : std::list(waiters_)) {
            if (now >= w->deadline) Expire(w);
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || InHand(modal)) {
            unanswered_ = nullptr;
            return;
        }
        for (const auto& w : waiters_) {
            if (w->running) continue;
            if (w->Matches(modal)) {
                Dispatch(w, modal);
                unanswered_ = nullptr;
                return;
            }
            const QString described = Describe(modal);
            if (!w->seen.contains(described)) w->seen << described;
        }
        if (unanswered_ != modal) {
            unanswered_ = modal;
            unansweredSince_ = now;
        } else if (waiters_.empty() && now - unansweredSince_ >= kUnansweredLimit) {
            unanswered_ = nullptr;
            const QString windows = VisibleWindows();
            const QString closed = CloseAllModals();
            ADD_FAILURE() << "a modal window that nothing answers stayed open for "
                          << Ms(kUnansweredLimit).toStdString()
                          << "; open windows: " << windows.toStdString()
                          << "; closed: " << closed.toStdString();
        }
    }

    // The answer runs from the event queue, not from this timer: Qt does not fire a timer
    // again while its handler runs, and an answer may wait in a nested exec() for the next.
    void Dispatch(const std::shared_ptr<Waiter>& w, QWidget* modal) {
        w->running = true;
        w->answering = modal;
        w->deadline = Clock::now() + w->allowed;
        QTimer::singleShot(0, this, [this, w] {
            if (std::find(waiters_.begin(), waiters_.end(), w) == waiters_.end()) return;
            if (w->answering.isNull()) {
                waiters_.remove(w);
                Fail(w->where, QStringLiteral("the modal window ") + w->Wanted() +
                                   QStringLiteral(" went away before it was answered"));
                return;
            }
            w->act(w->answering.data());
            waiters_.remove(w);
        });
    }

    QTimer timer_;
    std::list<std::shared_ptr<Waiter>> waiters_;
    QPointer<QWidget> unanswered_;
    Clock::time_point unansweredSince_;
};

class DisarmAtTestEnd final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (QCoreApplication::instance() != nullptr) Dispatcher::Instance().Disarm();
    }
};

// Every program that links this answers its modal windows through one dispatcher,
// running from the moment the application exists, so no modal window goes unwatched.
void StartWatching() {
    Dispatcher::Instance();
}
Q_COREAPP_STARTUP_FUNCTION(StartWatching)

const bool kListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DisarmAtTestEnd);
    return true;
}();

}  // namespace

void OnNextModal(const QString& kind, std::function<void(QWidget*)> act,
                 std::chrono::milliseconds deadline, const char* file, int line) {
    if (QCoreApplication::instance() == nullptr) {
        Fail({file, line},
             QStringLiteral("a modal window is answered only once the application exists"));
        return;
    }
    Dispatcher::Instance().Arm(kind, std::move(act), deadline, {file, line});
}

QString CloseAllModals() {
    QStringList closed;
    // Bounded: a window that will not close must not keep this loop going.
    for (int i = 0; i < 32; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) break;
        closed << Describe(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        // A window that ignored its close (a message box without an escape button).
        if (QWidget* still = QApplication::activeModalWidget(); still == modal) still->hide();
    }
    return Listed(closed);
}

}  // namespace kestrine::test
