// The known sprite sections of the field's gears, and the readers of a sprite's animation tables that the
// gear performers take motion kinds and frame durations from.

#include "core/fielddraw/GearPerformers.h"

#include "core/base/Checksums.h"
#include "core/field/FieldSession.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteFile.h"

#include <algorithm>
#include <functional>

namespace Varnoth
{
namespace
{

using FMotionKinds = std::array<std::uint8_t, 11>;

constexpr FMotionKinds Kinds(std::uint8_t k0, std::uint8_t k1, std::uint8_t k2 = 1, std::uint8_t k3 = 1,
                             std::uint8_t k4 = 1, std::uint8_t k9 = 1) noexcept
{
    return {k0, k1, k2, k3, k4, 1, 1, 1, 1, k9, 1};
}

constexpr FMotionKinds AllKinds(std::uint8_t k) noexcept
{
    return {k, k, k, k, k, k, k, k, k, k, k};
}

// A row of a battle scene's model entry, or of a gear of the Battle program's table, that takes its poses
// from a pose kind of its own.
constexpr FKnownGearSprite PosedRow(std::uint8_t source, std::int16_t gear, std::int16_t variant,
                                    std::int8_t poseKind, float blend, const FMotionKinds& kinds,
                                    std::uint8_t extraPose = 0) noexcept
{
    FKnownGearSprite row;
    row.Source = source;
    row.Gear = gear;
    row.Variant = variant;
    row.PoseKind = poseKind;
    row.Blend = blend;
    row.MotionKinds = kinds;
    row.ExtraPose = extraPose;
    return row;
}

// A party member's gear sprite: the gear comes from the party's gear byte, the poses from the gear table.
constexpr FKnownGearSprite PartyRow(std::int16_t gear, const FMotionKinds& kinds) noexcept
{
    FKnownGearSprite row;
    row.Gear = gear;
    row.MotionKinds = kinds;
    row.PartyGear = 1;
    return row;
}

// A gear drawn bent at two joints, its height measured over a span of the sprite.
constexpr FKnownGearSprite BentRow(std::int16_t gear, std::int16_t first, std::int16_t second,
                                   std::int16_t angle, std::int8_t high, std::int8_t low) noexcept
{
    FKnownGearSprite row;
    row.Gear = gear;
    row.PoseKind = 0;
    row.MotionKinds = AllKinds(1);
    row.BendJoints = {first, second};
    row.BendAngle = angle;
    row.SpanHigh = high;
    row.SpanLow = low;
    return row;
}

constexpr std::array<std::int16_t, 15> PartyGears{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};

constexpr std::array<FKnownGearSprite, KnownGearSpriteCount> MakeBuiltInRows() noexcept
{
    std::array<FKnownGearSprite, KnownGearSpriteCount> rows{
        PosedRow(1, 16, 0, 6, 0.5f, Kinds(1, 2, 4)),
        PosedRow(1, 9, 1, 6, 0.1f, Kinds(1, 2)),
        PosedRow(0, 17, 0, 6, 0.8f, Kinds(1, 2, 3, 4, 1, 4)),
        PosedRow(1, 34, 0, 6, 0.3f, Kinds(1, 2, 3)),
        PosedRow(1, 43, 0, 6, 0.8f, Kinds(1, 2)),
        PosedRow(1, 43, 0, 6, 0.9f, Kinds(1, 2, 3, 4, 1, 4)),
        PosedRow(1, 54, 0, 6, 0.4f, AllKinds(1)),
        PosedRow(1, 54, 0, 6, 0.4f, Kinds(1, 3)),
        PosedRow(1, 54, 1, 1, 0.8f, AllKinds(1)),
        PosedRow(1, 54, 2, 1, 0.8f, AllKinds(1)),
        PosedRow(1, 54, 2, 1, 0.8f, Kinds(1, 2)),
        PosedRow(1, 54, 3, 1, 0.8f, AllKinds(1)),
        PosedRow(1, 20, 0, 1, 1.0f, Kinds(1, 2)),
        PosedRow(1, 20, 1, 1, 1.0f, Kinds(1, 2)),
        PosedRow(1, 65, 1, 6, 0.9f, AllKinds(5)),
        PosedRow(1, 61, 0, 6, 0.6f, Kinds(1, 2, 4, 4)),
        PosedRow(1, 9, 0, 4, 0.5f, Kinds(1, 2, 3)),
        PosedRow(1, 21, 1, 4, 1.0f, Kinds(1, 2, 2, 2, 6), 17),
        PosedRow(1, 21, 0, 1, 1.0f, Kinds(5, 6), 17),
    };
    for (std::size_t i = 0; i < PartyGears.size(); ++i)
        rows[19 + i] = PartyRow(PartyGears[i], AllKinds(1));
    rows[34] = PartyRow(2, Kinds(1, 2));
    rows[35] = PartyRow(14, Kinds(1, 2));
    rows[36] = BentRow(1, 6, 15, 100, 62, -7);
    rows[37] = BentRow(8, 15, 24, 100, 64, 7);
    rows[38] = BentRow(11, 6, 16, 100, 65, -1);
    rows[39] = BentRow(7, 31, 34, 90, 0, 0);
    return rows;
}

constexpr std::array<FKnownGearSprite, KnownGearSpriteCount> BuiltInRows = MakeBuiltInRows();

// Where sequence n's record lies: the table plus the sequence's offset word. Offsets stay 64-bit, so no
// table near the end of the 32-bit range wraps back into the file.
std::uint64_t SequenceRecord(const FSpriteAnimationBytes& a, std::int32_t sequence) noexcept
{
    const std::uint64_t table = a.SequenceTable;
    return table +
           a.File->U16(table + 2 * static_cast<std::uint64_t>(static_cast<std::int64_t>(sequence)) + 2);
}

// The first frame of direction list k of the record at `record`.
std::int32_t ListFirstFrame(const FSpriteAnimationBytes& a, std::uint64_t record, std::uint64_t k) noexcept
{
    std::uint64_t c = record + 2 * k + 4;
    c += a.File->U16(c);
    return a.File->U8(c) | ((a.File->U8(c + 1) & 1) << 8);
}

// Byte 3 of the frame's record: the frame's duration.
std::int32_t FrameDuration(const FSpriteAnimationBytes& a, std::int32_t frame) noexcept
{
    const std::uint64_t table = a.FrameTable;
    return a.File->U8(table + a.File->U16(table + 2 * static_cast<std::uint64_t>(frame)) + 3);
}

// The first frames' durations of the sequence's directions: 1, 3, 5 or 1 by its direction mode.
std::size_t DirectionDurations(const FSpriteAnimationBytes& a, std::int32_t sequence,
                               std::array<std::int32_t, 5>& durations) noexcept
{
    constexpr std::array<std::size_t, 4> Directions{1, 3, 5, 1};
    const std::uint64_t record = SequenceRecord(a, sequence);
    const std::size_t count = Directions[a.File->U8(record) & 3];
    for (std::size_t i = 0; i < count; ++i)
        durations[i] = FrameDuration(a, ListFirstFrame(a, record, i));
    return count;
}

} // namespace

std::span<const FKnownGearSprite> BuiltInKnownGearSprites() noexcept
{
    return BuiltInRows;
}

std::uint64_t KnownGearSpriteKey(FByteSpan section) noexcept
{
    if (section.size() < 20)
        return 0;
    const std::uint64_t length = std::min<std::uint64_t>(section.size(), LoadU32Le(section.data() + 16));
    return HashKey64(section.first(static_cast<std::size_t>(length)));
}

const FKnownGearSprite* FindKnownGearSprite(std::span<const FKnownGearSprite> rows,
                                            std::uint64_t key) noexcept
{
    for (const FKnownGearSprite& row : rows)
        if (row.Key && *row.Key == key)
            return &row;
    return nullptr;
}

std::optional<FSpriteAnimationBytes> SpriteAnimationOf(const FSprite& sprite) noexcept
{
    const FSequenceBinding* binding = sprite.ActiveBinding();
    if (binding == nullptr || binding->File == nullptr)
        return std::nullopt;
    return FSpriteAnimationBytes{binding->File, binding->AnimationTable, binding->FrameTable};
}

std::uint32_t SequenceDataStart(const FSpriteAnimationBytes& a, std::int32_t sequence) noexcept
{
    if (a.File == nullptr)
        return 0;
    const std::uint64_t record = SequenceRecord(a, sequence);
    return static_cast<std::uint32_t>(record + a.File->U16(record + 2) + 2);
}

std::int32_t SequenceFirstFrame(const FSpriteAnimationBytes& a, std::int32_t sequence,
                                std::int32_t k) noexcept
{
    if (a.File == nullptr)
        return 0;
    return ListFirstFrame(a, SequenceRecord(a, sequence),
                          static_cast<std::uint64_t>(static_cast<std::int64_t>(k)));
}

std::int32_t AverageFrameDuration(const FSpriteAnimationBytes& a, std::int32_t sequence) noexcept
{
    if (a.File == nullptr)
        return 0;
    std::array<std::int32_t, 5> durations{};
    const std::size_t count = DirectionDurations(a, sequence, durations);
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += durations[i];
    return sum / static_cast<std::int32_t>(count);
}

std::int32_t MinFrameDuration(const FSpriteAnimationBytes& a) noexcept
{
    std::int32_t smallest = 255;
    if (a.File == nullptr)
        return smallest;
    std::array<std::int32_t, 5> durations{};
    const std::size_t count = DirectionDurations(a, 0, durations);
    for (std::size_t i = 0; i < count; ++i)
        smallest = std::min(smallest, durations[i]);
    return smallest;
}

const FKnownGearSprite* FGearPerformers::KnownSpriteOf(const FFieldSession& session, const FSprite& sprite)
{
    const FByteSpan container = session.Map != nullptr ? FByteSpan(session.Map->SpriteSection) : FByteSpan();
    // A new map: the cache holds one unkeyed place per section the container names, up to the first whose
    // offset slot lies past it and at most as many as the map's sprites can use.
    if (KnownSpritesSerial != std::int64_t{session.EntryCount})
    {
        KnownSprites.clear();
        KnownSpritesSerial = session.EntryCount;
        if (container.size() >= 4)
        {
            const std::uint64_t slots = (container.size() - 4) / 4;
            const std::uint64_t count =
                std::min<std::uint64_t>({LoadU32Le(container.data()), slots, KnownGearSpriteSections});
            KnownSprites.resize(static_cast<std::size_t>(count));
        }
    }

    // The sprite's file record must be one of the session's, compared as addresses (the record may be the
    // party's or another array's).
    const FSpriteFile* file = sprite.OwnFile;
    const std::less<const FSpriteFile*> before;
    if (file == nullptr || session.SpriteFiles.empty() || before(file, session.SpriteFiles.data()) ||
        !before(file, session.SpriteFiles.data() + session.SpriteFiles.size()))
        return nullptr;
    const auto index = static_cast<std::size_t>(file - session.SpriteFiles.data());
    if (index >= KnownSprites.size())
        return nullptr;

    std::optional<const FKnownGearSprite*>& cached = KnownSprites[index];
    if (!cached)
    {
        const std::uint64_t offset = LoadU32Le(container.data() + 4 + 4 * index);
        cached = offset < container.size()
                     ? FindKnownGearSprite(
                           KnownRows, KnownGearSpriteKey(container.subspan(static_cast<std::size_t>(offset))))
                     : nullptr;
    }
    return *cached;
}

} // namespace Varnoth
