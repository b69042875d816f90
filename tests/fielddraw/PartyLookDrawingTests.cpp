// The party's looks and the detailed pilots in whole drawn frames: a party actor drawn through its look
// copy at the look slot's places, the stored order drawn only once the formation shows, a riding member
// drawn as a detailed pilot at a quarter of its size with its own file, the pilot persona's file and image
// or the recoloured file, and a recoloured look drawn as a person reviewed it.

#include "core/field/FieldActor.h"
#include "core/field/FieldArchive.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/DetailedPilots.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldSprites.h"
#include "core/fielddraw/PartyLooks.h"
#include "core/fielddraw/PartySprites.h"
#include "core/fielddraw/PilotPersonaSprite.h"
#include "core/fielddraw/SpriteSlots.h"
#include "core/fieldscript/EventScripts.h"
#include "core/formats/PaletteRecolour.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldArchiveWriter.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/fielddraw/DrawnField.h"
#include "tests/support/fielddraw/FrameRaster.h"
#include "tests/support/fielddraw/PilotPersonaFixtures.h"
#include "tests/support/fielddraw/SpriteCopyFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FCharacters = std::array<std::uint8_t, 3>;

constexpr std::uint8_t None = NoPartyMember;
// A map actor that is no party member: it takes sprite file 0 and stands.
constexpr std::int32_t Bystander = -1;
// While riding at this gear mode, character c's pilot is map sprite file 1 + its pilot number.
constexpr std::uint8_t RidingGearMode = 1;
constexpr std::size_t MapSpriteFileCount = 12;

constexpr std::uint16_t Rgb15(int red, int green, int blue) noexcept
{
    return static_cast<std::uint16_t>((red & 31) | ((green & 31) << 5) | ((blue & 31) << 10));
}

// Character c's own sprite file shows one cell of the units CellUnitOf(c) and CellUnitOf(c) + 1, every
// palette colour CellUnitOf(c) | 0x8000; map sprite file f's cell is MapCellUnitOf(f).
constexpr std::uint16_t CellUnitOf(std::int32_t character) noexcept
{
    return static_cast<std::uint16_t>(0x100 * (character + 1));
}
constexpr std::uint16_t MapCellUnitOf(std::size_t file) noexcept
{
    return static_cast<std::uint16_t>(0x1000 + 0x100 * file);
}

// --- Character 1's figure ----------------------------------------------------------------------------------

// A person of 16 x 32 texels: black hair over a pale skin face, an orange-red tunic edged dark red with a
// light orange stripe, an orange belt and sleeves and a pale cream highlight on the chest, dark red
// trousers and grey boots. The oranges and the dark red are what the recolouring turns blue-violet; the
// highlight, the skin, the hair and the boots are not saturated enough to change.
constexpr std::int32_t FigureWidth = 16;
constexpr std::int32_t FigureHeight = 32;
const std::vector<std::uint16_t> FigurePalette = {
    0,                 // 0 transparent
    Rgb15(12, 4, 4),   // 1 dark red: edges and trousers
    Rgb15(28, 6, 2),   // 2 orange-red: the tunic
    Rgb15(30, 14, 2),  // 3 orange: belt and sleeves
    Rgb15(31, 22, 6),  // 4 light orange: the stripe
    Rgb15(31, 29, 24), // 5 pale cream: the highlight
    Rgb15(29, 22, 17), // 6 skin
    Rgb15(5, 4, 4),    // 7 hair
    Rgb15(12, 12, 13), // 8 boots
    0,
    0,
    0,
    0,
    0,
    0,
    0,
};

std::uint16_t FigureTexel(std::int32_t u, std::int32_t v)
{
    if (v < 10)
    {
        const std::int32_t du = 2 * u - 15;
        const std::int32_t dv = 2 * v - 10;
        if (du * du + dv * dv > 81)
            return 0;
        return v < 3 ? 7 : 6;
    }
    if (v < 22)
    {
        if (u >= 1 && u <= 2 && v >= 11 && v <= 19)
            return 3;
        if (u >= 13 && u <= 14 && v >= 11 && v <= 19)
            return 3;
        if (u < 3 || u > 12)
            return 0;
        if (u == 3 || u == 12 || v == 21)
            return 1;
        if (v == 17)
            return 3;
        if (u >= 8 && u <= 10 && v >= 11 && v <= 14)
            return 5;
        if (u >= 5 && u <= 6 && v <= 16)
            return 4;
        return 2;
    }
    if ((u >= 4 && u <= 6) || (u >= 9 && u <= 11))
        return v >= 29 ? 8 : 1;
    return 0;
}

