/*
 * Passes events on to Qt and turns an escaping exception into an unhandled event.
 */
#include "settings/app/application.h"

#include "settings/app/error_dialog.h"

namespace kestrine::settings {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Called inside the handler, because std::current_exception returns null outside one.
        ApplicationException(std::current_exception());
        return false;
    }
}

}  // namespace kestrine::settings
