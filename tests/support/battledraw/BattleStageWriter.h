#pragma once

// Writers of battle stage files for tests and fuzz seeds: the record's fixed part and its fields, the
// record file (length word, fixed part, floor corners and triangles, archive with its obstacles-and-scrolls
// block and sequences, every offset and count settable), the model file (a gear model pack with a fifth
// section of bone places) and their places on a fixture disc. Every byte comes from a seed or the test.

#include "core/base/Bytes.h"
#include "core/battledraw/BattleStageGraphics.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/gear/GearFileWriters.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

// A fixed part of `length` bytes (at least 1,304): the test layout of `seed` in its first 836 bytes, zeros
// after them.
FBytes MakeStageRecordBytes(std::uint32_t seed, std::size_t length = FBattleStageRecord::MinimumBytes);
// A record of those bytes with no lists.
FBattleStageRecord MakeStageRecord(FBytes bytes);

void WriteStageI16(FBytes& record, std::size_t offset, std::int16_t value);
void WriteStageU32(FBytes& record, std::size_t offset, std::uint32_t value);
void WriteStageColour(FBytes& record, std::size_t offset, const FStageColour& colour);
// Layer N's 40 bytes at 864 + 40N.
void WriteStageLayer(FBytes& record, std::size_t n, const FStageLayer& layer);

// --- The record file ------------------------------------------------------------------------------------

// The record file: the fixed part, then the floor's corners (8 bytes each: x, y, z, 2 bytes of pattern) and
// its triangle table (count, 14 bytes each), then the archive: its count, the entries' starts, entry 0 (the
// four table starts, the obstacle table and the three scroll tables' bytes) and the sequences' bytes. The
// writer puts the three table offsets at 1,292, 1,296 and 1,300 of the fixed part. Without corners and
// triangles the stage has no floor: both offsets are 0 and neither table is written.
struct FStageRecordSpec
{
    FBytes FixedPart = MakeStageRecordBytes(0);
    std::vector<FFloorVertex> Corners = {};
    std::vector<FStageFloorTriangle> Triangles = {};
    std::vector<FShortVector> Obstacles = {};
    std::array<FBytes, 3> ScrollTables = {}; // a record that reads needs at least 2 bytes in each
    std::vector<FBytes> Sequences = {};      // a record that reads needs at least 2 bytes in each
    std::size_t TrailingBytes = 0;           // of pattern, after the record

    // Written instead of what the lists give (record offsets, or counts).
    std::optional<std::uint32_t> LengthWord = std::nullopt;
    std::optional<std::uint32_t> CornerTable = std::nullopt;
    std::optional<std::uint32_t> TriangleTable = std::nullopt;
    std::optional<std::uint32_t> TriangleCount = std::nullopt;
    std::optional<std::uint32_t> Archive = std::nullopt;
    std::optional<std::uint32_t> ArchiveCount = std::nullopt;
    std::optional<std::uint32_t> BlockStart = std::nullopt; // entry 0's start, from the archive
    // The obstacle table's and the scroll tables' starts, from entry 0.
    std::array<std::optional<std::uint32_t>, 4> BlockTables = {};
    std::optional<std::uint16_t> ObstacleCount = std::nullopt;
    // The start words of entries 1 and on (from the archive), as many as given.
    std::optional<std::vector<std::uint32_t>> SequenceStarts = std::nullopt;
};

// Where the writer puts each part (record offsets; the overrides do not move anything).
struct FStageRecordPlaces
{
    std::uint32_t Length = 0; // L: the record's bytes
    std::uint32_t CornerTable = 0;
    std::uint32_t TriangleTable = 0;
    std::uint32_t Archive = 0;
    std::uint32_t Block = 0; // archive entry 0
    std::uint32_t ObstacleTable = 0;
    std::array<std::uint32_t, 3> ScrollTables{};
    std::vector<std::uint32_t> Sequences;
};

FStageRecordPlaces StageRecordPlaces(const FStageRecordSpec& spec);
FBytes BuildStageRecordFile(const FStageRecordSpec& spec);
// A length word (the record's size unless given) and the record's bytes.
FBytes MakeStageRecordFile(FByteSpan record, std::optional<std::uint32_t> lengthWord = std::nullopt);
// What the reader makes of a spec without overrides (trailing bytes aside).
FBattleStageRecord ExpectedStageRecord(const FStageRecordSpec& spec);

// A fixed part of the seed; four corners and two triangles of a square, each the other's neighbour across
// the diagonal; two obstacles; three scroll tables of 4 bytes and `sequences` sequences of 6 bytes.
FStageRecordSpec MakeTestStageRecordSpec(std::uint32_t seed, std::size_t sequences = 2);

// --- The model file -------------------------------------------------------------------------------------

// A gear model pack whose section 4 holds the bone places (the pack's own extra sections follow it).
struct FStageModelSpec
{
    FGearModelPackSpec Pack = {};
    std::vector<FStageBonePlace> BonePlaces = {}; // one per skeleton bone for a model that reads
    // Written instead of the section count (5 and more) and section 4's start.
    std::optional<std::uint32_t> SectionCount = std::nullopt;
    std::optional<std::uint32_t> BonePlacesStart = std::nullopt;
};

FBytes BuildStageModelFile(const FStageModelSpec& spec);
// The test pack of the seed (`parts` parts, a bone per part and a root bone) and a distinct place per bone.
FStageModelSpec MakeTestStageModelSpec(std::uint32_t seed, std::size_t parts = 3);

// --- Their places on a disc -----------------------------------------------------------------------------

// The model at file 2N + 6 and the record at 2N + 7 of directory 15 (PlaceBattleStage). The stage count's
// record is set apart, with SetBattleStageCountRecord.
void PlaceBattleStageGraphics(FGameDiscBuilder& disc, std::int32_t stage, FBytes model, FBytes record);

} // namespace Varnoth::Test
