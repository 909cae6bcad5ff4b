// Paint Shop Pro File Format Specification (file versions 3 and later: "~BK" blocks
// with the general image attributes, colour palette and layer blocks holding channel
// blocks; compression none, RLE or LZ77 as a zlib stream). Tolerated on purpose: the
// first layer that holds image channels is the picture (layers without channels,
// such as vector and group layers, are skipped); its saved rectangle, which lies
// within its image rectangle, is placed on the picture and the rest stays black
// and transparent; chunk lengths are trusted only within their block.
// What the program itself writes differs from the description: a channel's rows
// are as wide as the saved rectangle with no padding (a padded row of 4 bytes is
// also taken when the data are that long), and the stored uncompressed length is
// a padded, an all-channels or some other larger figure, so it only bounds the
// channel.
#include <strings.h>
#include <algorithm>
#include <cstring>

#include "readers/graphic_ex.h"
#include "readers/inflate.h"
#include "readers/reader_support.h"

namespace rastrel {
namespace {

constexpr std::size_t kSignatureSize = 32;
const char kSignature[] = "Paint Shop Pro Image File";

enum PspBlock : std::uint16_t {
    kImageBlock = 0,
    kColorBlock = 2,
    kLayerStartBlock = 3,
    kLayerBlock = 4,
    kChannelBlock = 5,
};
enum PspCompression : std::uint16_t { kNone = 0, kRle = 1, kLz77 = 2 };

struct Block {
    std::uint16_t id = 0;
    std::span<const std::uint8_t> body;
    std::uint32_t initialLength = 0;  // version 3: length of the block's first chunk
};

struct Channel {
    std::uint16_t bitmapType = 0, channelType = 0;
    std::uint32_t uncompressed = 0;
    std::span<const std::uint8_t> data;
};

class TPSPGraphic : public TGraphicExGraphic {
  public:
    TPSPGraphic() : TGraphicExGraphic("PSP") {}

    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        FImageProperties = {};
        palette_.clear();
        if (data.size() < kSignatureSize + 4 ||
            strncasecmp(reinterpret_cast<const char*>(data.data()), kSignature,
                        sizeof kSignature - 1) != 0) {
            return false;
        }
        ByteReader in(data);
        in.seek(kSignatureSize);
        major_ = in.u16le();
        in.skip(2);
        if (major_ <= 2) return false;
        FImageProperties.Version = major_;
        const Block first = NextBlock(in);
        if (first.id != kImageBlock) return false;
        ReadImageAttributes(first);
        blocks_ = in;
        return true;
    }

  protected:
    void DecodeImage(const ReadSource&) override {
        const auto& p = FImageProperties;
        if (p.Width == 0 || p.Height == 0) Fail(GraphicErrorKind::InvalidImage);
        ByteReader in = blocks_;
        while (!in.atEnd()) {
            const Block b = NextBlock(in);
            if (b.id == kColorBlock) ReadPalette(b);
            if (b.id != kLayerStartBlock) continue;
            ByteReader layers(b.body);
            while (!layers.atEnd()) {
                const Block layer = NextBlock(layers);
                if (layer.id == kLayerBlock && ReadLayer(layer)) return;
            }
        }
        Fail(GraphicErrorKind::InvalidImage);
    }

  private:
    Block NextBlock(ByteReader& in) const {
        const auto magic = in.bytes(4);
        if (std::memcmp(magic.data(), "~BK\0", 4) != 0) Fail(GraphicErrorKind::InvalidImage);
        Block b;
        b.id = in.u16le();
        if (major_ == 3) b.initialLength = in.u32le();
        b.body = in.bytes(in.u32le());
        return b;
    }

    // The block's first chunk: in version 3 its length is in the block header,
    // later versions begin the chunk with its own length (counting itself).
    std::span<const std::uint8_t> FirstChunk(const Block& b, ByteReader& in) const {
        if (major_ == 3) return in.bytes(b.initialLength);
        const std::uint32_t length = in.u32le();
        if (length < 4) Fail(GraphicErrorKind::InvalidImage);
        return in.bytes(length - 4);
    }

    void ReadImageAttributes(const Block& b) {
        ByteReader in(b.body);
        ByteReader c(FirstChunk(b, in));
        auto& p = FImageProperties;
        const std::int32_t width = c.i32le(), height = c.i32le();
        double resolution;
        const std::uint64_t bits = std::uint64_t{c.u32le()} | (std::uint64_t{c.u32le()} << 32);
        std::memcpy(&resolution, &bits, sizeof resolution);
        if (c.u8() == 2) resolution *= 2.54;  // per centimetre
        p.XResolution = p.YResolution = resolution;
        compression_ = c.u16le();
        const std::uint16_t depth = c.u16le();
        c.skip(2);  // planes
        c.skip(4);  // colour count
        greyscale_ = c.u8() != 0;
        if (width < 0 || height < 0) Fail(GraphicErrorKind::InvalidImage);
        p.Width = static_cast<std::uint32_t>(width);
        p.Height = static_cast<std::uint32_t>(height);
        p.BitsPerPixel = depth;
        p.Compression = compression_ == kNone   ? CompressionType::None
                        : compression_ == kRle  ? CompressionType::RLE
                        : compression_ == kLz77 ? CompressionType::LZ77
                                                : CompressionType::Unknown;
        if (depth == 24) {
            p.Scheme = ColorScheme::RGB;
            p.BitsPerSample = 8;
            p.SamplesPerPixel = 3;
        } else if (depth == 1 || depth == 4 || depth == 8) {
            p.Scheme = greyscale_ ? ColorScheme::Grey : ColorScheme::Indexed;
            p.BitsPerSample = depth;
            p.SamplesPerPixel = 1;
        } else {
            Fail(GraphicErrorKind::InvalidColorFormat);
        }
    }

