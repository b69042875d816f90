#include "core/field/FieldSession.h"

#include "core/base/Checksums.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldSnapshot.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/graphics/SpriteEngine.h"
#include "core/kernel/ProgramRequest.h"
#include "core/state/GameState.h"
#include "tests/support/field/FakeFieldDrawing.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/ReturnFixtures.h"
#include "tests/support/field/SessionFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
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

constexpr std::int32_t Unit = 0x10000; // one map unit in 16.16
constexpr std::int32_t ReturnMap = 7;
constexpr std::uint32_t ReturnChecksum = 0xC0FFEE00;
constexpr std::array<std::uint32_t, 2> ReturnAttributes{0x11, 0x22};
constexpr FFieldEntryEffect PlainEntry{0, 0, 1};
const std::string Prefix = "field map 7 comes back from a battle: ";

// Actor 0's return-from-battle script (entry 2): variable word 0x40 = 5 shows that it ran.
FBytes ReturnScript()
{
    Support::FScriptAssembler code;
    code.Emit("SetVar", {Support::Var(0x80), Support::Imm(5)}).Emit("Return");
    const TResult<FBytes> bytes = code.Finish();
    if (!bytes)
        throw std::logic_error(std::string(bytes.ErrorText()));
    return *bytes;
}

// An actor's script state as a departure saves it: a body of the map's sprite file 0 (its request's value
// with bit 7 set), no extra animation set, no animation asked for.
FFieldActorScript SavedScript()
{
    FFieldActorScript script;
    script.SetBodyValue(0x80);
    script.SetExtAnimFile(-1);
    script.SetAnimOverride(255);
    return script;
}

// A field of `actors` script actors, each with a record, as map 7's entry leaves it before the return:
// the fake actor model system, a walkmesh of two attribute words, the game state, and actor 0's return
// script.
struct FReturnField
{
    explicit FReturnField(std::uint32_t actors = 2)
        : Field(actors, ReturnScript(),
                actors > 0 ? std::vector<FEventScriptEntry>{{0, 2, 0}} : std::vector<FEventScriptEntry>{})
    {
        FWalkmesh walkmesh = Support::MakeSmallestMapWalkmesh();
        walkmesh.Attributes.assign(ReturnAttributes.begin(), ReturnAttributes.end());
        Field.WithWalkmesh(std::move(walkmesh)).WithModels().WithGameState();
        FFieldState& state = State();
        state.MapChecksum = ReturnChecksum;
        state.MapNumber = ReturnMap;
        state.Resumed = true;
        for (FFieldActorScript& script : state.ActorScripts)
        {
            script.SetExtAnimFile(-1);
            script.SetAnimOverride(255);
        }
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    Support::FFakeActorModelSystem& Models() { return Field.Models; }

    // A snapshot that fits the field: its checksum, one save per actor, two attribute words, no party.
    FFieldSnapshot Matching() const
    {
        FFieldSnapshot snapshot;
        snapshot.ScriptChecksum = ReturnChecksum;
        snapshot.WalkmeshAttributes.assign(ReturnAttributes.begin(), ReturnAttributes.end());
        for (std::size_t i = 0; i < Field.State->ActorScripts.size(); ++i)
        {
            FFieldActorSave save;
            save.Script = SavedScript();
            snapshot.Actors.push_back(save);
        }
        snapshot.PartyActors = {NoPartyMember, NoPartyMember, NoPartyMember};
        snapshot.PartyCharacters = {NoPartyMember, NoPartyMember, NoPartyMember};
        snapshot.PartyGearActors = {NoPartyMember, NoPartyMember, NoPartyMember};
        snapshot.PartySpriteCodes = {255, 255, 255};
        return snapshot;
    }

    // The three steps as the entry runs them.
    FOptionalError Restore(const FFieldSnapshot& snapshot)
    {
        return RestoreFieldAfterBattle(snapshot, &Field.Game, State());
    }
    FOptionalError RestoreSprites(const FFieldSnapshot& snapshot)
    {
        return State().RestoreActorSprites(snapshot, &Field.Game);
    }

    Support::FFieldStateFixture Field;
};

// --- The first step ----------------------------------------------------------------------------------------

TEST(FieldReturnTest, EachRefusalNamesTheMapAndWhatDoesNotFit)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FReturnField&, FFieldSnapshot&)> Change;
        std::string Text;
        bool PutBack; // the saved values were taken before the fault
    };
    const FCase cases[] = {
        {"a mod changed the map's scripts", [](FReturnField&, FFieldSnapshot& s) { s.ScriptChecksum ^= 1; },
         Prefix + "its scripts are not the ones it was saved with", false},
        {"a map with a negative number",
         [](FReturnField& f, FFieldSnapshot& s)
         {
             f.State().MapNumber = -3;
             s.ScriptChecksum = 0;
         },
         "field map -3 comes back from a battle: its scripts are not the ones it was saved with", false},
        {"one script actor more saved",
         [](FReturnField&, FFieldSnapshot& s) { s.Actors.push_back(s.Actors.back()); },
         Prefix + "it saved 3 script actors and has 2", false},
        {"no script actor saved", [](FReturnField&, FFieldSnapshot& s) { s.Actors.clear(); },
         Prefix + "it saved 0 script actors and has 2", false},
        {"one attribute word fewer",
         [](FReturnField&, FFieldSnapshot& s) { s.WalkmeshAttributes.pop_back(); },
         Prefix + "its walkmesh's attributes are not the ones it saved", false},
        {"no walkmesh, nothing saved of one",
         [](FReturnField& f, FFieldSnapshot& s)
         {
             f.State().Walkmesh = nullptr;
             s.WalkmeshAttributes.clear();
         },
         Prefix + "its walkmesh's attributes are not the ones it saved", false},
        {"no actor model system", [](FReturnField& f, FFieldSnapshot&) { f.State().ActorModels = nullptr; },
         Prefix + "its actors have no sprites", false},
        // From here on the saved values are already back; the host stops on the fault all the same.
        {"a sprite the models refuse",
         [](FReturnField& f, FFieldSnapshot& s)
         {
             f.Models().Refuse = true;
             s.Actors[0].Script.SetBodyFileOrSlot(6);
         },
         Prefix + "there is no sprite for file or party slot 6", true},
        {"an actor without a record", [](FReturnField& f, FFieldSnapshot&) { f.State().Actors.pop_back(); },
         Prefix + "actor 1 has no script state", true},
        {"a party slot's gear without a script state",
         [](FReturnField&, FFieldSnapshot& s)
         {
             s.GearMode = 1;
             s.PartyActors = {NoPartyMember, 0, NoPartyMember};
             s.PartyGearActors = {NoPartyMember, 5, NoPartyMember};
         },
         Prefix + "party slot 1's gear, actor 5, has no script state", true},
    };
    for (const FCase& c : cases)
    {
        FReturnField field;
        FFieldSnapshot snapshot = field.Matching();
        snapshot.Variables[3] = 77;
        c.Change(field, snapshot);
        EXPECT_EQ(field.Restore(snapshot).ErrorText(), c.Text) << c.Name;
        EXPECT_EQ(field.State().Variables[3], c.PutBack ? 77 : 0) << c.Name;
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
    }
}

