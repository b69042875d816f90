// The stage record's fixed-part accessors: each reads its own bytes (a record of noise, so a field read
// from a neighbouring place shows), the camera presets up to the record's end, the fog flag from the layer
// kinds or byte 862, and the placement values up to the last place that fits.

#include "core/battledraw/BattleStageGraphics.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battledraw/BattleStageWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// An accessor's answer as the little-endian bytes it came from.
struct FWire
{
    // Grows in call order, and each appender returns *this so a whole answer can be built in one
    // expression. The accessor lambdas return this member by value, so the bytes are copied out
    // before the temporary FWire is destroyed.
    FBytes Bytes;

    FWire& I16(std::int16_t value)
    {
        // The cast keeps the bit pattern, so -2 is appended as FE FF and can be compared with raw
        // record bytes.
        AppendU16Le(Bytes, static_cast<std::uint16_t>(value));
        return *this;
    }
    FWire& U32(std::uint32_t value)
    {
        AppendU32Le(Bytes, value);
        return *this;
    }
    FWire& Byte(std::uint8_t value)
    {
        Bytes.push_back(value);
        return *this;
    }
    // Adds the three colour bytes only, with no padding to a four-byte slot.
    FWire& Colour(const FStageColour& colour)
    {
        Bytes.insert(Bytes.end(), colour.begin(), colour.end());
        return *this;
    }
    FWire& Point(const FShortVector& point) { return I16(point.X).I16(point.Y).I16(point.Z); }
    FWire& Four(const std::array<std::int16_t, 4>& values)
    {
        for (const std::int16_t value : values)
            I16(value);
        return *this;
    }
};

// One row of the offset table: Read must return the wire bytes that should stand at Offset in the
// record.
struct FFieldCase
{
    std::string Name;
    std::size_t Offset;
    std::function<FBytes(const FBattleStageRecord&)> Read;
};

// Rebuilds a layer's 40 bytes: four 32-bit values, then twelve 16-bit words. The order must match
// the record, since the result is compared byte for byte.
FBytes LayerWire(const FStageLayer& layer)
{
    FWire wire;
    for (const std::int32_t value : layer.L)
        wire.U32(static_cast<std::uint32_t>(value));
    for (const std::int16_t value : layer.W)
        wire.I16(value);
    return wire.Bytes;
}

// A preset is two points of three words, 12 bytes in all. An absent preset gives an empty result,
// which the caller has to reject before comparing.
FBytes PresetWire(const FBattleStageRecord& record, std::int32_t preset)
{
    const std::optional<FStageCameraPreset> value = ReadStageCameraPreset(record, preset);
    return value ? FWire{}.Point(value->First).Point(value->Second).Bytes : FBytes{};
}

