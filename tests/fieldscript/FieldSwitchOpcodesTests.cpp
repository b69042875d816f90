#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Imm;
using Support::Var;

using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FMusicCall = Support::FRecordingFieldMusic::FCall;

// Variables 0x80 (12) and 0x82 (-1).
constexpr std::uint16_t VarTwelve = 0x80;
constexpr std::uint16_t VarMinusOne = 0x82;

// The walkmesh's two attribute words.
constexpr std::uint32_t FirstAttribute = 0x11223344;
constexpr std::uint32_t SecondAttribute = 0x55667788;

FWalkmesh TwoAttributeWalkmesh()
{
    FWalkmesh walkmesh;
    walkmesh.Attributes = {FirstAttribute, SecondAttribute};
    return walkmesh;
}

// One actor running the code from offset 0 after the map's init, with the music, a seed and a walkmesh
// of two attribute words; each Step is one run of budget 1.
struct FRunner
{
    explicit FRunner(const Support::FScriptAssembler& code) : Field(1, FieldScriptTest::Assemble(code), {})
    {
        Field.WithSeed(0).WithWalkmesh(TwoAttributeWalkmesh());
        State().CurrentScript = &State().ActorScripts[0];
        State().CurrentScript->SetPc(0);
        State().InitScriptsDone = true;
        State().SoundPlayer = &Music;
        Word(VarTwelve) = 12;
        Word(VarMinusOne) = 0xFFFF;
    }
    FFieldState& State() { return *Field.State; }
    std::uint16_t Pc() { return State().CurrentScript->Pc(); }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step() { return State().RunCurrentActorScript(1); }
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }

    Support::FFieldStateFixture Field;
    Support::FRecordingFieldMusic Music;
};

