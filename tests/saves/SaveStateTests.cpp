// The save-state file: the header's checks and their reasons, the body's layout pinned at its offsets,
// the party order and switches as packed, truth values, the field snapshot through the request, counts
// that do not fit, and a written state read back equal.

#include "core/base/Checksums.h"
#include "core/state/GameState.h"
#include "core/saves/SaveState.h"
#include "tests/support/kernel/FakeConsoleServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FakeFieldSnapshotBytes;
using Test::FFakeFieldSnapshot;
using Test::MakeFakeFieldSnapshot;

// Stores the CRC of everything after the header, as a writer would have.
void FixCrc(FBytes& bytes)
{
    // The sum stands at byte 12 and starts counting at byte 16, so magic and version are outside
    // it. A test that edits the body calls this to get past the CRC check; otherwise the reader
    // would stop there and the later check would never be reached. The bytes must hold at least a
    // whole header.
    StoreU32Le(bytes.data() + 12, Crc32(FByteSpan(bytes).subspan(SaveStateHeaderBytes)));
}

FSaveStateRead Read(const FBytes& bytes)
{
    return ReadSaveState(bytes, &MakeFakeFieldSnapshot);
}

// A state whose every part holds something other than its default.
FSaveState FullState()
{
    FSaveState state;
    // Since 13 is odd, the pattern runs through 256 different values before it repeats: 1, 14, 27
    // and so on. Neighbouring bytes differ, so a block read one byte off doesn't compare equal.
    for (std::size_t i = 0; i < state.Record.State.Block().size(); ++i)
        state.Record.State.Block()[i] = static_cast<std::uint8_t>(i * 13 + 1);
    // These three are not bytes of the block: the file keeps them behind the party order and the
    // switches, at 9,111 to 9,114 when the text name is empty.
    SetResumeKind(state.Record.State, 2);
    SetHeaderWord(state.Record.State, 0xBEEF);
    SetHeaderByte(state.Record.State, 7);
    for (std::size_t i = 0; i < state.Record.ScriptWords.size(); ++i)
        state.Record.ScriptWords[i] = static_cast<std::uint16_t>(0x1100 + i);
    // A negative count shows that the sign survives the four bytes of the file.
    state.Record.TickCounter = -5;
    state.Record.TextMode = TextModeExpansion;
    // In UTF-8 this is 9 characters but 10 bytes, so a length counted in characters would cut the
    // name and shift what follows.
    state.Record.TextName = "Fünf Wege";
    state.Record.PartyOrder.Count = 3;
    // Three different members, none above 8. An order that breaks these rules comes back empty,
    // and the comparison of whole states would fail.
    state.Record.PartyOrder.Members = {4, 0, 8};
    // Each switch takes one bit, the first the lowest: 1, 0, 1, 1 is 0x0D. Packed in the reverse
    // order it would be 0x0B, so the direction shows.
    state.Record.TextCodeOptions = {1, 0, 1, 1};
    state.Record.ExtensionKind = ExtensionNewGamePlus;

    FProgramRequest& request = state.Request;
    request.ProgramCode = 1;
    request.Movie = {0x81, 12, 3, 1, 0x1234};
    request.DiscIndex = 1;
    // The signs alternate, and the translations are too large for 16 bits: rotations take two
    // bytes each in the file, translations four.
    request.Camera.Matrix = {1, -2, 3, -4, 5, -6, 7, -8, 9};
    request.Camera.Translation = {-100000, 200000, -300000};
    request.BattleByte = 9;
    // Truth values in this state must be exactly 1. The file keeps only zero or not zero, so a 7
    // would come back as 1 and the state would no longer be equal.
    request.SceneSelect = 1;
    request.PendingBattleSet = 4;
    request.OneShotBattle = 1;
    request.BattleOrigin = 1;
    // The first and last bytes of the 16 records of 32 bytes, a run of 512 bytes in the file.
    request.Encounters[15][31] = 0xEE;
    request.Encounters[0][0] = 0x11;
    request.Resume.FieldBytes[15] = 0x5A;
    request.Resume.BattleSet = 3;
    request.Resume.WorldMapFlag = 1;
    request.Resume.Byte18 = 18;
    request.Resume.Value19 = 0xA1B2C3D4;
    request.Resume.Byte23 = 23;
    request.Resume.MenuParameter = 4;
    request.Resume.MenuScreenRequests = 77;
    request.Resume.FollowedValues = {0xFFFFFFFF, 5};
    // Of the parts set here, the snapshot and the text name are the two that make the file longer
    // than SaveStateFixedBytes.
    request.Resume.Snapshot.Reset(std::make_unique<FFakeFieldSnapshot>(0x0BADF00D));
    request.FieldEntered = 1;
    request.FirstFieldReturn = 1;
    request.SecondFieldReturn = 2;
    request.EntryByte = 1;
    request.MenuMode = 2;
    request.MenuByte = 1;
    request.ArenaRequest = 0x01020304;
    request.ArenaValue = 0x0506;
    request.ArenaByte = 6;
    request.BattleStart = {1, 2, 3, 4};

    state.RandomState = 0xDEADBEEF;
    state.PlayTime = {59, 58, 57, 100, 1};
    return state;
}

