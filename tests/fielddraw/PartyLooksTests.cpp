/*
 * Checks how party positions are given another character's look on the field, and when the party
 * counts as walking in formation. FLooksWorld builds a disc of generated sprite files in memory
 * and wires one field state, the party's sprites and the looks under test to it. The look tests
 * set the party first, then let Update derive the per-position arrays, set up an actor's sprite
 * with ShowFile and ask for the copy to draw. That order matters, because the copy depends both on
 * the arrays from Update and on the animation and file of the sprite passed in. The formation
 * tests need no disc: they change a small field state and step the formation state one frame at a
 * time.
 */
#include "core/fielddraw/PartyLooks.h"

#include "core/field/FieldActor.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldSprites.h"
#include "core/fielddraw/PartySprites.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/Vram.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/fielddraw/PilotPersonaFixtures.h"
#include "tests/support/fielddraw/SpriteCopyFixtures.h"
#include "tests/support/fielddraw/SpriteSectionWriter.h"
#include "tests/support/graphics/SpriteFileWriter.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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
using FRiding = std::array<bool, 3>;
using FPositions = std::array<std::int32_t, 3>;
using FFlags = std::array<std::uint8_t, 3>;

// Marks an empty party slot. SetParty turns it into NoPartySprite and an empty file instead of
// working out a sprite code from it.
constexpr std::uint8_t None = NoPartyMember;
// Character c pilots gear c + 1, whose sprite is code 17 + c.
constexpr std::int32_t GearCodeOf(std::int32_t character) noexcept
{
    // Character 5 gives 16 + 5 + 1 = 22. Character 10 gives 27, the last gear code LookDisc
    // writes, so a riding character must not be above 10 if its look is to be found on the disc.
    return PartySpriteGearCodes + character + 1;
}
// The party actors 0 to 2, their gears' actors 3 to 5.
constexpr std::int32_t GearActor(std::int32_t k) noexcept
{
    return 3 + k;
}
// The pilots' map sprite files while riding with this gear mode: 4 + the character's pilot number.
constexpr std::uint8_t RidingGearMode = 4;

// A plain sprite file of 16 animations that show one frame for party sprite code c, its cell units from
// 0x100 (c + 1) on; or a compact one.
Support::FSpriteFileSpec LookSpec(std::int32_t code, bool compact = false)
{
    // Code 0 starts at 0x100 and gear code 27 at 0x1C00, so the start values differ between codes
    // and fit the 16 bits they are cast to.
    if (!compact)
        return Support::SteppingSpriteSpec(16, static_cast<std::uint16_t>(0x100 * (code + 1)));
    // The small spec's animations are replaced by 16 default ones, so that a compact file has as
    // many animations as a plain one and differs by its layout.
    Support::FSpriteFileSpec spec = Support::SmallSpriteFileSpec(1, true);
    spec.Animations.assign(16, Support::FSpriteAnimationSpec{});
    return spec;
}

// Fails by throwing because gtest's ASSERT macros only work in functions that return void, and
// this one is also called from the constructor of FLooksWorld. The exception ends the test with
// the parser's own message.
FSpriteFile ParsedLook(std::int32_t code)
{
    TResult<FSpriteFile> file = ParseSpriteFile(Support::WriteSpriteFile(LookSpec(code)).Bytes);
    if (!file)
        throw std::runtime_error(std::string(file.ErrorText()));
    return std::move(file).Value();
}

// The party sprite files of characters 0 to 10 and of gears 0 to 11; code 4's file places its cells itself
// when `compactFour` is set.
Support::FGameDiscBuilder LookDisc(bool compactFour = false)
{
    // Characters take codes 0 to 10 and gears 16 to 27, with nothing in between. LookFile asks by
    // code + 5, so code 4, the one that can be compact, is file 9 there.
    Support::FGameDiscBuilder builder;
    for (std::int32_t code = 0; code <= 10; ++code)
        Support::AddPartySpriteFile(builder, code,
                                    Support::WriteSpriteFile(LookSpec(code, compactFour && code == 4)).Bytes);
    for (std::int32_t code = PartySpriteGearCodes; code < PartySpriteGearCodes + 12; ++code)
        Support::AddPartySpriteFile(builder, code, Support::WriteSpriteFile(LookSpec(code)).Bytes);
    return builder;
}

