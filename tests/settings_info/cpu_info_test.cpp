/*
 * Decodes processor records from made-up CPUID answers, checks the name tables and the clock
 * arithmetic, and finally measures the machine it runs on. Leaves stores the answers and turns
 * them into the function DecodeProcessor calls, so a test describes a processor by chaining its
 * leaves. The vendor text in leaf 0 decides whether family, model and feature flags come from leaf
 * 1 or from the extended leaf 0x80000001. The frequency tests cover one try, the rule for ending
 * the tries, and the rounding to a customary clock.
 */
#include "platform/cpu_info.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace kestrine::platform {
namespace {

// Packs four characters as a CPUID register holds them, the first in the lowest byte: "Genu"
// becomes 0x756E6547. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended
// over the others.
std::uint32_t Chars(const char* four) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(four[i]);
    return value;
}

// CPUID answers from a table; leaves it does not hold answer zeros.
struct Leaves {
    std::map<std::uint32_t, CpuidRegisters> table;
    Leaves& Vendor(std::uint32_t maxLeaf, const char* id) {
        // CPUID spreads the vendor text over EBX, EDX, ECX, but the registers are listed here as
        // EAX, EBX, ECX, EDX. Hence the last four characters come before the middle four.
        table[0] = {maxLeaf, Chars(id), Chars(id + 8), Chars(id + 4)};
        return *this;
    }
    Leaves& Leaf(std::uint32_t leaf, CpuidRegisters r) {
        table[leaf] = r;
        return *this;
    }
    // Spreads the text over leaves 0x80000002 to 0x80000004, 16 bytes each, filled up with zeros.
    // It does not set leaf 0x80000000, so the test must announce the highest extended leaf itself.
    Leaves& Brand(const std::string& text) {
        std::string padded = text;
        padded.resize(48, '\0');
        for (std::size_t i = 0; i < 3; ++i) {
            const char* p = padded.data() + 16 * i;
            table[static_cast<std::uint32_t>(0x80000002 + i)] = {Chars(p), Chars(p + 4),
                                                                 Chars(p + 8), Chars(p + 12)};
        }
        return *this;
    }
    CpuidFunction Function() const {
        // The function refers to this object instead of copying the table, so the Leaves must
        // outlive its use.
        return [this](std::uint32_t leaf) {
            auto it = table.find(leaf);
            return it == table.end() ? CpuidRegisters{} : it->second;
        };
    }
};

constexpr std::uint32_t Bit(int n) {
    return 1u << n;
}

TEST(Processor, WithoutTheInstruction) {
    // With the instruction reported as absent the decoder must not call the function, which is
    // null here. It falls back to family 4 and "Unknown" names.
    const CpuRecord record = DecodeProcessor(false, nullptr);
    EXPECT_FALSE(record.hasInstruction);
    EXPECT_EQ(record.family, 4);
    EXPECT_EQ(record.manufacturer, "Unknown");
    EXPECT_EQ(record.cpuName, "Unknown");
    EXPECT_EQ(record.normFreq, 0u);
}

TEST(Processor, OldIntelNamedFromTheTables) {
    Leaves leaves;
    // 0x0683 reads from the low end as stepping 3, model 8, family 6. EBX carries brand index 3,
    // which makes this model 8 a Xeon; indexes 1 and 2 give Celeron and Pentium III. With no leaf
    // 0x80000000 in the table there is no brand string, so the name comes from the tables.
    leaves.Vendor(2, "GenuineIntel")
        .Leaf(1, {0x0683, 3, 0, Bit(4) | Bit(23) | Bit(25)})
        .Leaf(2, {0x03020101, 0, 0, 0x0C040843});
    const CpuRecord record = DecodeProcessor(true, leaves.Function());
    EXPECT_EQ(record.vendorId, "GenuineIntel");
    EXPECT_EQ(record.manufacturer, "Intel");
    EXPECT_EQ(record.family, 6);
    EXPECT_EQ(record.model, 8);
    EXPECT_EQ(record.stepping, 3);
    EXPECT_EQ(record.brandIndex, 3);
    EXPECT_EQ(record.cpuName, "Pentium III Xeon");
    EXPECT_TRUE(record.mmx);
    EXPECT_EQ(record.sse, 1);
    EXPECT_FALSE(record.hasExtendedInfo);
    EXPECT_TRUE(record.hasCacheInfo);
    EXPECT_FALSE(record.is64Bits);
}

