// The raw-sector writer of the test support: the EDC is checked against a bitwise long division by the
// EDC's polynomial built here from its two factors, and the ECC against the Reed-Solomon parity checks of
// every P and Q codeword, computed here with a GF(2^8) multiplication of its own, and against chdman,
// which recognises sectors whose ECC it can regenerate.

#include "tests/support/base/CdSector.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/disc/DiscImageBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>

namespace Varnoth::Test
{
namespace
{

// --- EDC -----------------------------------------------------------------------------------------------

// Carry-less product of two polynomials over GF(2), bit i the coefficient of x^i.
std::uint64_t MultiplyGf2Polynomials(std::uint64_t a, std::uint64_t b)
{
    // XOR is addition over GF(2), so a term that turns up twice cancels: 3 times 3, (x + 1)(x +
    // 1), gives 5, x^2 + 1. Bits shifted past bit 63 are lost, so the degrees of the factors may
    // add up to 63 at most; here they add up to 32.
    std::uint64_t product = 0;
    for (int i = 0; i < 64; ++i)
        if (b & (std::uint64_t{1} << i))
            product ^= a << i;
    return product;
}

// The x^32 term sits in bit 32, so the value needs a 64-bit type. Multiplied out, the pairs of
// x^18, x^17 and x^2 cancel and one of three x^16 terms is left: x^32 + x^31 + x^16 + x^15 + x^4 +
// x^3 + x + 1, which is 0x18001801B.
std::uint64_t EdcPolynomial()
{
    const std::uint64_t first = (1ull << 16) | (1ull << 15) | (1ull << 2) | 1ull; // x^16 + x^15 + x^2 + 1
    const std::uint64_t second = (1ull << 16) | (1ull << 2) | (1ull << 1) | 1ull; // x^16 + x^2 + x + 1
    return MultiplyGf2Polynomials(first, second);
}

// The remainder of the bit stream (each byte least significant bit first, the first bit the highest
// power) divided by the polynomial: zero when the bytes end in a matching EDC.
std::uint64_t BitStreamRemainder(FByteSpan bytes, std::uint64_t polynomial)
{
    // No zero bits are appended, so the four EDC bytes must be the tail of the span. Stored
    // little-endian and read from bit 0 up, they feed their highest power first, as the data bytes
    // do.
    std::uint64_t remainder = 0;
    for (const std::uint8_t byte : bytes)
        for (int bit = 0; bit < 8; ++bit)
        {
            // The shift leaves at most 33 significant bits. The polynomial has bit 32 set, so the
            // XOR clears that bit and the remainder is below 2^32 again before the next one comes
            // in.
            remainder = (remainder << 1) | ((byte >> bit) & 1u);
            if (remainder & (1ull << 32))
                remainder ^= polynomial;
        }
    return remainder;
}

// The CRC one bit at a time, written from the standard's description: the polynomial reflected, no
// initial value, no final inversion.
std::uint32_t BitwiseEdc(FByteSpan bytes)
{
    // Bit i of the polynomial moves to bit 31 - i, and x^32 is dropped because the loop stops at
    // 31: 0x8001801B becomes 0xD8018001. The CRC below shifts right, so its bit 0 stands for the
    // highest power.
    std::uint32_t reflected = 0;
    const std::uint64_t polynomial = EdcPolynomial();
    for (int i = 0; i < 32; ++i)
        if (polynomial & (1ull << i))
            reflected |= 1u << (31 - i);
    // Starting from zero means that leading zero bytes leave the value at zero and that an empty
    // span gives 0, which the first test relies on.
    std::uint32_t crc = 0;
    for (const std::uint8_t byte : bytes)
    {
        // The byte goes into the low end because its bit 0 comes first in the stream. The eight
        // steps then shift it out, XORing in the reflected polynomial whenever a 1 leaves.
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ reflected : crc >> 1;
    }
    return crc;
}

TEST(CdEdc, PolynomialIsTheProductOfTheStandardsFactors)
{
    // The literal pins the product, so a slip in either factor or in the multiplication shows up
    // here, before the other tests use the polynomial as their reference.
    EXPECT_EQ(EdcPolynomial(), 0x18001801Bull);
    EXPECT_EQ(BitwiseEdc({}), 0u);
    EXPECT_EQ(CdEdc({}), 0u);
}

TEST(CdEdc, MatchesBitwiseComputationOnRandomData)
{
    // The seed is fixed and the output of mt19937 is laid down by the C++ standard, so a failure
    // can be repeated with the same bytes.
    std::mt19937 random(20240611);
    // The three long lengths are the spans that the sector kinds cover: 2,056 for form 1 (16 to
    // 2071), 2,064 for mode 1 (0 to 2063) and 2,332 for form 2 (16 to 2347). The short ones catch
    // mistakes that whole words would hide.
    for (const std::size_t length : {1u, 2u, 3u, 7u, 64u, 2056u, 2064u, 2332u})
    {
        const FBytes data = RandomBytes(random, length);
        EXPECT_EQ(CdEdc(data), BitwiseEdc(data)) << "length " << length;
    }
}

// Describes one sector kind for SectorEdc. The covered bytes and the four EDC bytes are adjacent,
// so together they form one codeword from Begin to Stored + 4.
struct FEdcCase
{
    const char* Name;
    std::size_t Begin;  // first byte covered
    std::size_t Stored; // where the EDC lies (covered bytes end here)
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in its messages.
// Without it the parameter would be shown as raw bytes.
void PrintTo(const FEdcCase& edcCase, std::ostream* out)
{
    *out << edcCase.Name;
}

class SectorEdc : public ::testing::TestWithParam<FEdcCase>
{
};

// An unknown kind falls through to form 2 without an error, so the strings in the case tables must
// be spelt exactly. Callers pass form 2's 2,324 bytes for every kind; mode 1 and form 1 take the
// first 2,048 of them.
FBytes MakeSectorOfKind(const std::string& kind, std::uint32_t lba, FByteSpan data)
{
    if (kind == "mode1")
        return MakeMode1Sector(lba, data);
    if (kind == "form1")
        return MakeMode2Form1Sector(lba, data, {1, 2, CdSubmodeData, 0});
    return MakeMode2Form2Sector(lba, data, {1, 1, CdSubmodeAudio, 0x01});
}

TEST_P(SectorEdc, CodewordIsDivisibleByThePolynomial)
{
    const FEdcCase& edcCase = GetParam();
    std::mt19937 random(7);
    // The address matters to the EDC of mode 1, whose span starts at byte 0. For the two mode 2
    // kinds the span starts at byte 16, behind the address.
    std::uniform_int_distribution<std::uint32_t> lbas(0, 330000);
    for (int round = 0; round < 8; ++round)
    {
        const FBytes data = RandomBytes(random, CdForm2UserDataBytes);
        const FBytes sector = MakeSectorOfKind(edcCase.Name, lbas(random), data);
        // Checked with an assertion that ends the test, since the spans below reach up to byte
        // 2351 through plain pointers.
        ASSERT_EQ(sector.size(), CdRawSectorBytes);
        const FByteSpan covered(sector.data() + edcCase.Begin, edcCase.Stored - edcCase.Begin);
        const FByteSpan codeword(sector.data() + edcCase.Begin, edcCase.Stored + 4 - edcCase.Begin);
        // Two independent checks of the same field: the whole codeword must divide by the
        // polynomial, and the stored little-endian value must equal the reference CRC of the
        // covered part. The first also fails if the EDC is put down in the wrong byte or bit
        // order.
        EXPECT_EQ(BitStreamRemainder(codeword, EdcPolynomial()), 0u) << "round " << round;
        EXPECT_EQ(LoadU32Le(sector.data() + edcCase.Stored), BitwiseEdc(covered)) << "round " << round;
        // Shows that the field was really filled in. With these fixed seeds the outcome is the
        // same in each run, so a chance EDC of zero cannot make the test flicker.
        EXPECT_NE(LoadU32Le(sector.data() + edcCase.Stored), 0u) << "round " << round;
    }
}

// The last argument turns the parameter into a part of the test's name. GoogleTest accepts
// letters, digits and underscores there and wants the names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Kinds, SectorEdc,
                         ::testing::Values(FEdcCase{"mode1", 0, 2064}, FEdcCase{"form1", 16, 2072},
                                           FEdcCase{"form2", 16, 2348}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- ECC -----------------------------------------------------------------------------------------------

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1, shift and add.
std::uint8_t GfMultiply(std::uint8_t a, std::uint8_t b)
{
    // Held in unsigned because the shifted factor reaches bit 8 for a moment. XOR with 0x11D
    // clears that bit again: 0x80 times 2 becomes 0x100, then 0x1D.
    unsigned product = 0;
    unsigned shifted = a;
    for (int bit = 0; bit < 8; ++bit)
    {
        if (b & (1u << bit))
            product ^= shifted;
        shifted <<= 1;
        if (shifted & 0x100u)
            shifted ^= 0x11Du;
    }
    return static_cast<std::uint8_t>(product);
}

// A codeword carries two parity bytes, and they are right when both sums are zero. Two sums are
// needed: S0 alone would miss two bytes that changed places.
struct FSyndromes
{
    std::uint8_t Sum = 0;      // S0: the sum of the codeword's bytes
    std::uint8_t Weighted = 0; // S1: byte i times alpha^(n-1-i), summed
};

// Bytes 12 to 2351 as two planes of 1,170 bytes, the low and the high bytes of 16-bit words.
std::uint8_t PlaneByte(const FBytes& sector, std::size_t plane, std::size_t index)
{
    // Index 0 gives bytes 12 and 13 for the two planes, and index 1169 gives 2350 and 2351, the
    // end of the sector. Larger indexes would run past it.
    return sector[12 + 2 * index + plane];
}

// The callable maps a position in the codeword to an index in the plane, so P columns and Q
// diagonals share this loop. Positions must come in codeword order with the parity last, because
// S1 depends on the order.
template <class TIndex>
FSyndromes CodewordSyndromes(const FBytes& sector, std::size_t plane, std::size_t length, TIndex index)
{
    FSyndromes s;
    for (std::size_t i = 0; i < length; ++i)
    {
        const std::uint8_t byte = PlaneByte(sector, plane, index(i));
        s.Sum ^= byte;
        // Horner's rule: multiplying the running value by alpha, which is 2, before each byte is
        // added gives the first byte of n the weight alpha^(n-1) and the last one the weight 1.
        s.Weighted = static_cast<std::uint8_t>(GfMultiply(s.Weighted, 2) ^ byte);
    }
    return s;
}

// Counts the P codewords (43 columns of 26 bytes per plane) and Q codewords (26 diagonals of 45 bytes)
// whose syndromes are not both zero.
int CountFailingCodewords(const FBytes& sector)
{
    int failing = 0;
    // The two planes have codewords of their own, so a sector has 2 * (43 + 26) = 138, the largest
    // count that can be returned.
    for (std::size_t plane = 0; plane < 2; ++plane)
    {
        // A column takes every 43rd byte of the plane. Rows 0 to 23 are data and rows 24 and 25
        // the P parity, at indexes 1032 to 1117, which are sector bytes 2076 to 2247.
        for (std::size_t column = 0; column < 43; ++column)
        {
            const FSyndromes s =
                CodewordSyndromes(sector, plane, 26, [&](std::size_t m) { return 43 * m + column; });
            failing += (s.Sum != 0 || s.Weighted != 0) ? 1 : 0;
        }
        // The first 43 positions of a diagonal run over data and P parity alike, so a writer must
        // compute P before Q, and a damaged P byte upsets codewords of both kinds.
        for (std::size_t diagonal = 0; diagonal < 26; ++diagonal)
        {
            const FSyndromes s = CodewordSyndromes(sector, plane, 45,
                                                   [&](std::size_t m)
                                                   {
                                                       // The last two positions are the Q parity itself, in
                                                       // two rows of 26 behind the P parity: indexes 1118
                                                       // to 1143 and 1144 to 1169, sector bytes 2248 to
                                                       // 2351.
                                                       if (m == 43)
                                                           return 1118 + diagonal;
                                                       if (m == 44)
                                                           return 1144 + diagonal;
                                                       // Each step goes one row down and one column right,
                                                       // and the remainder wraps it within the 1,118 bytes
                                                       // before the Q parity. On diagonal 25 position 0 is
                                                       // 1075 and position 1 is 1119, which wraps to 1.
                                                       return (44 * m + 43 * diagonal) % 1118;
                                                   });
            failing += (s.Sum != 0 || s.Weighted != 0) ? 1 : 0;
        }
    }
    return failing;
}

TEST(CdEcc, Mode1CodewordsHaveZeroSyndromes)
{
    std::mt19937 random(99);
    for (int round = 0; round < 6; ++round)
    {
        const FBytes sector =
            MakeMode1Sector(static_cast<std::uint32_t>(round * 12345), RandomBytes(random, 2048));
        EXPECT_EQ(CountFailingCodewords(sector), 0) << "round " << round;
        // A codeword of zeros has zero syndromes too, so this rules out passing on a parity area
        // that was left blank. The area is the last 276 bytes of the sector.
        const bool parityAllZero =
            std::all_of(sector.begin() + 2076, sector.end(), [](auto b) { return b == 0; });
        EXPECT_FALSE(parityAllZero);
    }
}

TEST(CdEcc, Mode2Form1CodewordsHaveZeroSyndromesWithTheAddressCountedAsZero)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::uint32_t> lbas(0, 330000);
    for (int round = 0; round < 6; ++round)
    {
        const FBytes sector =
            MakeMode2Form1Sector(lbas(random), RandomBytes(random, 2048), {0, 0, CdSubmodeData, 0});
        // The copy has its address and mode set to zero, as they were counted when the parity was
        // made. The sector itself stays whole for the opposite check below.
        FBytes headerless = sector;
        std::fill(headerless.begin() + 12, headerless.begin() + 16, 0);
        EXPECT_EQ(CountFailingCodewords(headerless), 0) << "round " << round;
        // With its real address and mode the codewords do not check: the address took no part.
        EXPECT_GT(CountFailingCodewords(sector), 0) << "round " << round;
    }
}

TEST(CdEcc, FixedParityDoesNotDependOnTheAddressOfAForm1Sector)
{
    const FBytes data(2048, 0x5A);
    const FBytes a = MakeMode2Form1Sector(16, data);
    const FBytes b = MakeMode2Form1Sector(200000, data);
    // The comparison starts at byte 16, so it takes in the EDC as well as the parity: neither
    // depends on the address in form 1. In mode 1 both cover it, and the parity must differ.
    EXPECT_TRUE(std::equal(a.begin() + 16, a.end(), b.begin() + 16));
    const FBytes c = MakeMode1Sector(16, data);
    const FBytes d = MakeMode1Sector(200000, data);
    EXPECT_FALSE(std::equal(c.begin() + 2076, c.end(), d.begin() + 2076));
}

// chdman stores a CD sector whose ECC it can verify without the parity (it regenerates it on extraction).
// Random user data makes the 276 parity bytes incompressible, so a CHD of our sectors is smaller by about
// that much a sector than one of the same sectors with a parity byte damaged in each.
TEST(CdEccPeer, ChdmanRecognisesTheParity)
{
    const auto chdman = FindTool("chdman");
    if (!chdman)
        GTEST_SKIP() << "chdman is not installed";
    // Enough sectors for the gain from dropped parity, 300 * 276 = 82,800 bytes, to stand out from
    // the container's own overhead.
    constexpr std::size_t Sectors = 300;
    std::mt19937 random(77);
    const FBytes userData = RandomBytes(random, Sectors * 2048);
    for (const bool mode1 : {true, false})
    {
        SCOPED_TRACE(mode1 ? "mode 1" : "mode 2 form 1");
        FTempFolder folder;
        const FBytes good = mode1 ? WrapUserDataAsMode1Sectors(userData) : WrapUserDataAsRawSectors(userData);
        FBytes bad = good;
        // One flipped bit at byte 2100, inside the P parity, makes the ECC of the sector fail
        // while the user data stays the same, so a difference in size comes from the parity.
        for (std::size_t i = 0; i < Sectors; ++i)
            bad[i * CdRawSectorBytes + 2100] ^= 0x40;
        std::uintmax_t sizes[2] = {};
        for (int which = 0; which < 2; ++which)
        {
            const std::string name = which == 0 ? "good" : "bad";
            folder.Write(name + ".bin", which == 0 ? good : bad);
            const auto cue = folder.WriteText(
                name + ".cue",
                MakeCueSheet({{name + ".bin", {{1, mode1 ? "MODE1/2352" : "MODE2/2352", {{1, 0}}}}}}));
            const auto chd = folder / (name + ".chd");
            const FToolRun made = RunTool(*chdman, {"createcd", "-i", cue.string(), "-o", chd.string()});
            ASSERT_EQ(made.ExitCode, 0) << made.Output << made.Errors;
            sizes[which] = std::filesystem::file_size(chd);
            // The sectors come back as they went in, with chdman's own parity where it dropped ours.
            const auto outCue = folder / (name + "-out.cue");
            const auto outBin = folder / (name + "-out.bin");
            const FToolRun extracted = RunTool(
                *chdman, {"extractcd", "-i", chd.string(), "-o", outCue.string(), "-ob", outBin.string()});
            ASSERT_EQ(extracted.ExitCode, 0) << extracted.Output << extracted.Errors;
            // The damaged image must come back with its damage. A parity that does not check has
            // to be stored as it is, since regenerating it would alter the sector.
            EXPECT_EQ(ReadFileBytes(outBin), which == 0 ? good : bad);
        }
        // The margin is 200 bytes a sector, 60,000 in total, out of the 276 that can be dropped.
        // The rest allows for differences in how the two files compress.
        EXPECT_LT(sizes[0] + 200 * Sectors, sizes[1])
            << "good " << sizes[0] << " bytes, damaged " << sizes[1];
    }
}

// --- SectorChecksMatch ----------------------------------------------------------------------------------

struct FDamageCase
{
    const char* Name;
    const char* Kind; // mode1, form1, form2
    // The byte of the sector in which one bit is flipped.
    std::size_t Offset;
    bool StillMatches;
};

void PrintTo(const FDamageCase& damage, std::ostream* out)
{
    *out << damage.Name << " at " << damage.Offset;
}

class SectorDamage : public ::testing::TestWithParam<FDamageCase>
{
};

TEST_P(SectorDamage, IsDetected)
{
    const FDamageCase& damage = GetParam();
    std::mt19937 random(5);
    for (int round = 0; round < 4; ++round)
    {
        FBytes sector = MakeSectorOfKind(damage.Kind, 1000u + static_cast<std::uint32_t>(round),
                                         RandomBytes(random, CdForm2UserDataBytes));
        // The untouched sector has to pass first; otherwise a check that rejects everything would
        // satisfy the cases that expect a mismatch.
        ASSERT_TRUE(SectorChecksMatch(sector));
        // The round picks the bit, 0x01, 0x02, 0x04 and 0x08 in turn, and also the address, 1000
        // to 1003.
        sector[damage.Offset] ^= static_cast<std::uint8_t>(1u << round);
        EXPECT_EQ(SectorChecksMatch(sector), damage.StillMatches) << "round " << round;
    }
}

// The offsets take one byte from each region. Byte 2070 lies behind the mode 1 EDC span and EDC,
// so its damage shows in the ECC alone. Byte 14 of form 1 is outside both EDC and ECC, hence the
// one case that still matches.
INSTANTIATE_TEST_SUITE_P(Bytes, SectorDamage,
                         ::testing::Values(FDamageCase{"Mode1UserData", "mode1", 500, false},
                                           FDamageCase{"Mode1Address", "mode1", 13, false},
                                           FDamageCase{"Mode1Edc", "mode1", 2066, false},
                                           FDamageCase{"Mode1Reserved", "mode1", 2070, false},
                                           FDamageCase{"Mode1PParity", "mode1", 2100, false},
                                           FDamageCase{"Mode1QParity", "mode1", 2351, false},
                                           FDamageCase{"Form1FirstUserByte", "form1", 24, false},
                                           FDamageCase{"Form1LastUserByte", "form1", 2071, false},
                                           FDamageCase{"Form1Subheader", "form1", 17, false},
                                           FDamageCase{"Form1Edc", "form1", 2073, false},
                                           FDamageCase{"Form1QParity", "form1", 2300, false},
                                           FDamageCase{"Form1AddressIsNotCovered", "form1", 14, true},
                                           FDamageCase{"Form2UserData", "form2", 2347, false},
                                           FDamageCase{"Form2Edc", "form2", 2350, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SectorChecks, RejectShortSectorsAndUnknownModes)
{
    FBytes sector = MakeMode1Sector(0, FBytes(2048, 1));
    // The sector is valid, so its length, one byte short, is the reason for the rejection.
    EXPECT_FALSE(SectorChecksMatch(FByteSpan(sector.data(), 2351)));
    // Byte 15 is the mode, and 0 is neither of the two modes that the makers here write.
    sector[15] = 0;
    EXPECT_FALSE(SectorChecksMatch(sector));
}

// --- Sector layout --------------------------------------------------------------------------------------

struct FAddressCase
{
    std::uint32_t Lba;
    std::uint8_t Minutes, Seconds, Frame; // BCD
};

void PrintTo(const FAddressCase& address, std::ostream* out)
{
    *out << "lba " << address.Lba;
}

class SectorAddress : public ::testing::TestWithParam<FAddressCase>
{
};

TEST_P(SectorAddress, IsBcdOfLbaPlusTwoSeconds)
{
    const FAddressCase& address = GetParam();
    // Empty user data will do, as the test reads the first 16 bytes alone: sync, address and mode.
    const FBytes sector = MakeMode2Form1Sector(address.Lba, {});
    const std::uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(std::memcmp(sector.data(), sync, 12), 0);
    EXPECT_EQ(sector[12], address.Minutes);
    EXPECT_EQ(sector[13], address.Seconds);
    EXPECT_EQ(sector[14], address.Frame);
    EXPECT_EQ(sector[15], 2);
}

// An address counts 75 frames to the second and starts at 150. LBA 74 is the last frame of second
// 2, and 4350 + 150 = 4500 frames make one minute. LBA 449849 gives 99:59:74, the highest address
// that two BCD digits of minutes can hold.
INSTANTIATE_TEST_SUITE_P(
    Lbas, SectorAddress,
    ::testing::Values(FAddressCase{0, 0x00, 0x02, 0x00}, FAddressCase{16, 0x00, 0x02, 0x16},
                      FAddressCase{74, 0x00, 0x02, 0x74}, FAddressCase{75, 0x00, 0x03, 0x00},
                      FAddressCase{4350, 0x01, 0x00, 0x00}, FAddressCase{449849, 0x99, 0x59, 0x74}));

TEST(SectorLayout, PutsSubheaderAndUserDataWhereTheStandardsDo)
{
    std::mt19937 random(3);
    const FBytes data = RandomBytes(random, CdForm2UserDataBytes);

    const FBytes mode1 = MakeMode1Sector(5, data);
    EXPECT_EQ(mode1[15], 1);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 2048, mode1.begin() + 16));
    // The eight bytes between the mode 1 EDC and the parity must be zero; form 1 has no such gap
    // because its subheader takes eight bytes in front of the data.
    EXPECT_TRUE(std::all_of(mode1.begin() + 2068, mode1.begin() + 2076, [](auto b) { return b == 0; }));

    const FBytes form1 = MakeMode2Form1Sector(5, data, {3, 4, CdSubmodeData | CdSubmodeEndOfFile, 0x11});
    const std::uint8_t subheader[4] = {3, 4, CdSubmodeData | CdSubmodeEndOfFile, 0x11};
    // The four subheader bytes are stored twice, at 16 and again at 20, and both copies must
    // agree.
    EXPECT_EQ(std::memcmp(form1.data() + 16, subheader, 4), 0);
    EXPECT_EQ(std::memcmp(form1.data() + 20, subheader, 4), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 2048, form1.begin() + 24));