// Every opcode of the family with operands of 0, the music ready, no battle pending and no leave asked
// for: it completes in one step by its decoded length without yielding.
TEST(FieldSwitchOpcodesTest, EveryOpcodeAdvancesByItsLengthOnNeutralInput)
{
    struct FCase
    {
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
    };
    const FCase cases[] = {
        {"MusicLoad", {Imm(0)}},
        {"MusicLoadSilent", {Imm(0)}},
        {"HideFieldHud", {}},
        {"ShowFieldHud", {}},
        {"DisableMenu", {}},
        {"EnableMenu", {}},
        {"DisablePlayer", {}},
        {"EnablePlayer", {}},
        {"SetBattleKind", {0, Imm(0)}},
        {"SetEncounterRate", {Imm(0), Imm(0)}},
        {"SetFloorPushAngle", {Imm(0)}},
        {"SetWalkSpeedScale", {Imm(0)}},
        {"SetGearModeOverride", {Imm(0)}},
        {"SetMenuParam", {0}},
        {"SetWalkAttrByte", {0, 0, Imm(0)}},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        FRunner run(code);
        EXPECT_EQ(run.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(run.Pc(), DecodedLength(code)) << c.Mnemonic;
        EXPECT_FALSE(run.State().Yield) << c.Mnemonic;
    }
}

// The song is asked for (silent for MusicLoadSilent); in the map's init it loads at once and never waits,
// after it the instruction waits while a song loads and then needs the music to choose the song. While a
// battle is pending it waits before asking anything, without music too.
TEST(FieldSwitchOpcodesTest, MusicLoadByInitBattleAndSong)
{
    enum class EOutcome
    {
        Advances,
        Waits,
        Fault11,
    };
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        Support::FScriptOperand Song;
        bool InitDone;
        bool BattlePending;
        bool Busy;
        bool Selects;
        bool Music;
        std::vector<FMusicCall> Calls;
        EOutcome Outcome;
    };
    const FMusicCall silent7 = {"SetSilentStart", {7, 1}};
    const FMusicCall loud7 = {"SetSilentStart", {7, 0}};
    const FMusicCall prepare7 = {"PrepareSong", {7}};
    const FMusicCall busy = {"IsSongPending", {}};
    const FMusicCall select7 = {"SelectSong", {7}};
    const FCase cases[] = {
        {"in init",
         "MusicLoad",
         Imm(7),
         false,
         false,
         true,
         true,
         true,
         {loud7, prepare7},
         EOutcome::Advances},
        {"silent, in init",
         "MusicLoadSilent",
         Imm(7),
         false,
         false,
         true,
         true,
         true,
         {silent7, prepare7},
         EOutcome::Advances},
        {"in init, a song the music lacks",
         "MusicLoad",
         Imm(7),
         false,
         false,
         false,
         false,
         true,
         {loud7, prepare7},
         EOutcome::Advances},
        {"after init",
         "MusicLoad",
         Imm(7),
         true,
         false,
         false,
         true,
         true,
         {loud7, busy, select7},
         EOutcome::Advances},
        {"silent, after init",
         "MusicLoadSilent",
         Imm(7),
         true,
         false,
         false,
         true,
         true,
         {silent7, busy, select7},
         EOutcome::Advances},
        {"a song in a variable",
         "MusicLoad",
         Var(VarTwelve),
         true,
         false,
         false,
         true,
         true,
         {{"SetSilentStart", {12, 0}}, busy, {"SelectSong", {12}}},
         EOutcome::Advances},
        {"after init, while a song loads",
         "MusicLoad",
         Imm(7),
         true,
         false,
         true,
         true,
         true,
         {loud7, busy},
         EOutcome::Waits},
        {"a song that never arrives",
         "MusicLoad",
         Imm(7),
         true,
         false,
         false,
         false,
         true,
         {loud7, busy, select7},
         EOutcome::Fault11},
        {"a battle pending", "MusicLoad", Imm(7), true, true, false, true, true, {}, EOutcome::Waits},
        {"a battle pending, in init",
         "MusicLoadSilent",
         Imm(7),
         false,
         true,
         false,
         true,
         true,
         {},
         EOutcome::Waits},
        {"a battle pending, no music",
         "MusicLoad",
         Imm(7),
         true,
         true,
         false,
         true,
         false,
         {},
         EOutcome::Waits},
        {"no music", "MusicLoad", Imm(7), true, false, false, true, false, {}, EOutcome::Fault11},
        {"no music, in init",
         "MusicLoadSilent",
         Imm(7),
         false,
         false,
         false,
         true,
         false,
         {},
         EOutcome::Fault11},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction(c.Mnemonic, {c.Song}));
        run.State().InitScriptsDone = c.InitDone;
        run.State().MapChangePending = c.BattlePending ? 1 : 0;
        run.Music.Pending = c.Busy;
        run.Music.Selects = c.Selects;
        if (!c.Music)
            run.State().SoundPlayer = nullptr;
        const std::optional<std::uint16_t> fault = run.Step();
        EXPECT_EQ(run.Music.Calls, c.Calls) << c.Name;
        switch (c.Outcome)
        {
        case EOutcome::Advances:
            EXPECT_EQ(fault, std::nullopt) << c.Name;
            EXPECT_EQ(run.Pc(), 3) << c.Name;
            EXPECT_FALSE(run.State().Yield) << c.Name;
            break;
        case EOutcome::Waits:
            EXPECT_EQ(fault, std::nullopt) << c.Name;
            EXPECT_EQ(run.Pc(), 0) << c.Name;
            EXPECT_TRUE(run.State().Yield) << c.Name;
            break;
        case EOutcome::Fault11:
            EXPECT_EQ(fault, std::uint16_t{0}) << c.Name;
            EXPECT_EQ(run.State().Fault, (FFieldScriptFault{11, 7})) << c.Name;
            EXPECT_EQ(run.Pc(), 0) << c.Name;
            break;
        }
    }
}

