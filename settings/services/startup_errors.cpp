#include "settings/services/startup_errors.h"

#include <chrono>

namespace kestrine::settings {

bool IsStoreFailure(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const WrongTypeError&) {
        return false;
    } catch (const StoreError&) {
        return true;
    } catch (...) {
    }
    return false;
}

void StopWritesAfter(const SettingAccess& access, const std::exception_ptr& error) {
    if (!IsStoreFailure(error)) return;
    try {
        std::rethrow_exception(error);
    } catch (const StoreError& e) {
        if (e.kind() == StoreError::Kind::Busy) access.SetBusyTimeout(std::chrono::milliseconds(0));
        access.RefuseWrites(e.what());
    }
}

void TStartupErrors::Record(const std::exception_ptr& error) {
    if (!error) return;
    StopWritesAfter(access_, error);
    if (!first_) first_ = error;
}

}  // namespace kestrine::settings
