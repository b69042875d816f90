/*
 * Checks how a party member boards its parked gear and leaves it, by running BoardGear, LeaveGear
 * and RestoreGearBoarding on a small prepared field and reading back scripts, records, sprites and
 * flag bytes. FGearField builds that field; its state owns the fake gear models, while the fixture
 * keeps a plain pointer for looking into them. Tests that compare sprites call KeepOwnSprites
 * before the first boarding, because both switches exchange the sprites of member and gear. The
 * last two tests cover the texture placement of a gear slot, the gear actor key and the release of
 * the gear models.
 */
#include "core/field/FieldLocation.h"

#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/graphics/SpriteFile.h"
#include "core/state/GameState.h"
#include "tests/support/field/FieldFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int32_t Unit = 0x10000; // one map unit in 16.16

// A sprite file with no bytes: enough for an animation start to record its number.
const FSpriteFile& EmptySpriteFile()
{
    // One static object, so the address that the sprites keep as OwnFile stays valid for the whole
    // run.
    static const FSpriteFile file;
    return file;
}

// Party slots 0 and 1 with members 0 and 2 and their parked gears 1 and 3 (gear slots 0 and 1, loaded
// in the gear models), every actor with a sprite, and the game state.
struct FGearField
{
    FGearField() : Field({}, 4)
    {
        Field.WithModels().WithGameState();
        auto models = std::make_unique<Support::FFakeGearModels>();
        // Taken before the move below empties the local pointer; from then on the state owns the
        // fake.
        Gears = models.get();
        Gears->Slots[0] = FFieldGearSlotModel{};
        Gears->Slots[1] = FFieldGearSlotModel{};
        State().GearModels = std::move(models);
        State().GearMode = 1;
        // Both arrays are indexed by party slot: slot 0 pairs member 0 with gear 1, slot 1 pairs
        // member 2 with gear 3, and slot 2 is empty.
        State().PartyActors = {0, 2, NoPartyMember};
        State().GearActorOf = {1, 3, NoPartyMember};
        // The top bit is set here and absent from the 0x4123 that variable 21 must hold after
        // boarding.
        State().MapWord = 0xC123;
        State().MapNumber = 0x123;
        for (std::int32_t actor = 0; actor < 4; ++actor)
        {
            FActorSpriteRequest request;
            request.Actor = actor;
            EXPECT_TRUE(Field.Models.CreateSprite(request).has_value());
            FSprite& sprite = *Field.Models.Sprite(actor);
            sprite.AnimFlags = SpriteAnimFlags::NormalSpeed;
            sprite.OwnFile = &EmptySpriteFile();
            Record(actor).Flags = FieldActorDrawnBySystem;
        }
        for (std::int32_t gear : {1, 3})
        {
            Script(gear).SetStatusFlags(ActorStatus::Gear);
            // The gear slot number goes in from bit 13 up: gear 1 gives 1 / 2 = 0, gear 3 gives 3
            // / 2 = 1 and so 0x2000.
            Script(gear).SetTextureBits(static_cast<std::uint32_t>(gear / 2) << 13);
            // Gears idle with 4 and members with 2, so an animation number tells whose script it
            // was taken from.
            Script(gear).SetIdleAnimation(4);
        }
        Script(0).SetIdleAnimation(2);
        Script(2).SetIdleAnimation(2);
    }
    FFieldState& State() { return *Field.State; }
    FGameState& Game() { return Field.Game; }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    FFieldActor& Record(std::int32_t actor) { return State().Actors[static_cast<std::size_t>(actor)]; }
    // The sprite the actor model system gives the actor now, and the one it was made with.
    FSprite* Shown(std::int32_t actor) { return Field.Models.SpriteOf(actor); }
    std::array<FSprite*, 4> Made() { return {Own[0], Own[1], Own[2], Own[3]}; }
    // Until this has run, Made() returns null pointers. Call it on the fresh field, so that entry
    // n is the sprite actor n had before any swap.
    void KeepOwnSprites()
    {
        for (std::size_t actor = 0; actor < Own.size(); ++actor)
            Own[actor] = Field.Models.Sprite(static_cast<std::int32_t>(actor));
    }

    Support::FFieldStateFixture Field;
    // Not owning: it dangles as soon as the state's GearModels is replaced or released.
    Support::FFakeGearModels* Gears = nullptr;
    std::array<FSprite*, 4> Own{};
};