// The returned value owns the opened disc, while the looks are given plain pointers into it. It
// has to stay alive for as long as they use it.
Support::FOpenedGameDisc Open(const Support::FGameDiscBuilder& builder)
{
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    return std::move(opened).Value();
}

// Members 0 to 10 own gears 1 to 11, the pairing GearCodeOf relies on, and the party starts as 0,
// 1, 2. The sum c + 1 is an int, so it needs the cast: a braced initialiser does not accept the
// narrowing.
FGameState PartyGame()
{
    std::vector<Support::FTestMember> members;
    for (std::uint8_t c = 0; c <= 10; ++c)
        members.push_back(Support::FTestMember{.Character = c, .Gear = static_cast<std::uint8_t>(c + 1)});
    return Support::MakePartyState(members, {0, 1, 2});
}

// A field of three party actors (0 to 2) with gear actors (3 to 5), the party's sprites and a game state
// over a disc of look files, and the looks.
struct FLooksWorld
{
    // Field points at this object's own Party and Game, and Looks at its Disc, so a world must
    // stay where it was built. Copying its members to another object would leave those pointers
    // aimed at the old one.
    explicit FLooksWorld(const Support::FGameDiscBuilder& builder = LookDisc())
        : Disc(Open(builder)), Party(Disc.Disc, Disc.Index), Game(PartyGame()),
          Vram(std::make_unique<FVram>()), Looks(std::make_unique<FPartyLooks>(&Disc.Disc, &Disc.Index))
    {
        // Scripts and actors need equal room for numbers 0 to 5: the three party actors and their
        // three gear actors.
        Field.ActorScripts.resize(6);
        Field.Actors.resize(6);
        Field.PartyActors = {0, 1, 2};
        Field.GearActorOf = {3, 4, 5};
        Field.PartySprites = &Party;
        Field.GameState = &Game;
        // The map's pilot sprites: a file for every pilot number the riding gear mode gives.
        for (std::int32_t f = 0; f < RidingGearMode + 9; ++f)
            MapFiles.push_back(ParsedLook(f));
    }

    // The party's characters and their slots' sprites: each member's own, or its gear's while riding.
    void SetParty(const FCharacters& characters, const FRiding& riding = {})
    {
        // The slot files are parsed straight from the spec and not read from the disc. This is why
        // a test may use character 11, for which LookDisc has no file.
        Field.PartyCharacters = characters;
        for (std::size_t k = 0; k < 3; ++k)
        {
            // Emptiness is tested before riding, so a riding flag on an empty slot has no effect.
            // Characters 3, 5 and None, with the first two riding, give codes 20, 22 and
            // NoPartySprite.
            const std::int32_t code = characters[k] == None ? NoPartySprite
                                      : riding[k]           ? GearCodeOf(characters[k])
                                                            : characters[k];
            Party.SlotCodes[k] = code;
            Party.Slots[k] = code == NoPartySprite ? FSpriteFile{} : ParsedLook(code);
        }
    }

    // An actor's sprite set up over `own` (at party slot 0's places, as the field's sprites are) by an
    // engine of the actors' own, playing animation h (a negative one only named), stepped once and built.
    void ShowFile(FSprite& sprite, const FSpriteFile* own, std::int32_t h)
    {
        ActorEngine.InitSprite(sprite, own, FieldSpritePaletteX, PartySpritePaletteY, PartySpriteCellX,
                               PartySpriteCellY, 0);
        // A negative number names no animation to play, so playing is skipped. The number is still
        // stored on the sprite at the end, which is how a test hands the looks a sprite with
        // animation -1.
        if (h >= 0)
            ActorEngine.PlayAnimation(sprite, h);
        ActorEngine.AdvanceWait(sprite);
        ActorEngine.BuildPendingFrames();
        ActorEngine.ReleaseAll();
        sprite.SetAnimationNumber(h);
    }