// Over frames: nothing is asked for until the battle has been left for; while the song loads, the song is
// asked for again on every frame, and chosen once the music is free.
TEST(FieldSwitchOpcodesTest, MusicLoadWaitsAcrossFrames)
{
    FRunner run(Instruction("MusicLoad", {Imm(7)}));
    run.State().MapChangePending = 1;
    for (int frame = 0; frame < 2; ++frame)
    {
        EXPECT_EQ(run.Step(), std::nullopt) << frame;
        EXPECT_EQ(run.Pc(), 0) << frame;
    }
    EXPECT_TRUE(run.Music.Calls.empty());

    run.State().MapChangePending = 0;
    run.Music.Pending = true;
    EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Pc(), 0);
    run.Music.Pending = false;
    EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Pc(), 3);
    const std::vector<FMusicCall> calls = {{"SetSilentStart", {7, 0}},
                                           {"IsSongPending", {}},
                                           {"SetSilentStart", {7, 0}},
                                           {"IsSongPending", {}},
                                           {"SelectSong", {7}}};
    EXPECT_EQ(run.Music.Calls, calls);
}

// The four locks: the camera's ground clamp and rotation bits, the player's control, the menu and the HUD.
struct FLocks
{
    std::uint32_t CameraFlags = 0;
    std::int16_t PlayerLock = 0;
    std::uint8_t MenuDisabled = 0;
    std::uint8_t HudHidden = 0;
    friend bool operator==(const FLocks&, const FLocks&) = default;
};
FLocks LocksOf(const FFieldState& state)
{
    return {state.Camera.Flags, state.PlayerLock, state.MenuDisabled, state.HudHidden};
}
void SetLocks(FFieldState& state, const FLocks& locks)
{
    state.Camera.Flags = locks.CameraFlags;
    state.PlayerLock = locks.PlayerLock;
    state.MenuDisabled = locks.MenuDisabled;
    state.HudHidden = locks.HudHidden;
}

// Each switch sets its own locks and leaves the other bits of the camera's flags.
TEST(FieldSwitchOpcodesTest, LocksOfThePlayerTheMenuAndTheHud)
{
    struct FCase
    {
        const char* Mnemonic;
        FLocks Before;
        FLocks After;
    };
    const FCase cases[] = {
        {"DisablePlayer", {0x00010101, 0, 0, 0}, {0x0001C101, -1, 1, 1}},
        {"EnablePlayer", {0xFFFFFFFF, -1, 1, 1}, {0xFFFF3FFF, 0, 0, 0}},
        {"EnablePlayer", {0x4000, 5, 2, 3}, {0, 0, 0, 0}},
        {"HideFieldHud", {0x8000, -1, 1, 0}, {0x8000, -1, 1, 1}},
        {"ShowFieldHud", {0x8000, -1, 1, 1}, {0x8000, -1, 1, 0}},
        {"DisableMenu", {0x8000, -1, 0, 1}, {0x8000, -1, 1, 1}},
        {"EnableMenu", {0x8000, -1, 1, 1}, {0x8000, -1, 0, 1}},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction(c.Mnemonic));
        SetLocks(run.State(), c.Before);
        EXPECT_EQ(run.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(LocksOf(run.State()), c.After) << c.Mnemonic;
        EXPECT_EQ(run.Pc(), 2) << c.Mnemonic;
    }
}