TEST(Processor, IntelWithBrandStringAndSse3) {
    Leaves leaves;
    // Bit 0 of ECX raises the SSE level to 3 above the two levels in EDX, and bit 29 of the
    // extended EDX marks 64 bits. In 0x000306C3 the model digit is C; the 3 above the family is
    // the extended model and is not added to it.
    leaves.Vendor(0xD, "GenuineIntel")
        .Leaf(1, {0x000306C3, 0, Bit(0), Bit(4) | Bit(23) | Bit(25) | Bit(26)})
        .Leaf(0x80000000, {0x80000008, 0, 0, 0})
        .Leaf(0x80000001, {0, 0, 0, Bit(29)})
        .Brand("       Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz");
    const CpuRecord record = DecodeProcessor(true, leaves.Function());
    EXPECT_EQ(record.sse, 3);
    EXPECT_TRUE(record.is64Bits);
    EXPECT_TRUE(record.hasExtendedInfo);
    EXPECT_EQ(record.family, 6);  // Intel always from leaf 1
    EXPECT_EQ(record.model, 0xC);
    // The leading spaces of the brand string are kept, and only the zero padding is cut.
    EXPECT_EQ(record.cpuName, "       Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz");
}

TEST(Processor, AmdFieldsFromTheExtendedLeaf) {
    Leaves leaves;
    // The two signatures differ on purpose. 0x00810F52 gives stepping 2, model 5, family 15,
    // extended model 1 and extended family 8, whereas leaf 1 would give model 1 and extended
    // family 10.
    leaves.Vendor(0x10, "AuthenticAMD")
        .Leaf(1, {0x00A00F11, 0, 0, Bit(4) | Bit(23) | Bit(25) | Bit(26)})
        .Leaf(0x80000000, {0x80000008, 0, 0, 0})
        .Leaf(0x80000001, {0x00810F52, 0, 0, Bit(22) | Bit(29) | Bit(31)})
        .Leaf(0x80000005, {1, 2, 3, 4})
        .Brand("AMD EPYC 7B13 64-Core Processor");
    const CpuRecord record = DecodeProcessor(true, leaves.Function());
    EXPECT_EQ(record.manufacturer, "AMD");
    EXPECT_EQ(record.family, 15);
    EXPECT_EQ(record.extendedFamily, 8);
    EXPECT_EQ(record.model, 5);
    EXPECT_EQ(record.extendedModel, 1);
    EXPECT_EQ(record.stepping, 2);
    EXPECT_TRUE(record.mmx);
    EXPECT_TRUE(record.exMmx);
    EXPECT_TRUE(record.threeDNow);
    // Bit 31 alone announces 3DNow; its extension has a separate bit, 30, which is not set here.
    EXPECT_FALSE(record.exThreeDNow);
    EXPECT_TRUE(record.is64Bits);
    EXPECT_EQ(record.sse, 2);
    EXPECT_TRUE(record.hasCacheInfo);
    EXPECT_EQ(record.features, Bit(4) | Bit(23) | Bit(25) | Bit(26));  // still leaf 1
    EXPECT_EQ(record.cpuName, "AMD EPYC 7B13 64-Core Processor");
}

