// Answers the modal windows a widget test opens, without ever letting one hang the test.
#pragma once

#include <QString>
#include <chrono>
#include <functional>

class QWidget;

namespace kestrine::test {

using namespace std::chrono_literals;

// Runs `act` on the next modal window that is of `kind` (a class it inherits or its object
// name; empty: any modal window) once it is shown. Other modal windows shown meanwhile (Qt's
// own warnings) are left alone. Without one of that kind within `deadline`, or when `act`
// has not returned by then, the test fails naming every window it saw, and every open modal
// window is closed so that each exec() returns. A window another `act` is answering is not
// offered again, so `act` may arm the next answer before it closes its window. Several armed
// answers take the windows in the order they were armed; what is armed when a test ends
// fails it. Failures name the line that armed the answer.
void OnNextModal(const QString& kind, std::function<void(QWidget*)> act,
                 std::chrono::milliseconds deadline = 5s, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE());

inline void OnNextModal(std::function<void(QWidget*)> act, std::chrono::milliseconds deadline = 5s,
                        const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    OnNextModal(QString(), std::move(act), deadline, file, line);
}

// The typed form: `act` gets the window as a T.
template <typename T>
void OnNext(std::function<void(T*)> act, std::chrono::milliseconds deadline = 5s,
            const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    OnNextModal(
        QString::fromLatin1(T::staticMetaObject.className()),
        [act = std::move(act)](QWidget* w) { act(static_cast<T*>(w)); }, deadline, file, line);
}

// Closes every open modal window (innermost first); returns the class and object name of
// each.
QString CloseAllModals();

}  // namespace kestrine::test
