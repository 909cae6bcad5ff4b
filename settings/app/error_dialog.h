// The error handling of the whole program: every exception that reaches the event loop,
// or that a handler lets go through Guarded, is shown in the error dialog and the
// program goes on.
#pragma once

#include <QWidget>
#include <exception>
#include <functional>
#include <utility>

#include "settings/services/exception_info.h"

namespace kestrine::settings {

// The error dialog for one exception, modal, owned by `owner`.
void ShowExceptionDialog(QWidget* owner, const TExceptionInfo& info);

// The application-wide handler (ApplicationException): shows the dialog over the active
// window, or the main window when none is active.
void ApplicationException(const std::exception_ptr& error);

// While a sink is set, ApplicationException hands each error to it instead of showing
// it: the start-up shows only its first error, once its window is up. Null ends it.
void CollectErrors(std::function<void(const std::exception_ptr&)> sink);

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
