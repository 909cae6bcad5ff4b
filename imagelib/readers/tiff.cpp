// TIFF after TIFF Revision 6.0 (Adobe, 1992), baseline plus the extensions
// listed in the reader: only the first image file directory, strips only.
// Tolerated on purpose: missing strip byte counts (the strip runs to the end
// of the file, or is its expected size when uncompressed), strips cut off by
// the end of the file or missing altogether (their rows stay zero), rows per
// strip of 0, a missing colour map (grey levels), a missing photometric tag
// (guessed from the compression and the samples per pixel).
// Planar data (configuration 2) are read plane by plane, and horizontal
// differencing works per sample in the sample's width.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "core/checked.h"
#include "readers/readers.h"
#include "readers/tiff_codecs.h"
#include "readers/tiff_graphic.h"
#include "readers/tiff_jpeg.h"

namespace rastrel {
namespace {

// Reads the first directory of a TIFF file and turns its strips into one bitmap.
// ReadImageProperties checks the byte order, stores the usable entries by tag and derives the
// image properties; the Value and Rational helpers look up those entries later too, so the file
// data must stay alive until decoding ends. DecodeImage refuses layouts the codecs cannot take,
// then DecodeStrips sets up the colour conversion and decompresses strip by strip. Interleaved
// strips are converted at once, planar ones are gathered first, and a last pass completes the
// remaining rows.
enum Tag : std::uint16_t {
    kWidth = 256,
    kLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kFillOrder = 266,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kXResolution = 282,
    kYResolution = 283,
    kPlanarConfig = 284,
    kGroup3Options = 292,
    kResolutionUnit = 296,
    kPredictor = 317,
    kColorMap = 320,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kExtraSamples = 338,
    kJpegTables = 347,
    kYCbCrCoefficients = 529,
    kYCbCrSubsampling = 530,
    kYCbCrPositioning = 531,
    kReferenceBlackWhite = 532,
};

// Bytes per value, indexed by the TIFF field type 1 to 12. Types outside that range are dropped
// before the table is used.
constexpr std::size_t kTypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// The most strips or colour map entries a directory may list; far above any
// real file, and it bounds what a damaged count can make us allocate.
constexpr std::size_t kMaxValues = 1u << 24;

// Codes without an entry become Unknown instead of raising an error, so the properties of such a
// file can still be read; DecodeImage does the refusing.
CompressionType CompressionOf(std::uint32_t c) {
    switch (c) {
        case 1:
            return CompressionType::None;
        case 2:
            return CompressionType::CCITTModifiedHuffman;
        case 3:
            return CompressionType::CCITTGroup3;
        case 4:
            return CompressionType::CCITTGroup4;
        case 5:
            return CompressionType::LZW;
        case 6:
            return CompressionType::OldJPEG;
        case 7:
            return CompressionType::JPEG;
        case 8:
        case 32946:
            return CompressionType::Deflate;
        case 32771:
            return CompressionType::CCITTRleWord;
        case 32773:
            return CompressionType::PackedBits;
        case 32809:
            return CompressionType::ThunderScan;
        default:
            return CompressionType::Unknown;
    }
}

// Text for the error message of a refused compression. It takes the raw tag value, since several
// different codes end up as the same Unknown type.
std::string CompressionName(std::uint32_t c) {
    switch (c) {
        case 4:
            return "CCITT Group 4";
        case 6:
            return "old-style JPEG";
        case 32766:
            return "NeXT";
        case 32895:
        case 32896:
        case 32897:
        case 32898:
            return "IT8";
        case 32908:
        case 32909:
            return "Pixar";
        case 32947:
            return "Kodak DCS";
        case 34661:
            return "JBIG";
        default:
            return "compression " + std::to_string(c);
    }
}

}  // namespace

// Reads one value in the file's byte order and widens it without sign, so a signed byte of -1
// comes back as 255. The 8-byte types would be read only by half here; Values turns them away
// beforehand.
std::uint32_t TTIFFGraphic::ReadUnsigned(ByteReader& r, std::uint16_t type) const {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return r.u8();
        case 3:
        case 8:
            return bigEndian_ ? r.u16be() : r.u16le();
        default:
            return bigEndian_ ? r.u32be() : r.u32le();
    }
}

// Gives the values of a tag as integers, or an empty vector when the tag is missing or holds
// fractions or floating-point numbers. Callers use maxCount to limit what a large count can
// allocate. The entry was checked against the file size when it was stored, so the reads stay
// inside the data.
std::vector<std::uint32_t> TTIFFGraphic::Values(std::uint16_t tag, std::size_t maxCount) const {
    const auto it = entries_.find(tag);
    if (it == entries_.end()) return {};
    const Entry& e = it->second;
    if (e.type == 5 || e.type == 10 || e.type == 11 || e.type == 12) return {};
    const std::size_t count = std::min<std::size_t>(e.count, maxCount);
    ByteReader r(data_);
    r.seek(e.valueOffset);
    std::vector<std::uint32_t> v(count);
    for (auto& x : v) x = ReadUnsigned(r, e.type);
    return v;
}

