// Adobe Photoshop File Formats Specification (file header, colour mode data, image
// resources, layer and mask information, image data sections; version 1 files).
// Tolerated on purpose: the sections before the merged image are skipped by their
// lengths unread, a PackBits row may run long (the excess is dropped) or end early
// (the rest stays black), channels beyond the ones a mode needs are ignored.
#include <algorithm>

#include "readers/graphic_ex.h"
#include "readers/reader_support.h"

namespace rastrel {
namespace {

// Decodes the merged image of a Photoshop file into a 1-bit, 8-bit, BGR or BGRA bitmap.
// ReadImageProperties parses the header and leaves the shared cursor in_ just behind it;
// DecodeImage continues from there, so it has to run second on the same object. Sections are found
// only by walking them in file order, and each must be consumed in full before the next one is
// read. Channel planes are unpacked and normalised first, then copied or colour-converted row by
// row.
const char* const kFormat = "PSD or PDD";

// mode_ keeps the raw number from the file, so an unlisted value such as 5 passes the header check
// and is only refused by TargetFormat.
enum PsdMode : std::uint16_t {
    kBitmap = 0,
    kGrey = 1,
    kIndexed = 2,
    kRgb = 3,
    kCmyk = 4,
    kMultichannel = 7,
    kDuotone = 8,
    kLab = 9,
};

class TPSDGraphic : public TGraphicExGraphic {
  public:
    TPSDGraphic() : TGraphicExGraphic(kFormat) {}

    // Returns false when the header is not one this reader takes. A zero width or height still
    // passes here and makes DecodeImage fail instead.
    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        in_ = ByteReader(data);
        // The size test comes first because the fixed header takes 26 bytes: 4 + 2 + 6 + 2 + 4 + 4
        // + 2 + 2. The reads after it run left to right and leave the cursor at byte 6.
        if (in_.size() < 26 || in_.u32be() != 0x38425053 /* 8BPS */ || in_.u16be() != 1) {
            return false;
        }
        in_.skip(6);
        channels_ = in_.u16be();
        // Height precedes width in the file.
        height_ = in_.u32be();
        width_ = in_.u32be();
        depth_ = in_.u16be();
        mode_ = in_.u16be();
        if (channels_ == 0 || (depth_ != 1 && depth_ != 8 && depth_ != 16) ||
            width_ > kMaxDimension || height_ > kMaxDimension) {
            return false;
        }
        auto& p = FImageProperties;
        p = {};
        p.Version = 1;
        p.Width = width_;
        p.Height = height_;
        p.BitsPerSample = depth_;
        p.SamplesPerPixel = channels_;
        // Counts all stored channels, not just the decoded ones: an 8-bit RGB file with five
        // channels reports 40 although four are used.
        p.BitsPerPixel = std::uint32_t{depth_} * channels_;
        switch (mode_) {
            case kBitmap:
                p.Scheme = ColorScheme::Grey;
                p.Options |= ioMinIsWhite;
                break;
            case kGrey:
            case kDuotone:
                p.Scheme = ColorScheme::Grey;
                break;
            case kIndexed:
                p.Scheme = ColorScheme::Indexed;
                break;
            case kCmyk:
                p.Scheme = ColorScheme::CMYK;
                break;
            case kLab:
                p.Scheme = ColorScheme::CIELab;
                break;
            default:
                // A fourth channel is taken as alpha, for multichannel files too.
                p.Scheme = channels_ > 3 ? ColorScheme::RGBA : ColorScheme::RGB;
                p.HasAlpha = channels_ > 3;
                break;
        }
        return true;
    }

