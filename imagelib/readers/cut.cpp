// Dr. Halo CUT and PAL files as described in "Picture file formats" (Bob
// Montgomery, 1990) and the Dr. Halo file format summary. Tolerated on purpose:
// any header is taken as it stands, a row's byte-count word is skipped (each row
// ends at its zero byte), pixels beyond the width are dropped, a missing .pal file
// gives grey levels, and so does one that cannot be read, is not a Dr. Halo
// palette ("AH" first) or ends early: the picture is still worth showing. The
// companion is looked for as ".pal" and then ".PAL".
#include <algorithm>
#include <filesystem>

#include "readers/graphic_ex.h"
#include "readers/reader_support.h"

namespace rastrel {
namespace {

const char* const kFormat = "CUT";
constexpr std::size_t kPalBlock = 512;
constexpr std::size_t kPalHeader = 40;

// The palette of a .pal file: 40-byte header beginning "AH" with the highest
// colour index at byte 12, then triples of 16-bit values in 512-byte blocks that
// no triple spans. Raises ReadError for a file of another kind or cut short.
std::vector<PaletteEntry> ReadHaloPalette(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    if (in.u8() != 'A' || in.u8() != 'H') throw ReadError("not a Dr. Halo palette");
    in.seek(12);
    const std::size_t count = std::min<std::size_t>(in.u16le() + 1u, 256);
    in.seek(kPalHeader);
    std::vector<PaletteEntry> palette = GreyPalette(8);
    for (std::size_t i = 0; i < count; ++i) {
        if (in.position() % kPalBlock > kPalBlock - 6) {
            in.seek((in.position() / kPalBlock + 1) * kPalBlock);
        }
        const auto r = static_cast<std::uint8_t>(in.u16le());
        const auto g = static_cast<std::uint8_t>(in.u16le());
        const auto b = static_cast<std::uint8_t>(in.u16le());
        palette[i] = {b, g, r, 0};
    }
    return palette;
}

std::string CompanionPalette(const std::string& path) {
    if (path.empty()) return {};
    std::filesystem::path p(path);
    for (const char* ext : {".pal", ".PAL"}) {
        p.replace_extension(ext);
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

class TCUTGraphic : public TGraphicExGraphic {
  public:
    TCUTGraphic() : TGraphicExGraphic(kFormat) {}

    // Any header is taken.
    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        in_ = ByteReader(data);
        width_ = in_.u16le();
        height_ = in_.u16le();
        in_.skip(2);
        auto& p = FImageProperties;
        p = {};
        p.Width = static_cast<std::uint32_t>(width_);
        p.Height = static_cast<std::uint32_t>(height_);
        p.Scheme = ColorScheme::Indexed;
        p.BitsPerSample = p.BitsPerPixel = 8;
        p.SamplesPerPixel = 1;
        p.Compression = CompressionType::RLE;
        return true;
    }

  protected:
    void DecodeImage(const ReadSource& src) override {
        if (width_ == 0 || height_ == 0) Fail(GraphicErrorKind::InvalidImage);
        // Each row takes its count word and its end byte at least.
        RequireData(in_, std::size_t{height_} * 3, 1);
        std::vector<PaletteEntry> palette = FColorManager.GreyscalePalette(8);
        if (const std::string pal = CompanionPalette(src.path); !pal.empty()) {
            try {
                palette = ReadHaloPalette(ReadWholeFile(pal));
            } catch (const Error&) {
                // The grey levels stand in for a palette we cannot use.
            }
        }

        AllocateImage(static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_),
                      PixelFormat::Indexed8);
        FImage.palette() = std::move(palette);
        for (std::uint32_t y = 0; y < height_; ++y) DecodeRow(FImage.row(y));
    }

  private:
    void DecodeRow(std::uint8_t* row) {
        in_.skip(2);
        std::size_t x = 0;
        for (;;) {
            const std::uint8_t c = in_.u8();
            const std::size_t count = c & 0x7Fu;
            if (c == 0) return;
            if (c & 0x80u) {
                const std::uint8_t v = in_.u8();
                const std::size_t n = std::min(count, width_ - std::min<std::size_t>(x, width_));
                std::fill_n(row + x, n, v);
                x += n;
            } else {
                const auto run = in_.bytes(count);
                const std::size_t n = std::min(count, width_ - std::min<std::size_t>(x, width_));
                std::copy_n(run.begin(), n, row + x);
                x += n;
            }
        }
    }

    ByteReader in_{{}};
    std::size_t width_ = 0, height_ = 0;
};

}  // namespace

Bitmap ReadCut(const ReadSource& src) {
    TCUTGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