// Position in 16.16; the defaulted comparison lets one EXPECT_EQ check all three axes.
struct FSpritePlace
{
    std::int32_t X, Y, Z;
    friend bool operator==(const FSpritePlace&, const FSpritePlace&) = default;
};
FSpritePlace PlaceOf(const FSprite& sprite)
{
    return {sprite.X, sprite.Y, sprite.Z};
}

TEST(GearBoardingTest, BoardingAndLeavingAtOnce)
{
    FGearField field;
    field.KeepOwnSprites();
    FFieldState& state = field.State();
    FFieldActorScript& member = field.Script(0);
    FFieldActorScript& gear = field.Script(1);
    // Of these bits only 0x8 must outlive both switches: the flags read 0x208 in the gear and
    // 0x408 after leaving it.
    member.SetControlFlags(0x100 | ActorControl::MoveSettings | ActorControl::Falling | 0x8);
    member.SetLayer(1);
    // Triangles 3, 4, 5 and 6 differ by layer, so a copy that mixes up layers or misses one fails
    // below. The floor normal, facing and shown facing are told apart in the same way.
    for (std::int32_t layer = 0; layer < 4; ++layer)
        member.SetFloorTriangles(layer, static_cast<std::int16_t>(3 + layer));
    member.SetFloorNormal(0, 11);
    member.SetFloorNormal(1, -4096);
    member.SetFloorNormal(2, 13);
    // 21 x 65536 / 2 is 10.5 units; the half shows that sprites keep the fraction while variable
    // 22 gets the whole 10.
    member.SetPosition(0, 21 * Unit / 2);
    member.SetPosition(1, -2 * Unit);
    member.SetPosition(2, 30 * Unit);
    member.SetFloorAttribute(0x99);
    member.SetFloorHeight(-2);
    member.SetFacing(1536);
    member.SetShownFacing(1500);
    member.SetAnimation(9);
    gear.SetControlFlags(ActorControl::Held | ActorControl::MoveSettings);
    // Far from the member and turned another way, so the matching values after leaving can only
    // come from a copy.
    gear.SetPosition(0, 400 * Unit);
    gear.SetFacing(100);
    gear.SetAnimation(7);
    field.Record(0).Matrix = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    field.Record(0).Position = {10, -2, 30};
    // Boarding must add 0x20 to these flags and keep the rest; leaving must take off 0x20, 0x80
    // and 0x800 and keep 0x200.
    field.Record(1).Flags = FieldActorDrawnBySystem | 0x200 | 0x80 | 0x800;
    const FSpritePlace memberPlace{21 * Unit / 2, -2 * Unit, 30 * Unit};

    ASSERT_TRUE(state.BoardGear(0));
    // The member is drawn as the gear, at its own place; the gear's record is hidden.
    EXPECT_EQ(field.Shown(0), field.Made()[1]);
    EXPECT_EQ(field.Shown(1), field.Made()[0]);
    EXPECT_EQ(PlaceOf(*field.Shown(0)), memberPlace);
    EXPECT_EQ(field.Record(1).Flags, FieldActorDrawnBySystem | 0x200 | 0x80 | 0x800 | 0x20);
    // Walk mask 0x100 off, 0x200 (a gear) on, the move-settings and falling bits cleared.
    EXPECT_EQ(member.ControlFlags(), 0x208u);
    EXPECT_EQ(GetStateFlagByte(field.Game(), 0), 1);
    EXPECT_EQ(member.Animation(), 2);
    EXPECT_EQ(gear.Animation(), 4) << "the gear's idle animation";
    // The animation number goes with the actor, not with the sprite: actor 1 now shows the
    // member's sprite, which must carry the gear's idle 4, and the gear's sprite shown by actor 0
    // carries 2.
    EXPECT_EQ(field.Shown(1)->AnimationNumber(), 4);
    EXPECT_EQ(field.Shown(0)->AnimationNumber(), 2);
    EXPECT_EQ(state.Variables[21], 0x4123);
    EXPECT_EQ(state.Variables[22], 10);
    EXPECT_EQ(state.Variables[23], 30);

    ASSERT_TRUE(state.LeaveGear(0));
    EXPECT_EQ(field.Shown(0), field.Made()[0]) << "the member's sprite back";
    EXPECT_EQ(field.Shown(1), field.Made()[1]);
    EXPECT_EQ(PlaceOf(*field.Shown(0)), memberPlace);
    // The gear's sprite stays where the member got out and does not return to x 400, where the
    // gear was parked.
    EXPECT_EQ(PlaceOf(*field.Shown(1)), memberPlace);
    EXPECT_EQ(field.Record(1).Flags, FieldActorDrawnBySystem | 0x200);
    // 0x200 goes off, 0x400 comes on and 0x8 is untouched.
    EXPECT_EQ(member.ControlFlags(), 0x408u) << "on foot";
    EXPECT_EQ(gear.ControlFlags(), 0u) << "switched on, the move-settings bit cleared";
    EXPECT_EQ(GetStateFlagByte(field.Game(), 0), 0);
    // The gear stands where the member stood, facing its way.
    EXPECT_EQ(gear.Layer(), 1);
    for (std::int32_t layer = 0; layer < 4; ++layer)
        EXPECT_EQ(gear.FloorTriangles(layer), 3 + layer);
    for (std::int32_t axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(gear.FloorNormal(axis), member.FloorNormal(axis)) << axis;
        EXPECT_EQ(gear.Position(axis), member.Position(axis)) << axis;
    }
    EXPECT_EQ(gear.FloorAttribute(), 0x99u);
    EXPECT_EQ(gear.FloorHeight(), -2);
    EXPECT_EQ(gear.Facing(), 1536);
    EXPECT_EQ(gear.ShownFacing(), 1500);
    EXPECT_EQ(field.Record(1).Matrix, field.Record(0).Matrix);
    EXPECT_EQ(field.Record(1).Position, field.Record(0).Position);
    // The gear plays animation 6 (its model's animation 0), the member its idle one.
    EXPECT_EQ(field.Shown(1)->AnimationNumber(), 6);
    EXPECT_EQ(field.Shown(0)->AnimationNumber(), 2);
    // Has to stop the test on an empty list, since back() on an empty container is undefined.
    ASSERT_FALSE(field.Gears->Played.empty());
    EXPECT_EQ(field.Gears->Played.back(), (Support::FFakeGearModels::FPlay{0, 0}));
    EXPECT_FALSE(state.Fault.IsSet());
}

