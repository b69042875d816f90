// The gear performers' prepare steps over any sprite files and sprites on the performers' fixed gear disc:
// field actors (any actor number, file record, gear byte, state and animation words, flag byte, colours
// and place), the party's sprite slots and their codes, known rows keyed from the map's sections, any
// text-code options and character 1's gear byte, any sprite transform and scenery scroll; world-map gears
// of any request; frames, Clear and new map entries between them. After every operation the sets hold
// what they count (at most eight models each, no fault kept), at most 24 texture places are in use, every
// ready entry has a pose set and a slot model of its set; a field gear that answers true is drawn this
// frame, at a finite, non-negative scale unless a world-map request of its key drew it first.
//
// Input layout: fuzz/GearPerformerInput.h.

#include "core/base/Bytes.h"
#include "core/field/FieldSession.h"
#include "core/fielddraw/GearPerformers.h"
#include "core/fielddraw/PartySprites.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/Vram.h"
#include "core/state/GameState.h"
#include "fuzz/FuzzReader.h"
#include "fuzz/GearFuzzing.h"
#include "fuzz/GearPerformerInput.h"
#include "tests/support/fielddraw/GearPerformerFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <bit>
#include <cmath>
#include <memory>
#include <set>

using namespace Varnoth;

namespace
{

constexpr int MaxOperations = 48;

struct FPrepareWorld
{
    FPrepareWorld()
        : Session(FFieldEnvironment{}),
          Party(Test::GearPerformerDisc().Disc, Test::GearPerformerDisc().Index),
          Table(Test::MakeTestArctangentTable())
    {
        Session.Map = std::make_unique<FFieldMap>();
        Session.State.ActorScripts.resize(GearPerformerFuzzActors);
        Session.Environment.PartySprites = &Party;
    }

    FFieldSession Session;
    FPartySprites Party;
    FGameState Game;
    FTextCodeOptions Options;
    FArctangentTable Table;
    FVram Vram;
    FSpriteFile Loose;
    FSprite Sprite;
};

FSpriteFile FileOf(const FBytes& bytes)
{
    FSpriteFile file;
    file.Bytes = bytes;
    file.AnimationTable = file.U32(4);
    file.FrameTable = file.U32(8);
    file.Palettes = file.U32(12);
    return file;
}

// The rows of the map's first four entries: a gear of the table, a scene's model, a party gear and a gear
// bent at two joints.
std::vector<FKnownGearSprite> RowsOf(const FBytes& container, std::uint32_t gear)
{
    std::vector<FKnownGearSprite> rows;
    for (std::size_t entry = 0; entry < 4 && container.size() >= 8 + 4 * entry; ++entry)
    {
        const std::uint64_t offset = LoadU32Le(container.data() + 4 + 4 * entry);
        if (offset >= container.size())
            continue;
        FKnownGearSprite row =
            Test::GearPerformerRow(entry == 1 ? 1 : 0, entry == 1 ? Test::GearPerformerFirstScene
                                                                  : static_cast<std::int16_t>(gear % 20));
        if (entry == 2)
            row.PartyGear = 1;
        if (entry == 3)
        {
            row.BendJoints = {1, 2};
            row.BendAngle = 100;
            row.SpanHigh = 60;
            row.SpanLow = -7;
        }
        row.MotionKinds = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 0};
        row.Key = KnownGearSpriteKey(FByteSpan(container).subspan(static_cast<std::size_t>(offset)));
        rows.push_back(row);
    }
    return rows;
}

void ReadSprite(FFuzzReader& in, FPrepareWorld& world)
{
    FSprite& sprite = world.Sprite;
    const std::uint32_t selector = in.Byte() % 8;
    const FSpriteFile* file = &world.Loose;
    if (selector < 4 && selector < world.Session.SpriteFiles.size())
        file = &world.Session.SpriteFiles[selector];
    else if (selector >= 4 && selector < 7)
        file = &world.Party.Slots[selector - 4];
    sprite.OwnFile = file;
    sprite.OwnBinding.File = file;
    sprite.OwnBinding.AnimationTable = file->AnimationTable;
    sprite.OwnBinding.FrameTable = file->FrameTable;
    sprite.Binding = FBindingLink{&sprite.OwnBinding, {}, false};
    sprite.BuildFlags = in.Long();
    sprite.AnimFlags = in.Long();
    sprite.GearFlags = static_cast<std::uint8_t>(in.Byte());
    sprite.Frame = static_cast<std::uint16_t>(in.Word());
    sprite.Red = static_cast<std::uint8_t>(in.Byte());
    sprite.Green = static_cast<std::uint8_t>(in.Byte());
    sprite.Blue = static_cast<std::uint8_t>(in.Byte());
    sprite.X = in.Signed();
    sprite.Y = in.Signed();
    sprite.Z = in.Signed();
    sprite.Floor = static_cast<std::int16_t>(in.Word());
}