TEST(FieldReturnTest, TheReturnFaultIsTheFaultSlotsTakenOutOfIt)
{
    FReturnField field;
    FFieldState& state = field.State();
    EXPECT_EQ(state.TakeReturnFault(), std::nullopt);
    state.Fault.Record(EFieldFault::ActorHasNoSprite, 4);
    EXPECT_EQ(state.TakeReturnFault().ErrorText(), Prefix + "actor 4 has no sprite");
    EXPECT_FALSE(state.Fault.IsSet());
    EXPECT_EQ(state.TakeReturnFault(), std::nullopt);
}

TEST(FieldReturnTest, AScriptStateKeepsItsLastBytesFromTheEntry)
{
    FReturnField field;
    FFieldSnapshot snapshot = field.Matching();
    FFieldActorScript& saved = snapshot.Actors[1].Script;
    for (std::size_t b = 0; b < FFieldActorScript::Size; ++b)
        saved.Bytes()[b] = static_cast<std::uint8_t>(7 * b + 3);
    // A request the models take: kind 0, no palette, started.
    saved.SetBodyKind(0);
    saved.SetBodyFlags(0);
    saved.SetBodyValue(0x05);
    snapshot.Actors[1].Rotation = {100, -200, 300};
    snapshot.Actors[1].KindFlags = 0x1234;
    std::fill(field.Script(1).Bytes().begin(), field.Script(1).Bytes().end(), std::uint8_t{0xEE});

    ASSERT_EQ(field.Restore(snapshot), std::nullopt);
    const FByteSpan back = field.Script(1).Bytes();
    const std::size_t kept = FFieldActorScript::Size - ActorScriptLayout::EntryOwnedBytes;
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + kept, saved.Bytes().begin()));
    EXPECT_TRUE(std::all_of(back.begin() + kept, back.end(), [](std::uint8_t b) { return b == 0xEE; }));
    EXPECT_EQ(field.State().Actors[1].Rotation, (FShortVector{100, -200, 300}));
    EXPECT_EQ(field.State().Actors[1].Flags, 0x1234);
}

