// Loading a picture file by its extension, as LoadImage does, for internal callers.
#pragma once

#include <optional>
#include <string>

#include "core/bitmap.h"

namespace rastrel {

// nullopt: no reader is bound to the file's extension (LoadImage's false).
// An empty Bitmap: the reader's empty-image result. Errors propagate (rastrel::Error).
std::optional<Bitmap> LoadPicture(const std::string& fileName);

class RowConsumer;
// The same, handing the rows to `consumer` while they are decoded, for the
// readers that can (the others never call it); the picture is then empty.
std::optional<Bitmap> LoadPicture(const std::string& fileName, RowConsumer* consumer);

}  // namespace rastrel