TEST(SaveStateFile, HeaderChecksGiveTheirReasons)
{
    const FBytes valid = WriteSaveState(FSaveState{});
    struct FCase
    {
        const char* Name;
        std::function<FBytes()> Make;
        ESaveStateFault Fault;
    };
    // The checks run in a fixed order: size and magic, then version, then CRC, then the body. Most
    // cases leave the earlier checks satisfied, so the fault names the check that caught them. The
    // first case is one byte short of a header.
    const std::vector<FCase> cases = {
        {"15 bytes", [&] { return FBytes(valid.begin(), valid.begin() + 15); }, ESaveStateFault::NotAState},
        {"nothing", [] { return FBytes{}; }, ESaveStateFault::NotAState},
        {"wrong magic",
         [&]
         {
             FBytes bytes = valid;
             // The last byte of the magic, right before the version at 8, so a comparison of only
             // the first few bytes would miss it.
             bytes[7] = 'X';
             return bytes;
         },
         ESaveStateFault::NotAState},
        {"version 1",
         [&]
         {
             FBytes bytes = valid;
             // An older version is refused just as a newer one is; there is no conversion.
             bytes[8] = 1;
             return bytes;
         },
         ESaveStateFault::OtherVersion},
        {"version 3 and nothing after the header",
         [&]
         {
             // The stored CRC is still that of the full body, which is gone here, so it no longer
             // matches. The answer must be the version all the same: a file of another version is
             // not to be called damaged because its body can't be judged.
             FBytes bytes(valid.begin(), valid.begin() + 16);
             bytes[8] = 3;
             return bytes;
         },
         ESaveStateFault::OtherVersion},
        {"the header alone with the CRC of nothing",
         [&]
         {
             FBytes bytes(valid.begin(), valid.begin() + 16);
             // The CRC of no bytes is 0, so the sum matches and the missing body itself has to be
             // noticed.
             StoreU32Le(bytes.data() + 12, 0);
             return bytes;
         },
         ESaveStateFault::Damaged},
        {"a body byte changed",
         [&]
         {
             FBytes bytes = valid;
             // The size and the header stay right, so only the CRC can tell.
             bytes[100] ^= 1;
             return bytes;
         },
         ESaveStateFault::Damaged},
        {"one byte added, CRC recomputed",
         [&]
         {
             FBytes bytes = valid;
             bytes.push_back(0);
             // With a matching CRC the one thing left to notice is a byte that nobody read:
             // reading must end exactly at the end of the file.
             FixCrc(bytes);
             return bytes;
         },
         ESaveStateFault::Damaged},
        {"one byte removed, CRC recomputed",
         [&]
         {
             FBytes bytes = valid;
             bytes.pop_back();
             // The last value now lacks its byte, and reading past the end must count as damage
             // instead of giving a 0.
             FixCrc(bytes);
             return bytes;
         },
         ESaveStateFault::Damaged},
    };
    for (const FCase& c : cases)
    {
        const FSaveStateRead read = Read(c.Make());
        EXPECT_FALSE(read.State) << c.Name;
        EXPECT_EQ(read.Fault, c.Fault) << c.Name;
    }
    // The unchanged bytes do load, so each refusal above comes from its own edit.
    EXPECT_TRUE(Read(valid).State);
}