TEST(FieldReturnTest, TheCameraKeepsWhatTheEntryMadeOfIt)
{
    FReturnField field;
    FFieldCamera& entered = field.State().Camera;
    entered.SceneRotationMatrix.Translation = {1, 2, 3};
    entered.TargetHeightTaken = 1;
    entered.FrameCounter = 11;
    entered.CatchUpCounter = 12;
    entered.Pitch = 13;
    entered.View.Translation = {4, 5, 6};
    entered.Yaw = 100;
    FFieldSnapshot snapshot = field.Matching();
    FFieldCamera& saved = snapshot.Camera;
    saved.SceneRotationMatrix.Translation = {-1, -2, -3};
    saved.TargetHeightTaken = 0;
    saved.FrameCounter = 21;
    saved.CatchUpCounter = 22;
    saved.Pitch = 23;
    saved.View.Translation = {-4, -5, -6};
    saved.Yaw = 900;
    saved.Eye = {7 * Unit, 8 * Unit, 9 * Unit};
    saved.DerivedViews[0].Translation = {31, 32, 33};
    saved.DerivedViews[1].Translation = {41, 42, 43};

    ASSERT_EQ(field.Restore(snapshot), std::nullopt);
    const FFieldCamera& camera = field.State().Camera;
    EXPECT_EQ(camera.SceneRotationMatrix.Translation, (FLongVector{1, 2, 3}));
    EXPECT_EQ(camera.TargetHeightTaken, 1);
    EXPECT_EQ(camera.FrameCounter, 11);
    EXPECT_EQ(camera.CatchUpCounter, 12);
    EXPECT_EQ(camera.Pitch, 13);
    EXPECT_EQ(camera.View.Translation, (FLongVector{4, 5, 6}));
    // The rest is the saved camera's, and the view vectors its first derived view, translation and all.
    EXPECT_EQ(camera.Yaw, 900);
    EXPECT_EQ(camera.Eye, saved.Eye);
    EXPECT_EQ(camera.DerivedViews, saved.DerivedViews);
    EXPECT_EQ(field.State().ViewVectors, saved.DerivedViews[0]);
}

TEST(FieldReturnTest, AWalkmeshAttributeSwitchedOffStaysOff)
{
    // A script switched the second attribute off before the battle: the saved words replace the map's.
    FReturnField field;
    FFieldSnapshot snapshot = field.Matching();
    snapshot.WalkmeshAttributes = {0x11, 0};
    ASSERT_EQ(field.Restore(snapshot), std::nullopt);
    EXPECT_EQ(field.Field.Walkmesh.Attributes, (std::vector<std::uint32_t>{0x11, 0}));

    // Only the count decides: words that differ everywhere are taken, a list one word longer is refused
    // and leaves the map's words.
    FReturnField other;
    snapshot.WalkmeshAttributes = {0xFFFFFFFF, 0x80000000};
    ASSERT_EQ(other.Restore(snapshot), std::nullopt);
    EXPECT_EQ(other.Field.Walkmesh.Attributes, snapshot.WalkmeshAttributes);
    FReturnField longer;
    snapshot.WalkmeshAttributes.push_back(0);
    EXPECT_NE(longer.Restore(snapshot), std::nullopt);
    EXPECT_EQ(longer.Field.Walkmesh.Attributes, (std::vector<std::uint32_t>{0x11, 0x22}));
}

TEST(FieldReturnTest, TheTickFlagStaysTheEntrysAndTheWaveIsNotSteppedYet)
{
    FReturnField field;
    FFieldState& state = field.State();
    state.TickRan = 1;
    state.Screen.Wave.Stepped = 1;
    FFieldSnapshot snapshot = field.Matching();
    snapshot.ExtraByteWord = 0xAB00; // TickRan 0 when saved, the byte after it 0xAB
    snapshot.Screen.Wave.Active = 1;
    snapshot.Screen.Wave.Stepped = 1;
    snapshot.Screen.Wave.PhaseX = 99;
    snapshot.ScriptWords = {1, 2, 3};
    snapshot.PartyCharacters = {4, 5, NoPartyMember};
    snapshot.PartyActors = {0, 1, NoPartyMember};
    snapshot.PartyGearActors = {1, 0, NoPartyMember};

    ASSERT_EQ(field.Restore(snapshot), std::nullopt);
    EXPECT_EQ(state.TickRan, 1);
    EXPECT_EQ(state.TickByte, 0xAB);
    EXPECT_EQ(state.Screen.Wave.Active, 1);
    EXPECT_EQ(state.Screen.Wave.PhaseX, 99);
    EXPECT_EQ(state.Screen.Wave.Stepped, 0);
    EXPECT_EQ(state.ScriptWords.Listener, 1);
    EXPECT_EQ(state.ScriptWords.Range, 2);
    EXPECT_EQ(state.ScriptWords.KeepMask, 3);
    EXPECT_EQ(state.PartyCharacters, snapshot.PartyCharacters);
    EXPECT_EQ(state.PartyActors, snapshot.PartyActors);
    EXPECT_EQ(state.GearActorOf, snapshot.PartyGearActors);
}