TEST(Processor, ViaTakesItsFeaturesFromTheExtendedLeaf) {
    Leaves leaves;
    // Leaf 1 has no feature bits and stepping 8, so MMX, SSE and stepping 7 can only come from the
    // extended leaf. The highest extended leaf is 0x80000001, below the brand leaves, and the name
    // stays empty instead of being looked up as "C3".
    leaves.Vendor(1, "CentaurHauls")
        .Leaf(1, {0x0698, 0, 0, 0})
        .Leaf(0x80000000, {0x80000001, 0, 0, 0})
        .Leaf(0x80000001, {0x0697, 0, 0, Bit(23) | Bit(25) | Bit(31)});
    const CpuRecord record = DecodeProcessor(true, leaves.Function());
    EXPECT_EQ(record.manufacturer, "Via");
    EXPECT_EQ(record.model, 9);
    EXPECT_EQ(record.stepping, 7);
    EXPECT_TRUE(record.mmx);
    EXPECT_EQ(record.sse, 1);
    EXPECT_TRUE(record.threeDNow);
    EXPECT_EQ(record.cpuName, "");  // extended leaves but no brand string
}

TEST(Processor, UnknownVendor) {
    Leaves leaves;
    // An unrecognised vendor stops the decoding early: neither the brand string nor the MMX bit
    // set here reaches the record.
    leaves.Vendor(1, "HygonGenuine")
        .Leaf(1, {0x00900F02, 0, 0, Bit(4) | Bit(23)})
        .Leaf(0x80000000, {0x80000004, 0, 0, 0})
        .Brand("Hygon C86 3185");
    const CpuRecord record = DecodeProcessor(true, leaves.Function());
    EXPECT_EQ(record.manufacturer, "Unknown");
    EXPECT_EQ(record.cpuName, "Unknown");
    EXPECT_FALSE(record.mmx);
}

TEST(Processor, NameTables) {
    struct Case {
        CpuVendor vendor;
        int family, model, brandIndex;
        const char* want;
    };
    // Models outside a table get a generic name, such as "P6 (Model 13)", or an empty one. The
    // bytes AE and 99 are the registered and trademark signs in windows-1251, so these names are
    // not UTF-8.
    const Case cases[] = {
        {CpuVendor::Intel, 4, 1, 0, "Intel 486DX Processor"},
        {CpuVendor::Intel, 4, 9, 0, "Intel 486 Processor"},
        {CpuVendor::Intel, 5, 2, 0, "Pentium"},
        {CpuVendor::Intel, 6, 5, 0, "Pentium II"},
        {CpuVendor::Intel, 6, 8, 1, "Celeron"},
        {CpuVendor::Intel, 6, 8, 2, "Pentium III"},
        {CpuVendor::Intel, 6, 13, 0, "P6 (Model 13)"},
        {CpuVendor::Intel, 15, 2, 14, "Xeon"},
        {CpuVendor::Intel, 15, 2, 9, "Pentium 4"},
        {CpuVendor::Intel, 7, 0, 0, "P7"},
        {CpuVendor::Cyrix, 5, 4, 0, "Cyrix GXm"},
        {CpuVendor::Cyrix, 5, 3, 0, ""},
        {CpuVendor::Cyrix, 7, 0, 0, "7x86"},
        {CpuVendor::Amd, 5, 2, 0, "AMD-K5 (Model 2)"},
        {CpuVendor::Amd, 5, 8, 0, "AMD-K6\xAE-2 (Model 8)"},
        {CpuVendor::Amd, 5, 11, 0, "Unknown AMD (Model 11)"},
        {CpuVendor::Amd, 6, 6, 0, "AMD Athlon\x99 XP (Model 6)"},
        {CpuVendor::Amd, 6, 7, 0, "AMD Duron\x99 (Model 7)"},
        {CpuVendor::Amd, 8, 0, 0, ""},
        {CpuVendor::Amd, 9, 0, 0, "Unknown AMD Chip"},
        {CpuVendor::Transmeta, 5, 4, 0, "Crusoe"},
        {CpuVendor::Via, 6, 7, 0, "C3"},
        {CpuVendor::Unknown, 6, 7, 0, "Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProcessorNameFromTables(c.vendor, c.family, c.model, c.brandIndex), c.want)
            << c.family << "/" << c.model;
    }
}

TEST(Frequency, RoundFrequency) {
    // Within each hundred a value moves to the nearest of 0, 20, 33, 50, 66, 80, 90 and 100, and a
    // tie goes up. 2010 lies midway between 2000 and 2020 and gives 2020; 1441 is nearer to 1433,
    // but 1442 to 1450.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0},       {2004, 2000}, {2010, 2020}, {2095, 2100}, {1998, 2000}, {1433, 1433},
        {866, 866},   {1195, 1200}, {1441, 1433}, {1442, 1450}, {1463, 1466}, {1470, 1466},
        {1473, 1480}, {1485, 1490}, {27, 33},     {26, 20},     {99, 100},
    };
    for (auto [f, want] : cases) EXPECT_EQ(RoundFrequency(f), want) << f;
}