    const FBytes form2 = MakeMode2Form2Sector(5, data, {1, 0, CdSubmodeAudio, 0});
    // The caller passes the submode without the form 2 bit and the maker adds it, in both copies.
    // Form 2 has no ECC, so its user data runs on to byte 2347.
    EXPECT_EQ(form2[18], CdSubmodeAudio | CdSubmodeForm2);
    EXPECT_EQ(form2[22], CdSubmodeAudio | CdSubmodeForm2);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), form2.begin() + 24));

    // Short user data is padded with zeros, long user data cut.
    const FBytes shortData = MakeMode2Form1Sector(5, FBytes(10, 0xEE));
    // Ten bytes from offset 24 end at 33, so 34 is the first byte of padding.
    EXPECT_EQ(shortData[33], 0xEE);
    EXPECT_EQ(shortData[34], 0x00);
    const FBytes longData = MakeMode1Sector(5, FBytes(3000, 0xEE));
    // Mode 1 data ends at 2063. That the checks still match shows that the surplus bytes did not
    // spill into the EDC behind it.
    EXPECT_EQ(longData[2063], 0xEE);
    EXPECT_TRUE(SectorChecksMatch(longData));
}

// --- Wrapping user data into raw sectors and frames -----------------------------------------------------

TEST(RawSectorWriter, WrapsEveryUserDataSectorAtItsAddress)
{
    std::mt19937 random(11);
    const FBytes userData = RandomBytes(random, 3 * 2048 + 100); // a partial last sector
    for (const bool mode1 : {false, true})
    {
        const FBytes raw =
            mode1 ? WrapUserDataAsMode1Sectors(userData, 20) : WrapUserDataAsRawSectors(userData, 20);
        ASSERT_EQ(raw.size(), 4 * CdRawSectorBytes);
        const std::size_t dataOffset = mode1 ? 16 : 24;
        for (std::size_t i = 0; i < 4; ++i)
        {
            const FByteSpan sector(raw.data() + i * CdRawSectorBytes, CdRawSectorBytes);
            EXPECT_TRUE(SectorChecksMatch(sector)) << "sector " << i;
            EXPECT_EQ(sector[15], mode1 ? 1 : 2);
            // A sector made on its own serves as the reference for the address. Three bytes are
            // compared, not four, because the mode byte differs when the image is mode 1.
            const FBytes expected = MakeMode2Form1Sector(static_cast<std::uint32_t>(20 + i), {});
            EXPECT_EQ(std::memcmp(sector.data() + 12, expected.data() + 12, 3), 0) << "sector " << i;
            if (!mode1)
            {
                EXPECT_EQ(sector[18], CdSubmodeData);
            }
            // Sectors 0 to 2 are full and the last has 6,244 - 6,144 = 100 bytes. Without the
            // minimum the comparison would read past the end of the user data.
            const std::size_t count = std::min<std::size_t>(2048, userData.size() - i * 2048);
            EXPECT_TRUE(std::equal(userData.begin() + static_cast<std::ptrdiff_t>(i * 2048),
                                   userData.begin() + static_cast<std::ptrdiff_t>(i * 2048 + count),
                                   sector.begin() + static_cast<std::ptrdiff_t>(dataOffset)));
        }
        EXPECT_EQ(raw[3 * CdRawSectorBytes + dataOffset + 100], 0);
    }
    // No user data gives no sectors, not one padded sector.
    EXPECT_TRUE(WrapUserDataAsRawSectors({}).empty());
}