TEST(SaveStateFile, ANewStateTakesTheFixedSizeAndItsDefaults)
{
    const FSaveState state;
    // One of the defaults that isn't 0, so a state can't be made new by filling it with zeros.
    EXPECT_EQ(state.Request.Resume.Byte23, 255);
    EXPECT_FALSE(state.Request.Resume.Snapshot);
    const FBytes bytes = WriteSaveState(state);
    // An assertion that ends the test, because the lines below read at fixed offsets.
    ASSERT_EQ(bytes.size(), SaveStateFixedBytes);
    EXPECT_TRUE(std::equal(SaveStateMagic.begin(), SaveStateMagic.end(), bytes.begin()));
    EXPECT_EQ(LoadU32Le(bytes.data() + 8), 2u);
    EXPECT_EQ(LoadU32Le(bytes.data() + 12), Crc32(FByteSpan(bytes).subspan(16)));
    // The empty text name is its count alone.
    EXPECT_EQ(LoadU32Le(bytes.data() + 9101), 0u);
    // What is left after taking off the fixed parts is the request: 9,105 bytes up to the end of
    // the name's count, 10 from the party order to the header byte (4 + 1 + 1 + 1 + 2 + 1), and 9
    // at the end for the random state and the play time (4 + 5).
    EXPECT_EQ(bytes.size() - 9105 - 9 - 10, ProgramRequestBytes);

    FSaveState named;
    named.Record.TextName = "abc";
    // The name adds its own bytes and nothing else, neither a terminator nor padding.
    EXPECT_EQ(WriteSaveState(named).size(), SaveStateFixedBytes + 3);
}