// Character 1's file: 16 animations of the stepping program, whose frame is the figure, standing on its
// anchor.
Support::FSpriteFileSpec FigureSpec()
{
    Support::FSpriteFileSpec spec = Support::SteppingSpriteSpec(16, 0);
    Support::FSpriteCellSpec cell{.Width = FigureWidth, .Height = FigureHeight};
    for (std::int32_t v = 0; v < FigureHeight; ++v)
        for (std::int32_t u = 0; u < FigureWidth; u += 4)
        {
            std::uint16_t unit = 0;
            for (std::int32_t k = 0; k < 4; ++k)
                unit = static_cast<std::uint16_t>(unit | (FigureTexel(u + k, v) << (4 * k)));
            cell.Units.push_back(unit);
        }
    spec.Cells = {cell};
    spec.Frames[0].AreaWidth = FigureWidth / 4;
    spec.Frames[0].AreaHeight = FigureHeight;
    spec.Frames[0].Placements = {Support::FSpritePlacementSpec{.X = -FigureWidth / 2, .Y = -FigureHeight}};
    spec.PaletteSets = {FigurePalette};
    return spec;
}

// --- The world ---------------------------------------------------------------------------------------------

// The party's own sprite files of characters 0 to 10 (character 1's the figure) and map 682 with the
// pilot persona's sprite.
Support::FGameDiscBuilder LookDisc()
{
    Support::FGameDiscBuilder builder;
    for (std::int32_t c = 0; c <= 10; ++c)
        Support::AddPartySpriteFile(
            builder, c,
            Support::WriteSpriteFile(c == 1 ? FigureSpec() : Support::SteppingSpriteSpec(16, CellUnitOf(c)))
                .Bytes);
    Support::AddPilotPersonaMap(
        builder,
        Support::PilotPersonaMapSpec(Support::WriteSpriteFile(Support::PilotPersonaSpriteSpec()).Bytes));
    return builder;
}

Support::FOpenedGameDisc Open(const Support::FGameDiscBuilder& builder)
{
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    return std::move(opened).Value();
}

// The smallest map with an actor per entry, side by side 128 units apart around the start: a party
// member takes its character (SetPartyCharacter) and the player's control, which makes the ones behind
// the leader followers; a bystander takes sprite file 0.
FBytes PartyMapArchive(const std::vector<std::int32_t>& actors)
{
    Support::FFieldArchiveSpec spec = Support::MakeSmallestMapSpec();
    Support::FScriptAssembler code;
    std::vector<FEventScriptEntry> entries;
    spec.Actors.clear();
    for (std::size_t i = 0; i < actors.size(); ++i)
    {
        const std::string prefix = "a" + std::to_string(i) + ".";
        code.Bind(prefix + "init");
        if (actors[i] == Bystander)
            code.Emit("SetModel", {Support::Imm(0)}).Emit("Return").Bind(prefix + "main").Emit("Return");
        else
            code.Emit("SetPartyCharacter", {Support::Imm(actors[i])})
                .Emit("Return")
                .Bind(prefix + "main")
                .Emit("PlayerControl");
        code.Bind(prefix + "other").Emit("Return");
        for (std::int32_t entry = 0; entry < 4; ++entry)
        {
            const std::optional<std::uint16_t> at = code.LabelOffset(prefix + (entry == 0   ? "init"
                                                                               : entry == 1 ? "main"
                                                                                            : "other"));
            if (!at)
                throw std::logic_error("the party map's scripts lack a label");
            entries.push_back({static_cast<std::int32_t>(i), entry, *at});
        }
        const auto x = static_cast<std::uint16_t>(Support::SmallestMapStartX - 64 * (std::ssize(actors) - 1) +
                                                  128 * static_cast<std::int32_t>(i));
        spec.Actors.push_back(
            Support::MakeActorDefinition(FieldDefinitionWithoutModel, 0, x, 0, Support::SmallestMapStartZ));
    }
    const TResult<FBytes> bytecode = code.Finish();
    if (!bytecode)
        throw std::logic_error(std::string(bytecode.ErrorText()));
    const TResult<FBytes> section =
        Support::MakeEventScriptSection(static_cast<std::int32_t>(actors.size()), entries, *bytecode);
    if (!section)
        throw std::logic_error(std::string(section.ErrorText()));
    spec.Sections[FieldArchiveSection::EventScripts] = *section;
    return Support::WriteFieldArchive(spec);
}