// DisablePlayer sets its locks and then, while a battle is pending or the world map is asked for, yields
// on its FE byte; the other requests to leave do not hold it.
TEST(FieldSwitchOpcodesTest, DisablePlayerWaitsWhileLeaving)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t BattlePending;
        std::array<std::uint8_t, 3> StopScripts;
        bool Waits;
    };
    const FCase cases[] = {
        {"a battle pending", 1, {0, 0, 0}, true},
        {"the world map asked for", 0, {0, 1, 0}, true},
        {"a battle asked for", 0, {1, 0, 0}, false},
        {"a map change asked for", 0, {0, 0, 1}, false},
    };
    const FLocks locked = {0xC000, -1, 1, 1};
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("DisablePlayer"));
        run.State().MapChangePending = c.BattlePending;
        run.State().StopScripts = c.StopScripts;
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(LocksOf(run.State()), locked) << c.Name;
        EXPECT_EQ(run.Pc(), c.Waits ? 0 : 2) << c.Name;
        EXPECT_EQ(run.State().Yield, c.Waits) << c.Name;
    }

    // Leaving for the world map: the locks again on every frame, and the end once the request is gone.
    FRunner run(Instruction("DisablePlayer"));
    run.State().StopScripts[1] = 1;
    for (int frame = 0; frame < 3; ++frame)
    {
        SetLocks(run.State(), {});
        EXPECT_EQ(run.Step(), std::nullopt) << frame;
        EXPECT_EQ(LocksOf(run.State()), locked) << frame;
        EXPECT_EQ(run.Pc(), 0) << frame;
    }
    run.State().StopScripts[1] = 0;
    EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Pc(), 2);
}

// b != 0 names the second kind, b = 0 the first; the value's low byte.
TEST(FieldSwitchOpcodesTest, SetBattleKind)
{
    struct FCase
    {
        std::uint8_t Which;
        Support::FScriptOperand Kind;
        std::uint8_t First;
        std::uint8_t Second;
    };
    const FCase cases[] = {
        {0, Imm(0x1234), 0x34, 5},
        {1, Imm(0x1234), 0, 0x34},
        {0xFF, Imm(7), 0, 7},
        {0, Var(VarMinusOne), 0xFF, 5},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("SetBattleKind", {c.Which, c.Kind}));
        EXPECT_EQ(run.Step(), std::nullopt) << int{c.Which};
        EXPECT_EQ(run.State().BattleKind, c.First) << int{c.Which};
        EXPECT_EQ(run.State().BattleKind2, c.Second) << int{c.Which};
        EXPECT_EQ(run.Pc(), 5) << int{c.Which};
    }
}

// The rate and the count (at most 32) are stored and a period is scheduled from the seed; a period whose
// ticks cannot all differ, or no seed, is fault 10 with the stored count, the pc staying.
TEST(FieldSwitchOpcodesTest, SetEncounterRate)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Rate;
        std::uint16_t Count;
        bool Seed;
        std::int32_t Stored;
        bool Faults;
    };
    const FCase cases[] = {
        {"a count of 40 is 32", 100, 40, true, 32, false},
        {"32 ticks in 3", 2, 40, true, 32, true},
        {"no seed", 100, 3, false, 3, true},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("SetEncounterRate", {Imm(c.Rate), Imm(c.Count)}));
        if (!c.Seed)
            run.State().RandomSeed = nullptr;
        EXPECT_EQ(run.Step(), c.Faults ? std::optional<std::uint16_t>(0) : std::nullopt) << c.Name;
        EXPECT_EQ(run.State().Encounter.Period, c.Rate) << c.Name;
        EXPECT_EQ(run.State().Encounter.Count, c.Stored) << c.Name;
        EXPECT_EQ(run.State().Fault, (c.Faults ? FFieldScriptFault{10, c.Stored} : FFieldScriptFault{}))
            << c.Name;
        EXPECT_EQ(run.Pc(), c.Faults ? 0 : 5) << c.Name;
    }
}

