#include "core/field/FieldState.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/RecordingFieldNotices.h"
#include "tests/support/field/RecordingFieldSound.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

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

using FieldScriptTest::Assemble;
using FieldScriptTest::Instruction;

using FEffects = Support::FRecordingFieldSoundEffects;
using FBanks = Support::FRecordingFieldInstrumentBanks;
using FMusicCall = Support::FRecordingFieldMusic::FCall;

// Variables 0x80, 0x82 and 0x84 hold 12, 0xFFFF (-1) and 0xFF00 (-256).
constexpr std::uint16_t VarTwelve = 0x80;
constexpr std::uint16_t VarMinusOne = 0x82;
constexpr std::uint16_t VarMinus256 = 0x84;

constexpr const char* OtherSlotNote = "a sound bank outside the gear battles' slot";

// One actor running the code from offset 0 after the map's init, with the music, the effect channels,
// the instrument bank and the note list attached (each can be taken away); each Step is one run of the
// given budget.
struct FRunner
{
    explicit FRunner(const Support::FScriptAssembler& code) : Field(1, Assemble(code), {})
    {
        State().CurrentScript = &State().ActorScripts[0];
        State().CurrentScript->SetPc(0);
        State().InitScriptsDone = true;
        State().SoundPlayer = &Music;
        State().SoundDriver = &Effects;
        State().SoundDriverPart = &Banks;
        State().Notices = &Notices;
        Word(VarTwelve) = 12;
        Word(VarMinusOne) = 0xFFFF;
        Word(VarMinus256) = 0xFF00;
    }
    FFieldState& State() { return *Field.State; }
    std::uint16_t Pc() { return State().CurrentScript->Pc(); }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step(std::int32_t budget = 1)
    {
        return State().RunCurrentActorScript(budget);
    }
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    void Detach()
    {
        State().SoundPlayer = nullptr;
        State().SoundDriver = nullptr;
        State().SoundDriverPart = nullptr;
        State().Notices = nullptr;
    }
    // The music's calls other than its queries.
    std::vector<FMusicCall> MusicCommands() const
    {
        std::vector<FMusicCall> commands;
        for (const FMusicCall& call : Music.Calls)
            if (call.Name != "IsSongLoaded" && call.Name != "CurrentSong" && call.Name != "IsSongPending")
                commands.push_back(call);
        return commands;
    }

    Support::FFieldStateFixture Field;
    Support::FRecordingFieldMusic Music;
    FEffects Effects;
    FBanks Banks;
    Support::FRecordingFieldNotices Notices;
};

// One instruction followed by a Hang.
// The decoded length of the code's first instruction.
std::uint16_t FirstLength(const Support::FScriptAssembler& code)
{
    const FBytes bytes = Assemble(code);
    const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(bytes, 0);
    EXPECT_TRUE(decoded.has_value());
    return decoded ? static_cast<std::uint16_t>(decoded->Length) : 0;
}