TEST(FieldReturnTest, TextureSlotsComeBackAsTheTextureOpcodesSetThem)
{
    // The model words as SetTextureSlots (page 3, row 5) and SetTextureSlots2 (and page 10, row 304)
    // leave words that were all ones.
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::uint8_t Value;
        std::uint32_t TextureBits;
        std::uint32_t TextureBits2;
        std::int32_t SlotCount; // 7: not reset
        std::array<std::int16_t, 2> First;
        std::array<std::int16_t, 2> Second;
    };
    const std::array<std::int16_t, 2> untouched{9, 9};
    const FCase cases[] = {
        {"both sets", 0, 0x80, 0xF302FFFF, 0xF9850005, 3, {192, 5}, {640, 304}},
        {"the first set only", 0, 0x80, 0xF301FFFF, 0xFFFFFE05, 2, {192, 5}, {0, 0}},
        {"no set recorded", 0, 0x80, 0xF300FFFF, 0xF9850005, 7, untouched, untouched},
        {"both set bits", 0, 0x80, 0xF303FFFF, 0xF9850005, 7, untouched, untouched},
        {"a party slot's sprite", 1, 0x01, 0xF302FFFF, 0xF9850005, 7, untouched, untouched},
    };
    for (const FCase& c : cases)
    {
        FReturnField field;
        FFieldSnapshot snapshot = field.Matching();
        FFieldActorScript& saved = snapshot.Actors[1].Script;
        saved.SetBodyKind(c.Kind);
        saved.SetBodyValue(c.Value);
        saved.SetTextureBits(c.TextureBits);
        saved.SetTextureBits2(c.TextureBits2);
        FSprite& sprite = *field.Models().Sprite(1);
        sprite.TextureSlotCount = 7;
        sprite.TextureSlots.fill(untouched);

        ASSERT_EQ(field.Restore(snapshot), std::nullopt) << c.Name;
        EXPECT_EQ(sprite.TextureSlotCount, c.SlotCount) << c.Name;
        EXPECT_EQ(sprite.TextureSlots[1], c.First) << c.Name;
        EXPECT_EQ(sprite.TextureSlots[2], c.Second) << c.Name;
        EXPECT_EQ(sprite.TextureSlots[3], c.SlotCount == 7 ? untouched : (std::array<std::int16_t, 2>{0, 0}))
            << c.Name;
    }
}

// --- The gears of the party --------------------------------------------------------------------------------

TEST(FieldReturnTest, AMemberWhoBoardedInBattleRidesItsGear)
{
    // Party slot 0: member 0 with gear 1 parked for it (walking on foot when saved).
    struct FCase
    {
        const char* Name;
        std::uint8_t RideSaved;
        std::uint8_t RideNow;
        bool Swapped;
        std::uint32_t GearControl;
        std::uint16_t GearRecordFlags;
        bool GearSpriteRestored;
    };
    const FCase cases[] = {
        {"boarded in battle", 0, 1, true, 0x201, 0x60, false},
        {"left the gear in battle", 1, 0, false, 0x401, 0x40, false},
        {"rode before and after", 1, 1, true, 0x201, 0x60, true},
        {"walked before and after", 0, 0, false, 0x401, 0x40, true},
    };
    for (const FCase& c : cases)
    {
        FReturnField field;
        FFieldSnapshot snapshot = field.Matching();
        snapshot.GearMode = 1;
        snapshot.PartyActors = {0, NoPartyMember, NoPartyMember};
        snapshot.PartyGearActors = {1, NoPartyMember, NoPartyMember};
        snapshot.RideFlags = {c.RideSaved, 0, 0};
        snapshot.Actors[0].Script.SetPosition(0, 10 * Unit);
        snapshot.Actors[0].Sprite.X = 55 * Unit;
        FFieldActorSave& gear = snapshot.Actors[1];
        gear.KindFlags = 0x40;
        gear.Script.SetControlFlags(0x100 | 0x400 | 0x1);
        gear.Script.SetPosition(0, 20 * Unit);
        gear.Sprite.X = 77 * Unit;
        SetStateFlagByte(field.Field.Game, 0, c.RideNow);
        FSprite* memberSprite = field.Models().Sprite(0);
        FSprite* gearSprite = field.Models().Sprite(1);

        ASSERT_EQ(field.Restore(snapshot), std::nullopt) << c.Name;
        EXPECT_EQ(field.Models().SpriteOf(0), c.Swapped ? gearSprite : memberSprite) << c.Name;
        EXPECT_EQ(field.Script(1).ControlFlags(), c.GearControl) << c.Name;
        EXPECT_EQ(field.State().Actors[1].Flags, c.GearRecordFlags) << c.Name;

        // The member's sprite, whichever it is now, takes the member's saved state; the gear's is left as
        // it was made when the riding changed.
        ASSERT_EQ(field.RestoreSprites(snapshot), std::nullopt) << c.Name;
        EXPECT_EQ(field.Models().SpriteOf(0)->X, 55 * Unit) << c.Name;
        const std::int32_t made = c.Swapped ? 10 * Unit : 20 * Unit;
        EXPECT_EQ(field.Models().SpriteOf(1)->X, c.GearSpriteRestored ? 77 * Unit : made) << c.Name;
    }
}

// --- The second step ---------------------------------------------------------------------------------------