// Breaks one precondition at a time and expects boarding and leaving to fail alike: the same fault
// kind and argument, with the flag byte and the member's sprite unchanged.
TEST(GearBoardingTest, GearPairFaults)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Slot;
        std::uint8_t Member;
        std::uint8_t Gear;
        bool NoActorModels;
        bool NoGameState;
        EFieldFault Kind;
        std::int32_t Argument;
    };
    // The argument is the number that failed: the slot, or the actor looked up. An empty gear
    // entry has no fault of its own; its 255 is looked up as an actor and has no script state.
    const FCase cases[] = {
        {"a slot past 2", 3, 0, 1, false, false, EFieldFault::IndexPastTable, 3},
        {"a negative slot", -1, 0, 1, false, false, EFieldFault::IndexPastTable, -1},
        {"a member without a script state", 0, 7, 1, false, false, EFieldFault::NoScriptState, 7},
        {"no gear parked", 0, 0, NoPartyMember, false, false, EFieldFault::NoScriptState, 255},
        {"a gear without a sprite", 0, 0, 4, false, false, EFieldFault::ActorHasNoSprite, 4},
        {"no actor model system", 0, 0, 1, true, false, EFieldFault::ActorHasNoSprite, 0},
        {"no game state", 0, 0, 1, false, true, EFieldFault::NoGameState, 0},
    };
    for (const bool board : {true, false})
        for (const FCase& c : cases)
        {
            // A fresh field for each run, because a latched fault or a cleared pointer would spoil
            // the next case.
            FGearField field;
            field.KeepOwnSprites();
            FFieldState& state = field.State();
            // Actor 4 has a script state and a record, but no sprite.
            state.ActorScripts.resize(5);
            state.Actors.resize(5);
            state.PartyActors[0] = c.Member;
            state.GearActorOf[0] = c.Gear;
            if (c.NoActorModels)
                state.ActorModels = nullptr;
            if (c.NoGameState)
                state.GameState = nullptr;
            // 5 is neither the 1 of boarding nor the 0 of leaving, so a write by either one would
            // show.
            SetStateFlagByte(field.Game(), 0, 5);
            const auto run = [&] { return board ? state.BoardGear(c.Slot) : state.LeaveGear(c.Slot); };
            EXPECT_FALSE(run()) << c.Name;
            EXPECT_EQ(state.Fault, (FFieldScriptFault{static_cast<std::uint8_t>(c.Kind), c.Argument}))
                << c.Name;
            EXPECT_EQ(GetStateFlagByte(field.Game(), 0), 5) << c.Name;
            // Asks the fixture's own model system, since one case has set the state's pointer to
            // it to null.
            EXPECT_EQ(field.Field.Models.SpriteOf(0), field.Made()[0]) << c.Name;

            // A fault already latched stays.
            state.Fault = FFieldScriptFault{1, 77};
            EXPECT_FALSE(run()) << c.Name;
            EXPECT_EQ(state.Fault, (FFieldScriptFault{1, 77})) << c.Name;
        }
}