    void ReadPalette(const Block& b) {
        ByteReader in(b.body);
        std::uint32_t count;
        if (major_ == 3) {
            count = in.u32le();
        } else {
            ByteReader c(FirstChunk(b, in));
            count = c.u32le();
        }
        palette_.assign(256, PaletteEntry{});
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto e = in.bytes(4);  // blue, green, red, reserved
            if (i < palette_.size()) palette_[i] = {e[0], e[1], e[2], 0};
        }
    }

    // False when the layer holds no image channel.
    bool ReadLayer(const Block& layer) {
        ByteReader in(layer.body);
        ByteReader info(FirstChunk(layer, in));
        if (major_ == 3) {
            info.skip(256);  // the name
        } else {
            info.skip(info.u16le());
        }
        info.skip(1);  // layer type
        const Rect image = ReadRect(info);
        const Rect saved = ReadRect(info);
        if (major_ > 3) {
            const std::uint32_t length = in.u32le();  // the layer bitmap chunk
            if (length < 4) Fail(GraphicErrorKind::InvalidImage);
            in.skip(length - 4);
        }
        std::vector<Channel> channels;
        bool imageChannel = false;
        while (!in.atEnd()) {
            const Block b = NextBlock(in);
            if (b.id != kChannelBlock) continue;
            ByteReader cb(b.body);
            ByteReader ci(FirstChunk(b, cb));
            Channel ch;
            const std::uint32_t compressed = ci.u32le();
            ch.uncompressed = ci.u32le();
            ch.bitmapType = ci.u16le();
            ch.channelType = ci.u16le();
            ch.data = cb.bytes(compressed);
            imageChannel = imageChannel || ch.bitmapType == 0;
            channels.push_back(ch);
        }
        if (!imageChannel) return false;
        // The saved rectangle is relative to the image rectangle.
        const std::int64_t width = std::int64_t{saved.right} - saved.left;
        const std::int64_t height = std::int64_t{saved.bottom} - saved.top;
        if (width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension) {
            Fail(GraphicErrorKind::InvalidImage);
        }
        Compose(channels, std::int64_t{image.left} + saved.left,
                std::int64_t{image.top} + saved.top, static_cast<std::uint32_t>(width),
                static_cast<std::uint32_t>(height));
        return true;
    }

    struct Rect {
        std::int32_t left, top, right, bottom;
    };
    static Rect ReadRect(ByteReader& in) {
        Rect r{};
        r.left = in.i32le();
        r.top = in.i32le();
        r.right = in.i32le();
        r.bottom = in.i32le();
        return r;
    }