struct FWorldSpec
{
    std::vector<std::int32_t> Actors;
    FCharacters Party;
    FTextCodeOptions Options = {};
    FPartyOrder Order = {};
};

// A drawn session of the party map whose party sprites and look files come from the look disc: the party
// slots loaded with the members' own files, the look options and the stored order in the game record,
// the drawing's looks (and the detailed pilots it makes) reading the look disc, since the session's own
// disc holds the map alone. Entered, built and
// running; then each party actor shows its slot's file, playing animation 0, as the actor model system
// binds a walking member's sprite.
struct FLookWorld
{
    explicit FLookWorld(const FWorldSpec& spec)
        : Disc(Open(LookDisc())), Party(Disc.Disc, Disc.Index),
          Field(std::make_unique<Support::FDrawnFieldSession>(PartyMapArchive(spec.Actors)))
    {
        for (std::size_t k = 0; k < 3; ++k)
            if (spec.Party[k] != None)
            {
                if (FOptionalError error = Party.LoadSpriteFile(static_cast<std::int32_t>(k), spec.Party[k]))
                    throw std::runtime_error(error->What());
                Party.SlotCodes[k] = spec.Party[k];
            }
        // The map's sprite files, the pilots' among them.
        Field->Field.Drawing.SpriteFiles.clear();
        for (std::size_t f = 0; f < MapSpriteFileCount; ++f)
            Field->Field.Drawing.SpriteFiles.push_back(Support::SteppingSpriteFile(6, MapCellUnitOf(f)));
        SetPartySlots(Field->Field.Record.State, spec.Party);
        Field->Field.Record.TextCodeOptions = spec.Options;
        Field->Field.Record.PartyOrder = spec.Order;
        Field->Field.Environment.PartySprites = &Party;
        Field->Enter();
        Field->Build();
        Field->Drawing->Disc = &Disc.Disc;
        Field->Drawing->FileIndex = &Disc.Index;
        Field->Drawing->PartyLooks = std::make_unique<FPartyLooks>(&Disc.Disc, &Disc.Index);
        Field->DrawUntilRunning();
        for (std::size_t k = 0; k < 3; ++k)
            if (spec.Party[k] != None)
                Show(State().PartyActors[k], &Party.Slots[k], static_cast<std::int16_t>(32 * k));
    }

    FFieldState& State() { return Field->State(); }
    FFieldDrawing& Drawing() { return *Field->Drawing; }
    const FFieldFrameBuffer& Frame() const { return *Field->Frame; }
    FSprite& SpriteOf(std::int32_t actor)
    {
        FSprite* sprite = Field->Session().ActorModels->SpriteOf(actor);
        if (sprite == nullptr)
            throw std::logic_error("the actor has no sprite");
        return *sprite;
    }