TEST(FieldReturnTest, TheSpritesTakeTheirSavedStatesAndExtraAnimationSets)
{
    FReturnField field(3);
    FFieldSnapshot snapshot = field.Matching();
    for (std::size_t i = 0; i < snapshot.Actors.size(); ++i)
    {
        snapshot.Actors[i].Sprite.X = static_cast<std::int32_t>(i + 1) * Unit;
        snapshot.Actors[i].Sprite.Animation = 3;
    }
    // Actor 0 had loaded extra animation set 1920 and plays its animation NOT 1; actor 2's sprite moves by
    // its direction and keeps the state it was made with.
    snapshot.Actors[0].Script.SetExtAnimFile(1920);
    snapshot.Actors[0].Script.SetAnimOverride(-2);
    snapshot.Actors[1].Script.SetAnimOverride(-2); // no set: the saved animation stands
    snapshot.Actors[2].Script.SetStatusFlags(ActorStatus::SpriteByMoveDirection);
    snapshot.Screen.Wave.Active = 1;
    snapshot.Screen.Wave.Stopping = 1;
    snapshot.PartyCharacters = {4, 5, 6};
    snapshot.Actors[1].Rotation = {0, 1024, 0};
    for (std::int32_t axis = 0; axis < 3; ++axis)
        snapshot.Actors[1].Script.SetScale(axis, 4096);
    snapshot.Camera.DerivedViews[0].Translation = {5, 6, 7};
    ASSERT_EQ(field.Restore(snapshot), std::nullopt);
    FFieldState& state = field.State();
    state.Variables[8] = 9;
    state.ViewVectors = FFixedTransform::Identity();

    ASSERT_EQ(field.RestoreSprites(snapshot), std::nullopt);
    Support::FFakeActorModelSystem& models = field.Models();
    EXPECT_EQ(models.ExtraSetLoads, (std::vector<Support::FFakeActorModelSystem::FExtraSetLoad>{{0, 1920}}));
    EXPECT_EQ(models.ExtraSetAttaches, std::vector<std::int32_t>{0});
    EXPECT_EQ(models.SpriteOf(0)->X, 1 * Unit);
    EXPECT_EQ(models.SpriteOf(0)->AnimationNumber(), -2);
    EXPECT_EQ(models.SpriteOf(1)->X, 2 * Unit);
    EXPECT_EQ(models.SpriteOf(1)->AnimationNumber(), 3);
    EXPECT_EQ(models.SpriteOf(2)->X, 0);
    // The wave goes on, the party variables are set again and every actor's matrix follows its rotation.
    EXPECT_EQ(state.Screen.Wave.Stopping, 0);
    EXPECT_EQ(state.Variables[8], 0);
    EXPECT_EQ(state.Variables[31], 4);
    EXPECT_EQ(state.Variables[33], 6);
    EXPECT_EQ(state.ViewVectors, snapshot.Camera.DerivedViews[0]);
    EXPECT_EQ(state.Actors[1].Matrix, MakeRotationMatrixXyz({0, 1024, 0}).Matrix);
    EXPECT_NE(state.Actors[1].Matrix, state.Actors[0].Matrix);
}

TEST(FieldReturnTest, AnExtraAnimationSetThatCannotBeReadStopsTheReturn)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Set;
        std::string Text;
    };
    const FCase cases[] = {
        {"a refused file", 1920, Prefix + "actor 1's extra animation set 1920 cannot be read"},
        {"a negative number", -5, Prefix + "actor 1's extra animation set -5 cannot be read"},
    };
    for (const FCase& c : cases)
    {
        FReturnField field;
        FFieldSnapshot snapshot = field.Matching();
        snapshot.Actors[1].Script.SetExtAnimFile(c.Set);
        snapshot.Actors[1].Sprite.X = 3 * Unit;
        ASSERT_EQ(field.Restore(snapshot), std::nullopt) << c.Name;
        field.Models().RefusedFiles = {c.Set};
        EXPECT_EQ(field.RestoreSprites(snapshot).ErrorText(), c.Text) << c.Name;
        // No set is attached and no sprite restored.
        EXPECT_TRUE(field.Models().ExtraSetAttaches.empty()) << c.Name;
        EXPECT_NE(field.Models().SpriteOf(1)->X, 3 * Unit) << c.Name;
    }
}

TEST(FieldReturnTest, TheSpriteEnginesFaultStopsTheReturn)
{
    FReturnField field;
    const FFieldSnapshot snapshot = field.Matching();
    ASSERT_EQ(field.Restore(snapshot), std::nullopt);
    FSpriteEngine& engine = field.Models().Engine();
    engine.SetFault(1, 224);
    const FOptionalError own = engine.DescribeFault();
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(field.RestoreSprites(snapshot).ErrorText(), Prefix + std::string(own->What()));
}

// --- The third step ----------------------------------------------------------------------------------------

TEST(FieldReturnTest, TheMapsReturnScriptRunsFirstAndItsFaultStandsAsItIs)
{
    FReturnField field;
    ASSERT_EQ(field.State().FinishBattleReturn(&field.Field.Game), std::nullopt);
    EXPECT_EQ(field.State().Variables[0x40], 5);

    // A map without script actors has no first actor to run it: the run's own text, without the prefix.
    FReturnField without(0);
    EXPECT_EQ(without.State().FinishBattleReturn(&without.Field.Game).ErrorText(),
              "field map 7: the first actor has no script state to run its script 2 with");
}