    // Gives nullopt when no copy is made for the actor. MapFiles is passed along because a riding
    // pilot's look comes from the map's files and not from the party sprite files on the disc.
    std::optional<FLookSprite> Look(std::int32_t actor, const FSprite& sprite, bool pilots = false,
                                    std::uint32_t step = 1)
    {
        return Looks->LookSpriteFor(Field, MapFiles, actor, sprite, pilots, step, *Vram);
    }

    // Members are built in the order they are declared, so the disc is open before Party and Looks
    // receive its parts, and it is destroyed after them. Moving it further down would break both.
    Support::FOpenedGameDisc Disc;
    FPartySprites Party;
    FGameState Game;
    FFieldState Field;
    std::vector<FSpriteFile> MapFiles;
    std::unique_ptr<FVram> Vram;
    std::unique_ptr<FPartyLooks> Looks;
    FSpriteEngine ActorEngine;
};

// The four values are options 0 to 3 in order, so Options(1, 0, 0, 0) turns on option 0 alone.
FTextCodeOptions Options(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return FTextCodeOptions{a, b, c, d};
}

// Builds a stored order whose Count is the length of the list: Order({5, 3}) has Count 2. The list
// must not be longer than Members, and an empty pair of braces in the tests stands for a default
// order instead.
FPartyOrder Order(std::initializer_list<std::uint8_t> members)
{
    FPartyOrder order;
    std::size_t i = 0;
    for (const std::uint8_t m : members)
        order.Members[i++] = m;
    order.Count = static_cast<std::int32_t>(members.size());
    return order;
}

// --- The per-position looks ------------------------------------------------------------------------------

TEST(PartyLooksUpdate, EachPositionShowsTheLookItsCharacterAndTheOptionsGive)
{
    // Replacement is the character moved into a position by the stored order, and Display the one
    // whose look is drawn there after the options. They differ once an option changes the look of
    // a member who was moved.
    struct FCase
    {
        const char* Name;
        FCharacters Characters;
        FRiding Riding;
        FTextCodeOptions Options;
        FPartyOrder Order;
        bool Stored;
        FPositions Replacement;
        FPositions Display;
        FFlags Recolour = {};
        FFlags Pilot = {};
    };
    // A position with -1 keeps its own character and needs no copy.
    const FPositions none{-1, -1, -1};
    // In the riding case the order 4, 5, 3 is read for the riders alone: 5 then 3 fill riding
    // positions 0 and 2, and 4 stays at position 1. In the case with options 0 and 1, the order
    // names looks: 6 is matched by member 10 and 2 by member 9, so Replacement is 10, 9 while
    // Display is 6, 2. Recolouring and the pilot flag set Display even though the character is
    // unchanged, since its file still differs.
    const std::vector<FCase> cases = {
        {"no option, slot order", {0, 1, 2}, {}, {}, {}, false, none, none},
        {"option 0: 9 drawn as 2", {0, 9, 1}, {}, Options(1, 0, 0, 0), {}, false, none, {-1, 2, -1}},
        {"option 3: the leader 0 as Yzq",
         {0, 1, 2},
         {},
         Options(0, 0, 0, 1),
         {},
         false,
         none,
         {0, -1, -1},
         {},
         {1, 0, 0}},
        {"option 2: 1 recoloured",
         {0, 3, 1},
         {},
         Options(0, 0, 1, 0),
         {},
         false,
         none,
         {-1, -1, 1},
         {0, 0, 1}},
        {"the stored order", {3, 4, 5}, {}, {}, Order({5, 3, 4}), true, {5, 3, 4}, {5, 3, 4}},
        {"the stored order not asked for", {3, 4, 5}, {}, {}, Order({5, 3, 4}), false, none, none},
        {"riding members keep to the riding slots",
         {3, 4, 5},
         {true, false, true},
         {},
         Order({4, 5, 3}),
         true,
         {5, -1, 3},
         {5, -1, 3}},
        {"options 0 and 1 over the stored order",
         {9, 10, 0},
         {},
         Options(1, 1, 0, 0),
         Order({6, 2, 0}),
         true,
         {10, 9, -1},
         {6, 2, -1}},
        {"an empty slot and a character past 10",
         {11, None, 2},
         {},
         Options(1, 1, 1, 1),
         {},
         false,
         none,
         none},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FLooksWorld world;
        world.SetParty(c.Characters, c.Riding);
        // What an earlier frame left is rebuilt.
        world.Looks->Display = {7, 7, 7};
        world.Looks->Replacement = {7, 7, 7};
        world.Looks->Pilot = {1, 1, 1};
        world.Looks->Update(world.Field, c.Order, c.Options, c.Stored);
        EXPECT_EQ(world.Looks->Replacement, c.Replacement);
        EXPECT_EQ(world.Looks->Display, c.Display);
        EXPECT_EQ(world.Looks->Recolour, c.Recolour);
        EXPECT_EQ(world.Looks->Pilot, c.Pilot);
        for (std::int32_t k = 0; k < 3; ++k)
        {
            const std::optional<std::int32_t> shown = world.Looks->DisplayCharacterOf(world.Field, k);
            const std::optional<std::int32_t> gearShown =
                world.Looks->DisplayCharacterOf(world.Field, GearActor(k));
            // The -1 of the table becomes nullopt at the query. A gear's actor answers for the
            // position it belongs to, so actors 0 and 3 must agree.
            const std::optional<std::int32_t> expected =
                c.Display[k] < 0 ? std::nullopt : std::optional<std::int32_t>(c.Display[k]);
            EXPECT_EQ(shown, expected) << "position " << k;
            EXPECT_EQ(gearShown, expected) << "gear of position " << k;
        }
    }
}

