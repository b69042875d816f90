/*
 * Checks the XA sound decoder on single units and on whole sectors, against samples worked out by
 * hand and against a second decoder written here. DecodeOne packs a unit's values into a sound
 * group with the test writer and runs the real decoder on it, while PlainUnit works from the
 * unpacked values directly. PlainSector builds a sector of random groups and puts PlainUnit's
 * samples where DecodeXaSector must put them. Both decoders change the channel state they are
 * given, so units must be decoded in order and each side needs a state of its own.
 */
#include "core/formats/XaAudio.h"
#include "tests/support/formats/XaWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FXaUnit;

// A plain reading of one unit, in 64-bit arithmetic, from the definition of the decoder.
std::vector<std::int16_t> PlainUnit(const FXaUnit& unit, bool eightBit, FXaChannelState& state)
{
    // The factors are in 64ths. Filter 2 predicts 115/64 of the last sample less 52/64 of the one
    // before it; filter 0 predicts nothing.
    static const int K0[4] = {0, 60, 115, 98};
    static const int K1[4] = {0, 0, -52, -55};
    const int filter = unit.Filter & 3;
    const int shift = unit.Shift > 12 ? 9 : unit.Shift;
    std::vector<std::int16_t> out;
    std::int64_t last = state.Last;
    std::int64_t beforeLast = state.BeforeLast;
    for (std::uint8_t value : unit.Values)
    {
        // The value as the top bits of a 16-bit number, divided by 2^shift rounding down.
        const std::int64_t top =
            eightBit ? static_cast<std::int8_t>(value) * 256 : (value >= 8 ? value - 16 : value) * 4096;
        // Rounds down for negative values without shifting them: -256 with shift 12 gives -((256 +
        // 4095) >> 12) = -1, where a plain division would give 0.
        std::int64_t x = (top >= 0 ? top >> shift : -((-top + (std::int64_t{1} << shift) - 1) >> shift));
        const std::int64_t prediction = last * K0[filter] + beforeLast * K1[filter] + 32;
        x += prediction >= 0 ? prediction / 64 : -((-prediction + 63) / 64);
        // Clamping comes before the value joins the history, so the next prediction starts from
        // the sample that was put out, and the casts below lose nothing.
        x = std::clamp<std::int64_t>(x, -32768, 32767);
        beforeLast = last;
        last = x;
        out.push_back(static_cast<std::int16_t>(x));
    }
    state.Last = static_cast<std::int16_t>(last);
    state.BeforeLast = static_cast<std::int16_t>(beforeLast);
    return out;
}

// Only the first values need be given; the test of shifted values relies on the rest being zero.
// The list must not be longer than unit.Values, as the copy does not check.
FXaUnit Unit(std::uint8_t filter, std::uint8_t shift, std::initializer_list<std::uint8_t> values)
{
    FXaUnit unit;
    unit.Filter = filter;
    unit.Shift = shift;
    std::copy(values.begin(), values.end(), unit.Values.begin());
    return unit;
}

// All units of the group are the same, and unit 0 is the one decoded. The state is read and then
// updated, so calls sharing one state continue the same sound.
std::vector<std::int16_t> DecodeOne(const FXaUnit& unit, FXaChannelState& state, bool eightBit = false,
                                    std::optional<std::uint8_t> rawParameter = std::nullopt)
{
    const std::vector<FXaUnit> units(eightBit ? 4 : 8, unit);
    FBytes group = Support::WriteXaSoundGroup(units, eightBit);
    // Byte 4 holds unit 0's parameter, with the filter in the upper half and the shift in the
    // lower. Writing it raw also reaches the two bits above the filter.
    if (rawParameter)
        group[4] = *rawParameter;
    std::vector<std::int16_t> out(28);
    DecodeXaSoundUnit(group.data(), 0, eightBit, state, out.data(), 1);
    return out;
}

