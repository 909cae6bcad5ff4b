// The TIFF reader class, shared with the EPS reader that decodes its preview.
#pragma once

#include <map>
#include <span>
#include <vector>

#include "core/byte_reader.h"
#include "readers/graphic_ex.h"

namespace rastrel {

class TTIFFGraphic : public TGraphicExGraphic {
  public:
    explicit TTIFFGraphic(std::string formatText = "TIF/TIFF")
        : TGraphicExGraphic(std::move(formatText)) {}

    // `data` starts at the TIFF header; every offset is relative to it.
    bool ReadImageProperties(std::span<const std::uint8_t> data, unsigned index) override;

  protected:
    void DecodeImage(const ReadSource& src) override;

  private:
    struct Entry {
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        std::size_t valueOffset = 0;  // where the value bytes are
    };

    std::uint32_t ReadUnsigned(ByteReader& r, std::uint16_t type) const;
    std::vector<std::uint32_t> Values(std::uint16_t tag, std::size_t maxCount) const;
    std::uint32_t Value(std::uint16_t tag, std::uint32_t fallback) const;
    double Rational(std::uint16_t tag, double fallback) const;
    // The first out.size() values of an unsigned rational tag; false when the
    // tag is missing, of another type or shorter.
    bool Rationals(std::uint16_t tag, std::span<double> out) const;
    bool Has(std::uint16_t tag) const { return entries_.count(tag) != 0; }

    void DecodeStrips(std::span<const std::uint8_t> data, std::uint32_t photometric);

    std::span<const std::uint8_t> data_;
    bool bigEndian_ = false;
    std::map<std::uint16_t, Entry> entries_;
    std::uint32_t photometric_ = 1;
    std::uint32_t compressionCode_ = 1;
};

}  // namespace rastrel
