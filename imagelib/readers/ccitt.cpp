// One-dimensional CCITT coding (ITU-T T.4 modified Huffman) as TIFF 6.0 uses
// it: compression 2 (rows byte-aligned, no EOL), 32771 (rows aligned to 16-bit
// words) and 3 with one-dimensional rows (EOL codes, optional fill bits).
// Tolerated on purpose: a row whose codes are damaged ends there (white to its
// end) and Group 3 decoding resumes at the next EOL; runs beyond the row width
// are cut; missing EOLs before a row.
#include <array>
#include <cstring>

#include "readers/tiff_codecs.h"

namespace rastrel::tiff {
namespace {

struct Code {
    std::uint16_t run;
    std::uint8_t bits;
    std::uint16_t code;
};

// T.4 table 2 (terminating codes, runs 0..63) and table 3 (make-up codes);
// the extended make-up codes 1792..2560 are shared by both colours.
constexpr Code kWhite[] = {
    {0, 8, 0x35},    {1, 6, 0x07},    {2, 4, 0x07},    {3, 4, 0x08},    {4, 4, 0x0B},
    {5, 4, 0x0C},    {6, 4, 0x0E},    {7, 4, 0x0F},    {8, 5, 0x13},    {9, 5, 0x14},
    {10, 5, 0x07},   {11, 5, 0x08},   {12, 6, 0x08},   {13, 6, 0x03},   {14, 6, 0x34},
    {15, 6, 0x35},   {16, 6, 0x2A},   {17, 6, 0x2B},   {18, 7, 0x27},   {19, 7, 0x0C},
    {20, 7, 0x08},   {21, 7, 0x17},   {22, 7, 0x03},   {23, 7, 0x04},   {24, 7, 0x28},
    {25, 7, 0x2B},   {26, 7, 0x13},   {27, 7, 0x24},   {28, 7, 0x18},   {29, 8, 0x02},
    {30, 8, 0x03},   {31, 8, 0x1A},   {32, 8, 0x1B},   {33, 8, 0x12},   {34, 8, 0x13},
    {35, 8, 0x14},   {36, 8, 0x15},   {37, 8, 0x16},   {38, 8, 0x17},   {39, 8, 0x28},
    {40, 8, 0x29},   {41, 8, 0x2A},   {42, 8, 0x2B},   {43, 8, 0x2C},   {44, 8, 0x2D},
    {45, 8, 0x04},   {46, 8, 0x05},   {47, 8, 0x0A},   {48, 8, 0x0B},   {49, 8, 0x52},
    {50, 8, 0x53},   {51, 8, 0x54},   {52, 8, 0x55},   {53, 8, 0x24},   {54, 8, 0x25},
    {55, 8, 0x58},   {56, 8, 0x59},   {57, 8, 0x5A},   {58, 8, 0x5B},   {59, 8, 0x4A},
    {60, 8, 0x4B},   {61, 8, 0x32},   {62, 8, 0x33},   {63, 8, 0x34},   {64, 5, 0x1B},
    {128, 5, 0x12},  {192, 6, 0x17},  {256, 7, 0x37},  {320, 8, 0x36},  {384, 8, 0x37},
    {448, 8, 0x64},  {512, 8, 0x65},  {576, 8, 0x68},  {640, 8, 0x67},  {704, 9, 0xCC},
    {768, 9, 0xCD},  {832, 9, 0xD2},  {896, 9, 0xD3},  {960, 9, 0xD4},  {1024, 9, 0xD5},
    {1088, 9, 0xD6}, {1152, 9, 0xD7}, {1216, 9, 0xD8}, {1280, 9, 0xD9}, {1344, 9, 0xDA},
    {1408, 9, 0xDB}, {1472, 9, 0x98}, {1536, 9, 0x99}, {1600, 9, 0x9A}, {1664, 6, 0x18},
    {1728, 9, 0x9B},
};

constexpr Code kBlack[] = {
    {0, 10, 0x37},    {1, 3, 0x02},     {2, 2, 0x03},     {3, 2, 0x02},     {4, 3, 0x03},
    {5, 4, 0x03},     {6, 4, 0x02},     {7, 5, 0x03},     {8, 6, 0x05},     {9, 6, 0x04},
    {10, 7, 0x04},    {11, 7, 0x05},    {12, 7, 0x07},    {13, 8, 0x04},    {14, 8, 0x07},
    {15, 9, 0x18},    {16, 10, 0x17},   {17, 10, 0x18},   {18, 10, 0x08},   {19, 11, 0x67},
    {20, 11, 0x68},   {21, 11, 0x6C},   {22, 11, 0x37},   {23, 11, 0x28},   {24, 11, 0x17},
    {25, 11, 0x18},   {26, 12, 0xCA},   {27, 12, 0xCB},   {28, 12, 0xCC},   {29, 12, 0xCD},
    {30, 12, 0x68},   {31, 12, 0x69},   {32, 12, 0x6A},   {33, 12, 0x6B},   {34, 12, 0xD2},
    {35, 12, 0xD3},   {36, 12, 0xD4},   {37, 12, 0xD5},   {38, 12, 0xD6},   {39, 12, 0xD7},
    {40, 12, 0x6C},   {41, 12, 0x6D},   {42, 12, 0xDA},   {43, 12, 0xDB},   {44, 12, 0x54},
    {45, 12, 0x55},   {46, 12, 0x56},   {47, 12, 0x57},   {48, 12, 0x64},   {49, 12, 0x65},
    {50, 12, 0x52},   {51, 12, 0x53},   {52, 12, 0x24},   {53, 12, 0x37},   {54, 12, 0x38},
    {55, 12, 0x27},   {56, 12, 0x28},   {57, 12, 0x58},   {58, 12, 0x59},   {59, 12, 0x2B},
    {60, 12, 0x2C},   {61, 12, 0x5A},   {62, 12, 0x66},   {63, 12, 0x67},   {64, 10, 0x0F},
    {128, 12, 0xC8},  {192, 12, 0xC9},  {256, 12, 0x5B},  {320, 12, 0x33},  {384, 12, 0x34},
    {448, 12, 0x35},  {512, 13, 0x6C},  {576, 13, 0x6D},  {640, 13, 0x4A},  {704, 13, 0x4B},
    {768, 13, 0x4C},  {832, 13, 0x4D},  {896, 13, 0x72},  {960, 13, 0x73},  {1024, 13, 0x74},
    {1088, 13, 0x75}, {1152, 13, 0x76}, {1216, 13, 0x77}, {1280, 13, 0x52}, {1344, 13, 0x53},
    {1408, 13, 0x54}, {1472, 13, 0x55}, {1536, 13, 0x5A}, {1600, 13, 0x5B}, {1664, 13, 0x64},
    {1728, 13, 0x65},
};

constexpr Code kExtended[] = {
    {1792, 11, 0x08}, {1856, 11, 0x0C}, {1920, 11, 0x0D}, {1984, 12, 0x12}, {2048, 12, 0x13},
    {2112, 12, 0x14}, {2176, 12, 0x15}, {2240, 12, 0x16}, {2304, 12, 0x17}, {2368, 12, 0x1C},
    {2432, 12, 0x1D}, {2496, 12, 0x1E}, {2560, 12, 0x1F},
};

constexpr unsigned kMaxBits = 13;
constexpr std::uint16_t kNone = 0xFFFF;

// Lookup by (length, code): run length or kNone.
struct Table {
    std::array<std::uint16_t, (kMaxBits + 1) << kMaxBits> run;
    explicit Table(std::span<const Code> codes) {
        run.fill(kNone);
        for (const Code& c : codes) run[(unsigned{c.bits} << kMaxBits) | c.code] = c.run;
        for (const Code& c : kExtended) run[(unsigned{c.bits} << kMaxBits) | c.code] = c.run;
    }
};

const Table& WhiteTable() {
    static const Table t(kWhite);
    return t;
}
const Table& BlackTable() {
    static const Table t(kBlack);
    return t;
}

class BitReader {
  public:
    BitReader(std::span<const std::uint8_t> data, bool reversed)
        : data_(data), reversed_(reversed) {}
    bool atEnd() const { return pos_ >= data_.size() * 8; }
    std::size_t position() const { return pos_; }
    int bit() {
        if (atEnd()) return -1;
        std::uint8_t b = data_[pos_ >> 3];
        const unsigned shift = reversed_ ? (pos_ & 7) : 7 - (pos_ & 7);
        ++pos_;
        return (b >> shift) & 1;
    }
    void alignTo(unsigned bits) { pos_ = (pos_ + bits - 1) / bits * bits; }