// Actors 2, 3 and 5 exist in the field, but the two tables set here do not list them, so they have
// no position. Actors 1 and 4 are both found at position 1.
TEST(PartyLooksUpdate, OnlyPartyAndGearActorsHaveAPosition)
{
    FLooksWorld world;
    world.Field.PartyActors = {0, 1, None};
    world.Field.GearActorOf = {None, 4, None};
    EXPECT_EQ(PartyPositionOf(world.Field, 1), 1);
    EXPECT_EQ(PartyPositionOf(world.Field, 4), 1);
    for (const std::int32_t actor : {2, 3, 5, -1, 255})
        EXPECT_EQ(PartyPositionOf(world.Field, actor), std::nullopt) << actor;
}

// --- The look sprites ------------------------------------------------------------------------------------

TEST(PartyLooksSprite, NoOptionAndSlotOrderMakeNoCopy)
{
    // Character 9 is in the party on purpose: it would take 2's look under option 0, but with the
    // options off it must not.
    FLooksWorld world;
    world.SetParty({0, 9, 1});
    world.Looks->Update(world.Field, {}, {}, false);
    for (std::int32_t actor = 0; actor < 6; ++actor)
    {
        FSprite sprite;
        world.ShowFile(sprite, &world.Party.Slots[static_cast<std::size_t>(actor % 3)], 0);
        EXPECT_EQ(world.Look(actor, sprite), std::nullopt) << actor;
        EXPECT_EQ(world.Looks->LookFileFor(world.Field, actor).File, nullptr);
    }
    for (const std::unique_ptr<FSpriteSlot>& slot : world.Looks->Slots.Slots)
        EXPECT_EQ(slot->File, nullptr);
    // An empty cache shows that no look file was loaded for a party that needs none.
    EXPECT_TRUE(world.Looks->LookFiles.empty());
}