// The fallback covers a missing tag, a type Values does not read and an entry with no values, so
// the callers need no tests of their own.
std::uint32_t TTIFFGraphic::Value(std::uint16_t tag, std::uint32_t fallback) const {
    const auto v = Values(tag, 1);
    return v.empty() ? fallback : v[0];
}

// Fills the whole of out or, on false, leaves it untouched. It asks for unsigned fractions and at
// least as many as out holds; a fraction with denominator 0 becomes 0.
bool TTIFFGraphic::Rationals(std::uint16_t tag, std::span<double> out) const {
    const auto it = entries_.find(tag);
    if (it == entries_.end() || it->second.type != 5 || it->second.count < out.size()) return false;
    ByteReader r(data_);
    r.seek(it->second.valueOffset);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint32_t n = bigEndian_ ? r.u32be() : r.u32le();
        const std::uint32_t d = bigEndian_ ? r.u32be() : r.u32le();
        out[i] = d ? n / static_cast<double>(d) : 0.0;
    }
    return true;
}

// Reads a single number that writers may store as a fraction, a float or an integer. A zero
// denominator or a float that is not finite gives the fallback.
double TTIFFGraphic::Rational(std::uint16_t tag, double fallback) const {
    const auto it = entries_.find(tag);
    if (it == entries_.end() || it->second.count == 0) return fallback;
    const Entry& e = it->second;
    ByteReader r(data_);
    r.seek(e.valueOffset);
    auto u32 = [&] { return bigEndian_ ? r.u32be() : r.u32le(); };
    if (e.type == 5 || e.type == 10) {
        // The two declarators are evaluated in order, so the numerator is read before the
        // denominator.
        const std::uint32_t n = u32(), d = u32();
        if (d == 0) return fallback;
        if (e.type == 10) {
            // Both halves are reinterpreted as signed: 0xFFFFFFFF over 2 gives -0.5.
            return static_cast<std::int32_t>(n) / static_cast<double>(static_cast<std::int32_t>(d));
        }
        return n / static_cast<double>(d);
    }
    if (e.type == 11) {
        const std::uint32_t bits = u32();
        float f;
        // The four bytes were put in order as an integer first, so copying the bits gives the
        // right float for either byte order of the file.
        std::memcpy(&f, &bits, 4);
        return std::isfinite(f) ? f : fallback;
    }
    return Value(tag, 0);
}

