// The table of formats the library reports, and the extension registry that
// binds a file name to its reader. Pure lookups: no file is touched here.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rastrel {

struct FormatInfo {
    const char* extension;  // with its dot, lower case
    const char* description;
};

// The exported rows, in their fixed order (not derived from the registry): the
// 39 of the original table, then the newer formats, so every old index keeps its row.
std::span<const FormatInfo> FormatTable();

enum class ReaderKind {
    Bmp,
    Icon,
    Metafile,
    Jpeg,
    Targa,
    Tiff,
    Eps,
    Pcx,
    Rla,
    Sgi,
    Psd,
    Ppm,
    Autodesk,
    Pcd,
    Gif,
    Cut,
    Psp,
    Png,
    Webp,
    Avif,
    Heif,
    Jxl,
};

struct RegistryEntry {
    const char* extension;  // without dot
    ReaderKind reader;
};

// Registration order, which is also the search order.
std::span<const RegistryEntry> ExtensionRegistry();

// The text from the last "." to the end, when no "/", "\" or ":" follows that
// dot; otherwise empty. The content of the file is never consulted.
std::string FileExtension(std::string_view fileName);

// True when the extension is ".bmp" (ASCII case ignored): read straight by the
// BMP reader without consulting the registry.
bool IsPlainBmpExtension(std::string_view extension);

// The reader bound to an extension as FileExtension returns it (first dot
// dropped, ASCII case ignored); nullptr when none is.
const RegistryEntry* FindReader(std::string_view extension);

// The reader that opens fileName by its extension: BMP for ".bmp", else the
// registry's; nullopt when no reader takes the extension.
std::optional<ReaderKind> ReaderOfFile(std::string_view fileName);

// A short name of the reader for people ("JPEG", "TIFF", ...).
const char* ReaderName(ReaderKind kind);

}  // namespace rastrel