  protected:
    void DecodeImage(const ReadSource&) override {
        if (width_ == 0 || height_ == 0) Fail(GraphicErrorKind::InvalidImage);
        // Throws for mode, depth and channel combinations that cannot be decoded. Past this point
        // channels_ is at least ChannelsUsed(), which the indexing of rowLengths_ relies on.
        const PixelFormat format = TargetFormat();
        const std::vector<PaletteEntry> palette = ReadColorModeData();
        // The length is read before the skip begins, so it does not count its own four bytes.
        in_.skip(in_.u32be());  // image resources
        in_.skip(in_.u32be());  // layer and mask information

        const std::uint16_t compression = in_.u16be();
        if (compression > 1) Fail(GraphicErrorKind::UnsupportedFeature, "compression");
        FImageProperties.Compression =
            compression == 1 ? CompressionType::PackedBits : CompressionType::None;
        // One-bit rows are padded to whole bytes: 10 pixels take 2 bytes, while at 16 bits they
        // take 20.
        rowBytes_ =
            depth_ == 1 ? (std::size_t{width_} + 7) / 8 : MulOrThrow(width_, depth_ / 8, kFormat);
        const std::size_t used = ChannelsUsed();
        // Covers unused channels as well, because the row length table has entries for them and
        // pixel data starts only after the whole table.
        const std::size_t rows = MulOrThrow(height_, channels_, kFormat);
        const std::size_t plane = MulOrThrow(rowBytes_, height_, kFormat);
        if (compression == 1) {
            RequireData(in_, MulOrThrow(rows, 2, kFormat), 1);
            rowLengths_.resize(rows);
            for (auto& n : rowLengths_) n = in_.u16be();
            // A PackBits packet gives at most 128 bytes for two.
            RequireData(in_, MulOrThrow(plane, used, kFormat) / 64, 1);
        } else {
            RequireData(in_, MulOrThrow(plane, used, kFormat), 1);
        }
        // All used planes are held in memory at once, so the limit applies to their sum.
        if (MulOrThrow(plane, used, kFormat) > kMaxPixelBytes) {
            ThrowTooLarge(kFormat, width_, height_);
        }

        SetUpConverter(used);
        AllocateImage(width_, height_, format);
        // Channels are stored one after another, so all of them are read before
        // the rows are converted.
        std::vector<std::vector<std::uint8_t>> planes(used);
        // Unused channels come last in the file, so stopping after the used ones is enough.
        for (std::size_t c = 0; c < used; ++c) {
            planes[c].resize(plane);
            for (std::uint32_t y = 0; y < height_; ++y) {
                std::uint8_t* row = planes[c].data() + std::size_t{y} * rowBytes_;
                if (compression == 1) {
                    // Lengths are ordered by channel, then row: with a height of 100, row 5 of
                    // channel 2 is entry 205.
                    UnpackRow(row, rowLengths_[c * height_ + y]);
                } else {
                    in_.read(row, rowBytes_);
                }
                Normalise(c, row);
            }
        }

        // Source and target both pack eight pixels to a byte, so rows are copied as they are; the
        // converter is not set up for this depth. The palette accounts for 1 being black, so no
        // bits are inverted.
        if (format == PixelFormat::Indexed1) {
            FImage.palette() = FColorManager.GreyscalePalette(1, true);  // white is 0
            for (std::uint32_t y = 0; y < height_; ++y) {
                std::copy_n(planes[0].begin() + static_cast<std::ptrdiff_t>(y * rowBytes_),
                            rowBytes_, FImage.row(y));
            }
            return;
        }
        if (format == PixelFormat::Indexed8) {
            FImage.palette() = mode_ == kIndexed ? palette : FColorManager.GreyscalePalette(8);
        }
        // Holds pointers into planes, which must not be resized from here on.
        std::vector<const std::uint8_t*> rowPlanes(used);
        for (std::uint32_t y = 0; y < height_; ++y) {
            for (std::size_t c = 0; c < used; ++c) {
                rowPlanes[c] = planes[c].data() + std::size_t{y} * rowBytes_;
            }
            FColorManager.ConvertPlanar(rowPlanes, FImage.row(y), width_);
        }
    }

  private:
    // Every break leads to the Fail at the end. The channel minimums here must stay in step with
    // ChannelsUsed.
    PixelFormat TargetFormat() const {
        switch (mode_) {
            case kBitmap:
                if (depth_ != 1) break;
                return PixelFormat::Indexed1;
            case kGrey:
            case kDuotone:
            case kIndexed:
                // Grey and duotone may have 16 bits, which the converter reduces to 8; indexed
                // samples are palette positions and must have exactly 8.
                if (depth_ == 1 || (mode_ == kIndexed && depth_ != 8)) break;
                return PixelFormat::Indexed8;
            case kRgb:
            case kMultichannel:
                if (depth_ == 1 || channels_ < 3) break;
                return channels_ == 3 ? PixelFormat::Bgr24 : PixelFormat::Bgra32;
            case kCmyk:
                if (depth_ == 1 || channels_ < 4) break;
                return PixelFormat::Bgr24;
            case kLab:
                if (depth_ == 1 || channels_ < 3) break;
                return PixelFormat::Bgr24;
            default:
                break;
        }
        Fail(GraphicErrorKind::InvalidColorFormat);
    }

    // Gives the number of leading channels to decode: an RGB file with five yields 4, matching the
    // Bgra32 target.
    std::size_t ChannelsUsed() const {
        switch (mode_) {
            case kRgb:
            case kMultichannel:
                return std::min<std::size_t>(channels_, 4);
            case kCmyk:
                return 4;
            case kLab:
                return 3;
            default:
                return 1;
        }
    }

