// The processor record: identification by the x86 CPUID instruction and the
// clock measured with the time-stamp counter. On other architectures the record
// is that of a processor without identification.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kestrine::platform {

struct CpuidRegisters {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
// Runs CPUID for one leaf (sub-leaf 0).
using CpuidFunction = std::function<CpuidRegisters(std::uint32_t leaf)>;

enum class CpuVendor { Unknown, Intel, Cyrix, Amd, Transmeta, Via };

struct CpuRecord {
    bool hasInstruction = false;
    bool mmx = false;
    bool exMmx = false;
    bool threeDNow = false;
    bool exThreeDNow = false;
    std::uint8_t sse = 0;  // 0 none, 1 SSE, 2 SSE2, 3 SSE3
    bool isFdivOk = false;
    bool is64Bits = false;
    bool hasCacheInfo = false;
    bool hasExtendedInfo = false;
    std::uint8_t pType = 0;
    std::uint8_t family = 0;
    std::uint8_t extendedFamily = 0;
    std::uint8_t model = 0;
    std::uint8_t extendedModel = 0;
    std::uint8_t stepping = 0;
    std::uint32_t features = 0;  // leaf 1 EDX (or the vendor's replacement)
    std::uint32_t rawFreq = 0;   // MHz as measured
    std::uint32_t normFreq = 0;  // MHz, rounded to a usual clock
    std::uint32_t inCycles = 0;
    std::uint32_t exTicks = 0;  // microseconds of the measurement
    std::string vendorId;       // 12 characters of leaf 0
    std::string manufacturer;   // "Intel", "AMD", ... or "Unknown"
    std::string cpuName;  // brand string (48 characters) or a name from the tables, Windows-1251
    CpuVendor vendor = CpuVendor::Unknown;
    // Vendor-specific data kept with the record.
    std::uint8_t brandIndex = 0;
    std::uint32_t standardEcx = 0;                    // leaf 1 ECX
    std::uint32_t extendedEdx = 0;                    // leaf 0x80000001 EDX
    std::array<std::uint32_t, 4> cacheDescriptors{};  // leaf 2
    std::array<std::uint32_t, 4> l1Cache{};           // leaf 0x80000005
    std::array<std::uint32_t, 4> l2Cache{};           // leaf 0x80000006
};

// Everything but the frequency and the division test, from the leaves `cpuid`
// answers; without the instruction the record keeps family 4 and an unknown vendor.
CpuRecord DecodeProcessor(bool hasInstruction, const CpuidFunction& cpuid);

// The name of a processor that tells no brand string, by vendor, family, model
// and brand index; Windows-1251 (the registered and trade mark signs).
std::string ProcessorNameFromTables(CpuVendor vendor, int family, int model, int brandIndex);

// The nearest of the usual clock endings 00, 20, 33, 50, 60, 66, 80, 90, 100
// within the hundred, the greater one on a tie: 1998 gives 2000, 2010 gives 2020.
std::uint32_t RoundFrequency(std::uint32_t f);

// One timing window of the measurement.
struct FrequencyTry {
    std::uint64_t cycles = 0;
    double micros = 0;
};
// MHz of one try, rounded to nearest with ties to even; the largest number when
// no time passed.
std::uint32_t TryFrequency(const FrequencyTry& frequencyTry);
// The tries stop after 3 when the newest three agree (each within 3 of three
// times their mean, scaled), and after 20 in any case. Newest last.
bool FrequencySettled(std::span<const std::uint32_t> results);
// Fills rawFreq, normFreq, inCycles and exTicks from the sums over all tries.
void SetFrequency(CpuRecord& record, std::uint64_t totalCycles, double totalMicros);

// 2658955 - (2658955 / pi) * pi below 1, as a correct divider gives.
bool FdivTestPasses();

// The processor of this machine, its clock measured (a few milliseconds).
CpuRecord CpuInfo();

}  // namespace kestrine::platform
