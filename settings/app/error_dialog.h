// The error handling of the whole program: every exception that reaches the event loop,
// or that a handler lets go through Guarded, is shown in the error dialog and the
// program goes on.
#pragma once

#include <QWidget>
#include <exception>
#include <utility>

#include "settings/services/exception_info.h"

namespace kestrine::settings {

// The error dialog for one exception, modal, owned by `owner`.
void ShowExceptionDialog(QWidget* owner, const TExceptionInfo& info);

// The application-wide handler (ApplicationException): shows the dialog over the active
// window, or the main window when none is active.
void ApplicationException(const std::exception_ptr& error);

// Runs a handler; whatever it throws goes to ApplicationException.
template <typename F>
void Guarded(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (...) {
        ApplicationException(std::current_exception());
    }
}

}  // namespace kestrine::settings