    // The actor's sprite set up over the file by the session's sprite engine as the actor model system sets
    // up a field sprite (32 parts a frame, offsets in eighths, three quarters of its size, the field
    // sprites' weight), where it stood; its cells `column` units into the party sprites' cell area and its
    // palette `row` rows below theirs, showing the first frame of animation 0.
    void Show(std::int32_t actor, const FSpriteFile* file, std::int16_t column = 0, std::int16_t row = 0)
    {
        FSpriteEngine& engine = Field->Session().ActorModels->Engine();
        FSprite& sprite = SpriteOf(actor);
        const std::array<std::int32_t, 3> place{sprite.X, sprite.Y, sprite.Z};
        const std::int16_t floor = sprite.Floor;
        engine.InitSprite(sprite, file, FieldSpritePaletteX,
                          static_cast<std::int16_t>(PartySpritePaletteY + row),
                          static_cast<std::int16_t>(PartySpriteCellX + column), PartySpriteCellY, 0);
        engine.SetPartCapacity(sprite, PartySpritePartCapacity);
        engine.SetOffsetShift(sprite, 3);
        sprite.Scale = 3072;
        sprite.MotionUnit = 8192;
        sprite.X = place[0];
        sprite.Y = place[1];
        sprite.Z = place[2];
        sprite.Floor = floor;
        engine.PlayAnimation(sprite, 0);
        engine.AdvanceWait(sprite);
        engine.BuildPendingFrames();
    }

    // Party member k rides: its actor shows its pilot's map sprite file.
    void Ride(std::size_t k)
    {
        State().GearMode = RidingGearMode;
        const std::optional<std::int32_t> pilot =
            SpriteFileOfPartySlot(State().PartyCharacters[k], RidingGearMode);
        ASSERT_TRUE(pilot.has_value());
        Show(State().PartyActors[k], &Field->Session().SpriteFiles.at(static_cast<std::size_t>(*pilot)));
    }

    void Draw()
    {
        const FOptionalError error = Field->Draw();
        ASSERT_FALSE(error) << error->What();
    }

    // The parts of actor n's first instance of the frame.
    std::vector<FSpriteQuad> PartsOf(std::int32_t actor) const
    {
        std::vector<FSpriteQuad> parts;
        const std::vector<FSpriteInstance>& instances = Frame().SpriteInstances;
        for (std::size_t i = 0; i < instances.size(); ++i)
        {
            if (instances[i].InstanceId != static_cast<std::uint32_t>(actor) * 8)
                continue;
            for (const FFieldSpritePart& part : Frame().SpriteParts)
                if (part.Instance == i)
                    parts.push_back(part.Quad);
            break;
        }
        return parts;
    }

    std::uint16_t TexelAt(std::int32_t x, std::int32_t y)
    {
        return Drawing().Vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
    }

    // Members first: the session and the drawing point at the disc and the party sprites.
    Support::FOpenedGameDisc Disc;
    FPartySprites Party;
    std::unique_ptr<Support::FDrawnFieldSession> Field;
};

// Where a part's texels and palette lie in video memory: the unit and row of its first texel (its page's
// corner moved by its first texel column and row), and its palette's place.
struct FPartPlace
{
    std::int32_t Column = 0;
    std::int32_t Row = 0;
    FClutPosition Clut;

    friend bool operator==(const FPartPlace&, const FPartPlace&) = default;
};

FPartPlace PlaceOf(const FSpriteQuad& quad)
{
    const FTexturePage page = DecodeTexpageWordExtended(quad.Texpage);
    return {page.X + quad.U0 / TexelsPerUnit(page.ColourDepth), page.Y + quad.PartV0,
            DecodeClutWordExtended(quad.Clut)};
}

void PrintTo(const FPartPlace& place, std::ostream* out)
{
    *out << "column " << place.Column << ", row " << place.Row << ", palette (" << place.Clut.X << ", "
         << place.Clut.Y << ")";
}

// --- The look copies ---------------------------------------------------------------------------------------

