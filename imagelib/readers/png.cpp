// PNG after the PNG Specification, Version 1.2 (the format ISO/IEC 15948 took up). Tolerated on
// purpose: a file that ends after the image data without IEND, zlib data following the end of the
// stream in further IDAT chunks, tRNS chunks of any length (only a mark), a palette shorter than
// the bit depth allows (missing entries are black).
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>

#include "core/byte_reader.h"
#include "core/checked.h"
#include "readers/graphic_ex.h"
#include "readers/inflate.h"
#include "resample/resample.h"

namespace rastrel {
namespace {

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;

constexpr std::uint32_t ChunkType(const char (&s)[5]) {
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}
constexpr std::uint32_t kIHDR = ChunkType("IHDR"), kPLTE = ChunkType("PLTE"),
                        kIDAT = ChunkType("IDAT"), kIEND = ChunkType("IEND"),
                        kgAMA = ChunkType("gAMA"), kbKGD = ChunkType("bKGD"),
                        ktRNS = ChunkType("tRNS");

struct Chunk {
    std::uint32_t type;
    std::span<const std::uint8_t> data;
};

// Adam7: start column, start row, column step, row step.
struct Pass {
    std::uint32_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

unsigned GetPixel(const std::uint8_t* row, std::uint32_t x, int bits) {
    switch (bits) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        default:
            return row[x];
    }
}

void SetPixel(std::uint8_t* row, std::uint32_t x, int bits, unsigned v) {
    switch (bits) {
        case 1: {
            const auto bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
            row[x >> 3] =
                static_cast<std::uint8_t>((v & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
            break;
        }
        case 4:
            row[x >> 1] = static_cast<std::uint8_t>((x & 1) ? (row[x >> 1] & 0xF0) | (v & 0x0F)
                                                            : (row[x >> 1] & 0x0F) | (v << 4));
            break;
        default:
            row[x] = static_cast<std::uint8_t>(v);
    }
}

class TPNGGraphic : public TGraphicExGraphic {
  public:
    // `consumer` takes the rows of pictures that are not interlaced.
    explicit TPNGGraphic(RowConsumer* consumer = nullptr)
        : TGraphicExGraphic("PNG"), consumer_(consumer) {}

    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned) override {
        FImageProperties = {};
        ByteReader r(data);
        if (data.size() < 8 || std::memcmp(data.data(), kSignature, 8) != 0) return false;
        r.skip(8);
        const Chunk ihdr = ReadChunk(r);
        if (ihdr.type != kIHDR || ihdr.data.size() != 13) return false;
        ByteReader h(ihdr.data);
        TImageProperties& p = FImageProperties;
        p.Width = h.u32be();
        p.Height = h.u32be();
        p.BitsPerSample = h.u8();
        colorType_ = h.u8();
        const std::uint8_t compression = h.u8(), filter = h.u8(), interlace = h.u8();
        if (p.Width == 0 || p.Height == 0 || filter != 0 || interlace > 1) return false;
        if (compression != 0) Fail(GraphicErrorKind::UnsupportedFeature, "compression method");
        p.Interlaced = interlace == 1;
        p.Compression = CompressionType::Deflate;
        const unsigned bits = p.BitsPerSample;
        auto depthIn = [bits](std::initializer_list<unsigned> ok) {
            return std::find(ok.begin(), ok.end(), bits) != ok.end();
        };
        switch (colorType_) {
            case 0:
                p.Scheme = ColorScheme::Grey;
                p.SamplesPerPixel = 1;
                if (!depthIn({1, 2, 4, 8, 16})) Fail(GraphicErrorKind::InvalidColorFormat);
                break;
            case 2:
                p.Scheme = ColorScheme::RGB;
                p.SamplesPerPixel = 3;
                if (!depthIn({8, 16})) Fail(GraphicErrorKind::InvalidColorFormat);
                break;
            case 3:
                p.Scheme = ColorScheme::Indexed;
                p.SamplesPerPixel = 1;
                if (!depthIn({1, 2, 4, 8})) Fail(GraphicErrorKind::InvalidColorFormat);
                break;
            case 4:
                p.Scheme = ColorScheme::GreyAlpha;
                p.SamplesPerPixel = 2;
                p.HasAlpha = true;
                if (!depthIn({8, 16})) Fail(GraphicErrorKind::InvalidColorFormat);
                break;
            case 6:
                p.Scheme = ColorScheme::RGBA;
                p.SamplesPerPixel = 4;
                p.HasAlpha = true;
                if (!depthIn({8, 16})) Fail(GraphicErrorKind::InvalidColorFormat);
                break;
            default:
                Fail(GraphicErrorKind::InvalidColorFormat);
        }
        p.BitsPerPixel = p.BitsPerSample * p.SamplesPerPixel;
        chunksStart_ = r.position();
        return true;
    }

  protected:
    void DecodeImage(const ReadSource& src) override {
        const std::uint64_t size = src.file ? src.file->size() : src.data.size();
        ChunkBytes r(src, chunksStart_, size);
        // Small chunks the conversion needs are kept; the image data are only
        // found here and read again while inflating, so a large file is never
        // held whole.
        std::vector<std::uint8_t> plte, bkgd;
        bool havePlte = false;
        std::optional<std::uint64_t> idatStart;
        std::uint64_t idatEnd = size;
        std::uint64_t chunkStart = chunksStart_;
        try {
            for (;;) {
                chunkStart = r.position();
                if (chunkStart == size && idatStart) break;  // IEND missing
                const std::uint32_t length = r.U32();
                if (length > kMaxChunkLength) Fail(GraphicErrorKind::InvalidImage);
                if (std::uint64_t{length} + 8 > size - r.position()) throw ReadError();
                const std::uint32_t type = r.U32();
                if (type == kIDAT) {
                    // Its checksum is checked while inflating.
                    if (!idatStart) idatStart = chunkStart;
                    r.Skip(std::uint64_t{length} + 4);
                    continue;
                }
                const std::size_t keep = type == kPLTE ? std::size_t{256} * 3 : 8;
                std::vector<std::uint8_t> data = r.Checked(type, length, keep);
                if (type == kIEND) {
                    idatEnd = chunkStart;
                    break;
                }
                if (type == kPLTE) {
                    if (length % 3 != 0 || length > std::size_t{256} * 3) {
                        Fail(GraphicErrorKind::InvalidPalette);
                    }
                    plte = std::move(data);
                    havePlte = true;
                } else if (type == kgAMA) {
                    if (length == 4) {
                        ByteReader g(data);
                        FImageProperties.FileGamma = g.u32be() / 100000.0;
                        FImageProperties.Options |= ioUseGamma;
                    }
                } else if (type == kbKGD) {
                    bkgd = std::move(data);
                } else if (type == ktRNS) {
                    // A transparent colour is only a mark; no pixel changes.
                } else if (type == kIHDR) {
                    Fail(GraphicErrorKind::InvalidImage);
                } else if ((type & 0x20000000u) == 0) {
                    Fail(GraphicErrorKind::UnknownCriticalChunk);
                }
            }
            if (!idatStart) Fail(GraphicErrorKind::InvalidImage);
            if (colorType_ == 3 && !havePlte) Fail(GraphicErrorKind::InvalidPalette);
        } catch (const Error&) {
            // A damaged image data chunk before this fault is reported first,
            // as the chunks come in the file.
            if (idatStart) ImageData(src, *idatStart, chunkStart).Finish();
            throw;
        }

        SetUpConversion(plte);
        if (!streaming_) FillBackground(bkgd);
        ImageData input(src, *idatStart, idatEnd);
        try {
            TInflater inflater(input);
            DecodeRows(inflater);
        } catch (const GraphicError&) {
            // Damaged data explain a failed decoding better than the decoder does.
            input.Finish();
            throw;
        }
        input.Finish();
    }

  private:
    Chunk ReadChunk(ByteReader& r) const {
        const std::uint32_t length = r.u32be();
        if (length > kMaxChunkLength) Fail(GraphicErrorKind::InvalidImage);
        const auto typeAndData = r.bytes(AddOrThrow(length, 4, FFormatText));
        const std::uint32_t crc = r.u32be();
        const auto actual = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), typeAndData.data(), static_cast<uInt>(typeAndData.size())));
        if (crc != actual) Fail(GraphicErrorKind::ChecksumError);
        ByteReader t(typeAndData);
        return {t.u32be(), typeAndData.subspan(4)};
    }