// Every opcode of the family with operands of 0 (a gear battles' bank read for LoadSoundBank's read
// form), a song that takes commands and nothing sounding: it passes its instruction in one step, and the
// music opcodes, the waits and the upload yield. With nothing attached, the music opcodes are fault 11 on
// their FE byte and the others pass all the same.
TEST(FieldSoundOpcodesTest, EveryOpcodeAdvancesByItsLengthOnNeutralInput)
{
    struct FCase
    {
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        bool Yields;
        bool NeedsMusic;
    };
    const FCase cases[] = {
        {"MusicVolume", {Imm(0), Imm(0)}, true, true},
        {"MusicPitch", {Imm(0), Imm(0)}, true, true},
        {"MusicTempo", {Imm(0), Imm(0)}, true, true},
        {"MusicPan", {Imm(0), Imm(0)}, true, true},
        {"MusicMuteTracks", {Imm(0)}, true, true},
        {"WaitMusicLoaded", {}, true, true},
        {"PlaySound", {Imm(0)}, false, false},
        {"PlaySoundOnChannel", {Imm(0), Imm(0)}, false, false},
        {"PlaySoundEx", {Imm(0), Imm(0), Imm(0), Imm(0)}, false, false},
        {"PlaySoundPanVolume", {Imm(0), Imm(0), Imm(0)}, false, false},
        {"SetSoundChannelVolume", {Imm(0), Imm(0)}, false, false},
        {"SetSoundChannelPan", {Imm(0), Imm(0)}, false, false},
        {"FadeSoundChannel", {Imm(0), Imm(0), Imm(0)}, false, false},
        {"WaitSoundChannels", {Imm(0)}, true, false},
        {"SetSoundListener", {Imm(0)}, false, false},
        {"SetAmbientSoundRange", {Imm(0)}, false, false},
        {"SetAmbientKeepMask", {Imm(0)}, false, false},
        {"LoadSoundBank", {0, Imm(3), Imm(0)}, false, false},
        {"LoadSoundBank", {1}, true, false},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        const std::uint16_t length = FirstLength(code);

        FRunner attached(code);
        attached.Music.Loaded = true;
        EXPECT_EQ(attached.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(attached.Pc(), length) << c.Mnemonic;
        EXPECT_EQ(attached.State().Yield, c.Yields) << c.Mnemonic;

        FRunner bare(code);
        bare.Detach();
        if (c.NeedsMusic)
        {
            EXPECT_EQ(bare.Step(), std::uint16_t{0}) << c.Mnemonic;
            EXPECT_EQ(bare.State().Fault, (FFieldScriptFault{11, 0})) << c.Mnemonic;
        }
        else
        {
            EXPECT_EQ(bare.Step(), std::nullopt) << c.Mnemonic;
            EXPECT_EQ(bare.Pc(), length) << c.Mnemonic;
        }
    }
}

// A track command goes to a song that takes commands, in the map's init as after it; it waits on its FE
// byte for a song that is set but cannot take them yet, after the init only; with no song, or in the
// init, it is dropped. Every one yields.
TEST(FieldSoundOpcodesTest, TrackCommandsGoWaitOrDropBySongAndInit)
{
    struct FCommand
    {
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        FMusicCall Call;
    };
    const FCommand commands[] = {
        {"MusicVolume", {Imm(100), Imm(30)}, {"FadeSongVolume", {100, 30}}},
        {"MusicPitch", {Imm(-5), Var(VarTwelve)}, {"FadeSongPitch", {-5, 12}}},
        {"MusicTempo", {Var(VarMinusOne), Imm(7)}, {"SetSongRate", {-1, 7}}},
        {"MusicPan", {Imm(64), Imm(-1)}, {"FadeSongPan", {64, -1}}},
        {"MusicMuteTracks", {Imm(0x0F0F)}, {"SetSongMutes", {0x0F0F}}},
    };
    enum class EOutcome
    {
        Runs,
        Waits,
        Dropped,
    };
    struct FSong
    {
        const char* Name;
        bool Loaded;
        std::int32_t Current;
        bool InitDone;
        EOutcome Outcome;
    };
    const FSong songs[] = {
        {"a song that takes commands, after init", true, 7, true, EOutcome::Runs},
        {"a song that takes commands, in init", true, 7, false, EOutcome::Runs},
        {"a song not ready, after init", false, 7, true, EOutcome::Waits},
        {"song 0 not ready, after init", false, 0, true, EOutcome::Waits},
        {"a song not ready, in init", false, 7, false, EOutcome::Dropped},
        {"no song, after init", false, 255, true, EOutcome::Dropped},
        {"no song, in init", false, 255, false, EOutcome::Dropped},
    };
    for (const FCommand& command : commands)
        for (const FSong& song : songs)
        {
            const Support::FScriptAssembler code = Instruction(command.Mnemonic, command.Operands);
            FRunner run(code);
            run.Music.Loaded = song.Loaded;
            run.Music.Current = song.Current;
            run.State().InitScriptsDone = song.InitDone;
            const std::string name = std::string(command.Mnemonic) + ", " + song.Name;
            EXPECT_EQ(run.Step(4), std::nullopt) << name;
            EXPECT_TRUE(run.State().Yield) << name;
            EXPECT_EQ(run.Pc(), song.Outcome == EOutcome::Waits ? 0 : FirstLength(code)) << name;
            const std::vector<FMusicCall> expected = song.Outcome == EOutcome::Runs
                                                         ? std::vector<FMusicCall>{command.Call}
                                                         : std::vector<FMusicCall>{};
            EXPECT_EQ(run.MusicCommands(), expected) << name;
        }
}

// A waiting command goes through once the song takes commands.
TEST(FieldSoundOpcodesTest, AWaitingTrackCommandRunsOnceTheSongIsReady)
{
    Support::FScriptAssembler code;
    code.Emit("MusicVolume", {Imm(90), Imm(15)}).Emit("Hang");
    FRunner run(code);
    run.Music.Current = 3;
    ASSERT_EQ(run.Step(), std::nullopt);
    ASSERT_EQ(run.Pc(), 0);
    run.Music.Loaded = true;
    ASSERT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Pc(), 6);
    EXPECT_EQ(run.MusicCommands(), (std::vector<FMusicCall>{{"FadeSongVolume", {90, 15}}}));
}