  private:
    std::span<const std::uint8_t> data_;
    bool reversed_;
    std::size_t pos_ = 0;
};

// One code of `table`: its run, or kBad when no code matches, kEol at an EOL
// (eleven or more zeros and a one, consumed), kEnd at the end of the data.
constexpr int kBad = -1, kEol = -2, kEnd = -3;

int ReadCode(BitReader& br, const Table& table) {
    unsigned code = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
        const int b = br.bit();
        if (b < 0) return kEnd;
        code = (code << 1) | static_cast<unsigned>(b);
        if (len == 11 && code == 0) {
            for (;;) {
                const int z = br.bit();
                if (z < 0) return kEnd;
                if (z == 1) return kEol;
            }
        }
        const std::uint16_t run = table.run[(len << kMaxBits) | code];
        if (run != kNone) return run;
    }
    return kBad;
}

void SetRun(std::uint8_t* row, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t x = from; x < to; ++x) {
        row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
    }
}

enum class RowEnd { Complete, Eol, Bad, End };

RowEnd DecodeRow(BitReader& br, std::uint8_t* row, std::uint32_t width) {
    std::uint32_t x = 0;
    bool black = false;
    while (x < width) {
        std::uint32_t run = 0;
        for (;;) {
            const int r = ReadCode(br, black ? BlackTable() : WhiteTable());
            if (r == kEol) return RowEnd::Eol;
            if (r == kEnd) return RowEnd::End;
            if (r == kBad) return RowEnd::Bad;
            run += static_cast<std::uint32_t>(r);
            if (r < 64) break;
        }
        const std::uint32_t end = std::min(width, x + std::min(run, width));
        if (black) SetRun(row, x, end);
        x = end;
        black = !black;
    }
    return RowEnd::Complete;
}