TEST(PartyLooksSprite, TheCopyPlaysTheActorsAnimationOnlyWithinTheLimit)
{
    // Members walk with their party sprites (15 animations a look may play); gears ride with theirs and
    // riding pilots show their map sprites (4 each).
    enum class EActor
    {
        Member,
        Gear,
        Pilot
    };
    struct FCase
    {
        const char* Name;
        EActor Actor;
        std::int32_t Animation;
        bool Copied;
        // Binds the sprite to a file other than its own before the look is asked for.
        bool FromAltFile = false;
        bool PilotsPresent = false;
    };
    // The files hold 16 animations, so 4 and 15 exist in them. Their refusal comes from the limit
    // of 4 or 15 and not from a missing animation.
    const std::vector<FCase> cases = {
        {"member, animation 14", EActor::Member, 14, true},
        {"member, animation 15", EActor::Member, 15, false},
        {"member, an animation of its alternate file", EActor::Member, 3, false, true},
        {"member, a negative animation", EActor::Member, -1, false},
        {"gear, animation 3", EActor::Gear, 3, true},
        {"gear, animation 4", EActor::Gear, 4, false},
        {"pilot, animation 3", EActor::Pilot, 3, true},
        {"pilot, animation 4", EActor::Pilot, 4, false},
        {"pilot, with the detailed pilots", EActor::Pilot, 0, false, false, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FLooksWorld world;
        FSprite sprite;
        std::int32_t actor = 0;
        std::int32_t slot = 0;
        const FSpriteFile* expectedFile = nullptr;
        std::int32_t expectedValue = 0;
        if (c.Actor == EActor::Member)
        {
            // Position 1's 9 shows 2's look.
            world.SetParty({0, 9, 1});
            // Option 0 gives position 1, held by 9, the look of 2. The file number is 2 + 5 = 7,
            // and the copy goes into slot 1, the member's position.
            world.Looks->Update(world.Field, {}, Options(1, 0, 0, 0), false);
            actor = 1;
            slot = 1;
            world.ShowFile(sprite, &world.Party.Slots[1], c.Animation);
            expectedFile = world.Looks->LookFile(2 + 5, false);
            expectedValue = 2;
        }
        else
        {
            // Both riding, the stored order puts 5 before 3: position 0 now holds 5.
            world.SetParty({3, 5, None}, {true, true, false});
            world.Field.GearMode = RidingGearMode;
            // Two riders are needed for the swap. Characters 3 and 5 become 5 and 3, so position 0
            // has a look that differs from the sprite its actor shows.
            world.Looks->Update(world.Field, Order({5, 3}), {}, true);
            if (c.Actor == EActor::Gear)
            {
                // Gear actor 3 belongs to position 0 and uses slot 0. The code for character 5 is
                // 22, so the file number is 27 and the value 22 - 16 = 6, the gear's number.
                actor = GearActor(0);
                slot = 0;
                world.ShowFile(sprite, &world.Party.Slots[0], c.Animation);
                expectedFile = world.Looks->LookFile(GearCodeOf(5) + 5, false);
                expectedValue = GearCodeOf(5) - PartySpriteGearCodes;
            }
            else
            {
                // The pilot of position 0 uses slot 3, apart from the gear's slot 0, so both can
                // have a copy. Its own sprite is map file 4 + 3 = 7, and the look is file 4 + 5 =
                // 9.
                actor = 0;
                slot = 3;
                world.ShowFile(sprite, &world.MapFiles[RidingGearMode + 3], c.Animation);
                expectedFile = &world.MapFiles[RidingGearMode + 5];
                expectedValue = 5;
            }
        }
        ASSERT_NE(expectedFile, nullptr);
        // A copy has the same contents at another address, so the alternate-file case passes only
        // if the bound file is told apart by its address. It is declared in this scope so that it
        // outlives the call below.
        FSpriteFile other = *sprite.OwnFile;
        if (c.FromAltFile)
            sprite.OwnBinding.File = &other;

        const std::optional<FLookSprite> look = world.Look(actor, sprite, c.PilotsPresent);
        // This ends the whole test on a mismatch, and so guards the uses of the look below. Cases
        // that expect no copy stop at the next check.
        ASSERT_EQ(look.has_value(), c.Copied);
        if (!look)
            continue;
        const FSpriteSlot& used = *world.Looks->Slots.Slots[static_cast<std::size_t>(slot)];
        EXPECT_EQ(look->Sprite, &used.Sprite);
        EXPECT_EQ(used.File, expectedFile);
        EXPECT_EQ(used.Animation, c.Animation);
        EXPECT_EQ(look->Value, expectedValue);
        EXPECT_EQ(look->Gear, c.Actor == EActor::Gear);
    }
}

TEST(PartyLooksSprite, OptionTwoAsksForTheRecolouredFile)
{
    FLooksWorld world;
    world.SetParty({0, 3, 1});
    world.Looks->Update(world.Field, {}, Options(0, 0, 1, 0), false);
    // Character 1 sits at position 2, so actor 2 is the one asked about.
    const FLookFileChoice choice = world.Looks->LookFileFor(world.Field, 2);
    ASSERT_NE(choice.File, nullptr);
    EXPECT_EQ(choice.Image, nullptr);
    EXPECT_EQ(choice.File, world.Looks->LookFile(1 + 5, true));
    // The recoloured file is cached under its number plus RecolouredLookKey, here 6 + that key.
    // The plain form of file 6 has its own entry, which must not appear when only the recoloured
    // one was asked for.
    EXPECT_EQ(world.Looks->LookFiles.count(6 + RecolouredLookKey), 1u);
    EXPECT_EQ(world.Looks->LookFiles.count(6), 0u);
    // The gear actor of the position is given the same; other positions show their own.
    EXPECT_EQ(world.Looks->LookFileFor(world.Field, GearActor(2)).File, choice.File);
    EXPECT_EQ(world.Looks->LookFileFor(world.Field, 1).File, nullptr);
}

TEST(PartyLooksSprite, AFileThatPlacesItsCellsIsCachedAsNullAndNeverLoadedAgain)
{
    FLooksWorld world(LookDisc(true));
    // The entry is kept with a null pointer, so a rejected file can be told from one that was not
    // yet asked for.
    EXPECT_EQ(world.Looks->LookFile(4 + 5, false), nullptr);
    ASSERT_EQ(world.Looks->LookFiles.count(9), 1u);
    EXPECT_EQ(world.Looks->LookFiles.at(9), nullptr);

    // A disc whose file 9 is plain changes nothing now.
    const Support::FOpenedGameDisc plain = Open(LookDisc(false));
    // Disc and Index describe the same disc and have to be changed together.
    world.Looks->Disc = &plain.Disc;
    world.Looks->Index = &plain.Index;
    EXPECT_EQ(world.Looks->LookFile(4 + 5, false), nullptr);
    // File 8 was not asked for before, so it has to come from the new disc. That it loads shows
    // the new disc is readable, and that the null for file 9 comes from the cache.
    EXPECT_NE(world.Looks->LookFile(3 + 5, false), nullptr);
}

// --- The pilot persona -------------------------------------------------------------------------------------

TEST(PartyLooksPilot, OptionThreeDrawsTheLeaderWithYzqsSprite)
{
    // The map has to be added before the world is built, because the constructor opens the disc.
    Support::FGameDiscBuilder builder = LookDisc();
    Support::AddPilotPersonaMap(
        builder,
        Support::PilotPersonaMapSpec(Support::WriteSpriteFile(Support::PilotPersonaSpriteSpec()).Bytes));
    FLooksWorld world(builder);
    world.SetParty({0, 1, 2});
    world.Looks->Update(world.Field, {}, Options(0, 0, 0, 1), false);

    const FLookFileChoice choice = world.Looks->LookFileFor(world.Field, 0);
    const FPilotPersonaSprite* persona = world.Looks->PilotPersonaSprite();
    ASSERT_NE(persona, nullptr);
    // The choice points into the persona kept by the looks and carries an image of its own, unlike
    // an ordinary look file, whose Image is null.
    EXPECT_EQ(choice.File, &persona->File);
    EXPECT_EQ(choice.Image, &persona->Image);

    FSprite sprite;
    // Animation 14 is the highest a walking member's look may play, so the persona is covered by
    // the same limit.
    world.ShowFile(sprite, &world.Party.Slots[0], 14);
    const std::optional<FLookSprite> look = world.Look(0, sprite);
    ASSERT_TRUE(look.has_value());
    EXPECT_EQ(world.Looks->Slots.Slots[0]->File, &persona->File);
    EXPECT_EQ(look->Value, 0);
    // Its cells went where the persona's image lies.
    EXPECT_EQ(world.Vram->Texels[std::size_t{PilotPersonaImageY} * VramWidth + PilotPersonaImageX],
              Support::PilotPersonaSheetTexel(0, 0));
}

TEST(PartyLooksPilot, APersonaThatFailedIsNotTriedAgain)
{
    FLooksWorld world; // no map 682
    world.SetParty({0, 1, 2});
    world.Looks->Update(world.Field, {}, Options(0, 0, 0, 1), false);
    FSprite sprite;
    world.ShowFile(sprite, &world.Party.Slots[0], 0);
    EXPECT_EQ(world.Look(0, sprite), std::nullopt);
    // The failure is remembered here, and it is what keeps the later calls from reading the disc
    // again.
    EXPECT_EQ(world.Looks->PilotFailed, 1);

    // Even a disc that has the map now changes nothing: character 0 keeps its own sprite.
    Support::FGameDiscBuilder builder;
    Support::AddPilotPersonaMap(
        builder,
        Support::PilotPersonaMapSpec(Support::WriteSpriteFile(Support::PilotPersonaSpriteSpec()).Bytes));
    const Support::FOpenedGameDisc good = Open(builder);
    world.Looks->Disc = &good.Disc;
    world.Looks->Index = &good.Index;
    // The step differs from the first call's, so the missing copy cannot be explained by an answer
    // kept for step 1.
    EXPECT_EQ(world.Look(0, sprite, false, 2), std::nullopt);
    EXPECT_EQ(world.Looks->LookFileFor(world.Field, 0).File, nullptr);
    EXPECT_EQ(world.Looks->PilotPersonaSprite(), nullptr);
    EXPECT_EQ(world.Looks->PilotLoaded, 0);
}

// --- The formation ----------------------------------------------------------------------------------------

// A party of three walking in formation: the leader under the player's control, the others following.
FFieldState FormationField()
{
    // The fourth actor is outside the party. The window test uses it as an owner whose message
    // must not break the formation.
    FFieldState field;
    field.ActorScripts.resize(4);
    field.Actors.resize(4);
    field.PartyActors = {0, 1, 2};
    field.PartyCharacters = {0, 1, 2};
    field.ActorScripts[0].SetControlFlags(ActorControl::Player);
    field.ActorScripts[1].SetControlFlags(ActorControl::Follower);
    field.ActorScripts[2].SetControlFlags(ActorControl::Follower);
    return field;
}

// In the expected triples the first value is Shown and the last SteadyFrames. The middle one is 1
// from the first update on. A default state goes straight to 1, 1, 8, while 0, 1, 0 over the same
// field has to count up.
TEST(PartyFormation, TheStoredOrderComesBackOnlyOnTheEighthSteadyFrame)
{
    FFieldState field = FormationField();
    FPartyFormationState state;
    UpdatePartyFormationState(state, field);
    EXPECT_EQ(state, (FPartyFormationState{1, 1, 8})) << "the first frame shows it at once";

    field.Actors[2].Flags = 0x20; // a follower hidden
    UpdatePartyFormationState(state, field);
    // One bad frame hides the formation and sets the count back to 0.
    EXPECT_EQ(state, (FPartyFormationState{0, 1, 0}));

    field.Actors[2].Flags = 0;
    // Frames 1 to 7 only count. Shown changes on the eighth, when the count reaches 8.
    for (std::int32_t frame = 1; frame <= 7; ++frame)
    {
        UpdatePartyFormationState(state, field);
        EXPECT_EQ(state, (FPartyFormationState{0, 1, frame}));
    }
    UpdatePartyFormationState(state, field);
    EXPECT_EQ(state, (FPartyFormationState{1, 1, 8}));
    // The count stops at 8 instead of running on, however long the formation holds.
    UpdatePartyFormationState(state, field);
    EXPECT_EQ(state, (FPartyFormationState{1, 1, 8}));

    // Broken again, then the first frames after a map entry show it at once.
    field.LeaderChanged = true;
    UpdatePartyFormationState(state, field);
    EXPECT_EQ(state.Shown, 0);
    field.LeaderChanged = false;
    // The count is 0 after the leader change, so an ordinary frame would give 0, 1, 1. With
    // InputFreeze at 3 the formation jumps to shown with a full count.
    field.InputFreeze = 3;
    UpdatePartyFormationState(state, field);
    EXPECT_EQ(state, (FPartyFormationState{1, 1, 8}));
}

TEST(PartyFormation, WhatBreaksTheFormation)
{
    struct FCase
    {
        const char* Name;
        // A plain function pointer is enough because the lambdas capture nothing. None can be used
        // in them since it is a constant at namespace scope.
        void (*Change)(FFieldState&);
        bool Holds;
    };
    // Actor number 9 lies past the four scripts, and two actor records leave actor 2 without one,
    // so both cases check that a number out of range breaks the formation without being used as an
    // index. An empty position is skipped altogether: its actor may be hidden or idle and may own
    // an open window. The windows used have different indexes, so looking at the first alone would
    // not pass.
    const std::vector<FCase> cases = {
        {"intact", [](FFieldState&) {}, true},
        {"the leader not under control", [](FFieldState& f) { f.ActorScripts[0].SetControlFlags(0); }, false},
        {"the leader without a script state", [](FFieldState& f) { f.PartyActors[0] = 9; }, false},
        {"the leader changed", [](FFieldState& f) { f.LeaderChanged = true; }, false},
        {"a member not following", [](FFieldState& f) { f.ActorScripts[1].SetControlFlags(0); }, false},
        {"a member without an actor record", [](FFieldState& f) { f.Actors.resize(2); }, false},
        {"a member hidden", [](FFieldState& f) { f.Actors[1].Flags = 0x20; }, false},
        {"an empty position's actor hidden and idle",
         [](FFieldState& f)
         {
             f.PartyCharacters[2] = None;
             f.Actors[2].Flags = 0x20;
             f.ActorScripts[2].SetControlFlags(0);
         },
         true},
        {"a member's window open",
         [](FFieldState& f)
         {
             f.MessageWindows[3].InUse = true;
             f.MessageWindows[3].Owner = 2;
         },
         false},
        {"another actor's window open",
         [](FFieldState& f)
         {
             f.MessageWindows[0].InUse = true;
             f.MessageWindows[0].Owner = 3;
         },
         true},
        {"a member's window closed", [](FFieldState& f) { f.MessageWindows[0].Owner = 1; }, true},
        {"an empty position's window open",
         [](FFieldState& f)
         {
             f.PartyCharacters[1] = None;
             f.MessageWindows[1].InUse = true;
             f.MessageWindows[1].Owner = 1;
         },
         true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FFieldState field = FormationField();
        // Starts from a formation already shown with a full count. A break must therefore take
        // effect within the single update, and an intact one must keep both values.
        FPartyFormationState state{1, 1, 8};
        c.Change(field);
        UpdatePartyFormationState(state, field);
        EXPECT_EQ(state.Shown, c.Holds ? 1 : 0);
        EXPECT_EQ(state.SteadyFrames, c.Holds ? 8 : 0);
    }
}

} // namespace
} // namespace Varnoth