// The two waits yield each time and stay on their FE byte while the music loads a song, or while an
// effect channel of the mask sounds (the mask's bit i is bit 8 + i of the sounding mask).
TEST(FieldSoundOpcodesTest, WaitsForTheSongAndForSoundingChannels)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        bool Pending;
        std::uint32_t Sounding;
        bool Waits;
    };
    const FCase cases[] = {
        {"a song loading", "WaitMusicLoaded", {}, true, 0, true},
        {"no song loading", "WaitMusicLoaded", {}, false, 0xFFFF, false},
        {"bit 0 of the mask sounding", "WaitSoundChannels", {Imm(0x03)}, false, 0x0100, true},
        {"bit 7 of the mask sounding", "WaitSoundChannels", {Imm(0x80)}, false, 0x8000, true},
        {"a variable's bits past 8", "WaitSoundChannels", {Var(VarMinusOne)}, false, 0x10000, true},
        {"the low bits are no channels", "WaitSoundChannels", {Imm(0xFF)}, false, 0x00FF, false},
        {"another channel sounding", "WaitSoundChannels", {Imm(0x01)}, false, 0x0200, false},
        {"a song loading is no channel", "WaitSoundChannels", {Imm(0x01)}, true, 0, false},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        FRunner run(code);
        run.Music.Pending = c.Pending;
        run.Effects.Sounding = c.Sounding;
        EXPECT_EQ(run.Step(4), std::nullopt) << c.Name;
        EXPECT_TRUE(run.State().Yield) << c.Name;
        EXPECT_EQ(run.Pc(), c.Waits ? 0 : FirstLength(code)) << c.Name;
    }
}

