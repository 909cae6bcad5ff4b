// Writing a bitmap as a BMP file.
#pragma once

#include <cstdint>
#include <string>

#include "core/bitmap.h"

namespace rastrel {

// A plain BMP of a 24- or 32-bit bitmap (no masks, no compression, rows
// bottom-up). The file is written unnamed in the folder of its final name, named
// once whole and renamed over it, so a reader sees the old file or the whole new
// one, and a process killed meanwhile leaves nothing behind. Raises
// "EFCreateError" when it cannot be created or written.
void WriteBmpFile(const Bitmap& bitmap, const std::string& path);

// The same file written a few rows at a time, in any order, as the rows of the
// bitmap become final (from several threads at once for different rows), so
// that writing overlaps the work that makes them. Commit renames the finished
// file over `path`; a writer destroyed before that removes its file.
class BmpFileWriter {
  public:
    // `bitmap` is the 24- or 32-bit picture whose rows will be written; its
    // pixel memory must stay where it is until Commit (the object may move).
    BmpFileWriter(const Bitmap& bitmap, std::string path);
    ~BmpFileWriter();
    BmpFileWriter(const BmpFileWriter&) = delete;
    BmpFileWriter& operator=(const BmpFileWriter&) = delete;

    // Rows first .. first + count - 1 of the bitmap as they are now.
    void WriteRows(std::uint32_t first, std::uint32_t count);
    // Every row has been written.
    void Commit();

  private:
    const std::uint8_t* pixels_;
    std::size_t stride_;
    std::uint32_t height_;
    std::string path_, temp_;
    int fd_ = -1;
};

}  // namespace rastrel