TEST(FieldReturnTest, TheGearsReplayTheirAnimationsThroughTheDrawing)
{
    FReturnField field;
    Support::FFakeFieldDrawingServices drawing;
    field.State().Drawing = &drawing;
    ASSERT_EQ(field.State().FinishBattleReturn(&field.Field.Game), std::nullopt);
    EXPECT_EQ(drawing.Log, std::vector<std::string>{"ReplayGearAnimations"});

    drawing.ReplayGearsError = "the gears' models: gear 2 has no animation 9";
    EXPECT_EQ(field.State().FinishBattleReturn(&field.Field.Game).ErrorText(),
              Prefix + "the gears' models: gear 2 has no animation 9");
}

TEST(FieldReturnTest, AMemberInItsGearMovesAsAGear)
{
    // Party slot 0's member 1; only a flag byte of exactly 1 counts here, and only with gears on the map.
    struct FCase
    {
        std::uint8_t GearMode;
        std::uint8_t Flag;
        std::uint32_t Control;
    };
    const FCase cases[] = {{1, 1, 0x201}, {1, 2, 0x501}, {1, 0, 0x501}, {0, 1, 0x501}};
    for (const FCase& c : cases)
    {
        FReturnField field;
        FFieldState& state = field.State();
        state.GearMode = c.GearMode;
        state.PartyActors = {1, NoPartyMember, NoPartyMember};
        field.Script(1).SetControlFlags(0x501);
        SetStateFlagByte(field.Field.Game, 0, c.Flag);
        ASSERT_EQ(state.FinishBattleReturn(&field.Field.Game), std::nullopt);
        EXPECT_EQ(field.Script(1).ControlFlags(), c.Control) << int{c.GearMode} << " " << int{c.Flag};
    }
    // Without a game state nobody rides.
    FReturnField field;
    field.State().GearMode = 1;
    field.State().PartyActors = {1, NoPartyMember, NoPartyMember};
    field.Script(1).SetControlFlags(0x501);
    ASSERT_EQ(field.State().FinishBattleReturn(nullptr), std::nullopt);
    EXPECT_EQ(field.Script(1).ControlFlags(), 0x501u);
}

TEST(FieldReturnTest, TheLeaderOnAPlatformIsLiftedBy8RawUnits)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Leader;
        std::uint8_t Platform;
        std::int32_t Y;
    };
    const FCase cases[] = {
        {"on platform actor 0", 1, 0, -2 * Unit - 8},
        {"on no platform", 1, NoActorByte, -2 * Unit},
        {"a leader without a script state", 9, 0, -2 * Unit},
    };
    for (const FCase& c : cases)
    {
        FReturnField field;
        field.State().LeaderActor = c.Leader;
        field.Script(1).SetPlatformActor(c.Platform);
        field.Script(1).SetPosition(1, -2 * Unit);
        ASSERT_EQ(field.State().FinishBattleReturn(&field.Field.Game), std::nullopt) << c.Name;
        EXPECT_EQ(field.Script(1).Position(1), c.Y) << c.Name;
    }
}

TEST(FieldReturnTest, TheSceneryDriftCarriesTheActorsThatDriftWithIt)
{
    // Three records: actor 0 turns about no axis, actor 1 about one (axis bits 1), record 2 has no script
    // state. The drift mode's bit 7 (on) does not count.
    struct FCase
    {
        std::uint8_t Mode;
        std::array<bool, 3> Moved;
    };
    const FCase cases[] = {
        {0x81, {true, false, true}},
        {0x01, {true, false, true}},
        {0x80, {false, false, true}},
        {0x02, {false, false, false}},
    };
    for (const FCase& c : cases)
    {
        FReturnField field;
        FFieldState& state = field.State();
        state.Actors.resize(3);
        field.Script(1).SetMiscFlags(0x0101);
        state.Screen.SceneryScrollMode = c.Mode;
        state.Screen.SceneryScrollTotal = {10, -20, 0x7FFFFFFF};
        for (FFieldActor& actor : state.Actors)
            actor.Position = {1, 2, 3};
        ASSERT_EQ(state.FinishBattleReturn(&field.Field.Game), std::nullopt);
        // The sum wraps as the console's does.
        const FLongVector moved{11, -18, static_cast<std::int32_t>(0x80000002)};
        const FLongVector stayed{1, 2, 3};
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(state.Actors[i].Position, c.Moved[i] ? moved : stayed) << int{c.Mode} << " " << i;
    }
}

// --- The whole return on the smallest map ------------------------------------------------------------------

TEST(FieldReturnTest, TheSmallestMapComesBackFromASampleSnapshot)
{
    const FFieldSnapshot snapshot = Support::MakeSmallestMapSample();
    Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
    FFieldSession& session = field.MakeSession();
    ASSERT_EQ(
        session.ReturnToSavedState(Support::SmallestMapNumber, Support::ResumeHolding(snapshot), PlainEntry),
        std::nullopt);
    const FFieldState& state = session.State;
    EXPECT_EQ(state.Variables[1023], 0xFFFF);
    EXPECT_EQ(state.TickByte, 0x02);
    EXPECT_FALSE(state.Resumed);
    EXPECT_TRUE(session.EntryResumed);
    // The sample's party sprite codes were given to the party's sprites, and the field runs.
    EXPECT_EQ(field.Drawing.RestoredCodes, (std::vector<std::array<std::int32_t, 3>>{{255, 255, 255}}));
    for (int frame = 0; frame < 40; ++frame)
        ASSERT_EQ(field.Step(0x2000), std::nullopt) << frame;
}

