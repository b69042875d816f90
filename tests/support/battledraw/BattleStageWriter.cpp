/*
 * Turns specs of a battle stage's record and model into file bytes, and gives the parsed record a
 * test can compare with. StageRecordPlaces settles the offsets first; BuildStageRecordFile and
 * ExpectedStageRecord both start from it, so the written bytes and the expected offsets agree. An
 * override such as ArchiveCount replaces one written word and leaves the data where it is, so a
 * header can disagree with what follows it. The small field writers never grow a record, which
 * must already hold the bytes they set.
 */
#include "tests/support/battledraw/BattleStageWriter.h"

#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battledraw/StageFloorBuilder.h"

#include <algorithm>

namespace Varnoth::Test
{

FBytes MakeStageRecordBytes(std::uint32_t seed, std::size_t length)
{
    // A shorter length is raised to the minimum, so the three table offsets at the end of the
    // fixed part have room.
    FBytes bytes(std::max(length, FBattleStageRecord::MinimumBytes), 0);
    const FBattleStageLayout layout = MakeTestStageLayout(seed);
    std::copy(layout.Record().begin(), layout.Record().end(), bytes.begin());
    return bytes;
}

FBattleStageRecord MakeStageRecord(FBytes bytes)
{
    FBattleStageRecord record;
    record.Bytes = std::move(bytes);
    return record;
}

void WriteStageI16(FBytes& record, std::size_t offset, std::int16_t value)
{
    StoreU16Le(record.data() + offset, static_cast<std::uint16_t>(value));
}

void WriteStageU32(FBytes& record, std::size_t offset, std::uint32_t value)
{
    StoreU32Le(record.data() + offset, value);
}

void WriteStageColour(FBytes& record, std::size_t offset, const FStageColour& colour)
{
    std::copy(colour.begin(), colour.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

void WriteStageLayer(FBytes& record, std::size_t n, const FStageLayer& layer)
{
    // Four 32-bit words come first, hence the 16 below: layer 1 starts at 864 + 40 = 904 and its W
    // at 920.
    const std::size_t at = FBattleStageRecord::FirstLayer + FBattleStageRecord::LayerBytes * n;
    for (std::size_t i = 0; i < layer.L.size(); ++i)
        WriteStageU32(record, at + 4 * i, static_cast<std::uint32_t>(layer.L[i]));
    for (std::size_t k = 0; k < layer.W.size(); ++k)
        WriteStageI16(record, at + 16 + 2 * k, layer.W[k]);
}

// --- The record file ------------------------------------------------------------------------------------

namespace
{

constexpr std::uint32_t CornerBytes = 8;
constexpr std::uint32_t BlockBytes = 16;
constexpr std::uint32_t ObstacleBytes = 6;

// Either list alone makes a floor: corners without triangles still get a triangle table, with a
// count of 0.
bool HasFloor(const FStageRecordSpec& spec)
{
    return !spec.Corners.empty() || !spec.Triangles.empty();
}

std::uint32_t Size32(std::size_t size)
{
    return static_cast<std::uint32_t>(size);
}

void Put(FBytes& record, std::uint32_t at, FByteSpan bytes)
{
    std::copy(bytes.begin(), bytes.end(), record.begin() + at);
}

} // namespace

// Packs the parts in file order without padding. The default test spec has its corners at 1,304,
// triangle table at 1,304 + 4 * 8 = 1,336, archive at 1,336 + 4 + 2 * 14 = 1,368, entry 0 at 1,368
// + 4 + 3 * 4 = 1,384, obstacle table at 1,400, scroll tables at 1,414, 1,418 and 1,422, sequences
// at 1,426 and 1,432, and a length of 1,438.
FStageRecordPlaces StageRecordPlaces(const FStageRecordSpec& spec)
{
    FStageRecordPlaces places;
    places.CornerTable = Size32(spec.FixedPart.size());
    places.TriangleTable = places.CornerTable + CornerBytes * Size32(spec.Corners.size());
    places.Archive = HasFloor(spec) ? places.TriangleTable + 4 +
                                          Size32(FloorTriangleRecordSize) * Size32(spec.Triangles.size())
                                    : places.CornerTable;
    // The 1 is entry 0's own start. SequenceStarts sizes the table by its own count, so giving
    // more or fewer starts than there are sequences shifts the block and everything behind it.
    const std::size_t startWords =
        1 + (spec.SequenceStarts ? spec.SequenceStarts->size() : spec.Sequences.size());
    places.Block = places.Archive + 4 + 4 * Size32(startWords);
    places.ObstacleTable = places.Block + BlockBytes;
    std::uint32_t at = places.ObstacleTable + 2 + ObstacleBytes * Size32(spec.Obstacles.size());
    for (std::size_t k = 0; k < places.ScrollTables.size(); ++k)
    {
        places.ScrollTables[k] = at;
        at += Size32(spec.ScrollTables[k].size());
    }
    for (const FBytes& sequence : spec.Sequences)
    {
        places.Sequences.push_back(at);
        at += Size32(sequence.size());
    }
    places.Length = at;
    return places;
}

FBytes MakeStageRecordFile(FByteSpan record, std::optional<std::uint32_t> lengthWord)
{
    FBytes file;
    AppendU32Le(file, lengthWord.value_or(Size32(record.size())));
    file.insert(file.end(), record.begin(), record.end());
    return file;
}

FBytes BuildStageRecordFile(const FStageRecordSpec& spec)
{
    const FStageRecordPlaces places = StageRecordPlaces(spec);
    FBytes record = spec.FixedPart;
    // Growing to the full length up front lets the parts below be written in place, in any order.
    record.resize(places.Length, 0);

    const bool floor = HasFloor(spec);
    // Without a floor the places still hold offsets, but 0 is written, which marks the tables as
    // absent.
    WriteStageU32(record, FBattleStageRecord::CornerTableField,
                  spec.CornerTable.value_or(floor ? places.CornerTable : 0));
    WriteStageU32(record, FBattleStageRecord::TriangleTableField,
                  spec.TriangleTable.value_or(floor ? places.TriangleTable : 0));
    WriteStageU32(record, FBattleStageRecord::ArchiveField, spec.Archive.value_or(places.Archive));
    if (floor)
    {
        for (std::size_t k = 0; k < spec.Corners.size(); ++k)
        {
            const std::uint32_t at = places.CornerTable + CornerBytes * Size32(k);
            WriteStageI16(record, at, spec.Corners[k].X);
            WriteStageI16(record, at + 2, spec.Corners[k].Y);
            WriteStageI16(record, at + 4, spec.Corners[k].Z);
            Put(record, at + 6, PatternBytes(2, Size32(k)));
        }
        WriteStageU32(record, places.TriangleTable,
                      spec.TriangleCount.value_or(Size32(spec.Triangles.size())));
        Put(record, places.TriangleTable + 4, WriteFloorTriangleRecords(spec.Triangles));
    }

    // Must be the count StageRecordPlaces used, or the start words would run into the block or
    // leave a gap before it.
    const std::size_t sequenceWords =
        spec.SequenceStarts ? spec.SequenceStarts->size() : spec.Sequences.size();
    // Counts the sequences themselves, not the start words, so SequenceStarts alone does not
    // change it.
    WriteStageU32(record, places.Archive, spec.ArchiveCount.value_or(Size32(1 + spec.Sequences.size())));
    WriteStageU32(record, places.Archive + 4, spec.BlockStart.value_or(places.Block - places.Archive));
    for (std::size_t i = 0; i < sequenceWords; ++i)
        WriteStageU32(record, places.Archive + 8 + 4 * Size32(i),
                      spec.SequenceStarts ? (*spec.SequenceStarts)[i] : places.Sequences[i] - places.Archive);

    // These starts count from entry 0, not from the archive: the obstacle table's is 16, just past
    // the four words, and with two obstacles the first scroll table's is 16 + 2 + 12 = 30.
    const std::array<std::uint32_t, 4> tables{places.ObstacleTable, places.ScrollTables[0],
                                              places.ScrollTables[1], places.ScrollTables[2]};
    for (std::size_t k = 0; k < tables.size(); ++k)
        WriteStageU32(record, places.Block + 4 * Size32(k),
                      spec.BlockTables[k].value_or(tables[k] - places.Block));
    StoreU16Le(record.data() + places.ObstacleTable,
               spec.ObstacleCount.value_or(static_cast<std::uint16_t>(spec.Obstacles.size())));
    for (std::size_t k = 0; k < spec.Obstacles.size(); ++k)
    {
        const std::uint32_t at = places.ObstacleTable + 2 + ObstacleBytes * Size32(k);
        WriteStageI16(record, at, spec.Obstacles[k].X);
        WriteStageI16(record, at + 2, spec.Obstacles[k].Y);
        WriteStageI16(record, at + 4, spec.Obstacles[k].Z);
    }
    for (std::size_t k = 0; k < places.ScrollTables.size(); ++k)
        Put(record, places.ScrollTables[k], spec.ScrollTables[k]);
    for (std::size_t i = 0; i < spec.Sequences.size(); ++i)
        Put(record, places.Sequences[i], spec.Sequences[i]);

    // The trailing bytes are added after the length word is set, so it does not count them.
    FBytes file = MakeStageRecordFile(record, spec.LengthWord);
    const FBytes trailing = PatternBytes(spec.TrailingBytes, 91);
    file.insert(file.end(), trailing.begin(), trailing.end());
    return file;
}

FBattleStageRecord ExpectedStageRecord(const FStageRecordSpec& spec)
{
    // The bytes come from the built file, overrides included, while the lists come straight from
    // the spec; the two describe the same record only when nothing is overridden.
    const FBytes file = BuildStageRecordFile(spec);
    const FStageRecordPlaces places = StageRecordPlaces(spec);
    FBattleStageRecord record;
    record.Bytes.assign(file.begin() + 4, file.begin() + 4 + places.Length);
    if (HasFloor(spec))
    {
        record.Corners = spec.Corners;
        record.Triangles = spec.Triangles;
    }
    record.Obstacles = spec.Obstacles;
    record.ScrollTables = places.ScrollTables;
    record.Sequences = places.Sequences;
    return record;
}

FStageRecordSpec MakeTestStageRecordSpec(std::uint32_t seed, std::size_t sequences)
{
    FStageRecordSpec spec;
    spec.FixedPart = MakeStageRecordBytes(seed);
    // Maps a pattern byte b to 5b - 600, so values run from -600 to 675 and both signs occur. Each
    // use takes its own index.
    const auto value = [seed](std::uint32_t i)
    { return static_cast<std::int16_t>(PatternByte(i, seed) * 5 - 600); };
    spec.Corners = {{0, value(0), 0}, {0, value(1), 400}, {400, value(2), 0}, {400, value(3), 400}};
    // Neighbour k lies across the edge from corner k to the next one. The shared diagonal is edge
    // 1 of the lower triangle (1 to 2) and edge 2 of the upper (2 back to 1); -1 marks an outer
    // edge.
    FFloorTriangle lower{{0, 1, 2}, {-1, 1, -1}, static_cast<std::uint8_t>(seed), 0x5A};
    FFloorTriangle upper{{1, 3, 2}, {-1, -1, 0}, static_cast<std::uint8_t>(seed + 1), 0xA5};
    spec.Triangles = {lower, upper};
    spec.Obstacles = {{value(4), value(5), value(6)}, {value(7), value(8), value(9)}};
    for (std::size_t k = 0; k < spec.ScrollTables.size(); ++k)
        spec.ScrollTables[k] = PatternBytes(4, seed + 10 + Size32(k));
    for (std::size_t i = 0; i < sequences; ++i)
        spec.Sequences.push_back(PatternBytes(6, seed + 20 + Size32(i)));
    return spec;
}

// --- The model file -------------------------------------------------------------------------------------

FBytes BuildStageModelFile(const FStageModelSpec& spec)
{
    FBytes places;
    for (const FStageBonePlace& place : spec.BonePlaces)
        for (const std::int16_t value : {place.X, place.Y, place.Z, place.DrawKind})
            AppendU16Le(places, static_cast<std::uint16_t>(value));
    FGearModelPackSpec pack = spec.Pack;
    // Goes in front of the pack's own extra sections because the bone places have to be section 4.
    // The pack is a copy, so the caller's spec stays unchanged.
    pack.ExtraSections.insert(pack.ExtraSections.begin(), std::move(places));
    FBytes file = WriteGearModelPack(pack);
    if (spec.SectionCount)
        StoreU32Le(file.data(), *spec.SectionCount);
    // Byte 20 is section 4's start word: the count takes 4 bytes and the starts of sections 0 to 3
    // take 16.
    if (spec.BonePlacesStart)
        StoreU32Le(file.data() + 20, *spec.BonePlacesStart);
    return file;
}

FStageModelSpec MakeTestStageModelSpec(std::uint32_t seed, std::size_t parts)
{
    FStageModelSpec spec;
    spec.Pack = MakeTestGearModelPackSpec(seed, parts);
    for (std::size_t b = 0; b < spec.Pack.Skeleton.size(); ++b)
    {
        // Four indices are set aside per bone and three used, so no two bones share one. Values
        // run from -900 to 885.
        const auto value = [&](std::uint32_t i)
        { return static_cast<std::int16_t>(PatternByte(4 * b + i, seed + 30) * 7 - 900); };
        spec.BonePlaces.push_back({value(0), value(1), value(2), static_cast<std::int16_t>(b % 3)});
    }
    return spec;
}

// --- Their places on a disc -----------------------------------------------------------------------------

void PlaceBattleStageGraphics(FGameDiscBuilder& disc, std::int32_t stage, FBytes model, FBytes record)
{
    disc.AddIndexedFile(BattleStageDirectory, 2 * stage + 6, std::move(model));
    PlaceBattleStage(disc, stage, std::move(record));
}

} // namespace Varnoth::Test
