// The gear performer set over a field: a known sprite or a party gear drawn as its gear (its slot, tint,
// scale and textures in the port's own rows), rebuilt only when what it draws changes, the 24 texture
// places, eight models to a model set, the motion kinds of a party gear's sequences, the pairings the
// option bytes choose, the refusals that leave an actor a sprite, the records read once, Clear, the
// frame's running and striding answers and the world map's gears.

#include "core/fielddraw/GearPerformers.h"
#include "core/gear/GearPerformer.h"
#include "core/graphics/Sprite.h"
#include "core/state/GameState.h"
#include "tests/support/fielddraw/GearPerformerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Sprite file 0 is a gear of the table (gear 3), file 1 a scene's model (scene 30), file 2 a party gear's
// sprite (gear 2, sequences of kinds 1 to 4), file 3 no gear.
Support::FGearPerformerFieldOptions KnownFiles()
{
    // File 2's row sets a kind for each of sequences 0 to 10, so setting sequence 1 changes the
    // motion kind from 1 to 2. File 3 gets no row, so tests that bind it must hand Prepare a gear
    // number.
    FKnownGearSprite party = Support::GearPerformerRow(0, 2);
    party.PartyGear = 1;
    party.MotionKinds = {1, 2, 3, 4, 1, 1, 1, 1, 1, 1, 1};
    return {.Rows = {{.File = 0, .Row = Support::GearPerformerRow(0, 3)},
                     {.File = 1, .Row = Support::GearPerformerRow(1, Support::GearPerformerFirstScene)},
                     {.File = 2, .Row = party}}};
}

// Looks a record up without making one, where GearRecordFor adds a record for a key it has not
// met. It gives null for an absent key, so a test that dereferences the answer at once must have
// prepared that model first.
const FGearRecord* RecordOf(const FGearPerformers& performers, FGearRecordKey key)
{
    for (const auto& record : performers.Records)
        if (record->Key == key)
            return record.get();
    return nullptr;
}

std::uint16_t VramAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    // The texels lie row after row, VramWidth to a row. The index is worked out in size_t and not
    // checked, so an x past the width would read from the following row.
    return vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)];
}

// Whether the model's two textures lie at texture place `place`: the page image at the place, the palette
// on its row.
void ExpectTexturesAt(const FVram& vram, std::uint32_t seed, std::int32_t place)
{
    // The expected texels are made again from the seed the model was built with: the gear's number
    // for a gear of the table, 100 plus the scene's number for a scene's model.
    const Support::FGearModelPackSpec spec = Support::MakeGearPerformerModelSpec(seed);
    const FModelPlacement at = PerformerTexturePlacement(place);
    const std::vector<std::uint16_t> image = Support::GearTextureTexels(spec.Textures[0]);
    const std::vector<std::uint16_t> palette = Support::GearTextureTexels(spec.Textures[1]);
    // Comparing the first and the last texel pins both the corner the image starts from and its
    // full width and height; a wrong row length would move the last texel.
    EXPECT_EQ(VramAt(vram, at.ImageX, at.ImageY), image[0]) << place;
    EXPECT_EQ(VramAt(vram, at.ImageX + spec.Textures[0].Width - 1, at.ImageY + spec.Textures[0].Height - 1),
              image.back())
        << place;
    // Texel 15 is the last of the palette's first sixteen colours, so a palette that was cut short
    // or put on a neighbouring row would show here.
    EXPECT_EQ(VramAt(vram, at.ClutX + 15, at.ClutY), palette[15]) << place;
}