TEST(FieldReturnTest, ABadSavedValueEndsInAFaultOrARefusalNeverInACrash)
{
    // A save state may bring any value: each is taken as it is, and the code that reads it refuses what it
    // cannot take. On the smallest map, which has no gears, windows or backdrop, the field runs on with
    // the values that no step of it reads (the sanitizers watch that nothing reads past its records).
    const FFieldSnapshot sample = Support::MakeSmallestMapSample();
    struct FCase
    {
        const char* Name;
        std::function<void(FFieldSnapshot&)> Change;
        std::string Text; // empty: the field runs 40 frames
    };
    const FCase cases[] = {
        {"extra blanks past a 32-bit frame", [](FFieldSnapshot& s) { s.ExtraVblanks = 0x7FFFFFFF; },
         "the field's frame lasts 2147483649 vertical blanks, which no frame can"},
        {"negative extra blanks", [](FFieldSnapshot& s) { s.ExtraVblanks = -5; },
         "the field's frame lasts -3 vertical blanks, which no frame can"},
        {"a negative window speed", [](FFieldSnapshot& s) { s.MessageSpeed = -1; }, ""},
        {"a window speed of 0", [](FFieldSnapshot& s) { s.MessageSpeed = 0; }, ""},
        {"gear slot values",
         [](FFieldSnapshot& s)
         {
             s.GearModelWords.fill(0xFFFF);
             s.GearLastAnimations.fill(-1);
             s.GearBaseScales.fill(std::numeric_limits<std::int32_t>::min());
             s.GearTexturePageOffsets.fill(255);
         },
         ""},
        {"more encounters than ticks",
         [](FFieldSnapshot& s)
         {
             s.Encounter.Period = 1;
             s.Encounter.Count = 1000;
             s.Encounter.Countdown = 1;
         },
         ""},
        {"a negative encounter count",
         [](FFieldSnapshot& s)
         {
             s.Encounter.Period = 3;
             s.Encounter.Count = -7;
         },
         ""},
        {"a backdrop of width 0",
         [](FFieldSnapshot& s)
         {
             s.Screen.Backdrop.On = 1;
             s.Screen.Backdrop.Width = 0;
         },
         ""},
        {"a backdrop of colour depth 9",
         [](FFieldSnapshot& s)
         {
             s.Screen.Backdrop.On = 1;
             s.Screen.Backdrop.ColourDepth = 9;
         },
         ""},
        {"five gears", [](FFieldSnapshot& s) { s.GearCount = 5; }, ""},
        {"a negative gear count", [](FFieldSnapshot& s) { s.GearCount = -1; }, ""},
        {"a leader the map does not have", [](FFieldSnapshot& s) { s.LeaderActor = 200; },
         "field map 1: party actor 200 cannot be placed on the leader"},
        {"party actors the map does not have",
         [](FFieldSnapshot& s) {
             s.PartyActors = {0, 7, 250};
         },
         "field map 1, moving actor 0: actor 7 has no script state"},
        {"a camera on an actor the map does not have", [](FFieldSnapshot& s) { s.Camera.FollowedActor = 3; },
         "field map 1: its camera follows actor 3, which it does not have"},
        {"a sprite request of kind 3 and file 255",
         [](FFieldSnapshot& s)
         {
             s.Actors[0].Script.SetBodyKind(3);
             s.Actors[0].Script.SetBodyFileOrSlot(255);
         },
         ""},
    };
    for (const FCase& c : cases)
    {
        FFieldSnapshot snapshot = sample;
        c.Change(snapshot);
        Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
        FFieldSession& session = field.MakeSession();
        FOptionalError error = session.ReturnToSavedState(Support::SmallestMapNumber,
                                                          Support::ResumeHolding(snapshot), PlainEntry);
        // The leader walks right all along, running every other frame.
        for (int frame = 0; frame < 40 && !error; ++frame)
        {
            error = field.Step(frame % 2 == 0 ? 0x2000 : 0x2040);
            field.ForgetCalls();
        }
        EXPECT_EQ(error.ErrorText(), c.Text) << c.Name;
        EXPECT_FALSE(session.State.Fault.IsSet()) << c.Name;
    }
}