TEST(RawSectorWriter, FramesCarryTheSectorThenZeroSubcode)
{
    const FBytes raw = WrapUserDataAsRawSectors(FBytes(2 * 2048, 0x42));
    const FBytes frames = RawSectorsToFrames(raw);
    ASSERT_EQ(frames.size(), 2 * CdRawFrameBytes);
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(std::equal(raw.begin() + static_cast<std::ptrdiff_t>(i * CdRawSectorBytes),
                               raw.begin() + static_cast<std::ptrdiff_t>((i + 1) * CdRawSectorBytes),
                               frames.begin() + static_cast<std::ptrdiff_t>(i * CdRawFrameBytes)));
        EXPECT_TRUE(
            std::all_of(frames.begin() + static_cast<std::ptrdiff_t>(i * CdRawFrameBytes + CdRawSectorBytes),
                        frames.begin() + static_cast<std::ptrdiff_t>((i + 1) * CdRawFrameBytes),
                        [](auto b) { return b == 0; }));
    }
}

TEST(RawSectorWriter, VolumeRawOutputKeepsOverridesAndMarksEndsOfFiles)
{
    FIsoBuilder builder;
    builder.AddFile("DATA.BIN", FBytes(3000, 0x11));
    const std::uint32_t movie = 40;
    // The file has no content of its own: its two sectors are reserved at a fixed place, and the
    // form 2 sectors added below fill them.
    builder.AddFile(
        "MOVIE.STR", {},
        {.StartSector = movie, .XaAttributes = 0x2D55, .RecordedSize = 2 * 2048, .ReservedSectors = 2});
    builder.AddForm2Sector(movie, FBytes(2324, 0x77), {1, 1, CdSubmodeVideo, 0});
    builder.AddForm2Sector(movie + 1, FBytes(2324, 0x78), {1, 1, CdSubmodeAudio, 0});
    const FBytes raw = builder.BuildRawSectors();
    const FBytes user = builder.BuildUserData();
    ASSERT_EQ(raw.size(), std::size_t{builder.SectorCount()} * CdRawSectorBytes);
    ASSERT_EQ(user.size(), std::size_t{builder.SectorCount()} * 2048);
    for (std::uint32_t s = 0; s < builder.SectorCount(); ++s)
    {
        const FByteSpan sector(raw.data() + std::size_t{s} * CdRawSectorBytes, CdRawSectorBytes);
        EXPECT_TRUE(SectorChecksMatch(sector)) << "sector " << s;
        // The movie's sectors hold 2,324 bytes of form 2 data, which has no counterpart in the
        // 2,048-byte image, so just their checks are tested.
        if (s == movie || s == movie + 1)
            continue;
        EXPECT_TRUE(
            std::equal(sector.begin() + 24, sector.begin() + 2072, user.begin() + std::size_t{s} * 2048))
            << "sector " << s;
    }
    EXPECT_EQ(raw[std::size_t{movie} * CdRawSectorBytes + 18], CdSubmodeVideo | CdSubmodeForm2);
    EXPECT_EQ(raw[std::size_t{movie + 1} * CdRawSectorBytes + 24], 0x78);

    const std::uint32_t data = builder.StartSectorOf("DATA.BIN");
    // DATA.BIN has 3,000 bytes and so two sectors, 2,048 and 952. The end marks belong on the
    // second and must be missing from the first.
    EXPECT_EQ(raw[std::size_t{data} * CdRawSectorBytes + 18], CdSubmodeData);
    EXPECT_EQ(raw[std::size_t{data + 1} * CdRawSectorBytes + 18],
              CdSubmodeData | CdSubmodeEndOfRecord | CdSubmodeEndOfFile);
    // Sectors 16 and 17 are where ISO 9660 volume descriptors begin. Both end a record, but the
    // end of file is marked on the second alone.
    EXPECT_EQ(raw[std::size_t{16} * CdRawSectorBytes + 18], CdSubmodeData | CdSubmodeEndOfRecord);
    EXPECT_EQ(raw[std::size_t{17} * CdRawSectorBytes + 18],
              CdSubmodeData | CdSubmodeEndOfRecord | CdSubmodeEndOfFile);

    const FBytes frames = builder.BuildFrames();
    EXPECT_EQ(frames.size(), std::size_t{builder.SectorCount()} * CdRawFrameBytes);
    const FBytes mode1 = builder.BuildMode1Sectors();
    EXPECT_EQ(mode1[std::size_t{data} * CdRawSectorBytes + 15], 1);
    // Sectors added as form 2 stay mode 2 even in the mode 1 output, so that output can mix modes.
    EXPECT_EQ(mode1[std::size_t{movie} * CdRawSectorBytes + 15], 2);
}

} // namespace
} // namespace Varnoth::Test