// Each row puts one value into a new state and names the bytes of the file where it must appear, little-
// endian; every other byte but the CRC stays as a new state writes it. Request offsets count from 9,115
// (the empty text name), the tail from the end.
TEST(SaveStateFile, EveryValueStandsAtItsOffset)
{
    struct FCase
    {
        const char* Name;
        std::int64_t Offset; // negative: from the end
        std::uint32_t Width;
        std::uint32_t Value;
        std::function<void(FSaveState&)> Set;
    };
    // The name's count at 9,101 takes 4 bytes and the party order to the header byte 10 more:
    // 9,101 + 4 + 10 = 9,115. A longer name or a snapshot would move later values, so no row sets
    // either.
    constexpr std::int64_t Request = 9115;
    const std::vector<FCase> cases = {
        {"block byte 0", 16, 1, 0xA5, [](FSaveState& s) { s.Record.State.Block()[0] = 0xA5; }},
        {"block byte 9047", 9063, 1, 0x5A, [](FSaveState& s) { s.Record.State.Block()[9047] = 0x5A; }},
        {"script word 0", 9064, 2, 0x1234, [](FSaveState& s) { s.Record.ScriptWords[0] = 0x1234; }},
        {"script word 15", 9094, 2, 0xFEDC, [](FSaveState& s) { s.Record.ScriptWords[15] = 0xFEDC; }},
        {"tick counter", 9096, 4, 0x89ABCDEF,
         [](FSaveState& s) { s.Record.TickCounter = static_cast<std::int32_t>(0x89ABCDEF); }},
        {"text mode", 9100, 1, 2, [](FSaveState& s) { s.Record.TextMode = 2; }},
        {"party order", 9105, 4, 0x00050103,
         [](FSaveState& s) {
             // The count stands before the members: the bytes are 3, 1, 5, 0, which read as one
             // little-endian number is 0x00050103.
             s.Record.PartyOrder = {{1, 5, 0}, 3};
         }},
        {"text-code switches", 9109, 1, 0x0A,
         [](FSaveState& s) {
             // The second and fourth switches are bits 1 and 3: 2 + 8 = 0x0A.
             s.Record.TextCodeOptions = {0, 1, 0, 1};
         }},
        {"extension kind", 9110, 1, 4, [](FSaveState& s) { s.Record.ExtensionKind = 4; }},
        {"resume kind", 9111, 1, 2, [](FSaveState& s) { SetResumeKind(s.Record.State, 2); }},
        {"header word", 9112, 2, 0x4321, [](FSaveState& s) { SetHeaderWord(s.Record.State, 0x4321); }},
        {"header byte", 9114, 1, 9, [](FSaveState& s) { SetHeaderByte(s.Record.State, 9); }},
        {"program code", Request + 0, 1, 3, [](FSaveState& s) { s.Request.ProgramCode = 3; }},
        {"movie request", Request + 1, 1, 0x81, [](FSaveState& s) { s.Request.Movie.Request = 0x81; }},
        {"movie", Request + 2, 1, 40, [](FSaveState& s) { s.Request.Movie.Movie = 40; }},
        {"program after the movie", Request + 3, 1, 6,
         [](FSaveState& s) { s.Request.Movie.FollowingProgram = 6; }},
        {"movie not skippable", Request + 4, 1, 1, [](FSaveState& s) { s.Request.Movie.NotSkippable = 1; }},
        {"movie end frame", Request + 5, 2, 0x0302, [](FSaveState& s) { s.Request.Movie.EndFrame = 0x0302; }},
        {"disc index", Request + 7, 4, 1, [](FSaveState& s) { s.Request.DiscIndex = 1; }},
        {"camera rotation 0", Request + 11, 2, 0xF000,
         [](FSaveState& s) { s.Request.Camera.Matrix[0] = -4096; }},
        {"camera rotation 8", Request + 27, 2, 4096,
         [](FSaveState& s) { s.Request.Camera.Matrix[8] = 4096; }},
        {"camera translation x", Request + 29, 4, 0xFFFFFFFF,
         [](FSaveState& s) { s.Request.Camera.Translation.X = -1; }},
        {"camera translation z", Request + 37, 4, 77,
         [](FSaveState& s) { s.Request.Camera.Translation.Z = 77; }},
        {"battle byte", Request + 41, 1, 8, [](FSaveState& s) { s.Request.BattleByte = 8; }},
        {"scene select", Request + 42, 1, 1, [](FSaveState& s) { s.Request.SceneSelect = 1; }},
        {"pending battle set", Request + 43, 1, 12, [](FSaveState& s) { s.Request.PendingBattleSet = 12; }},
        {"one-shot battle", Request + 44, 1, 1, [](FSaveState& s) { s.Request.OneShotBattle = 1; }},
        {"battle origin", Request + 45, 1, 1, [](FSaveState& s) { s.Request.BattleOrigin = 1; }},
        {"encounter record 0 byte 0", Request + 46, 1, 0x33,
         [](FSaveState& s) { s.Request.Encounters[0][0] = 0x33; }},
        {"encounter record 15 byte 31", Request + 557, 1, 0x44,
         [](FSaveState& s) { s.Request.Encounters[15][31] = 0x44; }},
        {"field bytes 0", Request + 558, 1, 0x10,
         [](FSaveState& s) { s.Request.Resume.FieldBytes[0] = 0x10; }},
        {"battle set", Request + 574, 1, 5, [](FSaveState& s) { s.Request.Resume.BattleSet = 5; }},
        {"world-map flag", Request + 575, 1, 1, [](FSaveState& s) { s.Request.Resume.WorldMapFlag = 1; }},
        {"resume byte 18", Request + 576, 1, 0x18, [](FSaveState& s) { s.Request.Resume.Byte18 = 0x18; }},
        {"resume value 19", Request + 577, 4, 0x19191919,
         [](FSaveState& s) { s.Request.Resume.Value19 = 0x19191919; }},
        {"resume byte 23", Request + 581, 1, 0x23, [](FSaveState& s) { s.Request.Resume.Byte23 = 0x23; }},
        {"menu parameter", Request + 582, 1, 3, [](FSaveState& s) { s.Request.Resume.MenuParameter = 3; }},
        {"menu-screen requests", Request + 583, 4, 0x01000000,
         [](FSaveState& s) { s.Request.Resume.MenuScreenRequests = 0x01000000; }},
        {"followed value 1", Request + 591, 4, 0xCAFE,
         [](FSaveState& s) { s.Request.Resume.FollowedValues[1] = 0xCAFE; }},
        {"field entered", Request + 596, 1, 1, [](FSaveState& s) { s.Request.FieldEntered = 1; }},
        {"first field return", Request + 597, 4, 1, [](FSaveState& s) { s.Request.FirstFieldReturn = 1; }},
        {"second field return", Request + 601, 4, 2, [](FSaveState& s) { s.Request.SecondFieldReturn = 2; }},
        {"entry byte", Request + 605, 1, 1, [](FSaveState& s) { s.Request.EntryByte = 1; }},
        {"menu mode", Request + 606, 1, 2, [](FSaveState& s) { s.Request.MenuMode = 2; }},
        {"menu byte", Request + 607, 1, 1, [](FSaveState& s) { s.Request.MenuByte = 1; }},
        {"arena request", Request + 608, 4, 0x0A0B0C0D,
         [](FSaveState& s) { s.Request.ArenaRequest = 0x0A0B0C0D; }},
        {"arena value", Request + 612, 2, 0x0E0F, [](FSaveState& s) { s.Request.ArenaValue = 0x0E0F; }},
        {"arena byte", Request + 614, 1, 9, [](FSaveState& s) { s.Request.ArenaByte = 9; }},
        {"battle start", Request + 615, 4, 0x04030201,
         [](FSaveState& s) {
             // Four single bytes in their order; only as one little-endian number do they look
             // reversed.
             s.Request.BattleStart = {1, 2, 3, 4};
         }},
        {"random state", -9, 4, 0x12345678, [](FSaveState& s) { s.RandomState = 0x12345678; }},
        {"play-time frames", -5, 1, 59, [](FSaveState& s) { s.PlayTime.Frames = 59; }},
        {"play-time seconds", -4, 1, 58, [](FSaveState& s) { s.PlayTime.Seconds = 58; }},
        {"play-time minutes", -3, 1, 57, [](FSaveState& s) { s.PlayTime.Minutes = 57; }},
        {"play-time hours", -2, 1, 100, [](FSaveState& s) { s.PlayTime.Hours = 100; }},
        {"play-time stopped", -1, 1, 1, [](FSaveState& s) { s.PlayTime.Stopped = 1; }},
    };
    // The file of a new state is the yardstick for bytes a row doesn't set.
    const FBytes plain = WriteSaveState(FSaveState{});
    for (const FCase& c : cases)
    {
        FSaveState state;
        c.Set(state);
        const FBytes bytes = WriteSaveState(state);
        // Equal sizes are needed below: plain is indexed with positions of the other file, and
        // offsets from the end would otherwise mean different places.
        ASSERT_EQ(bytes.size(), plain.size()) << c.Name;
        // The random state's -9 becomes the size minus 9, which holds however long the request is.
        const std::size_t at = c.Offset >= 0
                                   ? static_cast<std::size_t>(c.Offset)
                                   : static_cast<std::size_t>(std::int64_t(bytes.size()) + c.Offset);
        for (std::size_t i = 0; i < bytes.size(); ++i)
        {
            // Bytes 12 to 15 are the CRC, which changes with each value set, so they can't be
            // compared with the plain file. The read at the end of the loop covers them, since a
            // wrong sum would be refused.
            if (i >= 12 && i < 16)
                continue;
            // For 0x4321 at 9,112 the shifts are 0 and 8, so 0x21 is expected at 9,112 and 0x43 at
            // 9,113. Bytes outside the width must match the plain file, which catches a value
            // written too wide or in two places.
            const bool inside = i >= at && i < at + c.Width;
            const std::uint8_t expected =
                inside ? static_cast<std::uint8_t>(c.Value >> (8 * (i - at))) : plain[i];
            // Ends the test at the first wrong byte: one shifted value would otherwise report
            // thousands.
            ASSERT_EQ(bytes[i], expected) << c.Name << " at byte " << i;
        }
        // The reader must agree with the writer on each offset. An empty optional is unequal to
        // any state, so a refused file fails here too.
        EXPECT_EQ(Read(bytes).State, state) << c.Name;
    }
}

