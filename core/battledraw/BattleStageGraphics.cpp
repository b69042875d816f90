/*
 * Reads a battle stage's model and record files and turns their tables into lists whose sizes and
 * indices have been checked. LoadBattleStageGraphics tests the stage number, reads both files and
 * then parses the model and the record, stopping at the first fault. For the record, ReadFloor and
 * ReadArchive fill one result in turn. They take offsets from the byte after the length word and
 * rely on ReadBattleStageRecord having checked the minimum length, because they load fixed fields
 * without testing them again.
 */
#include "core/battledraw/BattleStageGraphics.h"

#include "core/battle/BattleStage.h"
#include "core/disc/DiscFileIndex.h"

#include <limits>
#include <utility>

namespace Varnoth
{
namespace
{

constexpr std::uint64_t LengthWordBytes = 4;
constexpr std::uint64_t CornerBytes = 8;
constexpr std::uint64_t TriangleBytes = 14;
constexpr std::uint64_t ArchiveEntryBytes = 4;
constexpr std::uint64_t BlockBytes = 16;
constexpr std::uint64_t ObstacleBytes = 6;
constexpr std::uint64_t TableCountBytes = 2;
constexpr std::uint64_t BonePlaceBytes = 8;
constexpr std::uint64_t BoneSection = 4;
// The word that holds section 4's start: a count word and four earlier starts put it at byte 20.
constexpr std::uint64_t BoneSectionField = 4 + 4 * BoneSection;

// At least `length` bytes of the record from `offset` on (all in 64 bits: no product or sum wraps here).
bool Fits(std::uint64_t recordLength, std::uint64_t offset, std::uint64_t length) noexcept
{
    return RangeInside(recordLength, offset, length);
}

// The record's offsets are summed as the console sums them, in 32 bits; each sum is then tested as it is.
std::uint32_t AddOffset(std::uint32_t base, std::uint32_t offset) noexcept
{
    // A wrapped sum can point back before its base: 0x100 + 0xFFFFFFF0 gives 0xF0, which is
    // accepted if it lies inside the record.
    return base + offset;
}

// Reads 14 bytes untested, so the caller must have checked the range. Corners are at 0, 2 and 4,
// neighbours at 6, 8 and 10.
FStageFloorTriangle LoadTriangle(const std::uint8_t* at) noexcept
{
    FStageFloorTriangle triangle;
    for (std::size_t k = 0; k < 3; ++k)
    {
        triangle.Vertices[k] = LoadI16Le(at + 2 * k);
        triangle.Neighbours[k] = LoadI16Le(at + 6 + 2 * k);
    }
    triangle.Attribute = at[12];
    triangle.Spare = at[13];
    return triangle;
}

// Corner k and neighbour k in turn: a corner from 0 to the corner count - 1, a neighbour below the
// triangle count (a negative one passes).
bool NamesItsCornersAndNeighbours(const FStageFloorTriangle& triangle, std::uint64_t corners,
                                  std::uint64_t triangles) noexcept
{
    for (std::size_t k = 0; k < 3; ++k)
    {
        const std::int16_t corner = triangle.Vertices[k];
        if (corner < 0 || static_cast<std::uint64_t>(corner) >= corners)
            return false;
        const std::int16_t neighbour = triangle.Neighbours[k];
        if (neighbour >= 0 && static_cast<std::uint64_t>(neighbour) >= triangles)
            return false;
    }
    return true;
}

FOptionalError ReadFloor(const std::uint8_t* bytes, std::uint32_t length, FBattleStageRecord& record)
{
    const std::uint32_t corners = LoadU32Le(bytes + FBattleStageRecord::CornerTableField);
    const std::uint32_t triangles = LoadU32Le(bytes + FBattleStageRecord::TriangleTableField);
    // A zero in either field means a stage without a floor: both lists stay empty and the record
    // is still accepted.
    if (corners == 0 || triangles == 0)
        return std::nullopt;
    // The corner offset needs no length test of its own, being at most the triangle offset, which
    // is tested. The four bytes are the triangle count read further down.
    if (triangles < corners || triangles > length || !Fits(length, triangles, 4))
        return FError("a battle stage's floor triangles do not follow its corners");

    // No corner count is stored; the gap between the tables gives it. Corners at 1,304 and
    // triangles at 1,344 make 40 / 8 = 5 corners, and a remainder below 8 bytes is ignored. Equal
    // offsets give no corners, and then any triangle is refused.
    const std::uint64_t cornerCount = (triangles - corners) / CornerBytes;
    record.Corners.reserve(cornerCount);
    for (std::uint64_t k = 0; k < cornerCount; ++k)
    {
        const std::uint8_t* at = bytes + corners + CornerBytes * k;
        // Each corner takes 8 bytes, of which the last two are not read.
        record.Corners.push_back({LoadI16Le(at), LoadI16Le(at + 2), LoadI16Le(at + 4)});
    }

    const std::uint32_t count = LoadU32Le(bytes + triangles);
    const std::uint32_t first = AddOffset(triangles, 4);
    // Tested before the reserve, so a huge stored count is refused instead of asking for that much
    // memory.
    if (!Fits(length, first, TriangleBytes * count))
        return FError("a battle stage's floor triangles run past its record");
    record.Triangles.reserve(count);
    for (std::uint64_t j = 0; j < count; ++j)
    {
        const FStageFloorTriangle triangle = LoadTriangle(bytes + first + TriangleBytes * j);
        // Neighbours are held against the full count, not the triangles read so far, as a triangle
        // may name one that comes later in the list.
        if (!NamesItsCornersAndNeighbours(triangle, cornerCount, count))
            return FError("a battle stage's floor triangle names a corner or a neighbour it does not have");
        record.Triangles.push_back(triangle);
    }
    return std::nullopt;
}

// Follows two levels of offsets: entry starts count from the archive, and the four table starts
// count from entry 0's block. What it stores is already converted to offsets from the record's
// start.
FOptionalError ReadArchive(const std::uint8_t* bytes, std::uint32_t length, FBattleStageRecord& record)
{
    const std::uint32_t archive = LoadU32Le(bytes + FBattleStageRecord::ArchiveField);
    if (archive > length || !Fits(length, archive, 4))
        return FError("a battle stage's archive lies past its record");
    const std::uint32_t entries = LoadU32Le(bytes + archive);
    const std::uint32_t starts = AddOffset(archive, 4);
    // Entry 0 is read without a further test, and entries - 1 below would wrap for 0, so an empty
    // archive has to be refused here.
    if (entries == 0 || !Fits(length, starts, ArchiveEntryBytes * entries))
        return FError("a battle stage's archive lies past its record");

    const std::uint32_t block = AddOffset(archive, LoadU32Le(bytes + starts));
    if (block > length || !Fits(length, block, BlockBytes))
        return FError("a battle stage's obstacles and scrolls lie past its record");
    std::array<std::uint32_t, 4> tables{};
    for (std::size_t k = 0; k < tables.size(); ++k)
    {
        // With the archive at 2,000, an entry 0 start of 12 puts the block at 2,012, and a table
        // start of 16 in it leads to 2,028.
        tables[k] = AddOffset(block, LoadU32Le(bytes + block + 4 * k));
        if (tables[k] > length || !Fits(length, tables[k], TableCountBytes))
            return FError("a battle stage's obstacles or scrolls lie past its record");
    }

    const std::uint32_t obstacles = tables[0];
    if (!Fits(length, obstacles, TableCountBytes))
        return FError("a battle stage's obstacles run past its record");
    const std::uint16_t obstacleCount = LoadU16Le(bytes + obstacles);
    const std::uint32_t firstObstacle = AddOffset(obstacles, static_cast<std::uint32_t>(TableCountBytes));
    if (!Fits(length, firstObstacle, ObstacleBytes * obstacleCount))
        return FError("a battle stage's obstacles run past its record");
    record.Obstacles.reserve(obstacleCount);
    for (std::uint64_t k = 0; k < obstacleCount; ++k)
    {
        const std::uint8_t* at = bytes + firstObstacle + ObstacleBytes * k;
        record.Obstacles.push_back({LoadI16Le(at), LoadI16Le(at + 2), LoadI16Le(at + 4)});
    }
    // The loop above has tested only the first two bytes of each table, so code that reads on from
    // these offsets needs its own range check.
    record.ScrollTables = {tables[1], tables[2], tables[3]};

    record.Sequences.reserve(entries - 1);
    // Entry 0 was the block above, so archive entry i becomes Sequences[i - 1]: an archive of 4
    // entries gives 3 sequences.
    for (std::uint32_t i = 1; i < entries; ++i)
    {
        const std::uint32_t sequence = AddOffset(archive, LoadU32Le(bytes + starts + ArchiveEntryBytes * i));
        if (sequence > length || !Fits(length, sequence, TableCountBytes))
            return FError("a battle stage's sequence lies past its record");
        record.Sequences.push_back(sequence);
    }
    return std::nullopt;
}

} // namespace

TResult<FBytes> ReadStageDirectoryFile(const FIso9660& disc, const FDiscFileIndex& index, std::int64_t file)
{
    // Tested before narrowing, since a number past 32 bits would otherwise turn into some other
    // file's. The error still names the number asked for.
    const bool nameable = file >= 1 && file <= std::numeric_limits<std::int32_t>::max();
    const FDiscFileRecord* record =
        nameable ? index.Find(BattleStageDirectory, static_cast<std::int32_t>(file)) : nullptr;
    if (!record || record->Size <= 0)
        return MakeError("the disc lacks file ", file, " of the stages' directory");
    return ReadIndexedFile(disc, *record);
}

TResult<FBattleStageModel> ReadBattleStageModel(FByteSpan bytes)
{
    TResult<FGearModelPack> pack = ParseGearModelPack(bytes);
    if (!pack)
        return MakeError("a battle stage's model: ", pack.Error());
    // Section 4 exists only when the count is at least 5. The size test stands first because it
    // also guards the load of the count.
    if (bytes.size() < BoneSectionField + 4 || LoadU32Le(bytes.data()) < BoneSection + 1)
        return FError("a battle stage's model has no section placing its bones");
    const std::uint64_t places = LoadU32Le(bytes.data() + BoneSectionField);
    // The file's bone section gives no count here; the parsed skeleton does. Ten bones need 80
    // bytes, and a skeleton without bones gives an empty list.
    const std::uint64_t bones = pack->Skeleton.size();
    if (!RangeInside(bytes.size(), places, BonePlaceBytes * bones))
        return FError("a battle stage's bone places run past its model");

    FBattleStageModel model;
    model.BonePlaces.reserve(bones);
    for (std::uint64_t b = 0; b < bones; ++b)
    {
        const std::uint8_t* at = bytes.data() + places + BonePlaceBytes * b;
        model.BonePlaces.push_back({LoadI16Le(at), LoadI16Le(at + 2), LoadI16Le(at + 4), LoadI16Le(at + 6)});
    }
    model.Pack = std::move(*pack);
    return model;
}

TResult<FBattleStageRecord> ReadBattleStageRecord(FByteSpan bytes)
{
    // A file under four bytes has no length word to load. It is refused by the first test below,
    // which also keeps the subtraction after it from wrapping. The smallest file accepted has
    // 1,308 bytes: the word and a 1,304-byte record.
    const std::uint64_t length = bytes.size() < LengthWordBytes ? 0 : LoadU32Le(bytes.data());
    if (bytes.size() < LengthWordBytes || length > bytes.size() - LengthWordBytes ||
        length < FBattleStageRecord::MinimumBytes)
        return FError("a battle stage's record is shorter than its fixed part or than its length");

    // The length is at most the file's, which an index record's 32-bit size bounds.
    const auto recordLength = static_cast<std::uint32_t>(length);
    const std::uint8_t* record = bytes.data() + LengthWordBytes;
    FBattleStageRecord result;
    if (FOptionalError error = ReadFloor(record, recordLength, result))
        return std::move(*error);
    if (FOptionalError error = ReadArchive(record, recordLength, result))
        return std::move(*error);
    // Copies just the stated length, leaving out the length word and whatever follows the record
    // in the file, so the stored offsets index Bytes directly.
    result.Bytes.assign(record, record + recordLength);
    return result;
}

TResult<FBattleStageGraphics> LoadBattleStageGraphics(const FIso9660& disc, const FDiscFileIndex& index,
                                                      std::int32_t stage)
{
    if (stage < 0 || stage >= CountBattleStages(index))
        return MakeError("the disc has no battle stage ", stage);
    // Stage 3 owns files 12 and 13. Both files are read before either is parsed, so a missing
    // record file is reported ahead of a fault in the model.
    TResult<FBytes> modelFile = ReadStageDirectoryFile(disc, index, 2 * std::int64_t{stage} + 6);
    if (!modelFile)
        return std::move(modelFile).Error();
    TResult<FBytes> recordFile = ReadStageDirectoryFile(disc, index, 2 * std::int64_t{stage} + 7);
    if (!recordFile)
        return std::move(recordFile).Error();

    TResult<FBattleStageModel> model = ReadBattleStageModel(*modelFile);
    if (!model)
        return MakeError("stage ", stage, ": ", model.Error());
    TResult<FBattleStageRecord> record = ReadBattleStageRecord(*recordFile);
    if (!record)
        return MakeError("stage ", stage, ": ", record.Error());
    return FBattleStageGraphics{std::move(*model), std::move(*record)};
}

} // namespace Varnoth