TEST(GearPerformersTest, TexturePlacesLieInThePortsOwnRows)
{
    // Places 0 to 7 go along row 512 from x 512, and places 8 to 23 along row 768 from x 0, each
    // 64 texels on from the last: place 7 is at 512 + 7 x 64 = 960, place 23 at 15 x 64 = 960. The
    // palette row is 520 plus the place, so place 23 has row 543. Palettes start at x 0, left of
    // the upper images and above the lower ones.
    struct FCase
    {
        std::int32_t Place;
        FModelPlacement Expected;
    };
    for (const FCase& c : std::vector<FCase>{{0, {512, 512, 0, 520}},
                                             {7, {960, 512, 0, 527}},
                                             {8, {0, 768, 0, 528}},
                                             {23, {960, 768, 0, 543}}})
        EXPECT_EQ(PerformerTexturePlacement(c.Place), c.Expected) << c.Place;

    // Only the first row of the light matrix and the first column of the colour matrix are filled:
    // a single light, weighing the same on red, green and blue. The back colour of 60 is the 960
    // that a model set's light block holds, sixteen times as much.
    const FModelLightSetup& light = DefaultLightSetup();
    EXPECT_EQ(light.LightMatrix.Matrix, (std::array<std::int16_t, 9>{504, -4083, -504, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(light.ColourMatrix.Matrix, (std::array<std::int16_t, 9>{2048, 0, 0, 2048, 0, 0, 2048, 0, 0}));
    EXPECT_EQ(light.BackColour, (std::array<std::uint8_t, 3>{60, 60, 60}));
}

TEST(GearPerformersTest, AKnownSpriteIsDrawnAsItsGear)
{
    Support::FGearPerformerField field(KnownFiles());
    FSprite& sprite = field.BindActor(1, 0);
    // Positions are 16.16 fixed point and reach the entry unchanged, while the floor is in whole
    // units and becomes the entry's ground height as it stands.
    sprite.X = 5 << 16;
    sprite.Y = -7 << 16;
    sprite.Z = 9 << 16;
    sprite.Floor = -3;
    sprite.Red = 200;
    sprite.Green = 100;
    sprite.Blue = 50;
    // An offset shift of 2 multiplies the size by 4, which is the 4.0 in the expected scale below.
    // It is or-ed in so that the flags set by binding the actor survive.
    sprite.BuildFlags |= 2u << SpriteBuildFlags::OffsetShiftShift;
    // The facing comes from the actor's script and not from the sprite, so it has to be set there
    // to reach the entry.
    field.Session().State.ActorScripts[1].SetFacing(1000);

    ASSERT_TRUE(field.Prepare(1));
    const FGearPerformers& performers = *field.Performers;
    const FGearPerformerEntry* entry = performers.FindEntry(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->NotReady, 0);
    // Rows are compared by address: the entry points at the field's own row, so the rows must stay
    // where they are for as long as entries refer to them.
    EXPECT_EQ(entry->Row, &field.Rows[0]);
    EXPECT_EQ(entry->MotionKind, 1);
    EXPECT_EQ(entry->Position, (std::array<std::int32_t, 3>{5 << 16, -7 << 16, 9 << 16}));
    EXPECT_EQ(entry->GroundHeight, -3);
    EXPECT_EQ(entry->Facing, 1000);
    EXPECT_EQ(entry->DrawnThisFrame, 1);
    // A slot id is ten times the set's number counted from 1, plus the slot: set 0, slot 0 is 10,
    // and the second set starts at 20.
    EXPECT_EQ(performers.SlotIdOf(1), 10);

    ASSERT_EQ(performers.ModelSets.size(), 1u);
    const FPerformerModelSet& set = performers.ModelSets[0];
    // Tints are indexed by slot. Only the slot taken gets the sprite's colours; its neighbour
    // keeps the neutral 128.
    EXPECT_EQ(set.Tints[0], (FModelTint{200, 100, 50}));
    EXPECT_EQ(set.Tints[1], (FModelTint{128, 128, 128}));
    EXPECT_EQ(set.Models->ArctangentTable, field.Session().State.ArctanTable);
    EXPECT_TRUE(set.Models->Light.Given);
    EXPECT_EQ(set.Models->Light.Block.BackColour, (std::array<std::int32_t, 3>{960, 960, 960}));
    // The textures are in VRAM by the time Prepare returns, as the check at the end shows, so no
    // upload is left waiting in the set.
    EXPECT_TRUE(set.Models->Uploads.empty());
    const FGearModelSlot* model = set.Models->Slot(0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->StateWord & 1, 1u);
    // Preparing loads the model but leaves it hidden. UpdatePoses is what makes the slot visible,
    // once it has given it a pose and a place.
    EXPECT_EQ(model->Visible, 0);
    EXPECT_EQ(model->FloorFree, 1);

    // The average duration of sequence 0 (frame 1's), shifted by the sprite's offset shift, at the
    // transform's scale (4,096) against the console's 12,288 and the gear's height.
    ASSERT_GT(entry->PoseSet->Height, 0);
    // The 12 in the expected scale is frame 1's duration. With the shift and the transform the
    // size is 12 x 4 x 4,096 / 12,288 = 16, so a gear 32 high would be drawn at 0.5.
    EXPECT_EQ(entry->AverageDuration, Support::GearSpriteFrameDuration(1));
    EXPECT_FLOAT_EQ(entry->Scale,
                    12.0f * 4.0f * 4096.0f / 12288.0f / static_cast<float>(entry->PoseSet->Height));

    // The gear's textures went to texture place 0.
    const FGearRecord* record = RecordOf(performers, {0, 3, 0});
    // In a record's key the first number is the source, 0 for the table's gears and 1 for the
    // scenes' models; then come the gear or scene and the entry within it.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->TexturePlace, 0);
    EXPECT_EQ(performers.TexturePlacesUsed, 1);
    ExpectTexturesAt(*field.Vram, 3, 0);
}

// Each case prepares the actor once, changes one thing and prepares it again in a new frame.
// ChangeKey moves when a model is loaded anew, so comparing it before and after tells a rebuild
// from a reuse.
TEST(GearPerformersTest, ItIsRebuiltOnlyWhenWhatItDrawsChanges)
{
    struct FCase
    {
        std::string Name;
        std::size_t File;
        std::function<void(Support::FGearPerformerField&)> Change;
        // The gear number handed to the second Prepare; without one the gear comes from the
        // sprite's row.
        std::optional<std::int32_t> Gear;
        bool Rebuilds;
    };
    // The party gear's row names gear 2, but the gear is looked up through the character's byte,
    // so writing 10 there changes the model. A new sequence only changes the motion kind, which
    // needs no other model.
    const std::vector<FCase> cases{
        {"nothing", 2, [](Support::FGearPerformerField&) {}, std::nullopt, false},
        {"the motion kind", 2, [](Support::FGearPerformerField& f) { f.SetSequence(1, 1); }, std::nullopt,
         false},
        {"an option byte", 2, [](Support::FGearPerformerField& f) { f.TextCodeOptions().B = 1; },
         std::nullopt, true},
        {"the mapped gear", 2,
         [](Support::FGearPerformerField& f) { SetCharacterByte(*f.Session().State.GameState, 1, 10); },
         std::nullopt, true},
        {"the row", 2, [](Support::FGearPerformerField& f) { f.BindActor(1, 0); }, std::nullopt, true},
        {"the gear byte", 2, [](Support::FGearPerformerField&) {}, 5, true},
        // A row of its own gear takes no option bytes.
        {"an option byte of a gear's own row", 0,
         [](Support::FGearPerformerField& f) { f.TextCodeOptions().B = 1; }, std::nullopt, false},
    };
    for (const FCase& c : cases)
    {
        Support::FGearPerformerField field(KnownFiles());
        field.BindActor(1, c.File);
        ASSERT_TRUE(field.Prepare(1)) << c.Name;
        // Read after the first Prepare, so that the first load does not count as a change.
        const std::uint32_t key = field.Performers->ChangeKey();
        // Without a new frame the second Prepare would answer from the entry already drawn and
        // look at nothing that changed.
        field.Performers->BeginFrame();
        c.Change(field);
        EXPECT_TRUE(field.Prepare(1, c.Gear)) << c.Name;
        EXPECT_EQ(field.Performers->ChangeKey() != key, c.Rebuilds) << c.Name;
        // Chosen by the case's name, so renaming the case would silently drop this check.
        if (c.Name == "the motion kind")
        {
            EXPECT_EQ(field.Performers->FindEntry(1)->MotionKind, 2);
        }
        if (c.Name == "the mapped gear")
        {
            EXPECT_EQ(field.Performers->FindEntry(1)->PoseSet->First->Key, (FGearRecordKey{0, 10, 0}));
        }
    }
}

TEST(GearPerformersTest, TheTwentyFifthTexturePlaceIsRefused)
{
    // Six sprite files, each with a row for a scene model of its own. The first five fill the
    // places that the table's 19 gears leave free, and the sixth asks for one more.
    Support::FGearPerformerFieldOptions options;
    options.SpriteFiles.clear();
    for (std::int32_t k = 0; k < 6; ++k)
    {
        options.SpriteFiles.push_back(Support::MakeGearSpriteSpec(static_cast<std::uint16_t>(k + 1)));
        options.Rows.push_back({.File = static_cast<std::size_t>(k),
                                .Row = Support::GearPerformerRow(
                                    1, static_cast<std::int16_t>(Support::GearPerformerFirstScene + k))});
    }
    Support::FGearPerformerField field(options);
    FGearPerformers& performers = *field.Performers;
    field.BindActor(1, 0);
    // One actor serves for every model here, so each call opens a new frame; otherwise the second
    // would be answered by the first one's entry.
    const auto prepare = [&](std::optional<std::int32_t> gear)
    {
        performers.BeginFrame();
        return field.Prepare(1, gear);
    };
    // The table's 19 gears, then five scene models: 24 places.
    for (std::int32_t gear = 0; gear < Support::GearPerformerTableGears; ++gear)
        ASSERT_TRUE(prepare(gear)) << gear;
    // Without a gear number the row decides, so binding file k draws scene model k. These five
    // take places 19 to 23.
    for (std::size_t k = 0; k < 5; ++k)
    {
        field.BindActor(1, k);
        ASSERT_TRUE(prepare(std::nullopt)) << k;
    }
    EXPECT_EQ(performers.TexturePlacesUsed, PerformerTexturePlaces);
    // Places are handed out in the order models are first drawn, so gear 8 sits at place 8 and the
    // fifth scene model at 19 + 4 = 23.
    ExpectTexturesAt(*field.Vram, 8, 8);
    ExpectTexturesAt(*field.Vram, 100 + Support::GearPerformerFirstScene + 4, 23);

    // The 25th model stays a sprite; one already placed is still drawn.
    field.BindActor(1, 5);
    // The refusal comes after the record has been read: the record exists, but its place stays -1
    // and the count does not go past the limit.
    EXPECT_FALSE(prepare(std::nullopt));
    EXPECT_EQ(RecordOf(performers, {1, Support::GearPerformerFirstScene + 5, 0})->TexturePlace, -1);
    EXPECT_EQ(performers.TexturePlacesUsed, PerformerTexturePlaces);
    // Gear 7 already has its place, so a full table does not matter to it. The gear number also
    // wins over the row of file 5, which is still bound.
    EXPECT_TRUE(prepare(7));

    // Clear gives the places back.
    performers.Clear();
    field.BindActor(1, 5);
    EXPECT_TRUE(prepare(std::nullopt));
    // Counting starts from 0 again, so the model refused before now gets the first place. Gear 7's
    // record is still there but has lost its place, and its textures would have to be placed again
    // before it is drawn.
    EXPECT_EQ(RecordOf(performers, {1, Support::GearPerformerFirstScene + 5, 0})->TexturePlace, 0);
    EXPECT_EQ(RecordOf(performers, {0, 7, 0})->TexturePlace, -1);
    EXPECT_EQ(performers.TexturePlacesUsed, 1);
}

TEST(GearPerformersTest, ASetTakesEightModelsAndTheNinthOpensAnother)
{
    Support::FGearPerformerField field(KnownFiles());
    FGearPerformers& performers = *field.Performers;
    // Eight actors with the same sprite still take a slot each, ids 10 to 17: a model's slot
    // belongs to an actor and is not shared by gear.
    for (std::int32_t actor = 1; actor <= 8; ++actor)
    {
        field.BindActor(actor, 0);
        ASSERT_TRUE(field.Prepare(actor)) << actor;
        EXPECT_EQ(performers.SlotIdOf(actor), 10 + actor - 1);
    }
    EXPECT_EQ(performers.ModelSets[0].Models->LoadedCount, GearModelsLoadedLimit);
    const std::uint32_t key = performers.ChangeKey();

    // Only red is changed, so the tint expected in the new set is 7 with green and blue left at
    // 128.
    field.BindActor(9, 0).Red = 7;
    ASSERT_TRUE(field.Prepare(9));
    EXPECT_EQ(performers.SlotIdOf(9), 20);
    ASSERT_EQ(performers.ModelSets.size(), 2u);
    // The set's own count and the new set's placed slot.
    EXPECT_EQ(performers.ChangeKey(), key + 2);
    // The new set has tints of its own: the ninth actor's colour goes to slot 0 there, and the
    // slots not taken stay neutral.
    EXPECT_EQ(performers.ModelSets[1].Tints[0], (FModelTint{7, 128, 128}));
    EXPECT_EQ(performers.ModelSets[1].Tints[9], (FModelTint{128, 128, 128}));
    // One record, one texture place for all nine.
    EXPECT_EQ(performers.TexturePlacesUsed, 1);

    // A slot freed in the first set is the next one taken.
    performers.BeginFrame();
    // Another row means another model, so actor 3 gives up slot 2 of the first set and takes it
    // again as the first free one: 10 + 2 = 12, although the second set has room as well.
    field.BindActor(3, 1);
    ASSERT_TRUE(field.Prepare(3));
    EXPECT_EQ(performers.SlotIdOf(3), 12);
    // An actor without an entry has no slot id, which differs from an id of 0.
    EXPECT_EQ(performers.SlotIdOf(42), std::nullopt);
}

TEST(GearPerformersTest, AKnownSpritesSequencesPastTenAreSprites)
{
    FKnownGearSprite row = Support::GearPerformerRow(0, 3);
    // Index 10 is the last of the row's kinds, so sequence 10 is still a gear and 11 the first
    // that is not. A kind of 0 inside the table also leaves the actor a sprite.
    row.MotionKinds[10] = 4;
    row.MotionKinds[5] = 0;
    Support::FGearPerformerField field({.Rows = {{.File = 0, .Row = row}}});
    struct FCase
    {
        // The sequence is in bits 24 to 30, so 10 << 24 is sequence 10 and 127 << 24 the highest
        // there can be. The top bit marks a halted animation, which is refused even though its
        // sequence bits read 0.
        std::uint32_t AnimFlags;
        std::uint8_t Kind; // 0: a sprite
    };
    const std::vector<FCase> cases{
        {0u << 24, 1}, {10u << 24, 4}, {5u << 24, 0}, {11u << 24, 0}, {127u << 24, 0}, {0x80000000u, 0},
    };
    // Each case takes a new actor, so no entry from an earlier case can answer for it within the
    // same frame.
    std::int32_t actor = 1;
    for (const FCase& c : cases)
    {
        field.BindActor(actor, 0).AnimFlags = c.AnimFlags;
        EXPECT_EQ(field.Prepare(actor), c.Kind != 0) << std::hex << c.AnimFlags;
        if (c.Kind != 0)
        {
            EXPECT_EQ(field.Performers->FindEntry(actor)->MotionKind, c.Kind) << std::hex << c.AnimFlags;
        }
        ++actor;
    }
}

TEST(GearPerformersTest, APartyGearsMotionKindsComeFromItsSequencesFrames)
{
    // Sequences 0-3 are kinds 1-4; a later one repeats sequence 0's program (9), or the first frame of
    // sequence 2, 3, 1 or 0, in that order (5, 6 and 8: 8 meets both 2's and 0's frame 1); sequence 4
    // repeating none is kind 1, a later one no gear (7); past the table (10) no gear.
    Support::FGearPerformerField field(
        {.SpriteFiles = {Support::MakeGearSpriteSpec(1, 10, {1, 2, 1, 4, 5, 4, 2, 5, 1, 3})}});
    // The animation table holds a 16-bit offset for sequence n at 2 + 2n bytes from its start.
    // Copying entry 0 over entry 9 makes both sequences run the same program; with its own first
    // frame, 3, sequence 9 would match none of the first four and be no gear.
    FSpriteFile& file = field.Session().SpriteFiles[0];
    const std::uint64_t table = file.AnimationTable;
    StoreU16Le(file.Bytes.data() + table + 2 + 2 * 9, LoadU16Le(file.Bytes.data() + table + 2));
    field.BindActor(1, 0);
    // Traced from the first frames 1, 2, 1, 4, 5, 4, 2, 5, 1, 3: sequence 5 starts on frame 4 like
    // sequence 3, so it is kind 4; sequence 6 starts on 2 like sequence 1, kind 2; sequence 7
    // starts on 5, which only sequence 4 shares, so it is no gear.
    const std::vector<std::uint8_t> kinds{1, 2, 3, 4, 1, 4, 2, 0, 3, 1, 0};
    for (std::size_t n = 0; n < kinds.size(); ++n)
    {
        // The same actor goes through every sequence, so each needs a new frame for its kind to be
        // worked out again.
        field.Performers->BeginFrame();
        field.SetSequence(1, static_cast<std::int32_t>(n));
        // The field has no rows, so the kind can only come from the sprite file; gear 3 is given
        // by number.
        EXPECT_EQ(field.Prepare(1, 3), kinds[n] != 0) << n;
        if (kinds[n] != 0)
        {
            EXPECT_EQ(field.Performers->FindEntry(1)->MotionKind, kinds[n]) << n;
        }
    }
}

TEST(GearPerformersTest, AnActorDrawnTwiceInAFrameIsItsGearAtOnce)
{
    Support::FGearPerformerField field(KnownFiles());
    field.BindActor(1, 2);
    ASSERT_TRUE(field.Prepare(1));
    const std::uint32_t key = field.Performers->ChangeKey();
    const std::size_t records = field.Performers->Records.size();
    // A new row, sequence and gear number all change here without a new frame. The first Prepare
    // of a frame settles the entry, so none of the three is looked at until BeginFrame.
    field.BindActor(1, 0, 1);
    EXPECT_TRUE(field.Prepare(1, 6));
    const FGearPerformerEntry* entry = field.Performers->FindEntry(1);
    EXPECT_EQ(entry->MotionKind, 1);
    EXPECT_EQ(entry->Row, &field.Rows[2]);
    EXPECT_EQ(field.Performers->ChangeKey(), key);
    EXPECT_EQ(field.Performers->Records.size(), records);
}

// A gear may be drawn from one record or from two, the second laid over the first. These cases fix
// which records a gear number and the option bytes lead to, and in which order.
TEST(GearPerformersTest, TheOptionBytesChooseTheRecords)
{
    Support::FGearPerformerField field;
    struct FCase
    {
        std::int32_t Gear;
        FTextCodeOptions Options;
        FGearRecordKey First;
        std::optional<FGearRecordKey> Second;
    };
    // The scene and entry are taken from the pairing table, so the expected keys follow it. The
    // gear must have a self pairing, as the answer is dereferenced unchecked.
    const auto scene = [](std::int32_t gear)
    {
        const FGearPairing* pairing = FindSingleGearPairing(gear);
        return FGearRecordKey{1, pairing->Scene, pairing->SceneEntry};
    };
    const FTextCodeOptions none{};
    const FTextCodeOptions a{.A = 1};
    const FTextCodeOptions d{.D = 1};
    const std::vector<FCase> cases{
        // The fourth byte draws gears 0, 1 and 15 over their self pairing's scene model.
        {0, d, scene(0), FGearRecordKey{0, 0, 0}},
        {1, d, scene(1), FGearRecordKey{0, 1, 0}},
        {15, d, scene(15), FGearRecordKey{0, 15, 0}},
        {0, none, {0, 0, 0}, std::nullopt},
        {2, d, {0, 2, 0}, std::nullopt},
        // The first draws gear 11 through gear 3, and gear 16 as gear 3.
        {11, a, {0, 11, 0}, FGearRecordKey{0, 3, 0}},
        {16, a, {0, 3, 0}, std::nullopt},
        {11, none, {0, 11, 0}, std::nullopt},
        {16, d, {0, 16, 0}, std::nullopt},
    };
    const Support::FOpenedGameDisc& disc = Support::GearPerformerDisc();
    for (const FCase& c : cases)
    {
        // A new performer set for each case starts with no entry and no cached pose set, so the
        // last pose set is the one this case built and no new frame is needed.
        field.Performers = std::make_unique<FGearPerformers>(&disc.Disc, &disc.Index, field.Rows);
        field.TextCodeOptions() = c.Options;
        // File 3 has no row, so the option bytes are not passed over as they are for a row of a
        // gear of its own.
        field.BindActor(1, 3);
        field.Prepare(1, c.Gear);
        ASSERT_FALSE(field.Performers->PoseSets.empty()) << c.Gear;
        const FGearPoseSet& poses = *field.Performers->PoseSets.back();
        EXPECT_EQ(poses.First->Key, c.First) << c.Gear;
        EXPECT_EQ(poses.Second != nullptr, c.Second.has_value()) << c.Gear;
        if (poses.Second != nullptr && c.Second)
        {
            EXPECT_EQ(poses.Second->Key, *c.Second) << c.Gear;
        }
        // The entry keeps the four bytes it was built with, in order; they are what a later
        // frame's bytes are compared with to find a change.
        const FGearPerformerEntry* entry = field.Performers->FindEntry(1);
        EXPECT_EQ(entry->Options,
                  (std::array<std::uint8_t, 4>{c.Options.A, c.Options.B, c.Options.C, c.Options.D}));
    }
}

TEST(GearPerformersTest, RefusalsLeaveTheActorASprite)
{
    struct FCase
    {
        std::string Name;
        std::function<bool(Support::FGearPerformerField&)> Prepare;
    };
    const auto bound = [](std::size_t file, const std::function<void(FSprite&)>& change)
    {
        // The file and the change are captured by value because the case runs after this call has
        // returned, when a reference to either parameter would dangle.
        return [file, change](Support::FGearPerformerField& f)
        {
            change(f.BindActor(1, file));
            return f.Prepare(1);
        };
    };
    // Each case starts from a field in which the actor would be drawn and spoils one condition.
    // The limits are taken at their first bad value: the actor count itself, -1, and gear 19 of a
    // table that ends at 18.
    const std::vector<FCase> cases{
        {"no parts built", bound(0, [](FSprite& s) { s.SetBuiltParts(0); })},
        {"no file record", bound(0, [](FSprite& s) { s.OwnFile = nullptr; })},
        {"no binding", bound(0, [](FSprite& s) { s.Binding = {}; })},
        {"never a gear", bound(0, [](FSprite& s) { s.GearFlags = 2; })},
        {"a halted animation word", bound(0, [](FSprite& s) { s.AnimFlags |= 0x80000000u; })},
        {"an unknown sprite", bound(3, [](FSprite&) {})},
        {"past the actors",
         [](Support::FGearPerformerField& f)
         {
             const auto actors = static_cast<std::int32_t>(f.Session().State.ActorScripts.size());
             return PrepareFieldGearPerformer(*f.Performers, f.Session(), actors, f.BindActor(1, 0),
                                              f.Transform, *f.Vram, std::nullopt);
         }},
        {"a negative actor",
         [](Support::FGearPerformerField& f)
         {
             return PrepareFieldGearPerformer(*f.Performers, f.Session(), -1, f.BindActor(1, 0), f.Transform,
                                              *f.Vram, std::nullopt);
         }},
        {"a gear past the table",
         [](Support::FGearPerformerField& f)
         {
             f.BindActor(1, 3);
             return f.Prepare(1, Support::GearPerformerTableGears);
         }},
        {"a gear past 16 bits",
         [](Support::FGearPerformerField& f)
         {
             // 65,539 cut to 16 bits would be gear 3, which exists, so the range must be checked
             // before the number is narrowed.
             f.BindActor(1, 3);
             return f.Prepare(1, 65536 + 3);
         }},
        {"frames that last nothing",
         [](Support::FGearPerformerField& f)
         {
             // Byte 3 of a frame's record is its duration, and the record's offset counts from the
             // frame table. With frames 1 to 5 at 0 the average duration is 0, and the scale,
             // which is proportional to it, would be 0 too.
             FSpriteFile& file = f.Session().SpriteFiles[3];
             for (std::uint32_t frame = 1; frame <= 5; ++frame)
                 file.Bytes[file.FrameTable + file.U16(file.FrameTable + 2 * frame) + 3] = 0;
             f.BindActor(1, 3);
             return f.Prepare(1, 4);
         }},
    };
    for (const FCase& c : cases)
    {
        Support::FGearPerformerField field(KnownFiles());
        EXPECT_FALSE(c.Prepare(field)) << c.Name;
        // A refusal must come without side effects: no slot taken, no model left loaded and no
        // fault raised in a set. The loop has nothing to check when the refusal came before a set
        // was opened.
        EXPECT_EQ(field.Performers->SlotIdOf(1), std::nullopt) << c.Name;
        for (const FPerformerModelSet& set : field.Performers->ModelSets)
        {
            EXPECT_EQ(set.Models->LoadedCount, 0) << c.Name;
            EXPECT_FALSE(set.Models->HasFault()) << c.Name;
        }
    }
}

TEST(GearPerformersTest, APoseSetWithoutHeightIsNotDrawn)
{
    Support::FGearPerformerField field(KnownFiles());
    field.BindActor(1, 0);
    ASSERT_TRUE(field.Prepare(1));
    // The scale divides by the pose set's height, so a height of 0 has to be refused first. It is
    // written into the cached pose set, which the next Prepare uses again.
    field.Performers->FindEntry(1)->PoseSet->Height = 0;
    field.Performers->BeginFrame();
    EXPECT_FALSE(field.Prepare(1));
    // The entry stays but is not marked as drawn, which is how UpdatePoses knows to hide its
    // model.
    EXPECT_EQ(field.Performers->FindEntry(1)->DrawnThisFrame, 0);
}

TEST(GearPerformersTest, APartySpriteSlotGivesItsGear)
{
    struct FCase
    {
        std::int32_t Code;
        std::optional<std::int32_t> Gear;
    };
    // The gear is the code less 16: 20 gives gear 4 and 16 gives gear 0. A code of 15 falls below
    // the gears and leaves a sprite.
    for (const FCase& c : std::vector<FCase>{{16 + 4, 4}, {16, 0}, {15, std::nullopt}, {255, std::nullopt}})
    {
        Support::FGearPerformerField field;
        field.BindPartyActor(1, 2, c.Code, Support::MakeGearSpriteSpec(9));
        EXPECT_EQ(field.Prepare(1), c.Gear.has_value()) << c.Code;
        if (c.Gear)
        {
            EXPECT_EQ(field.Performers->FindEntry(1)->GearByte, *c.Gear) << c.Code;
        }
    }
}

TEST(GearPerformersTest, RecordsAreReadOnceAndFailuresStay)
{
    Support::FGearPerformerField field;
    FGearPerformers& performers = *field.Performers;
    struct FCase
    {
        FGearRecordKey Key;
        bool Read;
    };
    // The good keys include gear 18, the last of the 19. The bad ones step past the table on both
    // sides, ask for an entry and a scene that are not on the disc, and use a source other than 0
    // or 1.
    for (const FCase& c : std::vector<FCase>{{{0, 3, 0}, true},
                                             {{0, 18, 0}, true},
                                             {{1, Support::GearPerformerFirstScene, 0}, true},
                                             {{0, 19, 0}, false},
                                             {{0, -1, 0}, false},
                                             {{1, Support::GearPerformerFirstScene, 1}, false},
                                             {{1, 99, 0}, false},
                                             {{2, 3, 0}, false}})
    {
        FGearRecord& record = performers.GearRecordFor(c.Key.Source, c.Key.A, c.Key.B);
        EXPECT_EQ(record.Key, c.Key);
        EXPECT_EQ(record.Failed == 0, c.Read) << int{c.Key.Source} << " " << c.Key.A << " " << c.Key.B;
        // Reading a record gives it no texture place; that waits until the model is prepared for
        // drawing.
        EXPECT_EQ(record.TexturePlace, -1);
        // The same address proves that the second request is served from the cache, for failed
        // records as well, so a bad file is not read again each frame.
        EXPECT_EQ(&performers.GearRecordFor(c.Key.Source, c.Key.A, c.Key.B), &record);
    }
    EXPECT_EQ(performers.Records.size(), 8u);

    // Without the Battle program the table's gears fail, and the program is looked for once.
    Support::FGameDiscBuilder builder;
    // The gear's model and motion are on this disc, but the program whose tables say where they
    // lie is not.
    Support::PlaceBattleGear(builder, {.FirstFile = 10, .VariantCount = 0},
                             WriteGearModelPack(Support::MakeGearPerformerModelSpec(3)),
                             WriteGearMotionPack(Support::MakeGearPerformerMotionSpec()));
    TResult<Support::FOpenedGameDisc> bare = Support::OpenGameDisc(builder);
    ASSERT_TRUE(bare) << bare.ErrorText();
    FGearPerformers without(&bare->Disc, &bare->Index);
    EXPECT_EQ(without.GearRecordFor(0, 3, 0).Failed, 1);
    // The failed search for the program is remembered in the set, so gear 4 fails after it without
    // another search.
    EXPECT_EQ(without.FilesFailed, 1);
    EXPECT_EQ(without.GearRecordFor(0, 4, 0).Failed, 1);
    FGearPerformers noDisc(nullptr, nullptr);
    EXPECT_EQ(noDisc.GearRecordFor(0, 3, 0).Failed, 1);

    // A model whose script 0 does not end at command 97 stays failed.
    Support::FGearMotionPackSpec stopped = Support::MakeGearPerformerMotionSpec();
    stopped.Scripts[0] = FBytes{0, 0};
    Support::FGameDiscBuilder unready;
    // The gear is placed where the tables written to the disc say gear 3 lies, so the lookup
    // succeeds and only the motion's script can make the record fail.
    const FBattleObjectTables tables = Support::MakeTestBattleObjectTables(7);
    Support::PlaceBattleProgram(unready, Support::MakeBattleObjectTablesImage(tables));
    Support::PlaceBattleGear(unready, tables.GearModels[3],
                             WriteGearModelPack(Support::MakeGearPerformerModelSpec(3)),
                             WriteGearMotionPack(stopped));
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(unready);
    ASSERT_TRUE(opened) << opened.ErrorText();
    FGearPerformers invalid(&opened->Disc, &opened->Index);
    EXPECT_EQ(invalid.GearRecordFor(0, 3, 0).Failed, 1);
    // The program was found, so the failure is the record's own and does not mark the files as
    // failed for other gears.
    EXPECT_EQ(invalid.FilesFailed, 0);
}

TEST(GearPerformersTest, ClearFreesEverySlotAndKeepsTheCaches)
{
    Support::FGearPerformerField field(KnownFiles());
    FGearPerformers& performers = *field.Performers;
    field.BindActor(1, 0);
    field.BindActor(2, 1);
    ASSERT_TRUE(field.Prepare(1));
    ASSERT_TRUE(field.Prepare(2));
    const std::size_t poseSets = performers.PoseSets.size();
    performers.Clear();
    EXPECT_TRUE(performers.Entries.empty());
    EXPECT_EQ(performers.TexturePlacesUsed, 0);
    EXPECT_TRUE(performers.KnownSprites.empty());
    EXPECT_EQ(performers.KnownSpritesSerial, -1);
    // The set itself is kept, empty, so the next gear is loaded into it instead of opening
    // another.
    ASSERT_EQ(performers.ModelSets.size(), 1u);
    EXPECT_EQ(performers.ModelSets[0].Models->LoadedCount, 0);
    for (const auto& record : performers.Records)
        EXPECT_EQ(record->TexturePlace, -1);

    // No new frame is needed, because Clear has removed the entry that would have answered for
    // this one.
    ASSERT_TRUE(field.Prepare(2));
    // Actor 2 had the second slot and the second texture place before; now it gets the first of
    // both, while its pose set comes from the cache and their number does not grow.
    EXPECT_EQ(performers.SlotIdOf(2), 10);
    EXPECT_EQ(RecordOf(performers, {1, Support::GearPerformerFirstScene, 0})->TexturePlace, 0);
    EXPECT_EQ(performers.PoseSets.size(), poseSets);
    EXPECT_EQ(performers.ModelSets.size(), 1u);
}

TEST(GearPerformersTest, TheFramesRunningAndStridingAnswers)
{
    // Without a disc no record can be read, which does not matter here: both answers depend on the
    // entry's fields and its pose set alone.
    FGearPerformers performers(nullptr, nullptr);
    FGearPoseSet walking;
    walking.Locomotion = 1;
    FGearPoseSet sliding;
    struct FCase
    {
        bool Drawn;
        FGearPoseSet* Poses;
        std::uint8_t Kind;
        std::int32_t Gear;
        bool Running;
        bool Striding;
    };
    // Running needs a drawn entry, motion kind 3 and poses of locomotion 1. The same kind on the
    // other pose set counts as striding instead, and so does kind 4 for gear 2. An entry without
    // poses, or not drawn this frame, is neither.
    const std::vector<FCase> cases{
        {true, &walking, 3, 2, true, false},  {true, &sliding, 3, 2, false, true},
        {true, &walking, 4, 2, false, true},  {true, &sliding, 4, -1, false, false},
        {true, &walking, 2, 2, false, false}, {false, &walking, 3, 2, false, false},
        {true, nullptr, 3, 2, false, false},
    };
    std::int32_t key = 0;
    for (const FCase& c : cases)
    {
        FGearPerformerEntry& entry = performers.AddEntry(key);
        entry.DrawnThisFrame = c.Drawn ? 1 : 0;
        entry.PoseSet = c.Poses;
        entry.MotionKind = c.Kind;
        entry.GearByte = c.Gear;
        // The entry comes back beside the answer even when the answer is false; only a key without
        // an entry gives null.
        EXPECT_EQ(performers.IsRunning(key).first, performers.FindEntry(key)) << key;
        EXPECT_EQ(performers.IsRunning(key).second, c.Running) << key;
        EXPECT_EQ(performers.IsStriding(key).second, c.Striding) << key;
        ++key;
    }
    // The cast gives make_pair the pointer type that IsRunning returns; a bare nullptr would make
    // a pair of another type.
    EXPECT_EQ(performers.IsRunning(99),
              std::make_pair(static_cast<const FGearPerformerEntry*>(nullptr), false));

    // A new frame: what was drawn moves to last frame's flag.
    performers.BeginFrame();
    EXPECT_EQ(performers.FindEntry(0)->DrawnLastFrame, 1);
    EXPECT_EQ(performers.FindEntry(0)->DrawnThisFrame, 0);
    EXPECT_FALSE(performers.IsRunning(0).second);
}

TEST(GearPerformersTest, TheScaleFollowsTheTransformAndTheOffsetShift)
{
    // The span is 60 - (-4) = 64, which stands in for the frame duration in this row's scale, and
    // the low end of -4 becomes the height offset.
    FKnownGearSprite bent = Support::GearPerformerRow(0, 3);
    bent.BendJoints = {1, 2};
    bent.SpanHigh = 60;
    bent.SpanLow = -4;
    Support::FGearPerformerField field(
        {.Rows = {{.File = 0, .Row = Support::GearPerformerRow(0, 3)}, {.File = 1, .Row = bent}}});
    struct FCase
    {
        std::size_t File;
        std::uint32_t Shift;
        std::array<std::int16_t, 3> Column; // column 1 of the transform's rotation
    };
    std::int32_t actor = 1;
    // The column (1,536, 0, 2,048) has the length 2,560, so at a shift of 31 the size is 12 x
    // 2,560 / 12,288 = 2.5 times 2 to the 31st. The bent row's 2,048 at a shift of 5 is 65,536,
    // which puts its height offset at -4 x 65,536 / 12,288, about -21.3.
    for (const FCase& c :
         std::vector<FCase>{{0, 0, {0, 4096, 0}}, {0, 31, {1536, 0, 2048}}, {1, 5, {0, 2048, 0}}})
    {
        field.Transform = FFixedTransform::Identity();
        for (int row = 0; row < 3; ++row)
            field.Transform.At(row, 1) = c.Column[static_cast<std::size_t>(row)];
        field.BindActor(actor, c.File).BuildFlags |= c.Shift << SpriteBuildFlags::OffsetShiftShift;
        ASSERT_TRUE(field.Prepare(actor)) << actor;
        const FGearPerformerEntry& entry = *field.Performers->FindEntry(actor);
        const FGearPoseSet& poses = *entry.PoseSet;
        const float length = std::sqrt(static_cast<float>(c.Column[0]) * c.Column[0] +
                                       static_cast<float>(c.Column[1]) * c.Column[1] +
                                       static_cast<float>(c.Column[2]) * c.Column[2]);
        // Scaled in floating point because a shift of 31 would leave the 32-bit integers; the
        // check for a finite scale below guards the same case.
        const float shifted = length * std::ldexp(1.0f, static_cast<int>(c.Shift));
        // Added in 64 bits so that the sum of the two extents cannot overflow before it is tested.
        const std::int64_t span = std::int64_t{poses.Bottom} + poses.JointExtent;
        if (c.File == 1)
        {
            // The span over the bottom and the bend joints' extent.
            ASSERT_GT(span, 0);
            EXPECT_FLOAT_EQ(entry.Scale, 64.0f * shifted / 12288.0f / static_cast<float>(span)) << actor;
            EXPECT_FLOAT_EQ(entry.HeightOffset, -4.0f * shifted / 12288.0f) << actor;
        }
        else
        {
            EXPECT_FLOAT_EQ(entry.Scale, 12.0f * shifted / 12288.0f / static_cast<float>(poses.Height))
                << actor;
            // Without bend joints and a span there is no offset to apply, so it is exactly 0.
            EXPECT_EQ(entry.HeightOffset, 0.0f) << actor;
        }
        EXPECT_TRUE(std::isfinite(entry.Scale)) << actor;
        ++actor;
    }
}

TEST(GearPerformersTest, AWorldMapGearTakesTheRequest)
{
    // Sequence 0 starts at frame 5 (28), the shortest duration; a standing sprite in a later sequence runs
    // at its current frame's pace against it.
    Support::FGearPerformerField field({.SpriteFiles = {Support::MakeGearSpriteSpec(1, 3, {5, 1, 1})}});
    const FArctangentTable table{};
    struct FCase
    {
        std::uint8_t Moving;
        std::int32_t Sequence;
        std::uint16_t Frame;
        float Pace;
    };
    // The pace is the current frame's duration over sequence 0's 28. Frame 3 gives 20 / 28, about
    // 0.71, and is used; frame 4 gives about 0.857, past the limit, and counts as 1. A moving
    // sprite, or one in sequence 0, keeps a pace of 1 whatever its frame.
    const std::vector<FCase> cases{
        {1, 1, 1, 1.0f},          {0, 0, 1, 1.0f}, {0, 1, 1, 12.0f / 28.0f},
        {0, 1, 3, 20.0f / 28.0f}, {0, 1, 4, 1.0f}, // 24 / 28 is past 0.85
        {0, 1, 5, 1.0f},                           // not below the frame count
    };
    for (const FCase& c : cases)
    {
        FGearPerformers performers(&Support::GearPerformerDisc().Disc, &Support::GearPerformerDisc().Index);
        FSprite& sprite = field.BindActor(1, 0, c.Sequence);
        // Set after binding, so that the case's frame is the one the sprite stands on.
        sprite.Frame = c.Frame;
        // With this flag at 1 the sprite's colour is not taken: red is 9, yet the tint stays
        // neutral. With the flag at 0, further down, the 9 does reach the tint.
        sprite.GearFlags = 1;
        sprite.Red = 9;
        const FGearPerformerRequest request{.Gear = 4,
                                            .Options = {},
                                            .Moving = c.Moving,
                                            .Position = {1 << 16, 2 << 16, 3 << 16},
                                            .GroundHeight = 12,
                                            .Facing = 300,
                                            .Scale = 2.0f,
                                            .Displacement = {1.5f, -2.5f}};
        // The 500 is only the key of the entry and need not be the index of an actor.
        ASSERT_TRUE(PrepareGearPerformer(performers, 500, sprite, request, table, *field.Vram)) << c.Frame;
        const FGearPerformerEntry& entry = *performers.FindEntry(500);
        // The kind comes from the request's moving flag, 3 or 1, and not from the sprite's
        // sequence as it does on a field.
        EXPECT_EQ(entry.MotionKind, c.Moving != 0 ? 3 : 1);
        EXPECT_EQ(entry.DisplacementGiven, 1);
        EXPECT_EQ(entry.Displacement, request.Displacement);
        EXPECT_EQ(entry.Position, request.Position);
        EXPECT_EQ(entry.GroundHeight, 12);
        EXPECT_EQ(entry.Facing, 300);
        // The scroll offset stays 0, and a walk without one does not turn towards its
        // displacement, so the request's facing decides.
        EXPECT_EQ(entry.ScrollOffset, (std::array<std::int32_t, 2>{}));
        EXPECT_EQ(entry.SmallestDuration, 28);
        // At frame 1 this is 28 x 12 / 28 x 2 = 24 over the height: the request's scale multiplies
        // a size that follows the frame's own duration.
        EXPECT_FLOAT_EQ(entry.Scale, 28.0f * c.Pace * 2.0f / static_cast<float>(entry.PoseSet->Height))
            << int{c.Moving} << " " << c.Sequence << " " << c.Frame;
        EXPECT_EQ(performers.ModelSets[0].Models->ArctangentTable, &table);
        EXPECT_EQ(performers.ModelSets[0].Tints[0], (FModelTint{128, 128, 128}));
    }

    FGearPerformers performers(&Support::GearPerformerDisc().Disc, &Support::GearPerformerDisc().Index);
    FSprite& sprite = field.BindActor(1, 0);
    sprite.GearFlags = 0;
    sprite.Red = 9;
    // A negative gear is refused and leaves nothing behind that would answer for the next call,
    // which draws gear 4 in the same frame.
    EXPECT_FALSE(PrepareGearPerformer(performers, 500, sprite, {.Gear = -1}, table, *field.Vram));
    ASSERT_TRUE(PrepareGearPerformer(performers, 500, sprite, {.Gear = 4}, table, *field.Vram));
    EXPECT_EQ(performers.ModelSets[0].Tints[0], (FModelTint{9, 128, 128}));
    // A change of the request's options rebuilds; the same request does not.
    const std::uint32_t key = performers.ChangeKey();
    // Needed before both repeats, or the key would stay the same merely because the entry was
    // already drawn this frame.
    performers.BeginFrame();
    ASSERT_TRUE(PrepareGearPerformer(performers, 500, sprite, {.Gear = 4}, table, *field.Vram));
    EXPECT_EQ(performers.ChangeKey(), key);
    performers.BeginFrame();
    ASSERT_TRUE(PrepareGearPerformer(performers, 500, sprite, {.Gear = 4, .Options = {0, 1, 0, 0}}, table,
                                     *field.Vram));
    EXPECT_NE(performers.ChangeKey(), key);
}

} // namespace
} // namespace Varnoth