TEST(SaveStateFile, AWrittenStateReadsBackEqual)
{
    const FSaveState state = FullState();
    const FBytes bytes = WriteSaveState(state);
    // The name counts in bytes, and the snapshot adds the size of the fake one.
    EXPECT_EQ(bytes.size(), SaveStateFixedBytes + state.Record.TextName.size() + FakeFieldSnapshotBytes);
    FSaveStateRead read = Read(bytes);
    ASSERT_TRUE(read.State);
    EXPECT_EQ(*read.State, state);
    // The request holds the snapshot through its interface; the cast shows that the maker passed
    // to Read built the object and that its value came from the file.
    const auto* snapshot = dynamic_cast<const FFakeFieldSnapshot*>(read.State->Request.Resume.Snapshot.Get());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->Value, 0x0BADF00D);
    // Writing the result again must give the same bytes, a check that doesn't depend on what the
    // comparison of states looks at.
    EXPECT_EQ(WriteSaveState(*read.State), bytes);
}

TEST(SaveStateFile, TruthValuesAreWrittenAsOneAndReadAsAnythingButZero)
{
    FSaveState state;
    // Three values that are true without being 1. 0x80 and 2 have their lowest bit clear, so
    // masking with 1 instead of comparing with 0 would turn them false.
    state.Request.SceneSelect = 7;
    state.Request.Resume.WorldMapFlag = 0x80;
    state.PlayTime.Stopped = 2;
    FBytes bytes = WriteSaveState(state);
    // Scene select and the world-map flag stand at 42 and 575 in the request, and the stopped flag
    // is the file's last byte. The name is empty and there is no snapshot, so the fixed offsets
    // hold.
    EXPECT_EQ(bytes[9115 + 42], 1);
    EXPECT_EQ(bytes[9115 + 575], 1);
    EXPECT_EQ(bytes.back(), 1);

    // The writer puts out only 0 or 1 here, so another value has to be patched in, and the CRC
    // brought up to date for the reader to reach it.
    bytes[9115 + 605] = 0xFF; // the entry byte
    FixCrc(bytes);
    const FSaveStateRead read = Read(bytes);
    ASSERT_TRUE(read.State);
    // The 7 set above comes back as 1: a state with odd truth values doesn't compare equal to its
    // own copy from the file.
    EXPECT_EQ(read.State->Request.SceneSelect, 1);
    EXPECT_EQ(read.State->Request.Resume.WorldMapFlag, 1);
    EXPECT_EQ(read.State->Request.EntryByte, 1);
    EXPECT_EQ(read.State->PlayTime.Stopped, 1);
}

