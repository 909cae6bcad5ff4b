// Encapsulated PostScript after the Adobe EPSF 3.0 specification (section 5.2,
// the DOS EPS binary file header): only the TIFF preview is decoded; the
// PostScript code is not rendered. Tolerated on purpose: a TIFF length of zero
// or beyond the file (the preview then runs to the end of the file).
#include "readers/readers.h"
#include "readers/tiff_graphic.h"

namespace rastrel {
namespace {

constexpr std::size_t kHeaderSize = 30;

class TEPSGraphic : public TTIFFGraphic {
  public:
    TEPSGraphic() : TTIFFGraphic("EPS") {}

    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned index) override {
        if (data.size() < kHeaderSize || data[0] != 0xC5 || data[1] != 0xD0 || data[2] != 0xD3 ||
            data[3] != 0xC6) {
            return false;
        }
        ByteReader r(data);
        r.seek(20);
        const std::uint32_t offset = r.u32le();
        const std::uint32_t length = r.u32le();
        if (offset < kHeaderSize || offset >= data.size()) return false;
        std::size_t available = data.size() - offset;
        if (length != 0 && length < available) available = length;
        // The preview's offsets count from its own first byte.
        return TTIFFGraphic::ReadImageProperties(data.subspan(offset, available), index);
    }
};

}  // namespace

Bitmap ReadEps(const ReadSource& src) {
    TEPSGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
