/*
 * Writes a picture as BMP or Netpbm, one row at a time. Each writer opens an Output, writes the
 * header, then asks Bands for the rows in file order, repacks each into its own row buffer and
 * writes it. Bands calls the picture's fetch only when a row lies outside the band it holds. A
 * failed write throws, and the writers finish with Output::Close so that late errors are reported
 * too.
 */
#include "tool/picture_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace rastrel::tool {
namespace {

// Ignores the result of fclose, so it serves for cleanup while an exception unwinds; the normal
// path goes through Output::Close.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class Output {
  public:
    explicit Output(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
        if (!file_) Fail();
    }
    void Write(const void* data, std::size_t n) {
        if (n != 0 && std::fwrite(data, 1, n, file_.get()) != n) Fail();
    }
    void Write(const std::string& s) { Write(s.data(), s.size()); }
    void Close() {
        // Buffered bytes may reach the disk only here, so a full disk can first show up now.
        // release() comes first because the stream is gone even if fclose fails, and the deleter
        // must not close it again.
        if (std::fclose(file_.release()) != 0) Fail();
    }

  private:
    [[noreturn]] void Fail() {
        throw std::runtime_error("cannot write \"" + path_ + "\": " + std::strerror(errno));
    }
    std::string path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Hands out the rows in bands of a few megabytes, top-down or bottom-up.
class Bands {
  public:
    Bands(const BgraRows& image, bool bottomUp) : image_(image), bottomUp_(bottomUp) {
        const std::size_t rowBytes = std::size_t(image.width) * 4;
        // As many rows as fit in 4 MiB, but at least one and no more than the picture has. At
        // width 1920 a row is 7680 bytes, which gives 546 rows. The inner max calls avoid a
        // division by zero and keep the upper bound of clamp from falling below the lower.
        rows_ = static_cast<std::int32_t>(
            std::clamp<std::size_t>((std::size_t{4} << 20) / std::max<std::size_t>(rowBytes, 1), 1,
                                    std::size_t(std::max(image.height, 1))));
        band_.resize(std::size_t(rows_) * rowBytes);
    }
    // Row y, fetching its band when it is not there yet.
    const std::uint8_t* Row(std::int32_t y) {
        // count_ starts at 0, so the first call always fetches. The returned pointer holds until a
        // later call loads another band.
        if (y < first_ || y >= first_ + count_) {
            // Going up, the band ends at y so that the rows asked for next are already in it: with
            // 1080 rows and bands of 546, y = 1079 loads from row 534.
            first_ = bottomUp_ ? std::max(0, y - rows_ + 1) : y;
            count_ = std::min(rows_, image_.height - first_);
            image_.fetch(first_, count_, band_.data());
        }
        return band_.data() + std::size_t(y - first_) * std::size_t(image_.width) * 4;
    }

  private:
    const BgraRows& image_;
    bool bottomUp_;
    std::int32_t rows_ = 1, first_ = 0, count_ = 0;
    std::vector<std::uint8_t> band_;
};

}  // namespace

void WriteBmpFile(const std::string& path, const BgraRows& image, bool keepAlpha) {
    const std::uint32_t bytesPerPixel = keepAlpha ? 4 : 3;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, stored as 16.
    const std::uint64_t stride = (std::uint64_t(image.width) * bytesPerPixel + 3) & ~3ull;
    const std::uint64_t dataBytes = stride * std::uint64_t(image.height);
    // The size field has 32 bits and counts the 54 header bytes too. Checking before Output opens
    // the path leaves an existing file as it was.
    if (dataBytes > 0xFFFFFFFFull - 54) {
        throw std::runtime_error("picture too large for a BMP file");
    }
    std::vector<std::uint8_t> head;
    head.push_back('B');
    head.push_back('M');
    PutLe(head, static_cast<std::uint32_t>(54 + dataBytes), 4);
    PutLe(head, 0, 4);
    PutLe(head, 54, 4);
    PutLe(head, 40, 4);
    PutLe(head, static_cast<std::uint32_t>(image.width), 4);
    PutLe(head, static_cast<std::uint32_t>(image.height), 4);  // positive: bottom-up
    PutLe(head, 1, 2);
    PutLe(head, bytesPerPixel * 8, 2);
    PutLe(head, 0, 4);  // no compression
    PutLe(head, static_cast<std::uint32_t>(dataBytes), 4);
    PutLe(head, 2835, 4);  // 72 dpi
    PutLe(head, 2835, 4);
    PutLe(head, 0, 4);
    PutLe(head, 0, 4);
    Output out(path);
    out.Write(head.data(), head.size());
    // Zeroed once; the pixel loop never touches the padding at the end, so it stays zero in each
    // row.
    std::vector<std::uint8_t> row(stride, 0);
    Bands bands(image, true);
    for (std::int32_t y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* src = bands.Row(y);
        for (std::int32_t x = 0; x < image.width; ++x) {
            // BMP stores blue, green, red as the source does, so copying 3 bytes just drops the
            // alpha.
            std::memcpy(&row[std::size_t(x) * bytesPerPixel], src + std::size_t(x) * 4,
                        bytesPerPixel);
        }
        out.Write(row.data(), row.size());
    }
    out.Close();
}

void WriteNetpbmFile(const std::string& path, const BgraRows& image, bool withAlpha) {
    const std::string w = std::to_string(image.width), h = std::to_string(image.height);
    Output out(path);
    if (withAlpha) {
        out.Write("P7\nWIDTH " + w + "\nHEIGHT " + h +
                  "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
    } else {
        out.Write("P6\n" + w + " " + h + "\n255\n");
    }
    const std::size_t channels = withAlpha ? 4 : 3;
    std::vector<std::uint8_t> row(std::size_t(image.width) * channels);
    Bands bands(image, false);
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = bands.Row(y);
        for (std::int32_t x = 0; x < image.width; ++x) {
            std::uint8_t* d = &row[std::size_t(x) * channels];
            const std::uint8_t* s = src + std::size_t(x) * 4;
            // Netpbm wants red first, so blue and red change places: 10 20 30 becomes 30 20 10.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (withAlpha) d[3] = s[3];
        }
        out.Write(row.data(), row.size());
    }
    out.Close();
}

}  // namespace rastrel::tool