    // One channel decoded; `stride` is the length of its rows. The stored
    // uncompressed length only bounds what is decoded.
    std::vector<std::uint8_t> Expand(const Channel& ch, std::uint32_t width, std::uint32_t height,
                                     std::size_t& stride) const {
        const std::size_t rowBytes = (std::size_t{width} * FImageProperties.BitsPerSample + 7) / 8;
        const std::size_t padded = (rowBytes + 3) & ~std::size_t{3};
        const std::size_t least = MulOrThrow(rowBytes, height, FFormatText);
        if (least > kMaxPixelBytes) ThrowTooLarge(FFormatText);
        if (ch.uncompressed < least) Fail(GraphicErrorKind::InvalidImage);
        // The largest expansion each coder allows: a run of 127 bytes from two,
        // deflate's 1032 to 1.
        const std::size_t ratio = compression_ == kRle ? 127 : compression_ == kLz77 ? 1032 : 1;
        if (ch.data.size() < least / ratio) throw ReadError();
        std::vector<std::uint8_t> out(
            std::min<std::size_t>(ch.uncompressed, MulOrThrow(padded, height, FFormatText)));
        std::size_t produced = 0;
        switch (compression_) {
            case kNone:
                produced = std::min(ch.data.size(), out.size());
                std::copy_n(ch.data.begin(), produced, out.begin());
                break;
            case kRle: {
                ByteReader in(ch.data);
                while (produced < out.size() && !in.atEnd()) {
                    const std::uint8_t c = in.u8();
                    if (c > 128) {
                        const std::uint8_t v = in.u8();
                        const std::size_t n =
                            std::min<std::size_t>(c - 128u, out.size() - produced);
                        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(produced), n, v);
                        produced += n;
                    } else {
                        const auto run = in.bytes(c);
                        const std::size_t n = std::min(run.size(), out.size() - produced);
                        std::copy_n(run.begin(), n,
                                    out.begin() + static_cast<std::ptrdiff_t>(produced));
                        produced += n;
                    }
                }
                break;
            }
            case kLz77: {
                TInflater inflater({ch.data});
                produced = inflater.Read(out.data(), out.size());
                if (inflater.status() == TInflater::Status::DataError) {
                    Fail(GraphicErrorKind::InvalidImage);
                }
                break;
            }
            default:
                Fail(GraphicErrorKind::UnsupportedFeature, "compression");
        }
        if (produced < least) throw ReadError();
        stride = height != 0 && produced >= padded * height ? padded : rowBytes;
        return out;
    }

    void Compose(const std::vector<Channel>& channels, std::int64_t left, std::int64_t top,
                 std::uint32_t width, std::uint32_t height) {
        const auto& p = FImageProperties;
        const Channel* planes[4] =
            {};  // red, green, blue, transparency; [0] for one-channel images
        for (const Channel& ch : channels) {
            if (ch.bitmapType == 0 && ch.channelType <= 3) {
                const std::size_t slot =
                    p.SamplesPerPixel == 1 ? 0 : (ch.channelType == 0 ? 4 : ch.channelType - 1u);
                if (slot < 3 && !planes[slot]) planes[slot] = &ch;
            } else if (ch.bitmapType == 1 && !planes[3]) {
                planes[3] = &ch;
            }
        }
        const bool colour = p.SamplesPerPixel == 3;
        const bool alpha = colour && planes[3] != nullptr;
        if (!planes[0] || (colour && (!planes[1] || !planes[2]))) {
            Fail(GraphicErrorKind::InvalidColorFormat);
        }
        if (compression_ > kLz77) Fail(GraphicErrorKind::UnsupportedFeature, "compression");
        FImageProperties.HasAlpha = alpha;

        const PixelFormat format = colour ? (alpha ? PixelFormat::Bgra32 : PixelFormat::Bgr24)
                                   : p.BitsPerSample == 1 ? PixelFormat::Indexed1
                                   : p.BitsPerSample == 4 ? PixelFormat::Indexed4
                                                          : PixelFormat::Indexed8;
        const std::size_t count = colour ? (alpha ? 4u : 3u) : 1u;
        const std::size_t layerBytes =
            MulOrThrow(MulOrThrow(width, height, FFormatText), count, FFormatText);
        if (layerBytes > kMaxPixelBytes) ThrowTooLarge(FFormatText, width, height);
        AllocateImage(p.Width, p.Height, format);
        std::vector<std::vector<std::uint8_t>> data;
        std::size_t stride[4] = {};
        for (std::size_t c = 0; c < count; ++c) {
            data.push_back(Expand(*planes[c], width, height, stride[c]));
        }

        if (!colour) {
            FImage.palette() = greyscale_ || palette_.empty()
                                   ? GreyPalette(static_cast<int>(p.BitsPerSample))
                                   : palette_;
            if (format != PixelFormat::Indexed8) {
                FImage.palette().resize(std::size_t{1} << p.BitsPerSample);
            }
        }
        const std::size_t bpp = colour ? (alpha ? 4 : 3) : 0;
        for (std::uint32_t ly = 0; ly < height; ++ly) {
            const std::int64_t y = top + ly;
            if (y < 0 || y >= p.Height) continue;
            std::uint8_t* row = FImage.row(static_cast<std::uint32_t>(y));
            for (std::uint32_t lx = 0; lx < width; ++lx) {
                const std::int64_t x = left + lx;
                if (x < 0 || x >= p.Width) continue;
                if (colour) {
                    std::uint8_t* px = row + static_cast<std::size_t>(x) * bpp;
                    for (std::size_t c = 0; c < bpp; ++c) {
                        const std::size_t target = c < 3 ? 2 - c : 3;
                        px[target] = data[c][ly * stride[c] + lx];
                    }
                    continue;
                }
                const std::uint8_t* src = &data[0][ly * stride[0]];
                const std::size_t ux = static_cast<std::size_t>(x);
                if (p.BitsPerSample == 8) {
                    row[ux] = src[lx];
                } else if (p.BitsPerSample == 4) {
                    const unsigned v = (lx & 1) ? src[lx / 2] & 15u : src[lx / 2] >> 4;
                    row[ux / 2] = static_cast<std::uint8_t>(
                        (ux & 1) ? (row[ux / 2] & 0xF0) | v : (row[ux / 2] & 0x0F) | (v << 4));
                } else {
                    const unsigned v = (src[lx / 8] >> (7 - lx % 8)) & 1u;
                    const auto mask = static_cast<std::uint8_t>(0x80u >> (ux % 8));
                    row[ux / 8] =
                        static_cast<std::uint8_t>(v ? row[ux / 8] | mask : row[ux / 8] & ~mask);
                }
            }
        }
    }

    std::uint16_t major_ = 0, compression_ = 0;
    bool greyscale_ = false;
    std::vector<PaletteEntry> palette_;
    ByteReader blocks_{{}};
};

}  // namespace

Bitmap ReadPsp(const ReadSource& src) {
    TPSPGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
