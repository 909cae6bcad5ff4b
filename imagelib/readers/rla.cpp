// Wavefront RLA/RPF run-length encoded image: the 740-byte big-endian header, the
// table of scan-line offsets and per channel a 16-bit length followed by byte runs
// (count >= 0: count + 1 copies of one byte, count < 0: -count literal bytes),
// as in the Wavefront file format notes. Tolerated on purpose: colour space "xyz"
// gives an empty picture, runs that overshoot a channel are cut, a channel that
// ends early leaves the rest of its row black, auxiliary channels are ignored.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "readers/graphic_ex.h"
#include "readers/reader_support.h"

namespace rastrel {
namespace {

// Reads a big-endian run-length picture whose header gives the window, the colour space and the
// sample widths. ReadImageProperties turns the header into image properties and sets the flags the
// later steps depend on, so it has to run before DecodeImage. DecodeImage follows the table of
// line offsets, unpacks the channels of a line one after the other with DecodeChannel, weaves them
// into whole pixels and has the colour manager convert the row into the bitmap. ReadRla drives
// this through LoadFromSource and hands out the finished picture.
constexpr std::size_t kHeaderSize = 740;
constexpr std::size_t kColorSpaceOffset = 580;  // chan[32]
constexpr std::size_t kChannelBitsOffset = 658;

class TRLAGraphic : public TGraphicExGraphic {
  public:
    TRLAGraphic() : TGraphicExGraphic("RLA") {}

    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        FImageProperties = {};
        xyz_ = false;
        // The header is checked as a whole here, so the fields read below, the last of them at
        // byte 662, lie inside the data.
        if (data.size() < kHeaderSize) return false;
        ByteReader h(data);
        h.seek(8);  // the active window
        const std::int16_t left = h.i16be(), right = h.i16be(), bottom = h.i16be(), top = h.i16be();
        h.skip(2);  // frame
        h.skip(2);  // storage type
        colorChannels_ = h.u16be();
        matteChannels_ = h.u16be();
        // The name may fill all 32 bytes without a closing zero, so its length is bounded instead
        // of trusting a terminator.
        const std::string space(
            reinterpret_cast<const char*>(data.data()) + kColorSpaceOffset,
            strnlen(reinterpret_cast<const char*>(data.data()) + kColorSpaceOffset, 32));
        if (space == "xyz") {
            xyz_ = true;
            return true;
        }
        if (space != "rgb" || right < left) return false;
        h.seek(kChannelBitsOffset);
        const std::uint16_t colorBits = h.u16be();
        h.skip(2);  // matte type
        const std::uint16_t matteBits = h.u16be();
        auto& p = FImageProperties;
        // Both window edges are inclusive: left 0 and right 639 give 640 columns. The test above
        // keeps right from lying below left, so the width is at least 1.
        p.Width = static_cast<std::uint32_t>(right - left + 1);
        p.Height = static_cast<std::uint32_t>(std::abs(top - bottom) + 1);
        p.BitsPerSample = colorBits;
        p.HasAlpha = matteChannels_ == 1;
        p.SamplesPerPixel = 3u + (p.HasAlpha ? 1u : 0u);
        p.BitsPerPixel = p.SamplesPerPixel * colorBits;
        p.Scheme = p.HasAlpha ? ColorScheme::RGBA : ColorScheme::RGB;
        p.Compression = CompressionType::RLE;
        bottomUp_ = top > bottom;
        if (colorChannels_ != 3 || matteChannels_ > 1 || (colorBits != 8 && colorBits != 16) ||
            (p.HasAlpha && matteBits != colorBits)) {
            Fail(GraphicErrorKind::InvalidColorFormat);
        }
        return true;
    }

    // Colour space "xyz" leaves the picture empty instead of failing.
    void LoadFromSource(const ReadSource& src) override {
        TGraphicExGraphic::LoadFromSource(src);
        // The flag is looked at after the base class has loaded, because ReadImageProperties sets
        // it during that call.
        if (xyz_) FImage = Bitmap();
    }

  protected:
    void DecodeImage(const ReadSource& src) override {
        if (xyz_) return;
        const auto& p = FImageProperties;
        ByteReader in(src.data);
        in.seek(kHeaderSize);
        // The offset table takes 4 bytes a line. Its presence is checked before the vector is
        // sized from a height that only the header vouches for.
        RequireData(in, MulOrThrow(p.Height, 4, FFormatText), 1);
        std::vector<std::uint32_t> offsets(p.Height);
        for (auto& o : offsets) o = in.u32be();

        const std::size_t bytesPerSample = p.BitsPerSample / 8;
        const std::size_t channels = p.SamplesPerPixel;
        FColorManager.SetSource(p.Scheme, static_cast<int>(p.BitsPerSample),
                                static_cast<int>(channels));
        FColorManager.SetTarget(p.HasAlpha ? ColorScheme::BGRA : ColorScheme::BGR);
        AllocateImage(p.Width, p.Height, FColorManager.TargetPixelFormat());

        const std::size_t channelBytes = MulOrThrow(p.Width, bytesPerSample, FFormatText);
        std::vector<std::uint8_t> plane(channelBytes), interleaved(channelBytes * channels);
        for (std::uint32_t line = 0; line < p.Height; ++line) {
            // Offsets count from the start of the file. The channels of a line lie back to back,
            // so after this one seek the reader simply runs on from channel to channel.
            in.seek(offsets[line]);
            for (std::size_t c = 0; c < channels; ++c) {
                const std::uint16_t length = in.u16be();
                DecodeChannel(in.bytes(length), plane);
                for (std::size_t x = 0; x < p.Width; ++x) {
                    // With 3 channels of one byte, sample x = 2 of channel c = 1 goes to byte (2 *
                    // 3 + 1) * 1 = 7.
                    std::memcpy(&interleaved[(x * channels + c) * bytesPerSample],
                                &plane[x * bytesPerSample], bytesPerSample);
                }
            }
            const std::uint32_t y = bottomUp_ ? p.Height - 1 - line : line;
            FColorManager.ConvertRow(interleaved.data(), FImage.row(y), p.Width);
        }
    }

  private:
    static void DecodeChannel(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
        // The plane is reused for the next channel, so it is cleared first; otherwise a channel
        // that ends early would show the previous one's bytes.
        std::fill(out.begin(), out.end(), 0);
        ByteReader in(data);
        std::size_t x = 0;
        while (!in.atEnd() && x < out.size()) {
            const auto count = static_cast<std::int8_t>(in.u8());
            if (count >= 0) {
                const std::uint8_t v = in.u8();
                const std::size_t n =
                    std::min<std::size_t>(static_cast<std::size_t>(count) + 1, out.size() - x);
                std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(x), n, v);
                x += n;
            } else {
                // The count is negated as an int, so -128 gives 128. The whole run is taken from
                // the input even when fewer bytes still fit: with 3 bytes of room, a run of 5
                // copies 3.
                const auto run = in.bytes(static_cast<std::size_t>(-count));
                const std::size_t n = std::min(run.size(), out.size() - x);
                std::copy_n(run.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(x));
                x += n;
            }
        }
    }

    std::uint16_t colorChannels_ = 0, matteChannels_ = 0;
    bool bottomUp_ = false, xyz_ = false;
};

}  // namespace

Bitmap ReadRla(const ReadSource& src) {
    TRLAGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