TEST(GearBoardingTest, RestoreGearBoardingBringsTheSlotsToTheirState)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        std::array<std::uint8_t, 3> Selection;
        std::array<std::uint8_t, 2> Boarded; // boarded before, by BoardGear
        std::array<std::uint8_t, 2> Flags;   // the flag bytes after
        std::array<bool, 2> Swapped;         // the member drawn as its gear after
    };
    // Each run of BoardGear or LeaveGear exchanges the sprites, so the picture follows the number
    // of runs and not the flag. In the mode 0 case slot 0 has swapped twice and shows its own
    // sprite with flag 1, while slot 1 has swapped once and shows the gear with flag 0.
    const FCase cases[] = {
        // Mode 1 switches each selected slot.
        {"mode 1 switches", 1, {1, 1, 1}, {1, 0}, {0, 1}, {false, true}},
        {"mode 1 only the selected", 1, {0, 1, 0}, {1, 0}, {1, 1}, {true, true}},
        // Mode 0 applies the recorded state again, even to a slot already in it: the boarded slot boards
        // again and the other leaves again, and each swaps its sprites once more.
        {"mode 0 re-runs", 0, {1, 1, 0}, {1, 0}, {1, 0}, {false, true}},
    };
    for (const FCase& c : cases)
    {
        FGearField field;
        field.KeepOwnSprites();
        FFieldState& state = field.State();
        for (std::int32_t slot = 0; slot < 2; ++slot)
        {
            if (c.Boarded[static_cast<std::size_t>(slot)] != 0)
            {
                ASSERT_TRUE(state.BoardGear(slot)) << c.Name;
            }
        }

        // The result converts to true when it carries an error. The first case also selects the
        // empty slot 2, which must be passed over without one.
        ASSERT_FALSE(state.RestoreGearBoarding(c.Selection, c.Mode)) << c.Name;
        for (std::int32_t slot = 0; slot < 2; ++slot)
        {
            const std::size_t i = static_cast<std::size_t>(slot);
            const std::int32_t member = state.PartyActors[i];
            EXPECT_EQ(GetStateFlagByte(field.Game(), slot), c.Flags[i]) << c.Name << slot;
            // In this fixture a member's gear is the next actor number: 0 and 1, 2 and 3.
            EXPECT_EQ(field.Shown(member),
                      field.Made()[static_cast<std::size_t>(c.Swapped[i] ? member + 1 : member)])
                << c.Name << slot;
        }
        EXPECT_FALSE(state.Fault.IsSet()) << c.Name;
    }
}

TEST(GearBoardingTest, RestoreGearBoardingTexts)
{
    FGearField field;
    FFieldState& state = field.State();

    // Without gears on the map nothing is asked of the game state.
    state.GearMode = 0;
    state.GameState = nullptr;
    EXPECT_FALSE(state.RestoreGearBoarding({1, 1, 1}, 1));
    state.GearMode = 1;
    // 291 is the fixture's map number 0x123 in decimal.
    EXPECT_EQ(state.RestoreGearBoarding({1, 1, 1}, 1).ErrorText(),
              "field map 291: the gears' boarding has no game state");

    // Slot 1's gear has no script state: slot 0 has switched, the loop ends, and the fault slot is empty.
    state.GameState = &field.Game();
    state.GearActorOf[1] = 200;
    EXPECT_EQ(state.RestoreGearBoarding({1, 1, 1}, 1).ErrorText(),
              "field map 291, the gears' boarding of party slot 1: actor 200 has no script state");
    // The fault travels in the returned error and does not stay latched, so later BoardGear and
    // LeaveGear calls are not refused because of it.
    EXPECT_FALSE(state.Fault.IsSet());
    EXPECT_EQ(GetStateFlagByte(field.Game(), 0), 1);
    EXPECT_EQ(GetStateFlagByte(field.Game(), 1), 0);
}

