#pragma once
// The bytes of the shipped Russian.lng, carried by the programs so that they can
// write it out when the language folder holds no language file.

#include <span>

namespace kestrine {

std::span<const unsigned char> DefaultLanguageBytes();

}  // namespace kestrine
