// Hands mailto: addresses to the desktop's mail handler. Tests put an opener of
// their own in place to see what would have been sent.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <string_view>

namespace kestrine::settings {

using UrlOpener = std::function<bool(const QUrl&)>;
// Null restores the desktop's own handler (QDesktopServices).
void SetUrlOpener(UrlOpener opener);

// The address as the report built it (UTF-8, percent-encoded where it must be);
// a blank the address still holds is encoded on the way. The handler's answer is
// not checked: without a mail program nothing happens.
void OpenMailAddress(std::string_view address);

}  // namespace kestrine::settings