TEST(Frequency, TriesAndTheirSums) {
    EXPECT_EQ(TryFrequency({2500, 1.0}), 2500u);
    EXPECT_EQ(TryFrequency({5, 2.0}), 2u);  // 2.5: ties to even
    EXPECT_EQ(TryFrequency({7, 2.0}), 4u);
    // No elapsed time yields the largest 32-bit value instead of a division by zero.
    EXPECT_EQ(TryFrequency({3000, 0.0}), 0xFFFFFFFFu);

    // Two equal tries are too few. Three that agree closely settle it even after a stray 1900,
    // while a spread of 10 does not. Tries that keep jumping between 1000 and 1100 are accepted at
    // the twentieth, so measuring ends.
    const std::vector<std::uint32_t> two = {2000, 2000};
    const std::vector<std::uint32_t> close = {1900, 2000, 2000, 2001};
    const std::vector<std::uint32_t> apart = {2000, 2000, 2010};
    const std::vector<std::uint32_t> many(20, 1);
    std::vector<std::uint32_t> scattered;
    for (std::uint32_t i = 0; i < 20; ++i) scattered.push_back(1000 + 100 * (i % 2));
    EXPECT_FALSE(FrequencySettled(two));
    EXPECT_TRUE(FrequencySettled(close));
    EXPECT_FALSE(FrequencySettled(apart));
    EXPECT_TRUE(FrequencySettled(many));
    EXPECT_FALSE(FrequencySettled(std::span(scattered).first(19)));
    EXPECT_TRUE(FrequencySettled(scattered));

    CpuRecord record;
    // 2,398,950 / 1000.4 is 2397.99, hence 2398. Dividing by the rounded 1000 ticks would give
    // 2399, so the ticks may be rounded only for the record.
    SetFrequency(record, 2'398'950, 1000.4);
    EXPECT_EQ(record.rawFreq, 2398u);
    EXPECT_EQ(record.normFreq, 2400u);
    EXPECT_EQ(record.inCycles, 2'398'950u);
    EXPECT_EQ(record.exTicks, 1000u);
    SetFrequency(record, 2500, 1000);
    EXPECT_EQ(record.rawFreq, 2u);  // 2.5 MHz to the even neighbour
}

TEST(Processor, FdivOfThisMachine) {
    EXPECT_TRUE(FdivTestPasses());
}

#if defined(__x86_64__) || defined(__i386__)
// The measured clock against the time-stamp counter counted over 50 ms of the
// system clock, a window long enough to need no statistics.
TEST(Processor, ThisMachinesClock) {
    const CpuRecord record = CpuInfo();
    ASSERT_TRUE(record.hasInstruction);
    EXPECT_EQ(record.vendorId.size(), 12u);
    // Bit 4 says that the time-stamp counter exists, which the readings below need.
    ASSERT_TRUE(record.features & Bit(4));
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t s0 = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint64_t s1 = __rdtsc();
    // The sleep may last longer than 50 ms, so the real time is measured. Cycles per microsecond
    // are MHz.
    const double micros =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    const double mhz = static_cast<double>(s1 - s0) / micros;
    EXPECT_NEAR(record.rawFreq, mhz, mhz * 0.03);
    // A rounded clock must round to itself.
    EXPECT_EQ(record.normFreq, RoundFrequency(record.normFreq));
    EXPECT_GT(record.exTicks, 250u);  // at least three tries of 100 microseconds
}
#endif

}  // namespace
}  // namespace kestrine::platform