TEST(FieldReturnTest, TheSmallestMapComesBackFromItsDepartureAsItLeft)
{
    Support::FFieldSessionFixture field(Support::MakeSmallestMapArchive());
    ASSERT_EQ(field.Enter(), std::nullopt);
    for (int frame = 0; frame < 40; ++frame)
        ASSERT_EQ(field.Step(0x2000), std::nullopt) << frame;
    // What a script could have left changed before the battle.
    FFieldState& left = field.State();
    left.Variables[600] = 1234;
    left.Screen.FogNear = 4000;
    left.Screen.ClearColour = {1, 2, 3};
    left.MessageSpeed = 3;
    left.Encounter.Period = 100;
    left.Camera.ScriptDistance = 777;
    left.MoveSettings[2] = 9;
    left.TickByte = 0x5A;
    // A frame more brings what the field derives from them up to date.
    ASSERT_EQ(field.Step(), std::nullopt);
    FFieldSnapshot saved;
    ASSERT_EQ(field.Session().SaveSnapshot(saved), std::nullopt);
    field.Session().Snapshot = saved;
    field.Session().HasSnapshot = true;
    FFieldResume kept;
    field.Session().CaptureState(kept);

    Support::FFieldSessionFixture back(Support::MakeSmallestMapArchive());
    back.PlayTime = field.PlayTime;
    FFieldSession& session = back.MakeSession();
    ASSERT_EQ(session.ReturnToSavedState(Support::SmallestMapNumber, kept, PlainEntry), std::nullopt);
    FFieldState& returned = session.State;
    EXPECT_EQ(returned.Variables[600], 1234);

    // The members that the return leaves as the new entry made them.
    left.Camera.SceneRotationMatrix = returned.Camera.SceneRotationMatrix;
    left.Camera.TargetHeightTaken = returned.Camera.TargetHeightTaken;
    left.Camera.FrameCounter = returned.Camera.FrameCounter;
    left.Camera.CatchUpCounter = returned.Camera.CatchUpCounter;
    left.Camera.Pitch = returned.Camera.Pitch;
    left.Camera.View = returned.Camera.View;
    left.TickRan = returned.TickRan;
    // The entry puts the camera's target on the followed actor.
    left.Camera.Target = returned.Camera.Target;
    // The screen's saved block comes back but for the fade-in that the entry starts and the wave's step;
    // the rest of the screen is the entry's.
    FFieldSnapshotScreen block = TakeSnapshotScreen(left.Screen);
    block.Fades[0] = returned.Screen.Fades[0];
    block.Wave.Stepped = 0;
    EXPECT_EQ(block, TakeSnapshotScreen(returned.Screen));
    EXPECT_EQ(returned.Screen.FogNear, 4000);
    left.Screen = returned.Screen;
    // Every actor's model matrix is made again from its rotation and scale.
    for (std::size_t i = 0; i < left.Actors.size(); ++i)
        left.Actors[i].Matrix = returned.Actors[i].Matrix;
    // The entry places the party on the leader, whose layer step starts it at rest.
    FFieldActorScript& leader = left.ActorScripts[left.LeaderActor];
    leader.SetControlFlags(returned.ActorScripts[left.LeaderActor].ControlFlags());
    leader.SetSlideSpeed(returned.ActorScripts[left.LeaderActor].SlideSpeed());
    // What the snapshot does not carry stays as the new entry made it: the frame's input and the player's
    // control, the party trail, the windows' blink, the entry's flags and input freeze, the frame parity,
    // the last tick's clock, the timer that the entry's location store counts once more, and what the
    // return script's run leaves.
#define VARNOTH_ENTRY_OWNED(member)                                                                          \
    {                                                                                                        \
#member, [](FFieldState & to, const FFieldState& from) { to.member = from.member; }                  \
    }
    std::map<std::string, std::function<void(FFieldState&, const FFieldState&)>> entryOwned = {
        VARNOTH_ENTRY_OWNED(ButtonLatch),
        VARNOTH_ENTRY_OWNED(RunButtonAllowed),
        VARNOTH_ENTRY_OWNED(ControlActive),
        VARNOTH_ENTRY_OWNED(ControlWasActive),
        VARNOTH_ENTRY_OWNED(LeaderFramePosition),
        VARNOTH_ENTRY_OWNED(TalkCandidateFrames),
        VARNOTH_ENTRY_OWNED(FollowerTrail),
        VARNOTH_ENTRY_OWNED(TrailValid),
        VARNOTH_ENTRY_OWNED(WindowBlinkCounter),
        VARNOTH_ENTRY_OWNED(Entered),
        VARNOTH_ENTRY_OWNED(Entering),
        VARNOTH_ENTRY_OWNED(InputFreeze),
        VARNOTH_ENTRY_OWNED(FrameParity),
        VARNOTH_ENTRY_OWNED(ClockWord),
        VARNOTH_ENTRY_OWNED(Timer),
        VARNOTH_ENTRY_OWNED(InInitPass),
        VARNOTH_ENTRY_OWNED(RunBudget),
    };
#undef VARNOTH_ENTRY_OWNED
    while (const std::optional<std::string> difference = Support::FirstFieldStateDifference(left, returned))
    {
        const auto owned = entryOwned.find(*difference);
        ASSERT_NE(owned, entryOwned.end()) << *difference;
        owned->second(left, returned);
        entryOwned.erase(owned);
    }
}

} // namespace
} // namespace Varnoth
