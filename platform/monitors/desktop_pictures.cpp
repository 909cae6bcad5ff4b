/*
 * Folds each monitor's bounds into one box; without monitors it stays the default.
 */
#include "platform/wallpaper_setter.h"

namespace kestrine::platform {

MonitorRect DesktopPictures::boundingBox() const {
    MonitorRect box;
    for (const MonitorPicture& m : monitors) box = BoundingBox(box, m.bounds);
    return box;
}

}  // namespace kestrine::platform