void CheckSets(const FGearPerformers& performers)
{
    FuzzCheck(performers.TexturePlacesUsed >= 0 && performers.TexturePlacesUsed <= PerformerTexturePlaces);
    for (const FPerformerModelSet& set : performers.ModelSets)
    {
        FuzzCheck(!set.Models->HasFault());
        FuzzCheck(set.Models->Uploads.empty());
        std::int32_t occupied = 0;
        for (std::int32_t n = 0; n < GearModelSlotCount; ++n)
            occupied += set.Models->Slot(n) != nullptr ? 1 : 0;
        FuzzCheck(occupied == set.Models->LoadedCount && occupied <= GearModelsLoadedLimit);
    }
    for (const FGearPerformerEntry& entry : performers.Entries)
    {
        if (entry.NotReady != 0)
            continue;
        FuzzCheck(entry.PoseSet != nullptr && entry.ModelSet >= 0 &&
                  static_cast<std::size_t>(entry.ModelSet) < performers.ModelSets.size());
        FuzzCheck(performers.ModelSets[static_cast<std::size_t>(entry.ModelSet)].Models->Slot(entry.Slot) !=
                  nullptr);
        FuzzCheck(performers.SlotIdOf(entry.Key) == 10 * entry.ModelSet + 10 + entry.Slot);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FPrepareWorld world;
    FGearPerformerFuzzInput input = SplitGearPerformerFuzzInput({data, size}, GearPerformerPrepareFuzzFiles);
    FFuzzReader in{input.Stream.data(), input.Stream.size()};
    FFieldSession& session = world.Session;

    session.Map->SpriteSection = input.Section;
    session.SpriteFiles.clear();
    for (const FBytes& file : input.Files)
        session.SpriteFiles.push_back(FileOf(file));
    ++session.EntryCount;
    world.Options = {static_cast<std::uint8_t>(in.Byte()), static_cast<std::uint8_t>(in.Byte()),
                     static_cast<std::uint8_t>(in.Byte()), static_cast<std::uint8_t>(in.Byte())};
    world.Game = FGameState{};
    SetCharacterByte(world.Game, 1, static_cast<std::uint8_t>(in.Byte()));
    const std::uint32_t switches = in.Byte();
    session.State.GameState = (switches & 1) != 0 ? &world.Game : nullptr;
    session.State.TextCodeOptions = (switches & 1) != 0 ? &world.Options : nullptr;
    session.State.ArctanTable = (switches & 2) != 0 ? &world.Table : nullptr;
    for (std::size_t k = 0; k < world.Party.Slots.size(); ++k)
    {
        world.Party.SlotCodes[k] = static_cast<std::int32_t>(in.Byte());
        world.Party.Slots[k] = FileOf(input.Files[k]);
    }
    FFixedTransform transform = FFixedTransform::Identity();
    for (int row = 0; row < 3; ++row)
        transform.At(row, 1) = static_cast<std::int16_t>(in.Word());
    session.State.Screen.SceneryScrollMode = static_cast<std::uint8_t>(in.Byte());
    session.State.Screen.SceneryScroll = {static_cast<std::int16_t>(in.Word()), 0,
                                          static_cast<std::int16_t>(in.Word())};

    const std::vector<FKnownGearSprite> rows = RowsOf(input.Section, in.Byte());
    const Test::FOpenedGameDisc& disc = Test::GearPerformerDisc();
    FGearPerformers performers(&disc.Disc, &disc.Index, rows);
    // The keys a world-map request drew since the last frame began: field actors share the key space.
    std::set<std::int32_t> worldMapDrawn;

    for (int op = 0; op < MaxOperations && !in.Empty(); ++op)
    {
        switch (in.Byte() % GearPerformerPrepareOperation::Count)
        {
        case GearPerformerPrepareOperation::Frame:
            performers.BeginFrame();
            worldMapDrawn.clear();
            break;
        case GearPerformerPrepareOperation::Field:
        {
            const auto actor = static_cast<std::int32_t>(static_cast<std::int8_t>(in.Byte()));
            const std::uint32_t gear = in.Byte();
            ReadSprite(in, world);
            const bool drawn = PrepareFieldGearPerformer(
                performers, session, actor, world.Sprite, transform, world.Vram,
                gear == 255 ? std::nullopt
                            : std::optional<std::int32_t>(static_cast<std::int32_t>(gear) - 4));
            if (drawn)
            {
                const FGearPerformerEntry* entry = performers.FindEntry(actor);
                FuzzCheck(entry != nullptr && entry->DrawnThisFrame != 0 && entry->NotReady == 0);
                // An entry a world-map request drew first this frame keeps that request's scale.
                if (!worldMapDrawn.contains(actor))
                {
                    FuzzCheck(std::isfinite(entry->Scale) && entry->Scale >= 0.0f);
                    FuzzCheck(std::isfinite(entry->HeightOffset));
                }
            }
            break;
        }
        case GearPerformerPrepareOperation::WorldMap:
        {
            const auto key = static_cast<std::int32_t>(in.Byte());
            FGearPerformerRequest request;
            request.Gear = static_cast<std::int16_t>(in.Word());
            for (std::uint8_t& option : request.Options)
                option = static_cast<std::uint8_t>(in.Byte());
            request.Moving = static_cast<std::uint8_t>(in.Byte());
            for (std::int32_t& axis : request.Position)
                axis = in.Signed();
            request.GroundHeight = static_cast<std::int16_t>(in.Word());
            request.Facing = static_cast<std::int16_t>(in.Word());
            request.Scale = std::bit_cast<float>(in.Long());
            request.Displacement = {std::bit_cast<float>(in.Long()), std::bit_cast<float>(in.Long())};
            ReadSprite(in, world);
            if (PrepareGearPerformer(performers, key, world.Sprite, request, world.Table, world.Vram))
            {
                FuzzCheck(performers.FindEntry(key)->DrawnThisFrame != 0);
                worldMapDrawn.insert(key);
            }
            break;
        }
        case GearPerformerPrepareOperation::Clear:
            performers.Clear();
            worldMapDrawn.clear();
            FuzzCheck(performers.Entries.empty() && performers.TexturePlacesUsed == 0);
            break;
        case GearPerformerPrepareOperation::NewEntry:
            ++session.EntryCount;
            break;
        case GearPerformerPrepareOperation::Options:
            world.Options = {static_cast<std::uint8_t>(in.Byte()), static_cast<std::uint8_t>(in.Byte()),
                             static_cast<std::uint8_t>(in.Byte()), static_cast<std::uint8_t>(in.Byte())};
            break;
        default:
            break;
        }
        CheckSets(performers);
    }
    return 0;
}