// The plays stop their channel pair first: PlaySound and PlaySoundPanVolume on pair 6, the others on
// twice the channel's low three bits. PlaySound and PlaySoundOnChannel play sound 0 as no sound, at
// volume 127 and pan 64; PlaySoundEx and PlaySoundPanVolume take their pan second and volume third.
TEST(FieldSoundOpcodesTest, PlaysStopTheirPairThenPlay)
{
    struct FCase
    {
        const char* Mnemonic;
        std::vector<Support::FScriptOperand> Operands;
        std::vector<FEffects::FCall> Calls;
    };
    const FCase cases[] = {
        {"PlaySound", {Imm(40)}, {FEffects::Stop(6), FEffects::Play(40, 6, 127, 64)}},
        {"PlaySound", {Imm(0)}, {FEffects::Stop(6)}},
        {"PlaySoundOnChannel", {Imm(41), Imm(5)}, {FEffects::Stop(10), FEffects::Play(41, 10, 127, 64)}},
        {"PlaySoundOnChannel", {Imm(41), Imm(0x85)}, {FEffects::Stop(10), FEffects::Play(41, 10, 127, 64)}},
        {"PlaySoundOnChannel",
         {Var(VarTwelve), Var(VarMinusOne)},
         {FEffects::Stop(14), FEffects::Play(12, 14, 127, 64)}},
        {"PlaySoundOnChannel", {Imm(0), Imm(2)}, {FEffects::Stop(4)}},
        {"PlaySoundEx",
         {Imm(42), Imm(20), Imm(100), Imm(9)},
         {FEffects::Stop(2), FEffects::Play(42, 2, 100, 20)}},
        {"PlaySoundEx",
         {Imm(0), Imm(20), Imm(100), Imm(1)},
         {FEffects::Stop(2), FEffects::Play(0, 2, 100, 20)}},
        {"PlaySoundPanVolume",
         {Imm(43), Imm(10), Imm(90)},
         {FEffects::Stop(6), FEffects::Play(43, 6, 90, 10)}},
        {"PlaySoundPanVolume", {Imm(0), Imm(10), Imm(90)}, {FEffects::Stop(6), FEffects::Play(0, 6, 90, 10)}},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        FRunner run(code);
        EXPECT_EQ(run.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(run.Pc(), FirstLength(code)) << c.Mnemonic;
        EXPECT_EQ(run.Effects.Calls, c.Calls) << c.Mnemonic;
    }
}

// The mixing opcodes' channel: with bits 3 to 6 clear it is the pair 2 x channel, bit 7 and all (0x85
// is pair 266, which the driver takes by its low byte); 12 and 30 with or without bit 7, and bits past
// 7, pass doing nothing; any other channel is fault 9 with the channel, on the FE byte. Without effect
// channels, channel 9 passes too.
TEST(FieldSoundOpcodesTest, MixingChannelsByTheirBits)
{
    struct FCase
    {
        Support::FScriptOperand Channel;
        std::optional<std::int32_t> Pair;  // the pair mixed
        std::optional<std::int32_t> Fault; // fault 9's argument
    };
    const FCase cases[] = {
        {Imm(0), 0, std::nullopt},
        {Imm(7), 14, std::nullopt},
        {Imm(0x85), 266, std::nullopt},
        {Imm(0x80), 256, std::nullopt},
        {Imm(12), std::nullopt, std::nullopt},
        {Imm(30), std::nullopt, std::nullopt},
        {Imm(0x8C), std::nullopt, std::nullopt},
        {Imm(0x9E), std::nullopt, std::nullopt},
        {Imm(0x10C), std::nullopt, std::nullopt},
        {Var(VarTwelve), std::nullopt, std::nullopt},
        {Imm(9), std::nullopt, 9},
        {Imm(8), std::nullopt, 8},
        {Imm(0x89), std::nullopt, 0x89},
        {Imm(31), std::nullopt, 31},
        {Var(VarMinusOne), std::nullopt, -1},
    };
    struct FMix
    {
        const char* Mnemonic;
        bool Fade;
    };
    const FMix mixes[] = {
        {"SetSoundChannelVolume", false}, {"SetSoundChannelPan", false}, {"FadeSoundChannel", true}};
    for (const FMix& mix : mixes)
        for (const FCase& c : cases)
        {
            std::vector<Support::FScriptOperand> operands = {Imm(77), c.Channel};
            if (mix.Fade)
                operands.push_back(Imm(33));
            const Support::FScriptAssembler code = Instruction(mix.Mnemonic, operands);
            FRunner run(code);
            const std::string name = std::string(mix.Mnemonic) + " " + std::to_string(c.Channel.Value);
            std::vector<FEffects::FCall> calls;
            if (c.Pair && mix.Fade)
                calls.push_back({FEffects::ECall::Fade, *c.Pair, 0, 77, 0, 33});
            else if (c.Pair)
                calls.push_back(mix.Mnemonic == std::string("SetSoundChannelPan")
                                    ? FEffects::Pan(*c.Pair, 77)
                                    : FEffects::Volume(*c.Pair, 77));
            if (c.Fault)
            {
                EXPECT_EQ(run.Step(), std::uint16_t{0}) << name;
                EXPECT_EQ(run.State().Fault, (FFieldScriptFault{9, *c.Fault})) << name;
            }
            else
            {
                EXPECT_EQ(run.Step(), std::nullopt) << name;
                EXPECT_EQ(run.Pc(), FirstLength(code)) << name;
            }
            EXPECT_EQ(run.Effects.Calls, calls) << name;

            FRunner bare(code);
            bare.Detach();
            EXPECT_EQ(bare.Step(), std::nullopt) << name;
            EXPECT_EQ(bare.Pc(), FirstLength(code)) << name;
        }
}

TEST(FieldSoundOpcodesTest, PositionalSoundSettingsStoreTheirValues)
{
    Support::FScriptAssembler code;
    code.Emit("SetSoundListener", {Imm(2)})
        .Emit("SetAmbientSoundRange", {Imm(500)})
        .Emit("SetAmbientKeepMask", {Var(VarMinusOne)})
        .Emit("Hang");
    FRunner run(code);
    ASSERT_EQ(run.Step(3), std::nullopt);
    EXPECT_EQ(run.State().ScriptWords.Listener, 2);
    EXPECT_EQ(run.State().ScriptWords.Range, 500);
    EXPECT_EQ(run.State().ScriptWords.KeepMask, -1);
    EXPECT_TRUE(run.Effects.Calls.empty());
}

// The gear battles' slot reads file e + 2 of directory 28, or with bit 7 of e file (e AND 0x7F) + 31
// of directory 45, and passes 7 bytes without a yield, for any form but 1. A read that fails is fault 31
// with the directory in the high and the file in the low 16 bits, on the FE byte; a negative file keeps
// the directory readable.
TEST(FieldSoundOpcodesTest, GearBattleBankReadsItsFile)
{
    struct FCase
    {
        std::int64_t Form;
        Support::FScriptOperand File;
        bool Reads;
        FBanks::FCall Read;
        std::optional<std::int32_t> Fault;
    };
    const FCase cases[] = {
        {0, Imm(0x81), true, FBanks::Read(45, 32), std::nullopt},
        {0, Imm(5), true, FBanks::Read(28, 7), std::nullopt},
        {2, Imm(0x7F), true, FBanks::Read(28, 129), std::nullopt},
        {0xFF, Imm(0x17F), true, FBanks::Read(28, 385), std::nullopt},
        {0, Imm(0xFF), true, FBanks::Read(45, 158), std::nullopt},
        {0, Var(VarMinusOne), true, FBanks::Read(45, 158), std::nullopt},
        {0, Imm(0x81), false, FBanks::Read(45, 32), 0x2D0020},
        {0, Imm(5), false, FBanks::Read(28, 7), 0x1C0007},
        {0, Var(VarMinus256), false, FBanks::Read(28, -254), 0x1CFF02},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction("LoadSoundBank", {c.Form, Imm(3), c.File});
        FRunner run(code);
        run.Banks.Reads = c.Reads;
        const std::string name = std::to_string(c.File.Value) + (c.Reads ? "" : ", failing");
        if (c.Fault)
        {
            EXPECT_EQ(run.Step(), std::uint16_t{0}) << name;
            EXPECT_EQ(run.State().Fault, (FFieldScriptFault{31, *c.Fault})) << name;
        }
        else
        {
            EXPECT_EQ(run.Step(), std::nullopt) << name;
            EXPECT_EQ(run.Pc(), 7) << name;
            EXPECT_FALSE(run.State().Yield) << name;
        }
        EXPECT_EQ(run.Banks.Calls, std::vector<FBanks::FCall>{c.Read}) << name;
        EXPECT_TRUE(run.Notices.Offered.empty()) << name;
    }
}

TEST(FieldSoundOpcodesTest, AnUnreadableBankFileNamesDirectoryAndFile)
{
    FRunner run(Instruction("LoadSoundBank", {0, Imm(3), Var(VarMinus256)}));
    run.Banks.Reads = false;
    ASSERT_EQ(run.Step(), std::uint16_t{0});
    EXPECT_NE(DescribeFieldScriptFault(run.State(), run.State().Fault.Kind, run.State().Fault.Argument)
                  .find("sound bank file 28/-254 cannot be read"),
              std::string::npos);
}

// A slot other than the gear battles' is noted once in the field's notes and passes, reading nothing;
// without a note list, or with one that takes no more, it is fault 30 with the slot on the FE byte.
TEST(FieldSoundOpcodesTest, OtherBankSlotsAreNotedOnce)
{
    enum class ENotes
    {
        None,
        Open,
        Closed,
    };
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand Slot;
        ENotes Notes;
        std::optional<std::int32_t> Fault;
    };
    const FCase cases[] = {
        {"slot 2 noted", Imm(2), ENotes::Open, std::nullopt},
        {"slot 0 noted", Imm(0), ENotes::Open, std::nullopt},
        {"slot 2 without notes", Imm(2), ENotes::None, 2},
        {"slot 2, notes closed", Imm(2), ENotes::Closed, 2},
        {"slot -1 without notes", Var(VarMinusOne), ENotes::None, -1},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("LoadSoundBank", {0, c.Slot, Imm(5)})
            .Emit("LoadSoundBank", {2, c.Slot, Imm(9)})
            .Emit("Hang");
        FRunner run(code);
        run.Notices.Closed = c.Notes == ENotes::Closed;
        if (c.Notes == ENotes::None)
            run.State().Notices = nullptr;
        if (c.Fault)
        {
            EXPECT_EQ(run.Step(2), std::uint16_t{0}) << c.Name;
            EXPECT_EQ(run.State().Fault, (FFieldScriptFault{30, *c.Fault})) << c.Name;
        }
        else
        {
            EXPECT_EQ(run.Step(2), std::nullopt) << c.Name;
            EXPECT_EQ(run.Pc(), 14) << c.Name;
            EXPECT_EQ(run.Notices.Offered, (std::vector<std::string>{OtherSlotNote, OtherSlotNote}))
                << c.Name;
            EXPECT_EQ(run.Notices.Kept, std::vector<std::string>{OtherSlotNote}) << c.Name;
        }
        EXPECT_TRUE(run.Banks.Calls.empty()) << c.Name;
    }

    // The gear battles' slot notes nothing, with or without a note list.
    for (const bool notes : {true, false})
    {
        FRunner run(Instruction("LoadSoundBank", {0, Imm(3), Imm(5)}));
        if (!notes)
            run.State().Notices = nullptr;
        EXPECT_EQ(run.Step(), std::nullopt) << notes;
        EXPECT_EQ(run.Pc(), 7) << notes;
        EXPECT_EQ(run.Banks.Calls, std::vector<FBanks::FCall>{FBanks::Read(28, 7)}) << notes;
        EXPECT_TRUE(run.Notices.Offered.empty()) << notes;
    }
}

// Form 1 uploads the bank read and yields past its 3 bytes; a failing upload is fault 32 (argument 0)
// on the FE byte.
TEST(FieldSoundOpcodesTest, TheUploadYieldsOrFaults)
{
    for (const bool uploads : {true, false})
    {
        Support::FScriptAssembler code;
        code.Emit("LoadSoundBank", {1}).Emit("Hang");
        FRunner run(code);
        run.Banks.Uploads = uploads;
        run.State().Notices = nullptr;
        if (uploads)
        {
            EXPECT_EQ(run.Step(4), std::nullopt);
            EXPECT_EQ(run.Pc(), 3);
            EXPECT_TRUE(run.State().Yield);
        }
        else
        {
            EXPECT_EQ(run.Step(4), std::uint16_t{0});
            EXPECT_EQ(run.State().Fault, (FFieldScriptFault{32, 0}));
        }
        EXPECT_EQ(run.Banks.Calls, std::vector<FBanks::FCall>{FBanks::Upload()});
    }
}

} // namespace
} // namespace Varnoth