TEST(GearBoardingTest, GearSlotTexturePlace)
{
    struct FCase
    {
        std::array<std::uint8_t, FieldGearSlots> Offsets;
        std::int32_t Slot;
        std::optional<std::array<std::uint16_t, 4>> Place; // bits 0-15, 16-31, 32-47, 48-63
    };
    // The first part is (9 - offset - slot) x 64: slot 1 with offset 2 gives 6 x 64 = 384, slot 3
    // with offset 1 gives 5 x 64 = 320. The last part is 252 plus the slot; the two between are
    // the same in every placement.
    const FCase cases[] = {
        {{0, 0, 0, 0}, 0, std::array<std::uint16_t, 4>{576, 256, 0, 252}},
        {{0, 2, 0, 0}, 1, std::array<std::uint16_t, 4>{384, 256, 0, 253}},
        {{0, 0, 0, 1}, 3, std::array<std::uint16_t, 4>{320, 256, 0, 255}},
        // An offset past the page: (9 - 20 - 2) x 64 = -832 in 16 bits.
        {{0, 0, 20, 0}, 2, std::array<std::uint16_t, 4>{0xFCC0, 256, 0, 254}},
        // Past the four the table holds: no placement.
        {{0, 0, 0, 0}, 4, std::nullopt},
        {{0, 0, 0, 0}, 7, std::nullopt},
        {{0, 0, 0, 0}, -1, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        const std::optional<std::uint64_t> place = GearSlotTexturePlace(c.Offsets, c.Slot);
        // Stops the test on a mismatch, so the loop below never reads an empty optional.
        ASSERT_EQ(place.has_value(), c.Place.has_value()) << c.Slot;
        if (!place)
            continue;
        // Part 0 is the lowest 16 bits; the cast drops whatever lies above the part shifted down.
        for (std::size_t part = 0; part < 4; ++part)
            EXPECT_EQ(static_cast<std::uint16_t>(*place >> (16 * part)), (*c.Place)[part])
                << c.Slot << " " << part;
    }
}

TEST(GearBoardingTest, GearActorKeyAndRelease)
{
    FGearField field;
    FFieldState& state = field.State();
    state.GearTextureGeneration = 0x0203;
    // Only the low 16 bits of the change count enter the key: 0x12345 gives 0x2345, below the
    // generation 0x0203 in the upper half.
    field.Gears->Changes = 0x12345;
    EXPECT_EQ(GetGearActorKey(state), 0x02032345u);

    // The fake writes to these counters through pointers. They go out of scope before field does,
    // so the fake must be released within the test.
    int destroyed = 0;
    int freed = 0;
    auto models = std::make_unique<Support::FFakeGearModels>(std::string{}, &destroyed);
    Support::FFakeGearModels* kept = models.get();
    kept->FreedAllInto = &freed;
    // Destroys the fixture's first fake, so field.Gears must not be used from here on.
    state.GearModels = std::move(models);

    // Without gears on the map the models stay.
    state.GearCount = 0;
    state.ReleaseGearModels();
    EXPECT_EQ(state.GearModels.get(), kept);
    EXPECT_EQ(freed, 0);

    state.GearCount = 1;
    state.ReleaseGearModels();
    EXPECT_EQ(state.GearModels, nullptr);
    // The models are told to free everything and are then destroyed, once each.
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(destroyed, 1);
    // The generation outlives the models; only the change half falls to zero.
    EXPECT_EQ(GetGearActorKey(state), 0x02030000u) << "no gear models";
    state.ReleaseGearModels(); // nothing left to release
    EXPECT_EQ(destroyed, 1);
}

} // namespace
} // namespace Varnoth
