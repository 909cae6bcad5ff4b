/*
 * Describes the processor from its CPUID answers and, where there is a time stamp counter,
 * measures its clock rate. DecodeProcessor gets CPUID as a function, so decoding needs no
 * particular hardware; CpuInfo passes the real instruction. Decoding must come first, because the
 * feature bits it stores decide whether measuring is possible. The measurement repeats short
 * windows of cycles against a monotonic clock until the last results agree, then averages over all
 * of them. On other architectures the record holds the fallback identity and the division test
 * alone.
 */
#include "platform/cpu_info.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <numbers>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define KESTRINE_HAVE_CPUID 1
#endif

namespace kestrine::platform {
namespace {

constexpr std::uint32_t kExtendedBase = 0x80000000;

bool Bit(std::uint32_t value, int bit) {
    return ((value >> bit) & 1u) != 0;
}

// Takes count bits starting at bit low: for 0x306A9, low 4 and count 4 give 0xA. The result is one
// byte, so count must not exceed 8.
std::uint8_t Bits(std::uint32_t value, int low, int count) {
    return static_cast<std::uint8_t>((value >> low) & ((1u << count) - 1));
}

// Each register holds four characters, lowest byte first: 0x756E6547 becomes "Genu". NUL bytes are
// kept, so the length is four times the number of registers.
std::string RegisterText(std::initializer_list<std::uint32_t> registers) {
    std::string text;
    for (std::uint32_t value : registers) {
        for (int i = 0; i < 4; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return text;
}

// A brand text shorter than its registers is padded with NULs; one that fills them has none and
// stays whole.
std::string UpToNul(std::string text) {
    std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

// The identifier is compared whole and with case, so a near match leaves the vendor unknown.
struct VendorRow {
    const char* vendorId;
    CpuVendor vendor;
    const char* manufacturer;
};
constexpr VendorRow kVendors[] = {
    {"GenuineIntel", CpuVendor::Intel, "Intel"},
    {"CyrixInstead", CpuVendor::Cyrix, "Cyrix"},
    {"AuthenticAMD", CpuVendor::Amd, "AMD"},
    {"GenuineTMx86", CpuVendor::Transmeta, "Transmeta"},
    {"CentaurHauls", CpuVendor::Via, "Via"},
};

// The tables' "%d" patterns, split around the number.
std::string WithNumber(const char* before, int value, const char* after) {
    return before + std::to_string(value) + after;
}

// The brand index decides only for family 6 model 8 and for family 15, where one model number
// covers several products. Unlisted numbers end up in the text: family 6 model 9 gives "P6 (Model
// 9)", family 7 gives "P7".
std::string IntelName(int family, int model, int brandIndex) {
    switch (family) {
        case 4:
            switch (model) {
                case 1:
                    return "Intel 486DX Processor";
                case 2:
                    return "Intel 486SX Processor";
                case 3:
                    return "Intel DX2 Processor";
                case 5:
                    return "Intel SX2 Processor";
                case 7:
                    return "Write-Back Enhanced Intel DX2 Processor";
                case 8:
                    return "Intel DX4 Processor";
                default:
                    return "Intel 486 Processor";
            }
        case 5:
            return "Pentium";
        case 6:
            switch (model) {
                case 1:
                    return "Pentium Pro";
                case 3:
                case 5:
                    return "Pentium II";
                case 6:
                    return "Celeron";
                case 7:
                case 11:
                    return "Pentium III";
                case 8:
                    if (brandIndex == 1) return "Celeron";
                    if (brandIndex == 3) return "Pentium III Xeon";
                    return "Pentium III";
                case 10:
                    return "Pentium III Xeon";
                default:
                    return WithNumber("P6 (Model ", model, ")");
            }
        case 15:
            if (brandIndex == 1) return "Celeron";
            if (brandIndex == 14) return "Xeon";
            return "Pentium 4";
        default:
            return WithNumber("P", family, "");
    }
}

// An unlisted model of family 5 gives an empty name, which callers must expect; family 7 gives
// "7x86".
std::string CyrixName(int family, int model) {
    switch (family) {
        case 4:
            return "Cyrix MediaGX";
        case 5:
            if (model == 2) return "Cyrix 6x86";
            if (model == 4) return "Cyrix GXm";
            return "";
        case 6:
            return "6x86MX";
        default:
            return WithNumber("", family, "x86");
    }
}

// "\xAE" and "\x99" are the registered and trade mark signs of Windows-1251.
std::string AmdName(int family, int model) {
    // The signs are single bytes, not UTF-8. A hex escape takes in every hex digit that follows,
    // so the character after it must not be one; here it is a space or a hyphen.
    switch (family) {
        case 4:
            return "Am486(R) or Am5x86";
        case 5:
            switch (model) {
                case 0:
                case 1:
                case 2:
                case 3:
                    return WithNumber("AMD-K5 (Model ", model, ")");
                case 6:
                    return "AMD-K6\xAE (Model 6)";
                case 7:
                    return "AMD-K6\xAE (Model 7)";
                case 8:
                    return "AMD-K6\xAE-2 (Model 8)";
                case 9:
                    return "AMD-K6\xAE-III (Model 9)";
                default:
                    return WithNumber("Unknown AMD (Model ", model, ")");
            }
        case 6:
            switch (model) {
                case 1:
                    return "AMD Athlon\x99 (Model 1)";
                case 2:
                    return "AMD Athlon\x99 (Model 2)";
                case 3:
                    return "AMD Duron\x99 (Model 3)";
                case 4:
                    return "AMD Athlon\x99 (Model 4)";
                case 6:
                    return "AMD Athlon\x99 XP (Model 6)";
                case 7:
                    return "AMD Duron\x99 (Model 7)";
                case 8:
                    return "AMD Athlon\x99 XP (Model 8)";
                case 10:
                    return "AMD Athlon\x99 XP (Model 10)";
                default:
                    return WithNumber("Unknown AMD (Model ", model, ")");
            }
        case 8:
            return "";
        default:
            return "Unknown AMD Chip";
    }
}

}  // namespace

// DecodeProcessor turns to these tables only when the processor has no extended leaves.
std::string ProcessorNameFromTables(CpuVendor vendor, int family, int model, int brandIndex) {
    switch (vendor) {
        case CpuVendor::Intel:
            return IntelName(family, model, brandIndex);
        case CpuVendor::Cyrix:
            return CyrixName(family, model);
        case CpuVendor::Amd:
            return AmdName(family, model);
        case CpuVendor::Transmeta:
            return "Crusoe";
        case CpuVendor::Via:
            return "C3";
        case CpuVendor::Unknown:
            break;
    }
    return "Unknown";
}

// Fills the record in stages: vendor, basic leaves, extended leaves, then the flags derived from
// them. Later stages overwrite earlier values for some vendors, so their order matters.
CpuRecord DecodeProcessor(bool hasInstruction, const CpuidFunction& cpuid) {
    CpuRecord record;
    // An empty function counts as a missing instruction. Such a processor is reported as family 4,
    // and the remaining fields keep their defaults.
    if (!hasInstruction || !cpuid) {
        record.family = 4;
        record.manufacturer = "Unknown";
        record.cpuName = "Unknown";
        return record;
    }
    record.hasInstruction = true;

    const CpuidRegisters leaf0 = cpuid(0);
    const std::uint32_t maxLeaf = leaf0.eax;
    // The vendor text is spread over EBX, EDX, ECX in that order, not in the order of the register
    // names.
    record.vendorId = RegisterText({leaf0.ebx, leaf0.edx, leaf0.ecx});
    for (const VendorRow& row : kVendors) {
        if (record.vendorId == row.vendorId) {
            record.vendor = row.vendor;
            record.manufacturer = row.manufacturer;
        }
    }
    const CpuVendor vendor = record.vendor;

    // A leaf is asked for only up to the reported maximum; beyond it Intel processors answer with
    // data of another leaf.
    if (maxLeaf >= 1) {
        const CpuidRegisters leaf1 = cpuid(1);
        record.features = leaf1.edx;
        record.pType = Bits(leaf1.eax, 12, 2);
        record.family = Bits(leaf1.eax, 8, 4);
        record.model = Bits(leaf1.eax, 4, 4);
        record.stepping = Bits(leaf1.eax, 0, 4);
        record.brandIndex = static_cast<std::uint8_t>(leaf1.ebx & 0xFF);
        // standardEcx is stored for Intel alone, which is why only the Intel branch below can
        // report SSE level 3.
        if (vendor == CpuVendor::Intel) {
            record.standardEcx = leaf1.ecx;
            if (maxLeaf >= 2) {
                const CpuidRegisters leaf2 = cpuid(2);
                record.cacheDescriptors = {leaf2.eax, leaf2.ebx, leaf2.ecx, leaf2.edx};
                record.hasCacheInfo = true;
            }
        }
    }

    const std::uint32_t maxExtended = cpuid(kExtendedBase).eax;
    // A processor without extended leaves may answer with an unrelated number, so only a plausible
    // maximum counts. 0x80000008 opens all the steps below, 0x80000004 ends with the brand text,
    // and 0x80000000 opens none.
    if (maxExtended > kExtendedBase && maxExtended < kExtendedBase + 0x10000) {
        if (maxExtended >= kExtendedBase + 1) {
            record.hasExtendedInfo = true;
            const CpuidRegisters ext1 = cpuid(kExtendedBase + 1);
            record.extendedEdx = ext1.edx;
            if (vendor == CpuVendor::Amd) {
                // For AMD the extended leaf replaces the identity from leaf 1. The extended parts
                // are stored apart and not added: base family 15 with extended family 1 stays 15
                // and 1.
                record.family = Bits(ext1.eax, 8, 4);
                record.extendedFamily = static_cast<std::uint8_t>((ext1.eax >> 20) & 0xFF);
                record.model = Bits(ext1.eax, 4, 4);
                record.extendedModel = Bits(ext1.eax, 16, 4);
                record.stepping = Bits(ext1.eax, 0, 4);
            } else if (vendor == CpuVendor::Cyrix || vendor == CpuVendor::Via) {
                record.pType = Bits(ext1.eax, 12, 2);
                record.family = Bits(ext1.eax, 8, 4);
                record.model = Bits(ext1.eax, 4, 4);
                record.stepping = Bits(ext1.eax, 0, 4);
                // Later tests of features then read the extended word, which is where Via's 3DNow!
                // flag at bit 31 comes from.
                record.features = ext1.edx;
            }
        }
        if (maxExtended >= kExtendedBase + 4) {
            std::string brand;
            // Three leaves of four registers give 3 x 16 = 48 characters, which must be joined in
            // this order before the cut at the NUL.
            for (std::uint32_t leaf = kExtendedBase + 2; leaf <= kExtendedBase + 4; ++leaf) {
                const CpuidRegisters r = cpuid(leaf);
                brand += RegisterText({r.eax, r.ebx, r.ecx, r.edx});
            }
            record.cpuName = UpToNul(brand);
        }
        if (maxExtended >= kExtendedBase + 5) {
            const CpuidRegisters r = cpuid(kExtendedBase + 5);
            record.l1Cache = {r.eax, r.ebx, r.ecx, r.edx};
            record.hasCacheInfo = true;
        }
        if (maxExtended >= kExtendedBase + 6) {
            const CpuidRegisters r = cpuid(kExtendedBase + 6);
            record.l2Cache = {r.eax, r.ebx, r.ecx, r.edx};
            record.hasCacheInfo = true;
        }
    }

    // A brand text read above is replaced too, while the raw values already stored remain. The
    // flags below are not derived, as bit meanings depend on the vendor.
    if (vendor == CpuVendor::Unknown) {
        record.manufacturer = "Unknown";
        record.cpuName = "Unknown";
        return record;
    }
    if (!record.hasExtendedInfo) {
        record.cpuName =
            ProcessorNameFromTables(vendor, record.family, record.model, record.brandIndex);
    }
    const std::uint32_t f = record.features;
    // Without extended leaves this is zero, so flags taken from it come out false.
    const std::uint32_t ext = record.hasExtendedInfo ? record.extendedEdx : 0;
    switch (vendor) {
        case CpuVendor::Intel:
            record.mmx = Bit(f, 23);
            // Bit 25 is SSE, bit 26 SSE2, and bit 0 of the ECX word SSE3. The highest level is
            // tried first and needs the lower ones too: bit 26 without bit 25 gives 0.
            if (Bit(f, 25) && Bit(f, 26) && Bit(record.standardEcx, 0)) {
                record.sse = 3;
            } else if (Bit(f, 25) && Bit(f, 26)) {
                record.sse = 2;
            } else if (Bit(f, 25)) {
                record.sse = 1;
            }
            record.is64Bits = Bit(ext, 29);
            break;
        case CpuVendor::Amd:
            record.mmx = Bit(f, 23);
            record.exMmx = Bit(ext, 22);
            record.threeDNow = Bit(ext, 31);
            record.exThreeDNow = Bit(ext, 30);
            record.is64Bits = Bit(ext, 29);
            record.sse = Bit(f, 25) && Bit(f, 26) ? 2 : Bit(f, 25) ? 1 : 0;
            break;
        case CpuVendor::Via:
            record.mmx = Bit(f, 23);
            record.sse = Bit(f, 25) ? 1 : 0;
            record.threeDNow = Bit(f, 31);
            break;
        case CpuVendor::Transmeta:
            record.mmx = Bit(f, 23);
            break;
        case CpuVendor::Cyrix:
        case CpuVendor::Unknown:
            break;
    }
    return record;
}

// Snaps the last two digits to the nearest usual ending, with ties going up. 2393 lies between
// 2390 and 2400 and gives 2390, 2397 gives 2400, and 1010, halfway between 1000 and 1020, gives
// 1020.
std::uint32_t RoundFrequency(std::uint32_t f) {
    static constexpr std::uint32_t kEndings[] = {0, 20, 33, 50, 60, 66, 80, 90, 100};
    const std::uint32_t r = f % 100;
    std::size_t i = 1;
    while (kEndings[i] <= r) ++i;  // 100 ends the table, and r < 100
    const std::uint32_t below = kEndings[i - 1];
    const std::uint32_t above = kEndings[i];
    const std::uint32_t nearest = (above - r) <= (r - below) ? above : below;
    return f - r + nearest;
}

// Cycles per microsecond are megahertz: 240000 cycles in 100 microseconds give 2400. An empty
// window or a result too large for 32 bits gives the maximum, as converting such a double would be
// undefined.
std::uint32_t TryFrequency(const FrequencyTry& frequencyTry) {
    if (frequencyTry.micros <= 0) return std::numeric_limits<std::uint32_t>::max();
    double mhz = std::nearbyint(static_cast<double>(frequencyTry.cycles) / frequencyTry.micros);
    if (mhz >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(mhz);
}

// Settled means that each of the last three results is within 1 MHz of their mean, compared at
// three times the scale to avoid a division. 2399, 2400, 2401 add up to 7200 and 3 x 2401 is 3
// above, so they pass; 2400, 2400, 2402 add up to 7202 and 7206 is 4 above, so they do not. Twenty
// results end the search in any case.
bool FrequencySettled(std::span<const std::uint32_t> results) {
    const std::size_t n = results.size();
    if (n < 3) return false;
    if (n >= 20) return true;
    const std::int64_t f1 = results[n - 1];
    const std::int64_t f2 = results[n - 2];
    const std::int64_t f3 = results[n - 3];
    const std::int64_t sum = f1 + f2 + f3;
    // 64-bit values keep 3 * f from overflowing when a result is the 32-bit maximum.
    for (std::int64_t f : {f1, f2, f3}) {
        if (std::llabs(3 * f - sum) > 3) return false;
    }
    return true;
}

// Works from the totals of all tries, which weighs each by its length. Without measured time the
// record stays unchanged.
void SetFrequency(CpuRecord& record, std::uint64_t totalCycles, double totalMicros) {
    if (totalMicros <= 0) return;
    const double cycles = static_cast<double>(totalCycles);
    const auto r = static_cast<std::int64_t>(std::nearbyint(cycles / totalMicros));
    auto f10 = static_cast<std::int64_t>(std::nearbyint(cycles * 10 / totalMicros));
    const auto f100 = static_cast<std::int64_t>(std::nearbyint(cycles * 100 / totalMicros));
    if (f100 - 10 * f10 >= 6) ++f10;
    std::int64_t norm = r + (f10 - 10 * r >= 6 ? 1 : 0);
    record.rawFreq = static_cast<std::uint32_t>(r);
    // Only the low 32 bits of the cycle total are kept; the rates above come from the full value.
    record.inCycles = static_cast<std::uint32_t>(totalCycles);
    record.exTicks = static_cast<std::uint32_t>(std::nearbyint(totalMicros));
    record.normFreq = RoundFrequency(static_cast<std::uint32_t>(norm));
}

// Multiplying the quotient back should give the dividend again, so the difference is close to 0.
// The faulty Pentium divider returns a quotient that is off in its early digits for certain
// operands, and the difference grows large.
bool FdivTestPasses() {
    // volatile keeps the compiler from folding the division away.
    volatile double dividend = 2658955.0;
    volatile double divisor = std::numbers::pi;
    double quotient = dividend / divisor;
    return dividend - quotient * divisor < 1.0;
}

#ifdef KESTRINE_HAVE_CPUID
namespace {

// A 10 MHz counter over the raw monotonic clock: with it the measurement's
// windows of 50 and 1000 counts last 5 and 100 microseconds.
constexpr std::uint64_t kCounterFrequency = 10'000'000;

bool ReadCounter(std::uint64_t& counts) {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) return false;
    // One count is 100 ns: 1 s and 250 ns make 10,000,002 counts, the rest being cut off.
    counts = (static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
              static_cast<std::uint64_t>(now.tv_nsec)) /
             100;
    return true;
}

// Raises the calling thread for one timing window; a refusal is ignored.
class TimeCriticalThread {
  public:
    TimeCriticalThread() : tid_(static_cast<id_t>(syscall(SYS_gettid))) {
        // getpriority can return -1 as a true priority, so only errno, cleared beforehand, tells a
        // failure.
        errno = 0;
        previous_ = getpriority(PRIO_PROCESS, tid_);
        known_ = errno == 0;
        // On Linux a thread id here changes that thread alone, not the whole process. Lowering the
        // nice value usually needs a privilege.
        setpriority(PRIO_PROCESS, tid_, -20);
    }
    ~TimeCriticalThread() {
        // An unknown old priority is not restored, since writing the 0 it started with could
        // change the thread for good.
        if (known_) setpriority(PRIO_PROCESS, tid_, previous_);
    }
    TimeCriticalThread(const TimeCriticalThread&) = delete;
    TimeCriticalThread& operator=(const TimeCriticalThread&) = delete;

  private:
    id_t tid_;
    int previous_ = 0;
    bool known_ = false;
};

// Two loops spin on the clock: the first settles for at least 50 counts and ends on the starting
// pair t1 and s0, the second runs for at least 1000 counts to the final pair. Both read the clock
// before the time stamp, so the delay between the two reads largely cancels out.
FrequencyTry OneTry() {
    TimeCriticalThread raised;
    std::uint64_t t0 = 0, t1 = 0, s0 = 0, s1 = 0;
    ReadCounter(t0);
    do {
        ReadCounter(t1);
        s0 = __rdtsc();
    } while (t1 - t0 < 50);
    // The measured window starts at the reading paired with s0, not at the start of the first
    // loop.
    t0 = t1;
    do {
        ReadCounter(t1);
        s1 = __rdtsc();
    } while (t1 - t0 < 1000);
    const std::uint64_t divisor = kCounterFrequency / 10;
    FrequencyTry result;
    result.cycles = s1 - s0;
    // With a divisor of 1,000,000, a window of 1000 counts gives 1000 x 100000 / 1000000 = 100
    // microseconds. The counts really elapsed are used, so overrunning the window does no harm.
    result.micros = divisor == 0
                        ? 9223372036854775808.0
                        : static_cast<double>(t1 - t0) * 100000.0 / static_cast<double>(divisor);
    return result;
}

// If the clock cannot be read, the frequency fields keep their values. Otherwise the loop runs at
// least three times and at most twenty, as FrequencySettled decides.
void MeasureFrequency(CpuRecord& record) {
    timespec resolution{};
    std::uint64_t probe = 0;
    if (clock_getres(CLOCK_MONOTONIC_RAW, &resolution) != 0 || !ReadCounter(probe)) return;
    std::vector<std::uint32_t> results;
    std::uint64_t totalCycles = 0;
    double totalMicros = 0;
    do {
        FrequencyTry t = OneTry();
        results.push_back(TryFrequency(t));
        totalCycles += t.cycles;
        totalMicros += t.micros;
    } while (!FrequencySettled(results));
    SetFrequency(record, totalCycles, totalMicros);
}

}  // namespace

CpuRecord CpuInfo() {
    // A result of 0 means that the processor lacks the instruction; running it then would fault.
    const bool hasInstruction = __get_cpuid_max(0, nullptr) != 0;
    CpuRecord record = DecodeProcessor(hasInstruction, [](std::uint32_t leaf) {
        CpuidRegisters r;
        // Some leaves also read ECX as a subleaf, so it is set to 0 rather than left to chance.
        __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    });
    record.isFdivOk = FdivTestPasses();
    // Bit 4 announces the time stamp counter, without which the rdtsc in OneTry cannot run.
    if (record.hasInstruction && Bit(record.features, 4)) MeasureFrequency(record);
    return record;
}
#else
CpuRecord CpuInfo() {
    CpuRecord record = DecodeProcessor(false, nullptr);
    record.isFdivOk = FdivTestPasses();
    return record;
}
#endif

}  // namespace kestrine::platform
