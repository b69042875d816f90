// The 3-D enemies of a scene's model entry: the make modes of the slots that share one entry (the only
// one, the first, middle and last of several), later entries that share the entry's model folded in, the
// palette row of each, and entries whose packs the file does not hold.

#include "core/battledraw/SceneModelEntry.h"

#include "core/battledraw/BattleObjects.h"
#include "core/graphics/Mdl.h"

#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/gear/GearFileWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Varnoth::Test::FBattleObjectsFixture;
using Varnoth::Test::FSceneGraphicsSpec;
using Varnoth::Test::MakeBuildableGearMotionPack;

constexpr std::uint8_t NoEntry = 0xFF;
constexpr std::int16_t Column = 576;

// A model pack the objects can make whose primitives are textured triangles, so that their palette rows
// show where each object's textures were placed.
FBytes MakeTexturedModelPack(std::uint32_t seed)
{
    Test::FGearModelPackSpec spec = Test::MakeTestGearModelPackSpec(seed);
    spec.Header.ClothCount = 0;
    spec.Cloths.clear();
    spec.Meshes.clear();
    std::uint8_t kind = 0;
    while (kind < MdlKindCount &&
           !(GetPrimitiveKind(kind).Textured != 0 && GetPrimitiveKind(kind).Vertices == 3))
        ++kind;
    for (Test::FMdlPartSpec& part : spec.Model.Parts)
        for (Test::FMdlGroupSpec& group : part.Groups)
        {
            group.Kind = kind;
            for (Test::FMdlPrimitiveSpec& primitive : group.Primitives)
            {
                primitive.Data.assign(GetPrimitiveKind(kind).DataSize, 0);
                primitive.Data[3] = 0x25; // raw texture: shaded without light
                // The polygon's own page and CLUT words.
                primitive.TextureWords = {0xC4000000u | 0x0123, 0xC8000000u | 0x4567};
            }
        }
    return Test::WriteGearModelPack(spec);
}

// Entry 0 a model with its own packs; entry 1 a model sharing entry 0's; entry 2 a sprite entry whose
// image set offset (0) names nothing; entry 3 a second model with its own packs.
FBattleSceneGraphics MakeGraphics()
{
    FSceneGraphicsSpec spec;
    spec.Entries.push_back(
        {.Data = MakeBuildableGearMotionPack(4), .Images = MakeTexturedModelPack(4), .ModelFlag = 1});
    spec.Entries.push_back({.ModelFlag = 1, .ImageSetOffset = 0});
    spec.Entries.push_back({.ImageSetOffset = 0});
    spec.Entries.push_back(
        {.Data = MakeBuildableGearMotionPack(6), .Images = MakeTexturedModelPack(6), .ModelFlag = 1});
    TResult<FBattleSceneGraphics> graphics = ParseBattleSceneGraphics(Test::BuildSceneGraphics(spec));
    if (!graphics)
        ADD_FAILURE() << graphics.ErrorText();
    return graphics ? std::move(*graphics) : FBattleSceneGraphics{};
}

// Slot bytes 3-10 as given, the party's slots naming no entry.
std::array<std::uint8_t, 11> SlotBytes(const std::array<std::uint8_t, 8>& enemies)
{
    std::array<std::uint8_t, 11> bytes{NoEntry, NoEntry, NoEntry};
    std::copy(enemies.begin(), enemies.end(), bytes.begin() + 3);
    return bytes;
}

FSceneModelResult Result(std::vector<std::uint8_t> slots, std::uint8_t error = 0)
{
    FSceneModelResult result;
    std::copy(slots.begin(), slots.end(), result.Slots.begin());
    result.Count = static_cast<std::int32_t>(slots.size());
    result.Error = error;
    return result;
}

// The palette rows of an object's textured primitives (bits 6-14 of their CLUT words).
std::vector<std::int32_t> PaletteRows(const FBattleObject& object)
{
    std::vector<std::int32_t> rows;
    if (object.RelitParts != nullptr)
        for (const FModelLitPart& part : *object.RelitParts)
            for (const std::uint32_t word : part.TextureWords)
                if (word != 0)
                    rows.push_back(static_cast<std::int32_t>((word >> 22) & 0x1FF));
    return rows;
}

