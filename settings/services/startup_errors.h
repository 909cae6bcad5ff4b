// What goes wrong while the settings program starts: the user is shown the first
// error, once, and a store that could not be read is not written by this run.
#pragma once

#include <exception>

#include "common/setting_access.h"

namespace kestrine::settings {

// The store itself could not be read (damaged, not a database, held by another
// program, not readable), as opposed to one value stored with the wrong type.
bool IsStoreFailure(const std::exception_ptr& error);

// Refuses every further write of `access` when `error` is a store failure: values
// shown in place of what could not be read must never replace it at the save. When
// another program held the store, later calls no longer wait for it: each of the
// start's many reads would wait as long again, and nothing is saved anyway.
void StopWritesAfter(const SettingAccess& access, const std::exception_ptr& error);

class TStartupErrors {
  public:
    explicit TStartupErrors(const SettingAccess& access) : access_(access) {}

    void Record(const std::exception_ptr& error);
    // The error to show; null when the start went well.
    const std::exception_ptr& First() const { return first_; }

  private:
    const SettingAccess& access_;
    std::exception_ptr first_;
};

}  // namespace kestrine::settings