bool TTIFFGraphic::ReadImageProperties(std::span<const std::uint8_t> data, unsigned) {
    FImageProperties = {};
    entries_.clear();
    // This is a view, not a copy. Tag lookups during decoding still read through it.
    data_ = data;
    if (data.size() < 8) return false;
    if (data[0] == 'I' && data[1] == 'I') {
        bigEndian_ = false;
    } else if (data[0] == 'M' && data[1] == 'M') {
        bigEndian_ = true;
    } else {
        return false;
    }
    ByteReader r(data);
    r.skip(2);
    if ((bigEndian_ ? r.u16be() : r.u16le()) != 42) return false;
    // The directory position counts from the start of the file. The entries that follow are 12
    // bytes each: tag, type, count and a value field.
    r.seek(bigEndian_ ? r.u32be() : r.u32le());
    const std::uint16_t count = bigEndian_ ? r.u16be() : r.u16le();
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t tag = bigEndian_ ? r.u16be() : r.u16le();
        Entry e;
        e.type = bigEndian_ ? r.u16be() : r.u16le();
        e.count = bigEndian_ ? r.u32be() : r.u32le();
        const std::size_t at = r.position();
        // The value field is read before any entry is skipped, so the reader always stands at the
        // next entry when the loop continues.
        const std::uint32_t offset = bigEndian_ ? r.u32be() : r.u32le();
        if (e.type == 0 || e.type > 12) continue;
        const std::uint64_t bytes = std::uint64_t{e.count} * kTypeSize[e.type];
        // Values of up to 4 bytes sit in the field itself, larger ones at the offset it holds: 2
        // shorts are stored in place, 3 shorts (6 bytes) elsewhere. The size is computed in 64
        // bits because a 32-bit count times 8 would overflow.
        e.valueOffset = bytes <= 4 ? at : offset;
        // Values outside the file make the entry unusable; it is left out.
        if (e.valueOffset + bytes > data.size()) continue;
        entries_.emplace(tag, e);
    }

    TImageProperties& p = FImageProperties;
    p.Version = 42;
    if (bigEndian_) p.Options |= ioByteSwapped;
    p.Width = Value(kWidth, 0);
    p.Height = Value(kLength, 0);
    if (p.Width == 0 || p.Height == 0) return false;
    // Just the first listed width is read, and it serves for all samples of a pixel.
    p.BitsPerSample = Value(kBitsPerSample, 1);
    p.SamplesPerPixel = Value(kSamplesPerPixel, 1);
    const std::uint32_t compression = Value(kCompression, 1);
    p.Compression = CompressionOf(compression);
    // The cap of 64 matters only for sample counts that DecodeImage refuses anyway.
    p.BitsPerPixel = p.BitsPerSample * std::min<std::uint32_t>(p.SamplesPerPixel, 64);
    if (Value(kFillOrder, 1) == 2) p.Options |= ioReversedBits;
    if (Has(kTileWidth) || Has(kTileLength) || Has(kTileOffsets)) p.Options |= ioTiled;
    // Without the tag the whole picture is one strip. Clamping to 1..Height also matters later:
    // DecodeStrips divides by this number and sizes strips with it.
    p.RowsPerStrip = Value(kRowsPerStrip, 0xFFFFFFFFu);
    if (p.RowsPerStrip == 0 || p.RowsPerStrip > p.Height) p.RowsPerStrip = p.Height;
    double unit = 1.0;
    // Unit 3 is the centimetre, so the resolution is brought to dots per inch: 100 per centimetre
    // becomes 254.
    if (Value(kResolutionUnit, 2) == 3) unit = 2.54;
    p.XResolution = Rational(kXResolution, 0.0) * unit;
    p.YResolution = Rational(kYResolution, 0.0) * unit;
    const auto subsampling = Values(kYCbCrSubsampling, 2);
    if (subsampling.size() == 2) {
        p.YCbCrSubsampling[0] = subsampling[0];
        p.YCbCrSubsampling[1] = subsampling[1];
    }
    const auto extras = Values(kExtraSamples, 64);
    // One extra sample of a kind above 2 is enough to drop the alpha. Kind 0, unspecified, still
    // counts as alpha.
    p.HasAlpha = !extras.empty() &&
                 std::all_of(extras.begin(), extras.end(), [](std::uint32_t v) { return v <= 2; });
    if (const auto t = entries_.find(kJpegTables); t != entries_.end() && t->second.type == 7) {
        // Type 7 has one byte per value, so the count is the length in bytes, and the check made
        // when the entry was stored keeps this range inside the file.
        const auto span = data.subspan(t->second.valueOffset, t->second.count);
        p.JPEGTables.assign(span.begin(), span.end());
    }

    const bool ccitt =
        compression == 2 || compression == 3 || compression == 4 || compression == 32771;
    // 0xFFFF stands for a missing tag. Then fax codings are taken as white at 0, three or more
    // samples as RGB, and the rest as black at 0.
    std::uint32_t photometric = Value(kPhotometric, 0xFFFF);
    if (photometric == 0xFFFF) photometric = ccitt ? 0 : p.SamplesPerPixel >= 3 ? 2 : 1;
    // DecodeImage needs the guessed value, which looking up the tag again would not give.
    photometric_ = photometric;
    if (photometric == 0) p.Options |= ioMinIsWhite;
    switch (photometric) {
        case 0:
        case 1:
            p.Scheme =
                p.SamplesPerPixel >= 2 && p.HasAlpha ? ColorScheme::GreyAlpha : ColorScheme::Grey;
            break;
        case 2:
            p.Scheme = p.HasAlpha && p.SamplesPerPixel >= 4 ? ColorScheme::RGBA : ColorScheme::RGB;
            break;
        case 3:
            p.Scheme = ColorScheme::Indexed;
            break;
        case 5:
            p.Scheme = p.SamplesPerPixel >= 4 ? ColorScheme::CMYK : ColorScheme::CMY;
            break;
        case 6:
            p.Scheme = ColorScheme::YCbCr;
            break;
        case 8:
            p.Scheme = ColorScheme::CIELab;
            break;
        // The scheme keeps its initial value here; DecodeImage refuses these interpretations
        // before the scheme is used.
        default:
            break;
    }
    compressionCode_ = compression;
    return true;
}