TEST(PartyLookDrawing, APartyActorIsDrawnThroughItsLookCopyAtItsSlotsPlaces)
{
    // Option A: position 1's character 9 is drawn with character 2's look, in look slot 1.
    FLookWorld world({.Actors = {0, 9, 3}, .Party = {0, 9, 3}, .Options = {1, 0, 0, 0}});
    world.Draw();

    const FSprite& source = world.SpriteOf(1);
    const std::unique_ptr<FSpriteSlot>& slot = world.Drawing().PartyLooks->Slots.Slots[1];
    ASSERT_NE(slot->File, nullptr);
    EXPECT_EQ(slot->File, world.Drawing().PartyLooks->LookFile(2 + 5, false));
    EXPECT_EQ(slot->Sprite.AnimationNumber(), source.AnimationNumber());

    // The instance shows the copy's one part, its cells at (32, 576) and its palette at (320, 513), which
    // hold character 2's cell and colours.
    const std::vector<FSpriteQuad> parts = world.PartsOf(1);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(PlaceOf(parts[0]), (FPartPlace{32, 576, {320, 513}}));
    EXPECT_EQ(world.TexelAt(32, 576), CellUnitOf(2));
    EXPECT_EQ(world.TexelAt(32, 577), CellUnitOf(2) + 1);
    EXPECT_EQ(world.TexelAt(320, 513), CellUnitOf(2) | 0x8000);
    const std::vector<FSpriteInstance>& instances = world.Frame().SpriteInstances;
    const auto instance = std::find_if(instances.begin(), instances.end(),
                                       [](const FSpriteInstance& drawn) { return drawn.InstanceId == 8; });
    ASSERT_NE(instance, instances.end());
    EXPECT_EQ(instance->FieldPosition,
              (std::array<std::int32_t, 3>{source.X >> 16, source.Y >> 16, source.Z >> 16}));

    // The members who keep their looks are drawn with their own sprites, from the party sprites' places.
    for (const std::int32_t actor : {0, 2})
    {
        SCOPED_TRACE(actor);
        const std::vector<FSpriteQuad> own = world.PartsOf(actor);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_LT(PlaceOf(own[0]).Row, 512);
    }
}

TEST(PartyLookDrawing, TheStoredOrderIsDrawnOnlyOnTheEighthFrameOfAnIntactFormation)
{
    // Stored as 5, 3, 4: position 0 shows 5, position 1 shows 3 and position 2 shows 4.
    FPartyOrder order;
    order.Members = {5, 3, 4};
    order.Count = 3;
    FLookWorld world({.Actors = {3, 4, 5}, .Party = {3, 4, 5}, .Order = order});
    ASSERT_FALSE(world.Drawing().CutsceneDetector.InScene);

    // The formation held from the map's first frame: the stored order shows.
    world.Draw();
    ASSERT_EQ(world.PartsOf(0).size(), 1u);
    EXPECT_EQ(PlaceOf(world.PartsOf(0)[0]), (FPartPlace{0, 576, {320, 512}}));

    // A hidden follower breaks the formation: the party is drawn in its slots' order at once.
    world.State().Actors[2].Flags |= FieldActorNoMapModel;
    world.Draw();
    EXPECT_EQ(world.Drawing().PartyFormation.Shown, 0);
    world.State().Actors[2].Flags &= static_cast<std::uint16_t>(~FieldActorNoMapModel);
    for (std::int32_t frame = 1; frame <= 8; ++frame)
    {
        SCOPED_TRACE(frame);
        world.Draw();
        const std::vector<FSpriteQuad> leader = world.PartsOf(0);
        ASSERT_EQ(leader.size(), 1u);
        EXPECT_EQ(PlaceOf(leader[0]).Row >= 512, frame == 8);
    }
    const std::array<std::int32_t, 3> shown{5, 3, 4};
    for (std::size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const std::vector<FSpriteQuad> parts = world.PartsOf(static_cast<std::int32_t>(k));
        ASSERT_EQ(parts.size(), 1u);
        const auto position = static_cast<std::int32_t>(k);
        EXPECT_EQ(PlaceOf(parts[0]), (FPartPlace{32 * position, 576, {320, 512 + position}}));
        EXPECT_EQ(world.TexelAt(32 * position, 576), CellUnitOf(shown[k]));
    }
}

// --- The detailed pilots -----------------------------------------------------------------------------------