// SetFloorPushAngle and SetWalkSpeedScale replace the low and the high half of the constant word (the
// floor push's angle and scale); SetGearModeOverride takes the low byte; SetMenuParam b XOR 1.
TEST(FieldSwitchOpcodesTest, WalkingWordsGearModeAndMenuParam)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        Support::FScriptOperand Value;
        std::uint32_t ConstantWord;
        std::uint16_t GearMode;
        std::uint8_t MenuParam;
    };
    const FCase cases[] = {
        {"an angle", "SetFloorPushAngle", Imm(0x0ABC), 0x12340ABC, 255, 0},
        {"an angle of -1", "SetFloorPushAngle", Var(VarMinusOne), 0x1234FFFF, 255, 0},
        {"a scale", "SetWalkSpeedScale", Imm(0x0800), 0x08005678, 255, 0},
        {"a scale of -1", "SetWalkSpeedScale", Var(VarMinusOne), 0xFFFF5678, 255, 0},
        {"a gear mode's low byte", "SetGearModeOverride", Imm(0x1234), 0x12345678, 0x34, 0},
        {"a gear mode of -1", "SetGearModeOverride", Var(VarMinusOne), 0x12345678, 0xFF, 0},
        {"menu parameter 0", "SetMenuParam", 0, 0x12345678, 255, 1},
        {"menu parameter 1", "SetMenuParam", 1, 0x12345678, 255, 0},
        {"menu parameter 0xFE", "SetMenuParam", 0xFE, 0x12345678, 255, 0xFF},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, {c.Value});
        FRunner run(code);
        run.State().ConstantWord = 0x12345678;
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.State().ConstantWord, c.ConstantWord) << c.Name;
        EXPECT_EQ(run.State().GearModeOverride, c.GearMode) << c.Name;
        EXPECT_EQ(run.State().MenuParam, c.MenuParam) << c.Name;
        EXPECT_EQ(run.Pc(), DecodedLength(code)) << c.Name;
    }
}

// Byte n of attribute word i takes the value's low byte; n of 4 or more writes nothing and completes, even
// for a word the walkmesh lacks; otherwise a word past the walkmesh's, or no walkmesh, is fault 9 (i) and
// the pc stays.
TEST(FieldSwitchOpcodesTest, SetWalkAttrByte)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Word;
        std::uint8_t Byte;
        Support::FScriptOperand Value;
        bool Walkmesh;
        std::vector<std::uint32_t> After;
        std::optional<std::int32_t> Fault;
    };
    const FCase cases[] = {
        {"byte 0", 1, 0, Imm(0xAB), true, {FirstAttribute, 0x556677AB}, std::nullopt},
        {"byte 2 of a value's low byte", 0, 2, Imm(0x1CD), true, {0x11CD3344, SecondAttribute}, std::nullopt},
        {"byte 3 of -1", 1, 3, Var(VarMinusOne), true, {FirstAttribute, 0xFF667788}, std::nullopt},
        {"byte 1 cleared", 0, 1, Imm(0), true, {0x11220044, SecondAttribute}, std::nullopt},
        {"n = 4", 0, 4, Imm(0xAB), true, {FirstAttribute, SecondAttribute}, std::nullopt},
        {"n = 255", 1, 255, Imm(0xAB), true, {FirstAttribute, SecondAttribute}, std::nullopt},
        {"n = 4 of a word past the walkmesh's",
         2,
         4,
         Imm(0xAB),
         true,
         {FirstAttribute, SecondAttribute},
         std::nullopt},
        {"n = 4 without a walkmesh", 0, 4, Imm(0xAB), false, {FirstAttribute, SecondAttribute}, std::nullopt},
        {"a word past the walkmesh's", 2, 0, Imm(0xAB), true, {FirstAttribute, SecondAttribute}, 2},
        {"word 255", 255, 3, Imm(0xAB), true, {FirstAttribute, SecondAttribute}, 255},
        {"no walkmesh", 0, 0, Imm(0xAB), false, {FirstAttribute, SecondAttribute}, 0},
    };
    for (const FCase& c : cases)
    {
        FRunner run(Instruction("SetWalkAttrByte", {c.Word, c.Byte, c.Value}));
        if (!c.Walkmesh)
            run.State().Walkmesh = nullptr;
        EXPECT_EQ(run.Step(), c.Fault ? std::optional<std::uint16_t>(0) : std::nullopt) << c.Name;
        EXPECT_EQ(run.Field.Walkmesh.Attributes, c.After) << c.Name;
        EXPECT_EQ(run.State().Fault, (c.Fault ? FFieldScriptFault{9, *c.Fault} : FFieldScriptFault{}))
            << c.Name;
        EXPECT_EQ(run.Pc(), c.Fault ? 0 : 5) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