TEST(SceneModelEntryTests, TheSlotsOfOneEntryShareItsModelInTurn)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Entry;
        std::array<std::uint8_t, 8> Enemies; // slots 3-10
        std::vector<std::uint8_t> Made;
        std::array<std::uint8_t, 8> EnemiesAfter;
    };
    constexpr std::uint8_t N = NoEntry;
    const FCase cases[] = {
        {"three slots: first, middle, last",
         0,
         {0, N, 0, N, N, 0, N, N},
         {3, 5, 8},
         {0, N, 0, N, N, 0, N, N}},
        {"two slots: first and last", 0, {N, N, N, N, 0, N, N, 0}, {7, 10}, {N, N, N, N, 0, N, N, 0}},
        {"a single slot", 0, {N, N, N, N, 0, N, N, N}, {7}, {N, N, N, N, 0, N, N, N}},
        {"the sharing model entry's slots fold in, the sprite entry's stay",
         0,
         {1, 0, 2, 1, N, 3, N, N},
         {3, 4, 6},
         {0, 0, 2, 0, N, 3, N, N}},
        {"a later entry of its own packs", 3, {0, 3, N, N, N, N, N, 3}, {4, 10}, {0, 3, N, N, N, N, N, 3}},
    };
    const FBattleSceneGraphics graphics = MakeGraphics();
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleObjectsFixture f;
        std::array<std::uint8_t, 11> bytes = SlotBytes(c.Enemies);
        EXPECT_EQ(LoadSceneModelEntry(f.Objects, graphics, c.Entry, Column, bytes), Result(c.Made));
        EXPECT_EQ(bytes, SlotBytes(c.EnemiesAfter));
        ASSERT_FALSE(f.Objects.HasFault()) << f.Objects.Fault().value_or("");

        // One motion record and one model for all; the last one let the kept model go.
        ASSERT_EQ(f.Objects.MotionRecords.size(), 1u);
        EXPECT_EQ(f.Objects.LastModel, nullptr);
        const FObjectSlot& first = f.Objects.Slots[c.Made[0]];
        for (std::size_t m = 0; m < c.Made.size(); ++m)
        {
            SCOPED_TRACE(m);
            const std::int32_t k = c.Made[m];
            const FObjectSlot& object = f.Objects.Slots[static_cast<std::size_t>(k)];
            ASSERT_TRUE(object.IsInUse());
            EXPECT_EQ(object->Parts, first->Parts);
            EXPECT_EQ(object->Motion, &f.Objects.MotionRecords[0]);
            EXPECT_EQ(object->OwnsMotion, 0);
            // The first uploads the textures and keeps its place; the others find them in place.
            const FModelPlacement placement =
                m == 0 ? FModelPlacement{Column, 256, 0, static_cast<std::int16_t>(448 + k)}
                       : FModelPlacement{-1, 0, 0, 0};
            EXPECT_EQ(object->Placement, placement);
            const std::vector<std::int32_t> rows = PaletteRows(*object);
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows, std::vector<std::int32_t>(rows.size(), 448 + k - static_cast<std::int32_t>(m)));
        }
        for (std::size_t k = 3; k <= 10; ++k)
            EXPECT_EQ(f.Objects.Slots[k].IsInUse(),
                      std::count(c.Made.begin(), c.Made.end(), static_cast<std::uint8_t>(k)) == 1)
                << k;
    }
}

TEST(SceneModelEntryTests, EntriesWithoutPacksInTheFileSetTheErrorFlag)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Entry;
        std::function<void(FBattleSceneGraphics&)> Change;
        FSceneModelResult Expected;
    };
    const auto setOffsets = [](std::size_t entry, std::uint32_t data, std::uint32_t images)
    {
        return [=](FBattleSceneGraphics& g)
        {
            StoreU32Le(g.Entries[entry].Record.data(), data);
            StoreU32Le(g.Entries[entry].Record.data() + 4, images);
        };
    };
    const auto same = [](FBattleSceneGraphics&) {};
    const FCase cases[] = {
        {"data at the kept data's end", 0,
         [](FBattleSceneGraphics& g) { StoreU32Le(g.Entries[0].Record.data(), g.KeptDataEnd); },
         Result({}, 1)},
        {"the model pack at the file's end", 0,
         [](FBattleSceneGraphics& g)
         { StoreU32Le(g.Entries[0].Record.data() + 4, static_cast<std::uint32_t>(g.Bytes.size())); },
         Result({}, 1)},
        {"kept data past the file", 0,
         [](FBattleSceneGraphics& g) { g.KeptDataEnd = static_cast<std::uint32_t>(g.Bytes.size()) + 1; },
         Result({}, 1)},
        {"a data offset that names nothing", 0, setOffsets(0, 7, 0x40), Result({}, 1)},
        {"a shared model's entry asked for itself", 1, same, Result({}, 1)},
        {"an entry the file lacks", 5, same, Result({}, 1)},
        {"entry 8, past those with models", 8, same, Result({})},
        {"a negative entry", -1, same, Result({})},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBattleSceneGraphics graphics = MakeGraphics();
        c.Change(graphics);
        FBattleObjectsFixture f;
        std::array<std::uint8_t, 11> bytes =
            SlotBytes({static_cast<std::uint8_t>(c.Entry), NoEntry, static_cast<std::uint8_t>(c.Entry)});
        const std::array<std::uint8_t, 11> before = bytes;
        EXPECT_EQ(LoadSceneModelEntry(f.Objects, graphics, c.Entry, Column, bytes), c.Expected);
        EXPECT_EQ(bytes, before);
        EXPECT_FALSE(f.Objects.HasFault()) << f.Objects.Fault().value_or("");
        EXPECT_TRUE(f.Objects.MotionRecords.empty());
        for (std::size_t k = 3; k <= 10; ++k)
            EXPECT_FALSE(f.Objects.Slots[k].IsInUse()) << k;
    }
}

} // namespace
} // namespace Varnoth
