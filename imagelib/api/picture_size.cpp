#include "api/picture_size.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "api/load.h"
#include "core/byte_reader.h"
#include "readers/exif_orientation.h"

namespace rastrel {
namespace {

std::optional<PictureSize> sized(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    return PictureSize{width, height};
}

bool isJpegFrame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PictureSize> jpegSize(std::span<const std::uint8_t> head) {
    ByteReader in(head);
    if (in.u16be() != 0xFFD8) return std::nullopt;
    for (;;) {
        if (in.u8() != 0xFF) return std::nullopt;
        std::uint8_t marker = in.u8();
        while (marker == 0xFF) marker = in.u8();
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the scan
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
        const std::uint16_t length = in.u16be();
        if (length < 2) return std::nullopt;
        if (isJpegFrame(marker)) {
            in.skip(1);  // precision
            const std::uint32_t height = in.u16be();
            const std::uint32_t width = in.u16be();
            const Orientation turn = JpegExifOrientation(head);
            if (turn >= Orientation::Transpose) return sized(height, width);
            return sized(width, height);
        }
        in.skip(length - 2u);
    }
}

std::optional<PictureSize> pngSize(std::span<const std::uint8_t> head) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ByteReader in(head);
    if (std::memcmp(in.bytes(8).data(), kSignature, 8) != 0) return std::nullopt;
    in.skip(4);
    if (std::memcmp(in.bytes(4).data(), "IHDR", 4) != 0) return std::nullopt;
    const std::uint32_t width = in.u32be();
    return sized(width, in.u32be());
}

// The first image's size, which is what the picture becomes.
std::optional<PictureSize> gifSize(std::span<const std::uint8_t> head) {
    ByteReader in(head);
    const auto sig = in.bytes(6);
    if (std::toupper(sig[0]) != 'G' || std::toupper(sig[1]) != 'I' || std::toupper(sig[2]) != 'F') {
        return std::nullopt;
    }
    in.skip(4);
    const std::uint8_t packed = in.u8();
    in.skip(2);
    if (packed & 0x80) in.skip(std::size_t{2u << (packed & 7)} * 3);
    for (;;) {
        const std::uint8_t introducer = in.u8();
        if (introducer == 0x2C) {
            in.skip(4);
            const std::uint32_t width = in.u16le();
            return sized(width, in.u16le());
        }
        if (introducer != 0x21) return std::nullopt;
        in.skip(1);
        for (std::uint8_t n = in.u8(); n != 0; n = in.u8()) in.skip(n);
    }
}

std::optional<PictureSize> bmpSize(std::span<const std::uint8_t> head) {
    ByteReader in(head);
    if (in.u8() != 'B' || in.u8() != 'M') return std::nullopt;
    in.seek(14);
    if (in.u32le() == 12) {
        const std::uint32_t width = in.u16le();
        return sized(width, in.u16le());
    }
    const std::int32_t width = in.i32le();
    const std::int32_t height = in.i32le();
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    return sized(std::uint32_t(width), std::uint32_t(height < 0 ? -height : height));
}

// The first directory's width and length.
std::optional<PictureSize> tiffSize(std::span<const std::uint8_t> head) {
    ByteReader in(head);
    const std::uint16_t order = in.u16be();
    if (order != 0x4949 && order != 0x4D4D) return std::nullopt;
    const bool little = order == 0x4949;
    const auto u16 = [&] { return little ? in.u16le() : in.u16be(); };
    const auto u32 = [&] { return little ? in.u32le() : in.u32be(); };
    if (u16() != 42) return std::nullopt;
    in.seek(u32());
    std::uint32_t width = 0, height = 0;
    for (std::uint16_t n = u16(); n > 0; --n) {
        const std::uint16_t tag = u16(), type = u16();
        in.skip(4);  // count
        std::uint32_t value = 0;
        if (type == 3) {
            value = u16();
            in.skip(2);
        } else if (type == 4) {
            value = u32();
        } else {
            in.skip(4);
        }
        if (tag == 256) width = value;
        if (tag == 257) height = value;
    }
    return sized(width, height);
}

std::optional<PictureSize> webpSize(std::span<const std::uint8_t> head) {
    ByteReader in(head);
    if (std::memcmp(in.bytes(4).data(), "RIFF", 4) != 0) return std::nullopt;
    in.skip(4);
    if (std::memcmp(in.bytes(4).data(), "WEBP", 4) != 0) return std::nullopt;
    const auto chunk = in.bytes(4);
    in.skip(4);  // chunk size
    if (std::memcmp(chunk.data(), "VP8X", 4) == 0) {
        in.skip(4);  // flags
        const auto u24 = [&] {
            const auto b = in.bytes(3);
            return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16);
        };
        const std::uint32_t width = u24() + 1;
        return sized(width, u24() + 1);
    }
    if (std::memcmp(chunk.data(), "VP8L", 4) == 0) {
        if (in.u8() != 0x2F) return std::nullopt;
        const std::uint32_t bits = in.u32le();
        return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (std::memcmp(chunk.data(), "VP8 ", 4) == 0) {
        in.skip(3);  // frame tag
        if (in.u8() != 0x9D || in.u8() != 0x01 || in.u8() != 0x2A) return std::nullopt;
        const std::uint32_t width = in.u16le() & 0x3FFFu;
        return sized(width, in.u16le() & 0x3FFFu);
    }
    return std::nullopt;
}

std::optional<PictureSize> pcxSize(std::span<const std::uint8_t> head) {
    ByteReader in(head);
    const std::uint8_t maker = in.u8();
    if (maker != 10 && maker != 205) return std::nullopt;
    in.seek(4);
    const std::uint16_t xMin = in.u16le(), yMin = in.u16le(), xMax = in.u16le(), yMax = in.u16le();
    if (xMax < xMin || yMax < yMin) return std::nullopt;
    return sized(std::uint32_t{xMax} - xMin + 1u, std::uint32_t{yMax} - yMin + 1u);
}

std::optional<PictureSize> psdSize(std::span<const std::uint8_t> head) {
    ByteReader in(head);
    if (in.u32be() != 0x38425053 /* 8BPS */ || in.u16be() != 1) return std::nullopt;
    in.seek(14);
    const std::uint32_t height = in.u32be();
    return sized(in.u32be(), height);
}

std::optional<PictureSize> sgiSize(std::span<const std::uint8_t> head) {
    ByteReader in(head);
    if (in.u16be() != 474) return std::nullopt;
    in.seek(6);
    const std::uint32_t width = in.u16be();
    return sized(width, in.u16be());
}

// One box of an ISO base media file: its type and contents.
struct Box {
    std::uint32_t type = 0;
    std::span<const std::uint8_t> body;
};

constexpr std::uint32_t fourCc(const char (&name)[5]) {
    return (std::uint32_t(std::uint8_t(name[0])) << 24) |
           (std::uint32_t(std::uint8_t(name[1])) << 16) |
           (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}

// The next box of `in`; a box running past the data raises ReadError.
Box nextBox(ByteReader& in) {
    const std::size_t start = in.position();
    std::uint64_t size = in.u32be();
    Box box{in.u32be(), {}};
    if (size == 1) size = (std::uint64_t{in.u32be()} << 32) | in.u32be();
    if (size == 0) size = in.size() - start;
    const std::size_t header = in.position() - start;
    if (size < header || size - header > in.remaining()) throw ReadError();
    box.body = in.bytes(std::size_t(size - header));
    return box;
}

std::optional<Box> findBox(std::span<const std::uint8_t> data, std::uint32_t type) {
    ByteReader in(data);
    while (!in.atEnd()) {
        const Box box = nextBox(in);
        if (box.type == type) return box;
    }
    return std::nullopt;
}

// The primary item's ispe, turned by its irot; a clean aperture, which crops,
// leaves it to the decoder.
std::optional<PictureSize> isoSize(std::span<const std::uint8_t> head) {
    const std::optional<Box> meta = findBox(head, fourCc("meta"));
    if (!meta || meta->body.size() < 4) return std::nullopt;
    const auto inMeta = meta->body.subspan(4);
    const std::optional<Box> pitm = findBox(inMeta, fourCc("pitm"));
    const std::optional<Box> iprp = findBox(inMeta, fourCc("iprp"));
    if (!pitm || !iprp) return std::nullopt;
    ByteReader primary(pitm->body);
    const std::uint8_t pitmVersion = primary.u8();
    primary.skip(3);
    const std::uint32_t item = pitmVersion == 0 ? primary.u16be() : primary.u32be();
    const std::optional<Box> ipco = findBox(iprp->body, fourCc("ipco"));
    const std::optional<Box> ipma = findBox(iprp->body, fourCc("ipma"));
    if (!ipco || !ipma) return std::nullopt;
    std::vector<Box> properties;
    for (ByteReader in(ipco->body); !in.atEnd();) properties.push_back(nextBox(in));

    ByteReader in(ipma->body);
    const std::uint8_t version = in.u8();
    in.skip(2);
    const bool wide = (in.u8() & 1) != 0;
    std::optional<PictureSize> size;
    unsigned turns = 0;
    for (std::uint32_t n = in.u32be(); n > 0; --n) {
        const std::uint32_t id = version < 1 ? in.u16be() : in.u32be();
        for (std::uint8_t k = in.u8(); k > 0; --k) {
            const std::uint32_t index = wide ? (in.u16be() & 0x7FFFu) : (in.u8() & 0x7Fu);
            if (id != item || index == 0 || index > properties.size()) continue;
            const Box& property = properties[index - 1];
            ByteReader body(property.body);
            if (property.type == fourCc("ispe")) {
                body.skip(4);
                const std::uint32_t width = body.u32be();
                size = sized(width, body.u32be());
            } else if (property.type == fourCc("irot")) {
                turns = body.u8() & 3u;
            } else if (property.type == fourCc("clap")) {
                return std::nullopt;
            }
        }
    }
    if (size && turns % 2 == 1) std::swap(size->width, size->height);
    return size;
}

// Bits of a JPEG XL codestream, lowest first.
class BitReader {
  public:
    explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}
    std::uint32_t bits(unsigned n) {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i, ++pos_) {
            if (pos_ / 8 >= data_.size()) throw ReadError();
            v |= std::uint32_t((data_[pos_ / 8] >> (pos_ % 8)) & 1u) << i;
        }
        return v;
    }
    // The size field's U32 of 9, 13, 18 or 30 bits, plus one.
    std::uint32_t sizeField() {
        static constexpr unsigned kBits[4] = {9, 13, 18, 30};
        return bits(kBits[bits(2)]) + 1;
    }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

std::optional<PictureSize> jxlCodestreamSize(std::span<const std::uint8_t> code) {
    if (code.size() < 2 || code[0] != 0xFF || code[1] != 0x0A) return std::nullopt;
    BitReader in(code.subspan(2));
    const bool small = in.bits(1) != 0;
    std::uint64_t height = small ? (in.bits(5) + 1) * 8 : in.sizeField();
    const std::uint32_t ratio = in.bits(3);
    static constexpr std::uint64_t kRatio[8][2] = {{1, 1}, {1, 1},  {12, 10}, {4, 3},
                                                   {3, 2}, {16, 9}, {5, 4},   {2, 1}};
    std::uint64_t width = 0;
    if (ratio != 0) {
        width = height * kRatio[ratio][0] / kRatio[ratio][1];
    } else {
        width = small ? (in.bits(5) + 1) * 8 : in.sizeField();
    }
    unsigned orientation = 1;
    // Not all default, and extra fields: the orientation is the first of them.
    if (in.bits(1) == 0 && in.bits(1) != 0) orientation = 1 + in.bits(3);
    if (width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
    if (orientation > 4) std::swap(width, height);
    return sized(std::uint32_t(width), std::uint32_t(height));
}

std::optional<PictureSize> jxlSize(std::span<const std::uint8_t> head) {
    if (head.size() >= 2 && head[0] == 0xFF && head[1] == 0x0A) return jxlCodestreamSize(head);
    ByteReader in(head);
    const Box signature = nextBox(in);
    if (signature.type != fourCc("JXL ")) return std::nullopt;
    while (!in.atEnd()) {
        const std::size_t start = in.position();
        std::uint64_t size = in.u32be();
        const std::uint32_t type = in.u32be();
        if (size == 1) size = (std::uint64_t{in.u32be()} << 32) | in.u32be();
        const std::size_t header = in.position() - start;
        // The codestream box may go on past what was read: its start is enough.
        if (type == fourCc("jxlc")) return jxlCodestreamSize(head.subspan(in.position()));
        if (type == fourCc("jxlp")) return jxlCodestreamSize(head.subspan(in.position() + 4));
        if (size == 0 || size < header) return std::nullopt;
        in.skip(std::size_t(size - header));
    }
    return std::nullopt;
}

// A file's first bytes, at most kPictureHeadBytes of them.
std::vector<std::uint8_t> readHead(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    std::vector<std::uint8_t> head;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        head.resize(kPictureHeadBytes);
        std::size_t done = 0;
        while (done < head.size()) {
            const ssize_t n = ::read(fd, head.data() + done, head.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += std::size_t(n);
        }
        head.resize(done);
    }
    ::close(fd);
    return head;
}

}  // namespace

std::optional<PictureSize> HeaderPictureSize(ReaderKind kind, std::span<const std::uint8_t> head) {
    try {
        switch (kind) {
            case ReaderKind::Jpeg:
                return jpegSize(head);
            case ReaderKind::Png:
                return pngSize(head);
            case ReaderKind::Gif:
                return gifSize(head);
            case ReaderKind::Bmp:
                return bmpSize(head);
            case ReaderKind::Tiff:
                return tiffSize(head);
            case ReaderKind::Webp:
                return webpSize(head);
            case ReaderKind::Pcx:
                return pcxSize(head);
            case ReaderKind::Psd:
                return psdSize(head);
            case ReaderKind::Sgi:
                return sgiSize(head);
            case ReaderKind::Avif:
            case ReaderKind::Heif:
                return isoSize(head);
            case ReaderKind::Jxl:
                return jxlSize(head);
            default:
                return std::nullopt;
        }
    } catch (const ReadError&) {
        return std::nullopt;  // the header goes on past what was read
    }
}

std::optional<PictureSize> FilePictureSize(const std::string& fileName) {
    const std::optional<ReaderKind> reader = ReaderOfFile(fileName);
    if (!reader) return std::nullopt;
    const ReaderKind kind = *reader;
    if (std::optional<PictureSize> size = HeaderPictureSize(kind, readHead(fileName))) return size;
    std::optional<Bitmap> picture = LoadPicture(fileName);
    if (!picture) return std::nullopt;
    if (picture->width() == 0 || picture->height() == 0) throw ConvertError("The picture is empty");
    return PictureSize{picture->width(), picture->height()};
}

}  // namespace rastrel