// Refuses unsupported combinations before any pixel memory is allocated. The order decides which
// message a file with several problems gets.
void TTIFFGraphic::DecodeImage(const ReadSource&) {
    const TImageProperties& p = FImageProperties;
    if (p.Has(ioTiled)) return;  // tiles are not decoded: the picture stays empty

    if (p.Compression == CompressionType::Unknown || p.Compression == CompressionType::OldJPEG ||
        p.Compression == CompressionType::CCITTGroup4) {
        Fail(GraphicErrorKind::UnsupportedFeature, CompressionName(compressionCode_));
    }
    // Bit 0 of the options marks two-dimensional coding, whose rows depend on the row above; the
    // decoder mode chosen in DecodeStrips is the one-dimensional one.
    if (p.Compression == CompressionType::CCITTGroup3 && (Value(kGroup3Options, 0) & 1)) {
        Fail(GraphicErrorKind::UnsupportedFeature, "CCITT Group 3 two-dimensional coding");
    }
    // These limits also protect later steps: the row sizes, the 16-bit scaling and the number of
    // planes all assume them.
    if (p.BitsPerSample < 1 || p.BitsPerSample > 16 || p.SamplesPerPixel < 1 ||
        p.SamplesPerPixel > 64) {
        Fail(GraphicErrorKind::UnsupportedFeature,
             "bits per sample " + std::to_string(p.BitsPerSample) + ", samples per pixel " +
                 std::to_string(p.SamplesPerPixel));
    }
    const std::uint32_t photometric = photometric_;
    if (photometric > 8 || photometric == 4 || photometric == 7) {
        Fail(GraphicErrorKind::UnsupportedFeature,
             "photometric interpretation " + std::to_string(photometric));
    }
    const bool bilevelCodec = p.Compression == CompressionType::CCITTModifiedHuffman ||
                              p.Compression == CompressionType::CCITTRleWord ||
                              p.Compression == CompressionType::CCITTGroup3;
    if (bilevelCodec && (p.BitsPerSample != 1 || p.SamplesPerPixel != 1)) {
        Fail(GraphicErrorKind::InvalidImage);
    }
    if (p.Compression == CompressionType::ThunderScan &&
        (p.BitsPerSample != 4 || p.SamplesPerPixel != 1)) {
        Fail(GraphicErrorKind::InvalidImage);
    }
    // A scheme needing more channels than a pixel stores would make the conversion read past its
    // samples, as with RGB at 1 sample per pixel. JPEG is exempt because its decoder output sets
    // the channel count.
    if (ChannelCount(p.Scheme) > static_cast<int>(p.SamplesPerPixel) &&
        p.Compression != CompressionType::JPEG) {
        Fail(GraphicErrorKind::InvalidImage);
    }

    DecodeStrips(data_, photometric);
}