// Does no range check: offset + length must not pass the end of bytes.
FBytes Slice(const FBytes& bytes, std::size_t offset, std::size_t length)
{
    return FBytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                  bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

using R = FBattleStageRecord;

TEST(BattleStageRecordTest, EveryAccessorReadsItsOwnFixedOffset)
{
    const R record = Support::MakeStageRecord(Support::RandomBytes(R::MinimumBytes, 86));
    // Indexed entries pin the stride as well as the start. Layers step by 40 (864 + 3 * 40 = 984),
    // presets by 12 (1148 + 7 * 12 = 1232) and places by 8 (256 + 130 * 8 = 1296). Some ranges
    // overlap: preset 12 covers 1292 to 1303, which takes in the archive offset at 1300.
    const std::vector<FFieldCase> cases = {
        {"word 836", 836,
         [](const R& r) { return FWire{}.I16(static_cast<std::int16_t>(r.GetWord836())).Bytes; }},
        {"track pool", 840, [](const R& r) { return FWire{}.I16(r.GetTrackPoolSize()).Bytes; }},
        {"word 842", 842, [](const R& r) { return FWire{}.I16(r.GetWord842()).Bytes; }},
        {"floor bounds", 844, [](const R& r) { return FWire{}.Four(r.GetFloorBounds()).Bytes; }},
        {"byte 863", 863, [](const R& r) { return FWire{}.Byte(r.GetByte863()).Bytes; }},
        {"layer 0", 864, [](const R& r) { return LayerWire(r.GetLayer(0)); }},
        {"layer 3", 984, [](const R& r) { return LayerWire(r.GetLayer(3)); }},
        {"layer 5", 1064, [](const R& r) { return LayerWire(r.GetLayer(5)); }},
        {"horizon plane", 1104, [](const R& r) { return FWire{}.Four(r.GetHorizonPlaneValues()).Bytes; }},
        {"fog colour", 1112, [](const R& r) { return FWire{}.Colour(r.GetFogColour()).Bytes; }},
        {"point 1124", 1124, [](const R& r) { return FWire{}.Point(r.GetPoint1124()).Bytes; }},
        {"point 1132", 1132, [](const R& r) { return FWire{}.Point(r.GetPoint1132()).Bytes; }},
        {"ambient", 1140, [](const R& r) { return FWire{}.Colour(ReadStageAmbientColour(r)).Bytes; }},
        {"shadow", 1144, [](const R& r) { return FWire{}.Colour(r.GetShadowColour()).Bytes; }},
        {"preset 0", 1148, [](const R& r) { return PresetWire(r, 0); }},
        {"preset 7", 1232, [](const R& r) { return PresetWire(r, 7); }},
        {"preset 12 (ends at 1,304)", 1292, [](const R& r) { return PresetWire(r, 12); }},
        {"origin", 1244, [](const R& r) { return FWire{}.Point(r.GetOrigin()).Bytes; }},
        {"archive offset", 1300, [](const R& r) { return FWire{}.U32(r.GetArchiveOffset()).Bytes; }},
        {"place 0", 256, [](const R& r) { return FWire{}.Four(r.GetPlaceValues(0).value()).Bytes; }},
        {"place 130 (the last)", 1296,
         [](const R& r) { return FWire{}.Four(r.GetPlaceValues(130).value()).Bytes; }},
    };
    for (const FFieldCase& c : cases)
    {
        const FBytes read = c.Read(record);
        // An empty answer would equal an empty slice and pass, so a missing preset has to stop the
        // test here.
        ASSERT_FALSE(read.empty()) << c.Name;
        // The slice takes its length from the answer, so a row needs only its offset.
        EXPECT_EQ(read, Slice(record.Bytes, c.Offset, read.size())) << c.Name;
    }
    // Colours A, B and C; the bytes between them are not read.
    const auto colour = [&](std::size_t at) {
        return FStageColour{record.Bytes[at], record.Bytes[at + 1], record.Bytes[at + 2]};
    };
    EXPECT_EQ(record.GetLayerColours(), (std::array{colour(1112), colour(1116), colour(1120)}));
}

TEST(BattleStageRecordTest, WordsKeepTheirSignedness)
{
    FBytes bytes = Support::MakeStageRecordBytes(1);
    Support::WriteStageI16(bytes, 836, -1);
    Support::WriteStageI16(bytes, 840, -2);
    Support::WriteStageI16(bytes, 842, -3);
    // -70000 does not fit in 16 bits; cut to a word it would read back as -4464. The fifth word is
    // the one Kind() returns.
    Support::WriteStageLayer(bytes, 2, FStageLayer{{-70000, 1, 2, 3}, {0, 0, 0, 0, StageLayerHorizonPlane}});
    const R record = Support::MakeStageRecord(bytes);
    // Bytes FF FF come back as 65535 here, while the words at 840 and 842 stay negative.
    EXPECT_EQ(record.GetWord836(), 0xFFFF);
    EXPECT_EQ(record.GetTrackPoolSize(), -2);
    EXPECT_EQ(record.GetWord842(), -3);
    EXPECT_EQ(record.GetLayer(2).L[0], -70000);
    EXPECT_EQ(record.GetLayer(2).Kind(), StageLayerHorizonPlane);
}

TEST(BattleStageRecordTest, PresetsAndPlacesEndWithTheRecord)
{
    struct FCase
    {
        std::size_t Length;
        std::int32_t Preset;
        bool Present;
    };
    // Preset 13 covers bytes 1304 to 1315, so a length of 1315 is one byte short and 1316 is the
    // first that holds it. The negative and extreme indices guard the offset arithmetic: -1 would
    // land on 1136, inside the record, and in 32-bit arithmetic the minimum would wrap to 1148,
    // the place of preset 0.
    const FCase presets[] = {
        {1304, 0, true},
        {1304, 12, true},
        {1304, 13, false},
        {1315, 13, false},
        {1316, 13, true},
        {1304, -1, false},
        {1304, std::numeric_limits<std::int32_t>::min(), false},
        {1304, std::numeric_limits<std::int32_t>::max(), false},
    };
    for (const FCase& c : presets)
    {
        const R record = Support::MakeStageRecord(Support::RandomBytes(c.Length, 5));
        EXPECT_EQ(ReadStageCameraPreset(record, c.Preset).has_value(), c.Present)
            << c.Length << " " << c.Preset;
    }

    const R record = Support::MakeStageRecord(Support::RandomBytes(R::MinimumBytes, 6));
    // Place 131 would start at 1304. The largest index must not wrap: in 32 bits, 256 + 8 *
    // 4294967295 comes to 248, which lies inside the record.
    for (const std::uint32_t place : {131u, 1000u, std::numeric_limits<std::uint32_t>::max()})
        EXPECT_FALSE(record.GetPlaceValues(place).has_value()) << place;
    // Eight more bytes are exactly one more place, so the limit follows the record's real length
    // and not a fixed count.
    const R longer = Support::MakeStageRecord(Support::RandomBytes(R::MinimumBytes + 8, 6));
    EXPECT_TRUE(longer.GetPlaceValues(131).has_value());
}

TEST(BattleStageRecordTest, FogFlagComesFromAKind5LayerOrByte862)
{
    struct FCase
    {
        std::string Name;
        std::array<std::int16_t, 6> Kinds;
        std::uint8_t Byte862;
        bool Expected;
    };
    // Kind -5 shows that the sign matters, and 0x80 that any non-zero byte sets the flag, not just
    // bit 0.
    const FCase cases[] = {
        {"kind 5 on layer 3, byte 0", {1, 2, 0, 5, 0, 0}, 0, true},
        {"kind 5 on layer 5, byte 0", {0, 0, 0, 0, 0, 5}, 0, true},
        {"no kind 5, byte 0", {1, 2, 3, 4, 6, -5}, 0, false},
        {"no kind 5, byte 1", {1, 2, 3, 0, 0, 0}, 1, true},
        {"no kind 5, byte 0x80", {0, 0, 0, 0, 0, 0}, 0x80, true},
    };
    for (const FCase& c : cases)
    {
        FBytes bytes = Support::MakeStageRecordBytes(2);
        // All six layers are overwritten, so no kind left from the base bytes can decide the
        // result.
        for (std::size_t n = 0; n < c.Kinds.size(); ++n)
        {
            FStageLayer layer;
            layer.W.fill(StageLayerFogMarker); // only the kind word counts
            layer.W[4] = c.Kinds[n];
            Support::WriteStageLayer(bytes, n, layer);
        }
        bytes[862] = c.Byte862;
        EXPECT_EQ(Support::MakeStageRecord(bytes).HasKind5Layer(), c.Expected) << c.Name;
    }
}

TEST(BattleStageRecordTest, AHandMadeShortRecordReadsZeros)
{
    // Bytes 0 to 899 are 0xFF, so a signed field inside reads -1 and a zero can only come from a
    // read beyond the end.
    const R record = Support::MakeStageRecord(FBytes(900, 0xFF));
    EXPECT_EQ(record.GetLayer(0).L[0], -1);       // 864 lies inside
    EXPECT_EQ(record.GetLayer(0).W[11], 0);       // 902 does not
    EXPECT_EQ(record.GetLayer(1), FStageLayer{}); // 904 on
    // Index 6 is one past the six layers, and its place, 864 + 6 * 40 = 1104, is also beyond these
    // 900 bytes.
    EXPECT_EQ(record.GetLayer(6), FStageLayer{});
    EXPECT_EQ(record.GetArchiveOffset(), 0u);
    EXPECT_EQ(record.GetOrigin(), FShortVector{});
    EXPECT_EQ(record.GetTrackPoolSize(), -1); // 840 lies inside
    // Presets report absence instead of zeros: preset 0 starts at 1148.
    EXPECT_FALSE(ReadStageCameraPreset(record, 0).has_value());
    // Place 0 covers 256 to 263, well inside, so even a short record yields it.
    EXPECT_EQ(record.GetPlaceValues(0), (std::array<std::int16_t, 4>{-1, -1, -1, -1}));
}

} // namespace
} // namespace Varnoth
