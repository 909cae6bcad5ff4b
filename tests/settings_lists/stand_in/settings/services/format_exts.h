// Stand-in copy of the settings program skeleton's file until it lands on main.
// FFormatExts: the file extensions the image library reads, sorted without regard to
// letter case, each with the system icon index of the first file of that type examined.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine::settings {

struct TFormatExt {
    std::string extension;       // with its leading dot, as the library reports it
    std::int32_t iconIndex = -1;  // -1 while not looked up
};

class TFormatExts {
  public:
    TFormatExts() = default;
    explicit TFormatExts(const std::vector<std::string>& extensions);
    // Every format of the image library, GetFormatInfo with a 260-character buffer.
    static TFormatExts FromLibrary();

    // The entry of an extension (dot included), letter case ignored; null when absent.
    TFormatExt* Find(std::string_view extension);
    const TFormatExt* Find(std::string_view extension) const;
    // Whether the library reads a file of this name: its extension from the last dot.
    bool Reads(std::string_view fileName) const;

    const std::vector<TFormatExt>& Entries() const { return entries_; }

  private:
    std::vector<TFormatExt> entries_;
};

// The extension of a file name from its last dot, dot included; empty without a dot.
std::string_view ExtensionOf(std::string_view fileName);

}  // namespace kestrine::settings