// Works in three stages: choose the source and target formats and allocate the picture, decode the
// strips, then finish the rows that are not converted yet. It relies on the checks in DecodeImage
// having passed.
void TTIFFGraphic::DecodeStrips(std::span<const std::uint8_t> data, std::uint32_t photometric) {
    const TImageProperties& p = FImageProperties;
    const std::uint32_t w = p.Width, h = p.Height;
    const int bps = static_cast<int>(p.BitsPerSample);
    const int spp = static_cast<int>(p.SamplesPerPixel);
    const bool jpeg = p.Compression == CompressionType::JPEG;
    // With one sample per pixel the two layouts are the same, so the simpler interleaved path is
    // taken.
    const bool planar = Value(kPlanarConfig, 1) == 2 && spp > 1 && !jpeg;
    const bool minIsWhite = p.Has(ioMinIsWhite);

    // ---- what the rows hold once decompressed, and what they become ----
    ColorScheme scheme = p.Scheme;
    int sourceBits = bps, sourceSamples = spp;
    tiff::JpegOutput jpegOutput = tiff::JpegOutput::RGB;
    if (jpeg) {
        if (bps != 8) Fail(GraphicErrorKind::UnsupportedFeature, "JPEG of other than 8 bits");
        // Each plane is a JPEG stream of its own there; read as interleaved
        // data the last plane's strips would overwrite the others' rows.
        if (Value(kPlanarConfig, 1) == 2 && spp > 1) {
            Fail(GraphicErrorKind::UnsupportedFeature, "JPEG in separate planes");
        }
        if (photometric <= 1) {
            scheme = ColorScheme::Grey;
            jpegOutput = tiff::JpegOutput::Grey;
        } else if (photometric == 5 && spp >= 4) {
            scheme = ColorScheme::CMYK;
            jpegOutput = tiff::JpegOutput::CMYK;
        } else if (photometric == 2 || photometric == 6) {
            scheme = ColorScheme::RGB;
        } else {
            Fail(GraphicErrorKind::UnsupportedFeature, "JPEG of this photometric interpretation");
        }
        sourceBits = 8;
        // The converter must be told what the JPEG decoder delivers, not what the tags say: a file
        // with 4 samples decoded as RGB hands over 3 per pixel.
        sourceSamples = scheme == ColorScheme::Grey ? 1 : scheme == ColorScheme::CMYK ? 4 : 3;
    }
    std::uint32_t subH = 1, subV = 1;
    if (!jpeg && scheme == ColorScheme::YCbCr) {
        subH = p.YCbCrSubsampling[0];
        subV = p.YCbCrSubsampling[1];
        auto valid = [](std::uint32_t s) { return s == 1 || s == 2 || s == 4; };
        if (!valid(subH) || !valid(subV) || subV > subH) Fail(GraphicErrorKind::InvalidImage);
        // The block unpacking below assumes one byte per sample and the three components together
        // in a block.
        if ((subH > 1 || subV > 1) && (bps != 8 || spp != 3 || planar)) {
            Fail(GraphicErrorKind::UnsupportedFeature, "subsampled YCbCr of this layout");
        }
        double c[3];
        if (Rationals(kYCbCrCoefficients, c)) FColorManager.SetYCbCrCoefficients(c[0], c[1], c[2]);
        // Writers of video-range data (16..235 luma) say so here; the values are
        // in sample units, the conversion works on samples taken to 8 bits.
        std::array<double, 6> blackWhite;
        if (Rationals(kReferenceBlackWhite, blackWhite)) {
            // At 8 bits the factor is 1. At 16 bits it is 255 / 65535, so a black level of 4112
            // becomes 16.
            const double toByte = 255.0 / static_cast<double>((1u << std::min(bps, 16)) - 1);
            for (double& v : blackWhite) v *= toByte;
            FColorManager.SetYCbCrReference(blackWhite);
        }
    }

    FColorManager.SetSource(scheme, sourceBits, sourceSamples, bigEndian_);
    switch (scheme) {
        case ColorScheme::Grey:
        case ColorScheme::GreyAlpha:
        case ColorScheme::Indexed: {
            if (scheme == ColorScheme::GreyAlpha) {
                // Grey with alpha is read as plain grey that still has its full number of samples,
                // so the conversion steps over the alpha and the picture gets the grey value.
                FColorManager.SetSource(ColorScheme::Grey, sourceBits, sourceSamples, bigEndian_);
            }
            const bool single = sourceSamples == 1;
            // Single samples of 1 bit stay at 1, those of 2 to 4 bits go to 4, and everything else
            // goes to 8: 2 bits give 4, and 16 bits give 8.
            const int targetBits = !single || sourceBits > 4 ? 8 : sourceBits == 1 ? 1 : 4;
            FColorManager.SetTarget(
                scheme == ColorScheme::Indexed ? ColorScheme::Indexed : ColorScheme::Grey,
                targetBits);
            if (scheme == ColorScheme::Indexed && sourceBits > 8) {
                Fail(GraphicErrorKind::UnsupportedFeature, "palette of more than 8 bits");
            }
            break;
        }
        case ColorScheme::RGBA:
            FColorManager.SetTarget(ColorScheme::BGRA);
            break;
        default:
            FColorManager.SetTarget(ColorScheme::BGR);
    }
    AllocateImage(w, h, FColorManager.TargetPixelFormat());
    if (HasPalette(FImage.format())) {
        const int paletteBits = std::min(sourceBits, 8);
        std::vector<PaletteEntry> palette;
        if (scheme == ColorScheme::Indexed) {
            const std::size_t entries = std::size_t{1} << paletteBits;
            // The map lists all reds, then all greens, then all blues, as 16-bit values. With 256
            // entries, colour 5 has its red at 5, its green at 261 and its blue at 517. A map with
            // fewer values than that is ignored.
            const auto map = Values(kColorMap, 3 * entries);
            if (map.size() == 3 * entries) {
                palette.resize(entries);
                for (std::size_t i = 0; i < entries; ++i) {
                    palette[i] = {TColorManager::Reduce16(map[2 * entries + i]),
                                  TColorManager::Reduce16(map[entries + i]),
                                  TColorManager::Reduce16(map[i]), 0};
                }
            }
        }
        // Reached for grey pictures and for indexed ones without a complete map. The photometric
        // value 0 reverses the levels here, in the palette, so the pixels themselves stay as
        // stored.
        if (palette.empty()) palette = FColorManager.GreyscalePalette(paletteBits, minIsWhite);
        FImage.palette() = std::move(palette);
    }

    // ---- strips ----
    const int planes = planar ? spp : 1;
    // Samples are packed and rows start on a byte: 9 pixels of 4 bits take (36 + 7) / 8 = 5 bytes.
    // For planar data this is the row of one plane, otherwise that of all samples together.
    const std::size_t rowBytes = planar ? (std::size_t{w} * static_cast<std::size_t>(bps) + 7) / 8
                                        : FColorManager.SourceRowBytes(w);
    const std::uint32_t rps = p.RowsPerStrip;
    // Rounded up for a shorter last strip: 100 rows at 32 per strip make 4. Planar files list this
    // many strips for the first plane, then for the next.
    const std::size_t stripsPerPlane = (std::size_t{h} + rps - 1) / rps;
    const std::size_t stripCount = stripsPerPlane * static_cast<std::size_t>(planes);
    const auto offsets = Values(kStripOffsets, std::min(stripCount, kMaxValues));
    const auto counts = Values(kStripByteCounts, std::min(stripCount, kMaxValues));

    // One decoder with the shared tables serves all the strips, which is a reason why JPEG strips
    // are not handed to several threads below.
    std::unique_ptr<tiff::TJpegStripDecoder> jpegDecoder;
    if (jpeg) {
        jpegDecoder =
            std::make_unique<tiff::TJpegStripDecoder>(p.JPEGTables, jpegOutput, photometric == 2);
    }
    const bool subsampled = subH > 1 || subV > 1;
    // Subsampled data come in blocks of subH x subV luma samples, one Cb, one Cr.
    const std::size_t blockBytes = std::size_t{subH} * subV + 2;
    // A unit is the smallest piece that yields whole rows. At width 10 with 2 x 2 subsampling, 5
    // blocks of 6 bytes make a unit of 30 bytes that covers 2 rows.
    const std::size_t unit = subsampled ? (w + subH - 1) / subH * blockBytes : rowBytes;
    const std::uint32_t unitRows = subsampled ? subV : 1;
    const bool predictor = Value(kPredictor, 1) == 2 && (bps == 8 || bps == 16) &&
                           p.Compression != CompressionType::None && !jpeg;

    // Planar data are gathered for the whole picture, plane by plane; other
    // data go into the picture strip by strip.
    std::vector<std::uint8_t> planeData;
    const std::size_t planeBytes = MulOrThrow(rowBytes, h, FFormatText);
    if (planar) {
        const std::size_t bytes =
            MulOrThrow(planeBytes, static_cast<std::size_t>(planes), FFormatText);
        if (bytes > kMaxPixelBytes) ThrowTooLarge(FFormatText, w, h);
        planeData.assign(bytes, 0);
    }
    // Bytes rather than bools, since threads mark different rows at the same time and vector<bool>
    // would pack neighbouring rows into one word.
    std::vector<std::uint8_t> filled(h, 0);  // rows some strip reached
    // One strip: decoded, predicted and converted into its rows of the picture.
    // Fill order 2 holds each byte's bits in reverse; JPEG data are whole bytes,
    // which libtiff writes and reads unreversed whatever the tag says.
    const bool reversed = p.Has(ioReversedBits) && p.Compression != CompressionType::JPEG;
    // May run on several threads at once. What it changes is either passed in per thread (both
    // buffers and the converter) or belongs to this strip's own rows.
    auto decodeStrip = [&](std::size_t s, std::vector<std::uint8_t>& buffer,
                           std::vector<std::uint8_t>& expanded, TColorManager& cm) {
        const std::size_t plane = s / stripsPerPlane;
        // With 4 strips per plane of 32 rows, strip 5 is the second one of plane 1 and starts at
        // row 32. The last strip of a plane is cut to the rows left, 4 of them at height 100.
        const std::uint32_t firstRow = static_cast<std::uint32_t>((s % stripsPerPlane) * rps);
        const std::uint32_t rows = std::min(rps, h - firstRow);
        const std::size_t offset = offsets[s];
        // A strip outside the file is left out; its rows stay unmarked and the last stage fills
        // them.
        if (offset >= data.size()) return;
        std::size_t length = data.size() - offset;
        // A missing or zero byte count leaves the length running to the end of the file, and a
        // count that is too large is cut there.
        if (s < counts.size() && counts[s] > 0) length = std::min<std::size_t>(length, counts[s]);
        std::span<const std::uint8_t> in = data.subspan(offset, length);
        // Declared outside the block because the input view points into it until the strip is
        // decoded.
        std::vector<std::uint8_t> unreversed;
        if (reversed) {
            unreversed.resize(in.size());
            tiff::ReverseBits(in, unreversed.data());
            in = unreversed;
        }

        const std::size_t units = (std::size_t{rows} + unitRows - 1) / unitRows;
        const std::size_t expected = MulOrThrow(units, unit, FFormatText);
        if (expected > 2 * kMaxPixelBytes) ThrowTooLarge(FFormatText);
        // No codec can make more than this of the strip's bytes, so a small
        // file claiming a large picture costs little memory.
        const std::size_t n = in.size();
        std::size_t bound = expected;
        switch (p.Compression) {
            case CompressionType::None:
                bound = n;
                break;
            case CompressionType::PackedBits:
                bound = n * 64 + 128;  // a 2-byte run gives 128 bytes
                break;
            case CompressionType::LZW:
                bound = (n * 8 / 9 + 1) * 4096;  // a code gives at most 4096 bytes
                break;
            case CompressionType::Deflate:
                bound = n * 1032 + 1024;  // deflate's largest ratio
                break;
            case CompressionType::ThunderScan:
                bound = n * 33 + rowBytes;  // a run byte gives 63 pixels
                break;
            case CompressionType::CCITTModifiedHuffman:
            case CompressionType::CCITTRleWord:
            case CompressionType::CCITTGroup3:
                bound = (n * 2 + 2) * rowBytes;  // every row takes at least 4 bits
                break;
            default:
                break;
        }
        std::size_t capacity = std::min(expected, bound);
        // Rounds the room up to whole units, but never beyond the expected size, so that each row
        // touched later lies fully in the buffer. With a unit of 300, a bound of 1000 and 30000
        // expected, the capacity is 1200.
        capacity = std::min(expected, (capacity + unit - 1) / unit * unit);
        // Zeroing matters: when the data stop in the middle of a row, the rest of that row must
        // not show the previous strip.
        buffer.assign(capacity, 0);
        std::span<std::uint8_t> out(buffer);

        std::size_t produced = 0;  // bytes of the buffer the strip filled
        switch (p.Compression) {
            case CompressionType::None:
                produced = std::min(n, out.size());
                std::memcpy(out.data(), in.data(), produced);
                break;
            case CompressionType::PackedBits:
                produced = tiff::UnpackBits(in, out);
                break;
            case CompressionType::LZW:
                produced = tiff::DecodeLzw(in, out);
                break;
            case CompressionType::Deflate:
                produced = tiff::Inflate(in, out);
                break;
            case CompressionType::ThunderScan:
                produced = tiff::DecodeThunderScan(in, out, w);
                break;
            case CompressionType::CCITTModifiedHuffman:
            case CompressionType::CCITTRleWord:
            case CompressionType::CCITTGroup3: {
                // The three codings share one decoder and differ in how rows are delimited. Bit 2
                // of the Group 3 options, passed below, says that end-of-line codes are padded to
                // end on a byte.
                const auto mode = p.Compression == CompressionType::CCITTModifiedHuffman
                                      ? tiff::CcittMode::ModifiedHuffman
                                  : p.Compression == CompressionType::CCITTRleWord
                                      ? tiff::CcittMode::RleWord
                                      : tiff::CcittMode::Group3OneD;
                // White runs are 0 bits and black runs 1 bits whatever the
                // photometric interpretation says the bits mean.
                produced = tiff::DecodeCcitt(in, out, w, rowBytes, mode, false,
                                             (Value(kGroup3Options, 0) & 4) != 0);
                break;
            }
            case CompressionType::JPEG:
                // The decoder reports rows; they are turned into bytes so that the count of filled
                // rows below works alike for all codecs.
                produced = jpegDecoder->Decode(in, out.data(), w, rows, rps) * rowBytes;
                if (!jpegDecoder->ok()) Fail(GraphicErrorKind::InvalidImage);
                break;
            default:
                Fail(GraphicErrorKind::UnsupportedFeature, CompressionName(compressionCode_));
        }

        // A unit that was begun counts as filled: 650 bytes at a unit of 300 give 3, the third
        // padded with zeros. The next line cuts this to the strip's rows, as the last block row
        // may reach below them.
        const std::size_t filledUnits = std::min(units, (produced + unit - 1) / unit);
        const std::uint32_t filledRows =
            static_cast<std::uint32_t>(std::min<std::size_t>(rows, filledUnits * unitRows));
        const std::uint8_t* rowData = buffer.data();
        if (subsampled) {
            expanded.assign(std::size_t{filledRows} * rowBytes, 0);
            for (std::uint32_t y = 0; y < filledRows; ++y) {
                std::uint8_t* row = expanded.data() + std::size_t{y} * rowBytes;
                const std::uint8_t* blockRow = buffer.data() + (y / subV) * unit;
                for (std::uint32_t x = 0; x < w; ++x) {
                    const std::uint8_t* block = blockRow + (x / subH) * blockBytes;
                    std::uint8_t* pixel = row + 3 * std::size_t{x};
                    // Pixels of a block have their own luma and share both chroma values. With 2 x
                    // 2 blocks, pixel x = 3, y = 1 lies in block 1 and takes luma 1 * 2 + 1 = 3,
                    // Cb at 4 and Cr at 5.
                    pixel[0] = block[std::size_t{y % subV} * subH + (x % subH)];
                    pixel[1] = block[std::size_t{subH} * subV];
                    pixel[2] = block[std::size_t{subH} * subV + 1];
                }
            }
            rowData = expanded.data();
        } else if (predictor) {
            // Differences run between equal samples of neighbouring pixels, which are spp samples
            // apart when interleaved and adjacent in a plane. Each row starts afresh, so they are
            // undone row by row, before the conversion needs real values.
            const int stride = planar ? 1 : spp;
            for (std::uint32_t y = 0; y < filledRows; ++y) {
                tiff::UndoHorizontalPredictor(buffer.data() + std::size_t{y} * rowBytes,
                                              std::size_t{w} * static_cast<std::size_t>(stride),
                                              stride, bps, bigEndian_);
            }
        }

        // In planar files one plane's strip is enough to mark a row; planes that lack it
        // contribute zeros.
        std::fill_n(filled.begin() + firstRow, filledRows, std::uint8_t{1});
        if (planar) {
            // Kept unconverted, since a pixel can be converted only when all of its planes are
            // there.
            std::memcpy(planeData.data() + plane * planeBytes + std::size_t{firstRow} * rowBytes,
                        rowData, std::size_t{filledRows} * rowBytes);
        } else {
            for (std::uint32_t y = 0; y < filledRows; ++y) {
                cm.ConvertRow(rowData + std::size_t{y} * rowBytes, FImage.row(firstRow + y), w);
            }
        }
    };

    // A short offset table ends the loop early, which also keeps offsets[s] in range.
    const std::size_t stripTotal = std::min(stripCount, offsets.size());
    const std::size_t stripBytes = std::size_t{rps} * rowBytes;
    // This may be 0 when the number is not known; the test for at least 2 then keeps the work on
    // one thread.
    const unsigned cores = std::thread::hardware_concurrency();
    // Large pictures of independent whole-row strips are shared among a few
    // threads; each keeps its own buffers and row converter.
    const bool shared =
        !planar && !subsampled && stripTotal >= 4 && cores >= 2 &&
        stripBytes <= (std::size_t{16} << 20) &&
        MulOrThrow(rowBytes, h, FFormatText) >= (std::size_t{4} << 20) &&
        (p.Compression == CompressionType::LZW || p.Compression == CompressionType::Deflate ||
         p.Compression == CompressionType::PackedBits);
    if (!shared) {
        std::vector<std::uint8_t> buffer, expanded;
        for (std::size_t s = 0; s < stripTotal; ++s) {
            decodeStrip(s, buffer, expanded, FColorManager);
        }
    } else {
        const unsigned count = static_cast<unsigned>(std::min<std::size_t>({4, cores, stripTotal}));
        // Threads draw the next strip number from this counter, so each strip is decoded once and
        // a slow strip does not hold up the others.
        std::atomic<std::size_t> nextStrip{0};
        // One slot per strip, written by the one thread that drew it, so no lock is needed.
        std::vector<std::exception_ptr> errors(stripTotal);
        auto work = [&] {
            std::vector<std::uint8_t> buffer, expanded;
            TColorManager cm = FColorManager;
            for (std::size_t s; (s = nextStrip.fetch_add(1)) < stripTotal;) {
                // An exception leaving a thread's function would end the program, so it is stored
                // and raised again on the calling thread.
                try {
                    decodeStrip(s, buffer, expanded, cm);
                } catch (...) {
                    errors[s] = std::current_exception();
                }
            }
        };
        std::vector<std::thread> workers;
        // Starts at 1 because the calling thread takes a share of the work itself.
        for (unsigned t = 1; t < count; ++t) workers.emplace_back(work);
        work();
        // All threads must have ended before the errors are looked at and before the local data
        // they refer to goes away.
        for (std::thread& t : workers) t.join();
        // The strip a single thread would have stopped at decides the error.
        for (const std::exception_ptr& e : errors) {
            if (e) std::rethrow_exception(e);
        }
    }

    // ---- rows not converted yet ----
    std::vector<const std::uint8_t*> planeRows(static_cast<std::size_t>(planes));
    std::vector<std::uint8_t> emptyRow;
    const std::size_t targetRowBytes = Bitmap::RowBytes(w, FImage.format());
    for (std::uint32_t y = 0; y < h; ++y) {
        if (!filled[y]) {
            // Rows no strip reached stay zero; they are converted once, not each.
            if (emptyRow.empty()) {
                // Zero samples need not mean zero pixels (CMYK without ink is white), so a zero
                // row goes through the conversion instead of the bitmap just being cleared.
                const std::vector<std::uint8_t> zeros(std::max(rowBytes, std::size_t{1}), 0);
                std::vector<const std::uint8_t*> zeroPlanes(planeRows.size(), zeros.data());
                emptyRow.assign(targetRowBytes, 0);
                if (planar) {
                    FColorManager.ConvertPlanar(zeroPlanes, emptyRow.data(), w);
                } else {
                    FColorManager.ConvertRow(zeros.data(), emptyRow.data(), w);
                }
            }
            std::memcpy(FImage.row(y), emptyRow.data(), targetRowBytes);
        } else if (planar) {
            for (int c = 0; c < planes; ++c) {
                // Points at this row in each plane. Interleaved rows need nothing here, as their
                // strip has already converted them.
                planeRows[static_cast<std::size_t>(c)] = planeData.data() +
                                                         static_cast<std::size_t>(c) * planeBytes +
                                                         std::size_t{y} * rowBytes;
            }
            FColorManager.ConvertPlanar(planeRows, FImage.row(y), w);
        }
    }
}

// The reader works on a view of src.data, so the bytes must stay in place until this returns; the
// picture is moved out once loading has succeeded.
Bitmap ReadTiff(const ReadSource& src) {
    TTIFFGraphic reader;
    reader.LoadFromSource(src);
    return reader.TakeImage();
}

}  // namespace rastrel