TEST(XaCodingInfo, SplitsTheByte)
{
    struct FCase
    {
        std::uint8_t Byte;
        FXaCodingInfo Info;
    };
    // Each property is a two-bit field that counts as set only when it is 1: 0x01 is stereo, 0x02
    // and 0x03 are not. The top two bits are ignored, so 0xD5 reads as 0x15.
    const FCase cases[] = {
        {0x00, {false, false, false}}, {0x01, {true, false, false}},  {0x05, {true, true, false}},
        {0x10, {false, false, true}},  {0x02, {false, false, false}}, {0x03, {false, false, false}},
        {0x04, {false, true, false}},  {0x08, {false, false, false}}, {0x0C, {false, false, false}},
        {0x20, {false, false, false}}, {0x30, {false, false, false}}, {0x15, {true, true, true}},
        {0xD5, {true, true, true}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(DecodeXaCodingInfo(c.Byte), c.Info) << int(c.Byte);
}

TEST(XaSoundUnit, ShiftedValuesWithoutPrediction)
{
    FXaChannelState state;
    // Shift 12: the 4-bit value itself, signed.
    auto plain = DecodeOne(Unit(0, 12, {0, 1, 7, 8, 15, 9}), state);
    EXPECT_EQ(std::vector<std::int16_t>(plain.begin(), plain.begin() + 6),
              (std::vector<std::int16_t>{0, 1, 7, -8, -1, -7}));
    // Shift 0: the value in the top four bits.
    auto top = DecodeOne(Unit(0, 0, {7, 8, 1}), state);
    EXPECT_EQ(std::vector<std::int16_t>(top.begin(), top.begin() + 3),
              (std::vector<std::int16_t>{28672, -32768, 4096}));
    EXPECT_EQ(state.Last, 0); // the unit ends with zeros
    // Shift 4 rounds toward minus infinity: -1 << 12 >> 4 = -256; 8-bit values in the top eight bits.
    auto eight = DecodeOne(Unit(0, 4, {0xFF, 0x80, 0x7F}), state, true);
    EXPECT_EQ(std::vector<std::int16_t>(eight.begin(), eight.begin() + 3),
              (std::vector<std::int16_t>{-16, -2048, 2032}));
}

TEST(XaSoundUnit, PredictionFromTheChannelsHistory)
{
    // Last comes first, then BeforeLast. Values of 0 leave the prediction alone as the output.
    FXaChannelState state{1000, 0};
    auto first = DecodeOne(Unit(1, 12, {0, 0}), state);
    EXPECT_EQ(first[0], (1000 * 60 + 32) >> 6); // 938
    EXPECT_EQ(first[1], (938 * 60 + 32) >> 6);

    // Filter 2 over a full-scale history clamps to the top; filter 3 the other way.
    FXaChannelState loud{32767, -32768};
    // (32767 x 115 + 32768 x 52 + 32) >> 6 is 85502, far past the 16-bit top.
    EXPECT_EQ(DecodeOne(Unit(2, 12, {7}), loud)[0], 32767);
    FXaChannelState low{-32768, 32767};
    EXPECT_EQ(DecodeOne(Unit(3, 0, {8}), low)[0], -32768);

    // Negative predictions shift arithmetically: (-1 x 60 + 32) >> 6 = -1.
    FXaChannelState small{-1, 0};
    EXPECT_EQ(DecodeOne(Unit(1, 12, {0}), small)[0], -1);
}

TEST(XaSoundUnit, UndefinedShiftsAndFilters)
{
    // Shifts 13 to 15 decode as shift 9: parameter 0x3F is filter 3 with shift 9.
    for (std::uint8_t shift : {13, 14, 15})
    {
        FXaChannelState a{500, -300};
        FXaChannelState b{500, -300};
        const FXaUnit unit = Unit(3, shift, {1, 15, 7, 8, 3, 0, 12});
        EXPECT_EQ(DecodeOne(unit, a), DecodeOne(Unit(3, 9, {1, 15, 7, 8, 3, 0, 12}), b)) << int(shift);
    }
    FXaChannelState a{500, -300};
    FXaChannelState b{500, -300};
    EXPECT_EQ(DecodeOne(Unit(0, 0, {5, 9}), a, false, 0x3F), DecodeOne(Unit(3, 9, {5, 9}), b));
    // The filter field is taken modulo 4: 0x5C is filter 1, 0xFC filter 3.
    for (std::uint8_t parameter : {0x5C, 0xFC})
    {
        FXaChannelState c{700, 200};
        FXaChannelState d{700, 200};
        // 0x5C has 5 in its upper half, and 5 & 3 is 1; 0xFC has 15, which gives 3. Both have
        // shift 12.
        EXPECT_EQ(DecodeOne(Unit(0, 0, {4, 4, 11}), c, false, parameter),
                  DecodeOne(Unit((parameter >> 4) & 3, 12, {4, 4, 11}), d));
    }
}

TEST(XaSoundUnit, AgreesWithAPlainDecoder)
{
    std::mt19937 random(3);
    for (int round = 0; round < 2000; ++round)
    {
        const bool eightBit = round % 3 == 0;
        FXaUnit unit;
        unit.Filter = static_cast<std::uint8_t>(random() % 4);
        unit.Shift = static_cast<std::uint8_t>(random() % 16);
        for (auto& value : unit.Values)
            value = static_cast<std::uint8_t>(random() % (eightBit ? 256 : 16));
        const std::int16_t last = static_cast<std::int16_t>(random());
        const std::int16_t beforeLast = static_cast<std::int16_t>(random());
        FXaChannelState ours{last, beforeLast};
        FXaChannelState plain{last, beforeLast};
        const auto decoded = DecodeOne(unit, ours, eightBit);
        ASSERT_EQ(decoded, PlainUnit(unit, eightBit, plain)) << round;
        // A wrong history would not show in this unit's samples, only in the next unit's.
        EXPECT_EQ(ours.Last, plain.Last);
        EXPECT_EQ(ours.BeforeLast, plain.BeforeLast);
    }
}

// Decodes a sector of random groups with the plain decoder, laid out as the Part's sector order says.
std::vector<std::int16_t> PlainSector(std::mt19937& random, bool stereo, bool eightBit, FBytes& groups,
                                      FXaChannelState& left, FXaChannelState& right)
{
    const std::size_t units = eightBit ? 4 : 8;
    std::vector<std::int16_t> out(18 * 28 * units);
    for (std::size_t g = 0; g < 18; ++g)
    {
        std::vector<FXaUnit> list(units);
        for (FXaUnit& unit : list)
        {
            unit.Filter = static_cast<std::uint8_t>(random() % 4);
            unit.Shift = static_cast<std::uint8_t>(random() % 13);
            for (auto& value : unit.Values)
                value = static_cast<std::uint8_t>(random() % (eightBit ? 256 : 16));
        }
        const FBytes group = Support::WriteXaSoundGroup(list, eightBit);
        groups.insert(groups.end(), group.begin(), group.end());
        for (std::size_t u = 0; u < units; ++u)
        {
            // In stereo the even units are left and the odd ones right, each side with its own
            // history. In mono every unit runs through left, so unit 1 goes on from unit 0.
            FXaChannelState& state = stereo && (u & 1) ? right : left;
            const auto samples = PlainUnit(list[u], eightBit, state);
            for (std::size_t n = 0; n < 28; ++n)
            {
                const std::size_t base = g * 28 * units;
                // Stereo samples interleave within each pair of units: unit 3, sample 2 goes to
                // base + 1 + 56 + 4 = base + 61. In mono the units follow one another, so it goes
                // to base + 28 x 3 + 2 = base + 86.
                out[stereo ? base + (u & 1) + 56 * (u / 2) + 2 * n : base + 28 * u + n] = samples[n];
            }
        }
    }
    return out;
}

TEST(XaSector, SamplesInTheirPlaces)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Coding;
        std::size_t Samples;
    };
    for (const FCase& c : {FCase{"mono 4-bit", 0x00, 4032}, FCase{"stereo 4-bit", 0x01, 4032},
                           FCase{"mono 8-bit", 0x10, 2016}, FCase{"stereo 8-bit", 0x11, 2016}})
    {
        SCOPED_TRACE(c.Name);
        const FXaCodingInfo info = DecodeXaCodingInfo(c.Coding);
        std::mt19937 random(c.Coding + 1);
        // Declared outside the sector loop, so that the history runs on from one sector to the
        // next.
        FXaChannelState plainLeft, plainRight, left, right;
        std::vector<std::int16_t> output{11, 22}; // appended to
        std::vector<std::int16_t> expected{11, 22};
        for (int sector = 0; sector < 3; ++sector)
        {
            FBytes groups;
            const auto plain = PlainSector(random, info.Stereo, info.EightBit, groups, plainLeft, plainRight);
            ASSERT_EQ(groups.size(), XaSectorSoundBytes);
            expected.insert(expected.end(), plain.begin(), plain.end());
            groups.insert(groups.end(), 20, 0xEE); // the rest of a Form 2 sector is not read
            DecodeXaSector(groups, info, left, right, output);
            EXPECT_EQ(output.size(), 2 + (sector + 1) * c.Samples);
        }
        EXPECT_EQ(output, expected);
        EXPECT_EQ(left.Last, plainLeft.Last);
        EXPECT_EQ(right.Last, plainRight.Last);
        if (!info.Stereo)
        {
            EXPECT_EQ(right.Last, 0) << "mono sound leaves the right channel alone";
        }
    }
}

TEST(XaSector, AShortSpanReadsAsZeros)
{
    std::mt19937 random(9);
    const FBytes groups = Support::RandomXaSoundGroups(random, false);
    // 1000 bytes end inside the eighth group of 128 bytes, so the cut does not fall between
    // groups.
    FBytes cut(groups.begin(), groups.begin() + 1000);
    FBytes padded = cut;
    padded.resize(XaSectorSoundBytes, 0);
    FXaChannelState a, b, c, d;
    std::vector<std::int16_t> fromCut, fromPadded;
    DecodeXaSector(cut, DecodeXaCodingInfo(0x01), a, b, fromCut);
    DecodeXaSector(padded, DecodeXaCodingInfo(0x01), c, d, fromPadded);
    EXPECT_EQ(fromCut, fromPadded);
    std::vector<std::int16_t> none;
    // Even an empty span gives a full sector: 18 x 28 x 8 = 4032 samples.
    DecodeXaSector(FByteSpan{}, DecodeXaCodingInfo(0x00), a, b, none);
    EXPECT_EQ(none.size(), 4032u);
}

} // namespace
} // namespace Varnoth