TEST(SaveStateFile, TheWorldMapDataIsNeverCarried)
{
    class FWorldMapData final : public IWorldMapData
    {
    };
    FSaveState state = FullState();
    // The data hangs on the request only in memory; writing must pass over it without an error.
    state.Request.WorldMapData = std::make_shared<FWorldMapData>();
    const FSaveStateRead read = Read(WriteSaveState(state));
    ASSERT_TRUE(read.State);
    EXPECT_EQ(read.State->Request.WorldMapData, nullptr);
    // Taken off again before the comparison, which then asks only for the parts the file carries.
    state.Request.WorldMapData.reset();
    EXPECT_EQ(*read.State, state);
}

TEST(SaveStateFile, PartyOrdersThatBreakTheRulesComeBackEmpty)
{
    struct FCase
    {
        const char* Name;
        FPartyOrder Order;
        bool Kept;
    };
    // An order is kept when it is empty or has two or three different members from 0 to 8. A
    // single member, a member listed twice and a 9 are each refused, while 8, the highest, and 0
    // are both kept.
    const std::vector<FCase> cases = {
        {"one member", {{4, 0, 0}, 1}, false},    {"members 2, 2, 5", {{2, 2, 5}, 3}, false},
        {"a member of 9", {{1, 9, 0}, 2}, false}, {"two members", {{7, 3, 0}, 2}, true},
        {"three members", {{8, 0, 1}, 3}, true},  {"none", {}, true},
    };
    for (const FCase& c : cases)
    {
        FSaveState state = FullState();
        state.Record.PartyOrder = c.Order;
        const FSaveStateRead read = Read(WriteSaveState(state));
        ASSERT_TRUE(read.State) << c.Name;
        // A bad order is dropped whole, not trimmed to its valid members: {1, 9} doesn't become
        // {1}, which would break the rule on the count.
        EXPECT_EQ(read.State->Record.PartyOrder, c.Kept ? c.Order : FPartyOrder{}) << c.Name;
        // The rest of the state still loads.
        state.Record.PartyOrder = read.State->Record.PartyOrder;
        // The order was just set to the one read back, so this comparison is about everything
        // else.
        EXPECT_EQ(*read.State, state) << c.Name;
    }
}

// The offset of the request's snapshot presence byte in a state with an empty text name.
constexpr std::size_t PresenceOffset = 9115 + 595;

TEST(SaveStateFile, TheSnapshotPresenceByteAndItsReader)
{
    FSaveState state;
    state.Request.Resume.Snapshot.Reset(std::make_unique<FFakeFieldSnapshot>(42));
    FBytes bytes = WriteSaveState(state);
    // Makes sure the offset really hits the presence byte before it is overwritten.
    ASSERT_EQ(bytes[PresenceOffset], 1);

    bytes[PresenceOffset] = 2; // anything but 0 is present
    FixCrc(bytes);
    FSaveStateRead read = Read(bytes);
    ASSERT_TRUE(read.State);
    // Equal by content: the two snapshots are separate objects, both holding 42.
    EXPECT_EQ(read.State->Request.Resume.Snapshot, state.Request.Resume.Snapshot);

    // Without the field's maker a state that holds a snapshot cannot be read whole.
    read = ReadSaveState(bytes, nullptr);
    // The same bytes loaded a moment ago. The state is refused as a whole, not returned without
    // its snapshot, so the caller can't resume from half of one.
    EXPECT_FALSE(read.State);
    EXPECT_EQ(read.Fault, ESaveStateFault::Damaged);

    // A state without one needs no maker.
    EXPECT_TRUE(ReadSaveState(WriteSaveState(FSaveState{}), nullptr).State);
}