// Skips to just past the next EOL; false at the end of the data.
bool SkipToEol(BitReader& br) {
    unsigned zeros = 0;
    for (;;) {
        const int b = br.bit();
        if (b < 0) return false;
        if (b == 0) {
            ++zeros;
        } else {
            if (zeros >= 11) return true;
            zeros = 0;
        }
    }
}

// Consumes an EOL (with any fill zeros before it) when one starts here.
void SkipEolIfPresent(BitReader& br) {
    BitReader probe = br;
    unsigned zeros = 0;
    for (;;) {
        const int b = probe.bit();
        if (b < 0) return;
        if (b == 0) {
            ++zeros;
            continue;
        }
        if (zeros >= 11) br = probe;
        return;
    }
}

}  // namespace

std::size_t DecodeCcitt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                        std::uint32_t width, std::size_t rowBytes, CcittMode mode,
                        bool reversedBits, bool byteAlignedEol) {
    (void)byteAlignedEol;  // fill bits are zeros, which the EOL search skips anyway
    BitReader br(in, reversedBits);
    std::size_t rowStart = 0;
    bool eolConsumed = false;
    while (rowStart + rowBytes <= out.size() && !br.atEnd()) {
        std::uint8_t* row = out.data() + rowStart;
        std::memset(row, 0, rowBytes);
        if (mode == CcittMode::Group3OneD) {
            if (!eolConsumed) SkipEolIfPresent(br);
            eolConsumed = false;
            const RowEnd end = DecodeRow(br, row, width);
            if (end == RowEnd::End) break;
            if (end == RowEnd::Eol) {
                eolConsumed = true;  // a short row; the next begins after this EOL
            } else if (end == RowEnd::Bad) {
                // The rest of the damaged row stays white; resume at the next EOL.
                if (!SkipToEol(br)) break;
                eolConsumed = true;
            }
        } else {
            const RowEnd end = DecodeRow(br, row, width);
            br.alignTo(mode == CcittMode::RleWord ? 16 : 8);
            if (end == RowEnd::End) break;
        }
        rowStart += rowBytes;
    }
    return rowStart;
}

}  // namespace rastrel::tiff