TEST(PartyLookDrawing, ARidingMemberIsDrawnAsADetailedPilotAtAQuarterOfItsSize)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Character; // position 1's
        FTextCodeOptions Options;
        FPartPlace Place;                 // where the pilot's part takes its texels and palette
        std::array<std::int32_t, 2> Cell; // a unit of the pilot's cells in video memory, and its value
        std::uint16_t Unit;
        std::uint16_t SecondColour; // the pilot palette's colour 1
    };
    const Support::FSpriteCellSpec figure = FigureSpec().Cells[0];
    const FCase cases[] = {
        {"its own field sprite, in pilot slot 1",
         2,
         {},
         {32, 512, {256, 513}},
         {32, 512},
         CellUnitOf(2),
         CellUnitOf(2) | 0x8000},
        // The persona's part takes the sheet's second page column.
        {"option D: Yzq's sprite at the persona's image",
         0,
         {0, 0, 0, 1},
         {PilotPersonaImageX + 64, PilotPersonaImageY, {256, 513}},
         {PilotPersonaImageX, PilotPersonaImageY},
         Support::PilotPersonaSheetTexel(0, 0),
         0x1234},
        {"option C: the recoloured file, in pilot slot 1",
         1,
         {0, 0, 1, 0},
         {32, 512, {256, 513}},
         {32 + 2, 512 + 15},
         figure.Units[15 * FigureWidth / 4 + 2],
         RecolourColour(FigurePalette[1])},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FLookWorld world({.Actors = {3, c.Character, 4}, .Party = {3, c.Character, 4}, .Options = c.Options});
        world.Ride(1);
        // Without the detailed pilots the member is drawn with its pilot's map sprite (or a look copy of it,
        // where the looks change the position).
        world.Draw();
        const std::vector<FSpriteQuad> small = world.PartsOf(1);
        ASSERT_EQ(small.size(), 1u);

        world.Drawing().EnableSpriteSlots(1);
        world.Draw();
        const std::vector<FSpriteQuad> pilot = world.PartsOf(1);
        ASSERT_FALSE(pilot.empty());
        EXPECT_EQ(PlaceOf(pilot[0]), c.Place);
        EXPECT_EQ(world.TexelAt(c.Cell[0], c.Cell[1]), c.Unit);
        EXPECT_EQ(world.TexelAt(c.Place.Clut.X + 1, c.Place.Clut.Y), c.SecondColour);
        // Its rotation's columns are a quarter of the map sprite's.
        EXPECT_EQ(pilot[0].Transform.Matrix,
                  ScaleMatrixColumns(small[0].Transform, {1024, 1024, 1024}).Matrix);
    }
}

// --- The reviewed picture ----------------------------------------------------------------------------------

TEST(PartyLookDrawing, ARecolouredLookMatchesItsReviewedPicture)
{
    // Option C on the leader, character 1, beside a bystander who shows character 1's file as the disc
    // holds it: on the left the figure's oranges and dark reds, on the right the same figure with them
    // turned blue-violet and its pale highlight, skin, hair and boots as they were.
    FLookWorld world({.Actors = {Bystander, 1}, .Party = {1, None, None}, .Options = {0, 0, 1, 0}});
    const FSpriteFile original = Support::ParsedSpriteFile(FigureSpec());
    world.Show(0, &original, 64, 1);
    // Both at three times their size, so that a person sees every texel.
    for (std::int32_t actor = 0; actor < 2; ++actor)
        for (std::int32_t axis = 0; axis < 3; ++axis)
            world.State().ActorScripts[static_cast<std::size_t>(actor)].SetScale(axis, 3 * 4096);
    world.Draw();
    // The session's sprite engine queues the bystander's cells and palette; the actor model system would
    // write them into video memory.
    world.Field->Session().ActorModels->Engine().DrainCellQueue([&world](const FVramImage& upload)
                                                                { world.Drawing().Vram.WriteRect(upload); });

    ASSERT_EQ(world.PartsOf(1).size(), 1u);
    EXPECT_EQ(PlaceOf(world.PartsOf(1)[0]), (FPartPlace{0, 576, {320, 512}}));
    Support::FSoftwareRasteriser raster(320, 240);
    raster.Clear(Rgb15(10, 12, 10));
    Support::RasteriseFrame(world.Frame(), *world.Drawing().Scenery, world.Drawing().Vram, raster);
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "recoloured-look.png",
        "recoloured-look", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
