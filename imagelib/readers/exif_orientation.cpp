// EXIF 2.3 (CIPA DC-008) stores its tags in a TIFF 6.0 structure inside an APP1
// segment that begins "Exif\0\0": byte order "II" or "MM", 42, the offset of
// IFD0, then 12-byte entries. Only IFD0's Orientation is read, as a SHORT with
// count 1, which is how the standard defines it; any other form is ignored.
// Offsets count from the TIFF header and every read stays inside the segment.
#include "readers/exif_orientation.h"

#include <cstring>

#include "core/byte_reader.h"
#include "core/errors.h"

namespace rastrel {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

class TiffView {
  public:
    TiffView(std::span<const std::uint8_t> data, bool bigEndian)
        : in_(data), bigEndian_(bigEndian) {}
    std::uint16_t U16(std::size_t at) {
        in_.seek(at);
        return bigEndian_ ? in_.u16be() : in_.u16le();
    }
    std::uint32_t U32(std::size_t at) {
        in_.seek(at);
        return bigEndian_ ? in_.u32be() : in_.u32le();
    }

  private:
    ByteReader in_;
    bool bigEndian_;
};

Orientation FromTiff(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < 8) return Orientation::Upright;
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M') {
        bigEndian = true;
    } else if (tiff[0] != 'I' || tiff[1] != 'I') {
        return Orientation::Upright;
    }
    TiffView view(tiff, bigEndian);
    if (view.U16(2) != 42) return Orientation::Upright;
    const std::size_t ifd = view.U32(4);
    const std::size_t count = view.U16(ifd);
    // A directory that does not fit is damaged as a whole; none of it counts.
    if (count * 12 > tiff.size() - ifd - 2) return Orientation::Upright;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + i * 12;
        if (view.U16(entry) != kOrientationTag) continue;
        if (view.U16(entry + 2) != kTypeShort || view.U32(entry + 4) != 1) {
            return Orientation::Upright;
        }
        const std::uint16_t value = view.U16(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : Orientation::Upright;
    }
    return Orientation::Upright;
}

}  // namespace

Orientation JpegExifOrientation(std::span<const std::uint8_t> jpeg) {
    try {
        ByteReader in(jpeg);
        if (in.u8() != 0xFF || in.u8() != 0xD8) return Orientation::Upright;
        for (;;) {
            if (in.u8() != 0xFF) return Orientation::Upright;
            std::uint8_t marker = in.u8();
            while (marker == 0xFF) marker = in.u8();  // fill bytes
            if (marker == kStartOfScan || marker == kEndOfImage) return Orientation::Upright;
            // Markers without a length: TEM and the restart markers.
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
            const std::uint16_t length = in.u16be();
            if (length < 2) return Orientation::Upright;
            const std::span<const std::uint8_t> body = in.bytes(length - 2u);
            if (marker == kApp1 && body.size() >= sizeof kExifHeader &&
                std::memcmp(body.data(), kExifHeader, sizeof kExifHeader) == 0) {
                return FromTiff(body.subspan(sizeof kExifHeader));
            }
        }
    } catch (const ReadError&) {
        return Orientation::Upright;
    }
}

}  // namespace rastrel