    // The chunks' bytes from `start` to `end` in order: views of the data in
    // memory, or pieces of the file read into one buffer.
    class ChunkBytes {
      public:
        ChunkBytes(const ReadSource& src, std::uint64_t start, std::uint64_t end)
            : data_(src.data), file_(src.file), pos_(start), end_(end) {
            if (file_) buffer_.resize(kPiece);
        }

        std::uint64_t position() const { return pos_; }

        // Up to n bytes, at least one; ReadError at the end.
        std::span<const std::uint8_t> Some(std::uint64_t n) {
            if (pos_ >= end_ || n == 0) throw ReadError();
            const std::uint64_t want = std::min(n, end_ - pos_);
            if (!file_) {
                if (pos_ >= data_.size()) throw ReadError();
                const auto got =
                    static_cast<std::size_t>(std::min<std::uint64_t>(want, data_.size() - pos_));
                const auto piece = data_.subspan(static_cast<std::size_t>(pos_), got);
                pos_ += got;
                return piece;
            }
            if (pos_ < bufferStart_ || pos_ >= bufferStart_ + bufferLength_) {
                bufferStart_ = pos_;
                bufferLength_ = 0;  // stays empty when the read fails
                const auto length =
                    static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, end_ - pos_));
                file_->ReadAt(pos_, std::span(buffer_.data(), length));
                bufferLength_ = length;
            }
            const auto offset = static_cast<std::size_t>(pos_ - bufferStart_);
            const auto got =
                static_cast<std::size_t>(std::min<std::uint64_t>(want, bufferLength_ - offset));
            pos_ += got;
            return {buffer_.data() + offset, got};
        }

        std::uint32_t U32() {
            std::uint8_t b[4];
            for (std::size_t done = 0; done < 4;) {
                const auto piece = Some(4 - done);
                std::memcpy(b + done, piece.data(), piece.size());
                done += piece.size();
            }
            return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                   (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
        }

        void Skip(std::uint64_t n) {
            if (n > end_ - pos_) throw ReadError();
            pos_ += n;
        }

        // The rest of a chunk of `type` and `length`: its data checked against
        // its checksum, the first `keep` bytes of them returned.
        std::vector<std::uint8_t> Checked(std::uint32_t type, std::uint32_t length,
                                          std::size_t keep) {
            std::vector<std::uint8_t> kept;
            uLong crc = TypeCrc(type);
            for (std::uint32_t left = length; left != 0;) {
                const auto piece = Some(left);
                crc = crc32(crc, piece.data(), static_cast<uInt>(piece.size()));
                const std::size_t room = keep - std::min(keep, kept.size());
                kept.insert(
                    kept.end(), piece.begin(),
                    piece.begin() + static_cast<std::ptrdiff_t>(std::min(room, piece.size())));
                left -= static_cast<std::uint32_t>(piece.size());
            }
            if (U32() != static_cast<std::uint32_t>(crc)) {
                throw GraphicError(GraphicErrorKind::ChecksumError, "PNG");
            }
            return kept;
        }

        static uLong TypeCrc(std::uint32_t type) {
            const std::uint8_t t[4] = {
                static_cast<std::uint8_t>(type >> 24), static_cast<std::uint8_t>(type >> 16),
                static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type)};
            return crc32(crc32(0L, Z_NULL, 0), t, 4);
        }

      private:
        // Large enough that reading costs little beside inflating.
        static constexpr std::size_t kPiece = std::size_t{256} << 10;

        std::span<const std::uint8_t> data_;
        const PictureFile* file_;
        std::uint64_t pos_, end_;
        std::vector<std::uint8_t> buffer_;
        std::uint64_t bufferStart_ = 0;
        std::size_t bufferLength_ = 0;
    };

    // The image data chunks between `start` and `end` (other chunks there were
    // checked already), handed to the inflater piece by piece, each chunk's
    // checksum checked at its end. A fault stops the stream and is raised by
    // Finish on the reading thread.
    class ImageData final : public InflateInput {
      public:
        ImageData(const ReadSource& src, std::uint64_t start, std::uint64_t end)
            : bytes_(src, start, end), end_(end) {}

        std::span<const std::uint8_t> Next() noexcept override {
            if (error_ || ended_) return {};
            try {
                for (;;) {
                    if (left_ != 0) {
                        const auto piece = bytes_.Some(left_);
                        crc_ = crc32(crc_, piece.data(), static_cast<uInt>(piece.size()));
                        left_ -= static_cast<std::uint32_t>(piece.size());
                        return piece;
                    }
                    if (inChunk_) {
                        inChunk_ = false;
                        if (bytes_.U32() != static_cast<std::uint32_t>(crc_)) {
                            throw GraphicError(GraphicErrorKind::ChecksumError, "PNG");
                        }
                    }
                    if (bytes_.position() >= end_) {
                        ended_ = true;
                        return {};
                    }
                    const std::uint32_t length = bytes_.U32();
                    const std::uint32_t type = bytes_.U32();
                    if (type == kIDAT) {
                        crc_ = ChunkBytes::TypeCrc(type);
                        left_ = length;
                        inChunk_ = true;
                    } else {
                        bytes_.Skip(std::uint64_t{length} + 4);
                    }
                }
            } catch (...) {
                error_ = std::current_exception();
                return {};
            }
        }

        // Reads and checks what the inflater left, then raises the first fault.
        void Finish() {
            while (!Next().empty()) {
            }
            if (error_) std::rethrow_exception(error_);
        }

      private:
        ChunkBytes bytes_;
        std::uint64_t end_;
        std::uint32_t left_ = 0;
        bool inChunk_ = false;
        bool ended_ = false;
        uLong crc_ = 0;
        std::exception_ptr error_;
    };

    void SetUpConversion(std::span<const std::uint8_t> plte) {
        const TImageProperties& p = FImageProperties;
        if (p.Has(ioUseGamma)) FColorManager.SetGamma(p.FileGamma);
        const int bits = static_cast<int>(p.BitsPerSample);
        FColorManager.SetSource(p.Scheme, bits, static_cast<int>(p.SamplesPerPixel), true);
        int targetBits = 8;
        if (p.Scheme == ColorScheme::Grey || p.Scheme == ColorScheme::Indexed) {
            targetBits = bits == 1 ? 1 : bits <= 4 ? 4 : 8;
        }
        switch (p.Scheme) {
            case ColorScheme::RGB:
                FColorManager.SetTarget(ColorScheme::BGR);
                break;
            case ColorScheme::RGBA:
                FColorManager.SetTarget(ColorScheme::BGRA);
                break;
            case ColorScheme::Indexed:
                FColorManager.SetTarget(ColorScheme::Indexed, targetBits);
                break;
            default:
                FColorManager.SetTarget(ColorScheme::Grey, targetBits);
        }
        RowLayout layout{p.Width, p.Height, FColorManager.TargetPixelFormat(), {}};
        if (p.Scheme == ColorScheme::Indexed) {
            layout.palette = FColorManager.ColorPalette(plte, plte.size() / 3, PaletteLayout::RGB);
        } else if (HasPalette(layout.format)) {
            layout.palette = FColorManager.GreyscalePalette(std::min(bits, 8));
        }
        if (consumer_ && !p.Interlaced) {
            CheckPictureSize(p.Width, p.Height, layout.format, FFormatText);
            streaming_ = consumer_->Begin(layout);
            if (streaming_) return;
        }
        AllocateImage(p.Width, p.Height, layout.format);
        FImage.palette() = std::move(layout.palette);
    }

    // The picture starts as the bKGD colour (white without one), so rows the
    // data never reach show it.
    void FillBackground(std::span<const std::uint8_t> bkgd) {
        const TImageProperties& p = FImageProperties;
        const int bits = static_cast<int>(p.BitsPerSample);
        ByteReader b(bkgd);
        auto sample = [&]() -> unsigned {
            const unsigned v = b.u16be();
            return bits == 16 ? TColorManager::Reduce16(v) : v;
        };
        std::uint8_t bgr[3] = {255, 255, 255};
        unsigned index = 0;
        const bool indexed = HasPalette(FImage.format());
        if (indexed) index = p.Scheme == ColorScheme::Indexed ? 0u : (1u << std::min(bits, 8)) - 1;
        try {
            if (p.Scheme == ColorScheme::Indexed && bkgd.size() >= 1) {
                index = b.u8();
            } else if ((p.Scheme == ColorScheme::Grey || p.Scheme == ColorScheme::GreyAlpha) &&
                       bkgd.size() >= 2) {
                index = sample() & ((1u << std::min(bits, 8)) - 1);
            } else if ((p.Scheme == ColorScheme::RGB || p.Scheme == ColorScheme::RGBA) &&
                       bkgd.size() >= 6) {
                const std::uint8_t red = static_cast<std::uint8_t>(sample());
                const std::uint8_t green = static_cast<std::uint8_t>(sample());
                const std::uint8_t blue = static_cast<std::uint8_t>(sample());
                const auto& g = FColorManager.GammaTable();
                bgr[0] = g[blue];
                bgr[1] = g[green];
                bgr[2] = g[red];
            }
        } catch (const ReadError&) {
        }
        // One row is built, then copied: the picture may be large.
        const int outBits = BitsPerPixel(FImage.format());
        const std::size_t rowBytes = Bitmap::RowBytes(FImage.width(), FImage.format());
        std::vector<std::uint8_t> row(rowBytes, 0);
        if (indexed) {
            std::uint8_t pattern = static_cast<std::uint8_t>(index);
            if (outBits == 1) pattern = (index & 1) ? 0xFF : 0x00;
            if (outBits == 4) {
                pattern = static_cast<std::uint8_t>(((index & 15) << 4) | (index & 15));
            }
            std::fill(row.begin(), row.end(), pattern);
        } else {
            const std::size_t bpp = static_cast<std::size_t>(outBits) / 8;
            for (std::uint32_t x = 0; x < FImage.width(); ++x) {
                std::memcpy(row.data() + x * bpp, bgr, 3);
                if (bpp == 4) row[x * 4 + 3] = 255;
            }
        }
        if (std::all_of(row.begin(), row.end(), [](std::uint8_t v) { return v == 0; })) return;
        for (std::uint32_t y = 0; y < FImage.height(); ++y) {
            std::memcpy(FImage.row(y), row.data(), rowBytes);
        }
    }

    void DecodeRows(TInflater& inflater) {
        const TImageProperties& p = FImageProperties;
        const std::size_t filterBpp = std::max<std::size_t>(1, p.BitsPerPixel / 8);
        const int outBits = BitsPerPixel(FImage.format());
        std::vector<std::uint8_t> prev, cur, converted;

        auto decodePass = [&](std::uint32_t w, std::uint32_t h, auto&& store) {
            if (w == 0 || h == 0) return;
            const std::size_t rowBytes = FColorManager.SourceRowBytes(w);
            prev.assign(rowBytes + 1, 0);
            cur.assign(rowBytes + 1, 0);
            converted.assign(Bitmap::RowBytes(w, FImage.format()), 0);
            for (std::uint32_t y = 0; y < h; ++y) {
                if (inflater.Read(cur.data(), cur.size()) != cur.size()) {
                    Fail(GraphicErrorKind::DecompressionError);
                }
                Unfilter(cur, prev, filterBpp);
                FColorManager.ConvertRow(cur.data() + 1, converted.data(), w);
                store(y, converted.data());
                std::swap(prev, cur);
            }
        };

        if (!p.Interlaced) {
            // Rows of large pictures are inflated ahead on a thread of their own
            // while this one undoes the filters and converts.
            const std::size_t rowBytes = FColorManager.SourceRowBytes(p.Width) + 1;
            const bool ahead = rowBytes * p.Height >= (std::size_t{4} << 20) && ThreadLimit() > 1;
            // The inflating thread is the slower one: the check value of what
            // it inflates is computed here instead.
            if (ahead) inflater.LeaveCheck();
            uLong check = adler32(0L, Z_NULL, 0);
            RowInflater rows(inflater, rowBytes, p.Height, ahead);
            const std::vector<std::uint8_t> zeros(rowBytes, 0);
            const std::uint8_t* up = zeros.data();
            if (!streaming_) converted.assign(Bitmap::RowBytes(p.Width, FImage.format()), 0);
            for (std::uint32_t y = 0; y < p.Height; ++y) {
                std::uint8_t* row = rows.Next();
                if (!row) Fail(GraphicErrorKind::DecompressionError);
                if (ahead) check = adler32_z(check, row, rowBytes);
                Unfilter(row, up, rowBytes, filterBpp);
                up = row;
                if (streaming_) {
                    // Every row goes straight into the room the consumer lends.
                    FColorManager.ConvertRow(row + 1, consumer_->Lend(1)[0], p.Width);
                    consumer_->Written(1);
                } else if (outBits >= 8) {
                    // Whole rows of whole bytes go straight into the picture.
                    FColorManager.ConvertRow(row + 1, FImage.row(y), p.Width);
                } else {
                    FColorManager.ConvertRow(row + 1, converted.data(), p.Width);
                    std::memcpy(FImage.row(y), converted.data(), converted.size());
                }
            }
            if (rows.ExtraData()) Fail(GraphicErrorKind::ExtraCompressedData);
            if (ahead && inflater.status() == TInflater::Status::StreamEnd &&
                inflater.StoredCheck() != static_cast<std::uint32_t>(check)) {
                Fail(GraphicErrorKind::DecompressionError);
            }
        } else {
            for (const Pass& pass : kAdam7) {
                const std::uint32_t w =
                    p.Width > pass.x0 ? (p.Width - pass.x0 + pass.dx - 1) / pass.dx : 0;
                const std::uint32_t h =
                    p.Height > pass.y0 ? (p.Height - pass.y0 + pass.dy - 1) / pass.dy : 0;
                decodePass(w, h, [&](std::uint32_t y, const std::uint8_t* row) {
                    std::uint8_t* out = FImage.row(pass.y0 + y * pass.dy);
                    for (std::uint32_t x = 0; x < w; ++x) {
                        const std::uint32_t ox = pass.x0 + x * pass.dx;
                        if (outBits >= 8) {
                            const std::size_t bpp = outBits / 8;
                            std::memcpy(out + ox * bpp, row + x * bpp, bpp);
                        } else {
                            SetPixel(out, ox, outBits, GetPixel(row, x, outBits));
                        }
                    }
                });
            }
        }

        std::uint8_t extra;
        if (p.Interlaced && inflater.Read(&extra, 1) == 1) {
            Fail(GraphicErrorKind::ExtraCompressedData);
        }
        if (inflater.status() == TInflater::Status::DataError) {
            Fail(GraphicErrorKind::DecompressionError);
        }
    }

    // Undoes the row filter in place; row[0] is the filter type.
    void Unfilter(std::vector<std::uint8_t>& row, const std::vector<std::uint8_t>& prev,
                  std::size_t bpp) const {
        Unfilter(row.data(), prev.data(), row.size(), bpp);
    }
    // The same for a row of `size` bytes (filter type first) above which `prev` lies.
    void Unfilter(std::uint8_t* row, const std::uint8_t* prev, std::size_t size,
                  std::size_t bpp) const {
        std::uint8_t* c = row + 1;
        const std::uint8_t* up = prev + 1;
        const std::size_t n = size - 1;
        const std::size_t head = std::min(bpp, n);
        switch (row[0]) {
            case 0:
                break;
            case 1:
                if (bpp == 3) {
                    UnfilterLeftFrom<3, false>(c, up, n);
                } else if (bpp == 4) {
                    UnfilterLeftFrom<4, false>(c, up, n);
                } else {
                    for (std::size_t i = bpp; i < n; ++i) {
                        c[i] = static_cast<std::uint8_t>(c[i] + c[i - bpp]);
                    }
                }
                break;
            case 2:
                for (std::size_t i = 0; i < n; ++i) c[i] = static_cast<std::uint8_t>(c[i] + up[i]);
                break;
            case 3:
                for (std::size_t i = 0; i < head; ++i) {
                    c[i] = static_cast<std::uint8_t>(c[i] + (up[i] >> 1));
                }
                if (bpp == 3) {
                    UnfilterLeftFrom<3, true>(c, up, n);
                } else if (bpp == 4) {
                    UnfilterLeftFrom<4, true>(c, up, n);
                } else {
                    for (std::size_t i = head; i < n; ++i) {
                        c[i] =
                            static_cast<std::uint8_t>(c[i] + ((unsigned{c[i - bpp]} + up[i]) >> 1));
                    }
                }
                break;
            case 4:
                // The first pixel has neither left nor upper-left: Paeth picks up.
                for (std::size_t i = 0; i < head; ++i) {
                    c[i] = static_cast<std::uint8_t>(c[i] + up[i]);
                }
                switch (bpp) {
                    case 3:
                        UnpaethFrom<3>(c, up, n);
                        break;
                    case 4:
                        UnpaethFrom<4>(c, up, n);
                        break;
                    default:
                        for (std::size_t i = head; i < n; ++i) {
                            c[i] = static_cast<std::uint8_t>(c[i] +
                                                             Paeth(c[i - bpp], up[i], up[i - bpp]));
                        }
                }
                break;
            default:
                Fail(GraphicErrorKind::InvalidImage);
        }
    }

    // Sub (or Average, with the upper row) from the second pixel on, the left
    // pixel kept in registers.
    template <std::size_t Bpp, bool Average>
    static void UnfilterLeftFrom(std::uint8_t* c, const std::uint8_t* up, std::size_t n) {
        if (n < Bpp) return;
        unsigned left[Bpp];
        for (std::size_t k = 0; k < Bpp; ++k) left[k] = c[k];
        std::size_t i = Bpp;
        for (; i + Bpp <= n; i += Bpp) {
            for (std::size_t k = 0; k < Bpp; ++k) {
                const unsigned pred = Average ? (left[k] + up[i + k]) >> 1 : left[k];
                left[k] = static_cast<std::uint8_t>(c[i + k] + pred);
                c[i + k] = static_cast<std::uint8_t>(left[k]);
            }
        }
        for (; i < n; ++i) {
            const unsigned pred =
                Average ? (unsigned{c[i - Bpp]} + up[i]) >> 1 : unsigned{c[i - Bpp]};
            c[i] = static_cast<std::uint8_t>(c[i] + pred);
        }
    }

    // Paeth from the second pixel on, the left and upper-left pixels kept in
    // registers.
    template <std::size_t Bpp>
    static void UnpaethFrom(std::uint8_t* c, const std::uint8_t* up, std::size_t n) {
        if (n < Bpp) return;
        int left[Bpp], upLeft[Bpp];
        for (std::size_t k = 0; k < Bpp; ++k) {
            left[k] = c[k];
            upLeft[k] = up[k];
        }
        for (std::size_t i = Bpp; i + Bpp <= n; i += Bpp) {
            for (std::size_t k = 0; k < Bpp; ++k) {
                const int a = left[k], b = up[i + k], cc = upLeft[k];
                const int pa = std::abs(b - cc), pb = std::abs(a - cc),
                          pc = std::abs(a + b - 2 * cc);
                const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : cc;
                const auto v = static_cast<std::uint8_t>(c[i + k] + pred);
                c[i + k] = v;
                left[k] = v;
                upLeft[k] = b;
            }
        }
        for (std::size_t i = n - n % Bpp; i < n; ++i) {
            c[i] = static_cast<std::uint8_t>(c[i] + Paeth(c[i - Bpp], up[i], up[i - Bpp]));
        }
    }

    std::uint8_t colorType_ = 0;
    std::size_t chunksStart_ = 0;
    RowConsumer* consumer_;
    bool streaming_ = false;
};

}  // namespace

Bitmap ReadPng(const ReadSource& src, RowConsumer* consumer) {
    TPNGGraphic reader(consumer);
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

Bitmap ReadPng(const PictureFile& file, const std::string& path, RowConsumer* consumer) {
    // The signature and the first chunk, which is all the header needs.
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 16)));
    file.ReadAt(0, head);
    if (head.size() == 16 && std::memcmp(head.data(), kSignature, 8) == 0) {
        ByteReader r(head);
        r.skip(8);
        const std::uint64_t whole =
            std::uint64_t{8} + 12 + std::min(r.u32be(), kMaxChunkLength + 1);
        head.resize(static_cast<std::size_t>(std::min(file.size(), whole)));
        file.ReadAt(0, head);
    }
    ReadSource src{head, path, &file};
    TPNGGraphic reader(consumer);
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
