#include "api/registry.h"

#include <iterator>

namespace rastrel {
namespace {

constexpr FormatInfo kFormats[] = {
    {".bmp", "Windows bitmaps"},
    {".bw", "SGI images"},
    {".cel", "Autodesk images"},
    {".cut", "Dr. Halo images"},
    {".dib", "Windows bitmaps"},
    {".emf", "Windows metafiles"},
    {".eps", "Encapsulated Postscript images"},
    {".fax", "Tagged image file format images"},
    {".gif", "CompuServe images"},
    {".icb", "Truevision images"},
    {".jfif", "JPG images"},
    {".jpe", "JPG images"},
    {".jpeg", "JPG images"},
    {".jpg", "JPG images"},
    {".pbm", "Portable map images"},
    {".pcc", "ZSoft Paintbrush images"},
    {".pcd", "Kodak Photo-CD images"},
    {".pcx", "ZSoft Paintbrush images"},
    {".pdd", "Photoshop images"},
    {".pgm", "Portable map images"},
    {".pic", "Autodesk images"},
    {".png", "Portable network graphic images"},
    {".ppm", "Portable map images"},
    {".psd", "Photoshop images"},
    {".psp", "Paintshop Pro images"},
    {".rgb", "SGI images"},
    {".rgba", "SGI images"},
    {".rla", "Alias/Wavefront images"},
    {".rle", "Windows bitmaps"},
    {".rpf", "Alias/Wavefront images"},
    {".scr", "ZSoft Paintbrush images"},
    {".sgi", "SGI images"},
    {".tga", "Truevision images"},
    {".tif", "Tagged image file format images"},
    {".tiff", "Tagged image file format images"},
    {".vda", "Truevision images"},
    {".vst", "Truevision images"},
    {".win", "Truevision images"},
    {".wmf", "Windows metafiles"},
    // Appended: stored extension lists and callers address the rows above by index.
    {".webp", "WebP images"},
    {".avif", "AVIF images"},
    {".heic", "HEIF images"},
    {".heif", "HEIF images"},
    {".jxl", "JPEG XL images"},
};
static_assert(std::size(kFormats) == 44);

constexpr RegistryEntry kRegistry[] = {
    {"bmp", ReaderKind::Bmp},      {"ico", ReaderKind::Icon},     {"wmf", ReaderKind::Metafile},
    {"emf", ReaderKind::Metafile}, {"jfif", ReaderKind::Jpeg},    {"jpg", ReaderKind::Jpeg},
    {"jpe", ReaderKind::Jpeg},     {"jpeg", ReaderKind::Jpeg},    {"rle", ReaderKind::Bmp},
    {"dib", ReaderKind::Bmp},      {"win", ReaderKind::Targa},    {"vst", ReaderKind::Targa},
    {"vda", ReaderKind::Targa},    {"tga", ReaderKind::Targa},    {"icb", ReaderKind::Targa},
    {"tiff", ReaderKind::Tiff},    {"tif", ReaderKind::Tiff},     {"fax", ReaderKind::Tiff},
    {"eps", ReaderKind::Eps},      {"pcx", ReaderKind::Pcx},      {"pcc", ReaderKind::Pcx},
    {"scr", ReaderKind::Pcx},      {"rpf", ReaderKind::Rla},      {"rla", ReaderKind::Rla},
    {"sgi", ReaderKind::Sgi},      {"rgba", ReaderKind::Sgi},     {"rgb", ReaderKind::Sgi},
    {"bw", ReaderKind::Sgi},       {"psd", ReaderKind::Psd},      {"pdd", ReaderKind::Psd},
    {"ppm", ReaderKind::Ppm},      {"pgm", ReaderKind::Ppm},      {"pbm", ReaderKind::Ppm},
    {"cel", ReaderKind::Autodesk}, {"pic", ReaderKind::Autodesk}, {"pcd", ReaderKind::Pcd},
    {"gif", ReaderKind::Gif},      {"cut", ReaderKind::Cut},      {"psp", ReaderKind::Psp},
    {"png", ReaderKind::Png},      {"webp", ReaderKind::Webp},    {"avif", ReaderKind::Avif},
    {"heic", ReaderKind::Heif},    {"heif", ReaderKind::Heif},    {"jxl", ReaderKind::Jxl},
};

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::span<const FormatInfo> FormatTable() {
    return kFormats;
}

std::span<const RegistryEntry> ExtensionRegistry() {
    return kRegistry;
}

std::string FileExtension(std::string_view fileName) {
    // "/" is this platform's separator; "\" and ":" keep their old meaning too.
    const auto last = fileName.find_last_of(".\\:/");
    if (last == std::string_view::npos || fileName[last] != '.') return {};
    return std::string(fileName.substr(last));
}

bool IsPlainBmpExtension(std::string_view extension) {
    return SameAscii(extension, ".bmp");
}

std::optional<ReaderKind> ReaderOfFile(std::string_view fileName) {
    const std::string extension = FileExtension(fileName);
    if (IsPlainBmpExtension(extension)) return ReaderKind::Bmp;
    const RegistryEntry* entry = FindReader(extension);
    if (entry == nullptr) return std::nullopt;
    return entry->reader;
}

const RegistryEntry* FindReader(std::string_view extension) {
    const auto dot = extension.find('.');
    if (dot == std::string_view::npos) return nullptr;
    const std::string_view key = extension.substr(dot + 1);
    for (const RegistryEntry& e : kRegistry) {
        if (SameAscii(key, e.extension)) return &e;
    }
    return nullptr;
}

const char* ReaderName(ReaderKind kind) {
    switch (kind) {
        case ReaderKind::Bmp:
            return "BMP";
        case ReaderKind::Icon:
            return "icon";
        case ReaderKind::Metafile:
            return "metafile";
        case ReaderKind::Jpeg:
            return "JPEG";
        case ReaderKind::Targa:
            return "Targa";
        case ReaderKind::Tiff:
            return "TIFF";
        case ReaderKind::Eps:
            return "EPS";
        case ReaderKind::Pcx:
            return "PCX";
        case ReaderKind::Rla:
            return "Alias/Wavefront";
        case ReaderKind::Sgi:
            return "SGI";
        case ReaderKind::Psd:
            return "Photoshop";
        case ReaderKind::Ppm:
            return "portable map";
        case ReaderKind::Autodesk:
            return "Autodesk";
        case ReaderKind::Pcd:
            return "Photo CD";
        case ReaderKind::Gif:
            return "GIF";
        case ReaderKind::Cut:
            return "Dr. Halo";
        case ReaderKind::Psp:
            return "Paint Shop Pro";
        case ReaderKind::Png:
            return "PNG";
        case ReaderKind::Webp:
            return "WebP";
        case ReaderKind::Avif:
            return "AVIF";
        case ReaderKind::Heif:
            return "HEIF";
        case ReaderKind::Jxl:
            return "JPEG XL";
    }
    return "unknown";
}

}  // namespace rastrel