    void SetUpConverter(std::size_t used) {
        if (depth_ == 1) return;
        const int bits = depth_;
        switch (mode_) {
            case kCmyk:
                FColorManager.SetSource(ColorScheme::CMYK, bits, 4);
                FColorManager.SetTarget(ColorScheme::BGR);
                break;
            case kLab:
                FColorManager.SetSource(ColorScheme::CIELab, bits, 3);
                FColorManager.SetTarget(ColorScheme::BGR);
                break;
            case kRgb:
            case kMultichannel:
                FColorManager.SetSource(used == 4 ? ColorScheme::RGBA : ColorScheme::RGB, bits,
                                        static_cast<int>(used));
                FColorManager.SetTarget(used == 4 ? ColorScheme::BGRA : ColorScheme::BGR);
                break;
            default:
                FColorManager.SetSource(
                    mode_ == kIndexed ? ColorScheme::Indexed : ColorScheme::Grey, bits, 1);
                FColorManager.SetTarget(
                    mode_ == kIndexed ? ColorScheme::Indexed : ColorScheme::Grey, 8);
                break;
        }
    }

    // Photoshop keeps CMYK as 255 for no ink and a*, b* offset by half their range;
    // the converter wants ink amounts and signed values.
    void Normalise(std::size_t channel, std::uint8_t* row) const {
        if (mode_ == kCmyk) {
            // Inverting byte by byte also works for 16-bit samples: 0x1234 becomes 0xEDCB, which
            // is 65535 minus the value.
            for (std::size_t i = 0; i < rowBytes_; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
        } else if (mode_ == kLab && channel > 0) {
            // Samples are big-endian, so flipping the top bit of the first byte is enough at
            // either depth. At 8 bits, 128 becomes 0, 127 becomes -1 and 255 becomes 127. Channel
            // 0, the lightness, has no offset and is left alone.
            const std::size_t step = depth_ / 8;
            for (std::size_t i = 0; i < rowBytes_; i += step) row[i] ^= 0x80;
        }
    }

    // The indexed colour table: all red values, then all green, then all blue.
    std::vector<PaletteEntry> ReadColorModeData() {
        // The section is consumed in every mode, even when its content is not used, so that the
        // cursor reaches the image resources.
        const std::uint32_t length = in_.u32be();
        const auto table = in_.bytes(length);
        if (mode_ != kIndexed) return {};
        const std::size_t n = std::min<std::size_t>(length / 3, 256);
        // Always 256 entries, so any 8-bit index is in range; those past the stored colours keep
        // the default entry.
        std::vector<PaletteEntry> palette(256);
        if (n == 0) return palette;
        // Planar with `length / 3` entries a plane; only the first 256 are used.
        std::vector<std::uint8_t> map(3 * n);
        for (std::size_t c = 0; c < 3; ++c) {
            // The source planes are length / 3 apart, the packed ones n. With a length of 900 they
            // start at 0, 300 and 600 in the table, but at 0, 256 and 512 in map.
            std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(c * (length / 3)), n,
                        map.begin() + static_cast<std::ptrdiff_t>(c * n));
        }
        const auto entries = FColorManager.ColorPalette(map, n, PaletteLayout::Planar);
        std::copy(entries.begin(), entries.end(), palette.begin());
        return palette;
    }

    // One PackBits row; a row that runs long is cut, one that ends early stays black.
    void UnpackRow(std::uint8_t* out, std::size_t length) {
        std::fill_n(out, rowBytes_, 0);
        // Takes the row's full stored length from in_ up front, so the next row starts in the
        // right place however this one's packets turn out.
        ByteReader row(in_.bytes(length));
        std::size_t x = 0;
        while (!row.atEnd()) {
            // The signed control byte selects the packet: 0 to 127 means n + 1 literal bytes, -1
            // to -127 means 1 - n copies of the next byte. FE AA 02 80 00 2A gives AA three times,
            // then 80 00 2A. The value -128 does nothing and has no data byte.
            const auto n = static_cast<std::int8_t>(row.u8());
            if (n == -128) continue;
            if (n >= 0) {
                for (std::uint8_t v : row.bytes(static_cast<std::size_t>(n) + 1)) {
                    if (x < rowBytes_) out[x++] = v;
                }
            } else {
                const std::uint8_t v = row.u8();
                for (int i = 0; i < 1 - n && x < rowBytes_; ++i) out[x++] = v;
            }
        }
    }

    // Empty until ReadImageProperties replaces it with a reader over the file data.
    ByteReader in_{{}};
    std::uint16_t channels_ = 0, depth_ = 0, mode_ = 0;
    std::uint32_t width_ = 0, height_ = 0;
    std::size_t rowBytes_ = 0;
    // Packed byte count of each row, for all stored channels; filled only for PackBits images.
    std::vector<std::uint16_t> rowLengths_;
};

}  // namespace

// Uses a new reader for each call, so no cursor or row table carries over from another image.
Bitmap ReadPsd(const ReadSource& src) {
    TPSDGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