TEST(SaveStateFile, ReadingARequestDropsWhatItHeld)
{
    FProgramRequest request;
    // The request starts out with a snapshot and world-map data while the bytes read into it carry
    // neither, so whatever remains afterwards is left over from before.
    request.Resume.Snapshot.Reset(std::make_unique<FFakeFieldSnapshot>(1));
    request.WorldMapData = std::make_shared<IWorldMapData>();
    // The request alone, without header or CRC, since the writer and the reader can be used on a
    // part by itself.
    FStateWriter writer;
    WriteProgramRequest(writer, FProgramRequest{});
    ASSERT_EQ(writer.Written().size(), ProgramRequestBytes);
    FStateReader reader(writer.Written());
    ReadProgramRequest(reader, request, &MakeFakeFieldSnapshot);
    EXPECT_TRUE(reader.AtEnd());
    // Needed beside the check above: a reader that failed also stands at the end, so AtEnd alone
    // doesn't prove a good read.
    EXPECT_FALSE(reader.Failed());
    EXPECT_FALSE(request.Resume.Snapshot);
    EXPECT_EQ(request.WorldMapData, nullptr);
    EXPECT_EQ(request, FProgramRequest{});
}

TEST(SaveStateFile, ATextNameLongerThanTheFileIsDamage)
{
    for (const std::uint32_t length :
         {std::uint32_t{700}, std::uint32_t{0x7FFFFFFF}, std::uint32_t{0xFFFFFFFF}})
    {
        FBytes bytes = WriteSaveState(FSaveState{});
        // The count is changed without adding a byte. Behind it stand ProgramRequestBytes + 19
        // bytes. The largest length tests the arithmetic: in 32 bits 9,105 + 0xFFFFFFFF wraps to
        // 9,104, which would look like a place inside the file.
        StoreU32Le(bytes.data() + 9101, length);
        FixCrc(bytes);
        const FSaveStateRead read = Read(bytes);
        EXPECT_FALSE(read.State) << length;
        EXPECT_EQ(read.Fault, ESaveStateFault::Damaged) << length;
    }
}

TEST(StateReader, CountsAreCheckedAtTheirElementSize)
{
    // 4 bytes of count, then 10 bytes.
    FBytes bytes(14, 0);
    struct FCase
    {
        std::uint32_t Count;
        std::uint32_t ElementBytes;
        bool Fits;
    };
    // The count is held against the bytes left, 10 here, in units of the element size: 5 x 2 fits
    // exactly, 3 x 4 is 12 and doesn't. 0x80000000 x 2 is 0 in 32 bits, so the product must be
    // wider or the check must divide. A count of 0 fits at whatever element size.
    for (const FCase c : {FCase{10, 1, true}, FCase{5, 2, true}, FCase{11, 1, false}, FCase{3, 4, false},
                          FCase{2, 500, false}, FCase{0x80000000, 2, false}, FCase{0, 500, true}})
    {
        StoreU32Le(bytes.data(), c.Count);
        FStateReader reader(bytes);
        const std::uint32_t count = reader.Count(c.ElementBytes);
        // A count that doesn't fit is given back as 0, so a caller that loops over it or reserves
        // space for it does nothing.
        EXPECT_EQ(count, c.Fits ? c.Count : 0u) << c.Count << " x " << c.ElementBytes;
        // The failure is remembered in the reader, so a caller can read on and ask once at the
        // end, as the request test above does.
        EXPECT_EQ(reader.Failed(), !c.Fits) << c.Count << " x " << c.ElementBytes;
        if (!c.Fits)
        {
            // Once failed, every later read gives 0 and the reader stands at the end.
            EXPECT_TRUE(reader.AtEnd());
            EXPECT_EQ(reader.U32(), 0u);
        }
    }
}

} // namespace
} // namespace Varnoth
