// The show's sounds and disc reads over a small disc: the battle start sounds of each begin kind with the
// effect set, the common sound bank's id check, the other banks, the common effect images, the attack
// files, the effect sets of an event's sprite file, and the begin of a battle event.

#include "core/battledraw/BattleEventProgram.h"
#include "core/battleshow/BattleShow.h"
#include "tests/support/battle/RecordingBattleSound.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"
#include "tests/support/battleshow/RecordingBattleHud.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Support::FRecordedCall;
using Support::FRecordingBattleHud;
using Support::FRecordingBattleSound;

using FDiscFiles = std::map<std::pair<std::int32_t, std::int32_t>, FBytes>;

// Kinds 0-5, three effect numbers each; 255 plays nothing.
constexpr std::array<std::uint8_t, 18> StartSounds = {1,  2,  3,  4,  255, 6,  7,   8,   9,
                                                      10, 11, 12, 13, 14,  15, 255, 255, 18};
constexpr std::int32_t AttacksFile = 90; // character 10's attacks, directory 45

// Fills the set with 0x5A and writes the id low byte first at offsets 20 and 21, so the default
// 0x0203 is stored as 03 02. 22 bytes is the shortest set that can carry an id; a shorter one is
// left as plain filler, which the tests use as an unreadable set.
FBytes EffectSet(std::size_t size, std::uint16_t id = 0x0203)
{
    FBytes bytes(size, 0x5A);
    if (size >= 22)
    {
        bytes[20] = static_cast<std::uint8_t>(id);
        bytes[21] = static_cast<std::uint8_t>(id >> 8);
    }
    return bytes;
}

// The id lies at offsets 32 and 33, low byte first: 0x0305 is stored as 05 03. A bank under 34
// bytes gets none, and the show then asks the sound set about id 0 instead of failing.
FBytes SoundBank(std::size_t size, std::uint16_t id = 0x0305)
{
    FBytes bytes(size, 0x11);
    if (size >= 34)
    {
        bytes[32] = static_cast<std::uint8_t>(id);
        bytes[33] = static_cast<std::uint8_t>(id >> 8);
    }
    return bytes;
}

// Appends low byte first: 0x1234 becomes 34 12.
void PutU16(FBytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The low half goes first, so together with PutU16 the value is fully little-endian: 0x1100
// becomes 00 11 00 00.
void PutU32(FBytes& bytes, std::uint32_t value)
{
    PutU16(bytes, static_cast<std::uint16_t>(value));
    PutU16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// The common effects' image set of one 2 x 1 block at (100 + 4, 20 + 1).
FBytes CommonImages()
{
    FBytes bytes;
    PutU32(bytes, 1);
    PutU32(bytes, 8);
    PutU32(bytes, 0x1100);
    // The first pair (100, 20) and the second (4, 1) add up to the block's place, column 104 and
    // row 21. Then come the size 2 x 1 and its two texels. With the three 32-bit values in front
    // the set is 28 bytes long, and it ends exactly with the last texel.
    for (const std::uint16_t word : {100, 20, 4, 1, 2, 1, 0x1234, 0x5678})
        PutU16(bytes, word);
    return bytes;
}

// The fixed battle files the show reads, on a disc, and the sprite files over it.
struct FSoundDisc
{
    explicit FSoundDisc(const FDiscFiles& files)
    {
        Support::FGameDiscBuilder builder;
        for (const auto& [place, bytes] : files)
            builder.AddIndexedFile(place.first, place.second, bytes);
        Opened.emplace(Support::OpenGameDisc(builder));
        if (*Opened)
        {
            // These pointers reach into Opened, a member of this same struct. The struct must
            // therefore stay where it was built and outlive whatever reads through Files; the rig
            // keeps it on the heap for that. They are set only when the disc opened.
            Files.Disc = &(*Opened)->Disc;
            Files.FileIndex = &(*Opened)->Index;
        }
        Files.Characters[10].Attacks = AttacksFile;
        Files.Characters[9].Attacks = AttacksFile + 1; // not on the disc
    }

    std::optional<TResult<Support::FOpenedGameDisc>> Opened;
    FBattleSpriteFiles Files;
};

// Keys are directory and file number. The two banks differ in length (34 and 40 bytes) because the
// recorder notes only a byte count, so the count in a recorded call tells which bank was read.
FDiscFiles StandardFiles()
{
    return {
        {{12, 2}, EffectSet(22)},
        {{44, 1}, CommonImages()},
        {{44, 5}, SoundBank(34)},
        {{44, 7}, SoundBank(40)},
        {{45, AttacksFile}, Support::WriteBattleSpriteFile({}).Bytes},
    };
}

// Members are destroyed in reverse order, so the show goes first and the recorders and disc files
// it points to are still alive at that moment. Keep Show declared last.
struct FShowRig
{
    explicit FShowRig(const FDiscFiles& files = StandardFiles(), bool withStartSounds = true,
                      const FBattleEventProgram* program = nullptr)
        : Disc(std::make_unique<FSoundDisc>(files))
    {
        FBattleShowLinks links;
        links.SpriteFiles = &Disc->Files;
        // A null table means a battle without start sounds: the effect set is still loaded, but
        // nothing is played from it.
        links.StartSounds = withStartSounds ? &StartSounds : nullptr;
        // The show gets only the address, so a test's program has to outlive the rig.
        links.EventProgram = program;
        Show = std::make_unique<FBattleShow>(links, &Sound, &Hud);
    }

    std::unique_ptr<FSoundDisc> Disc;
    FRecordingBattleSound Sound;
    FRecordingBattleHud Hud;
    std::unique_ptr<FBattleShow> Show;
};

// The set's id fills the high half and the effect number the low byte: effect 4 gives 0x02030004.
// The high half has to match the default id of EffectSet.
FRecordedCall SystemEffect(std::uint8_t effect)
{
    return {"PlaySystemEffect", {0x02030000 | effect}};
}

// Kind k owns the table entries 3k to 3k + 2. Kind 1 reads 4, 255, 6 and plays two effects; kind 5
// reads 255, 255, 18 and plays one. Kind 4 stays silent although its entries are 13, 14, 15. Kinds
// past 5 have no entries and raise a fault, but only after the set has been loaded.
TEST(BattleShowSoundsTest, StartSoundsByBeginKind)
{
    const FRecordedCall load = {"LoadEffectSet", {22}};
    struct FCase
    {
        std::uint8_t Kind;
        bool WithStartSounds;
        std::vector<FRecordedCall> Calls;
        std::uint8_t Fault;
    };
    const std::vector<FCase> cases = {
        {0, true, {load, SystemEffect(1), SystemEffect(2), SystemEffect(3)}, 0},
        {1, true, {load, SystemEffect(4), SystemEffect(6)}, 0},
        {2, true, {load, SystemEffect(7), SystemEffect(8), SystemEffect(9)}, 0},
        {3, true, {load, SystemEffect(10), SystemEffect(11), SystemEffect(12)}, 0},
        {4, true, {load}, 0},
        {5, true, {load, SystemEffect(18)}, 0},
        {6, true, {load}, ShowFault::BeginKind},
        {200, true, {load}, ShowFault::BeginKind},
        {0, false, {load}, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.Kind) << (c.WithStartSounds ? "" : " without"));
        FShowRig rig(StandardFiles(), c.WithStartSounds);
        // The extra 0x100 shows that only the low byte names the kind: 0x106 is kept as 6.
        rig.Show->Prepare(0, 0x100u | c.Kind, 0);
        EXPECT_EQ(rig.Show->BeginKind, c.Kind);
        EXPECT_EQ(rig.Sound.Calls, c.Calls);
        // The show holds on to the set's bytes because unloading needs them again later.
        EXPECT_EQ(rig.Show->EffectSetBytes, EffectSet(22));
        EXPECT_EQ(rig.Show->State.FaultCode, c.Fault);
    }
}

TEST(BattleShowSoundsTest, ASecondStartUnloadsTheSetItReplaces)
{
    FShowRig rig(StandardFiles(), true);
    // Kind 4 plays nothing, so the recorded calls are the loads and unloads alone.
    rig.Show->Prepare(0, 4, 0);
    rig.Show->Prepare(0, 4, 0);
    // The unload stands between the two loads: the old set leaves the sound set before its
    // successor enters.
    const std::vector<FRecordedCall> calls = {
        {"LoadEffectSet", {22}}, {"UnloadEffectSet", {22}}, {"LoadEffectSet", {22}}};
    EXPECT_EQ(rig.Sound.Calls, calls);
}

TEST(BattleShowSoundsTest, AnEffectSetThatCannotBeReadLoadsNothing)
{
    FDiscFiles shortSet = StandardFiles();
    // One byte short: offset 21, the id's high byte, is missing. The set then counts as missing,
    // just like an absent file.
    shortSet[{12, 2}] = EffectSet(21);
    FDiscFiles noSet = StandardFiles();
    noSet.erase({12, 2});
    struct FCase
    {
        const char* Name;
        FDiscFiles Files;
        bool WithSpriteFiles;
    };
    const std::vector<FCase> cases = {
        {"21 bytes", shortSet, true},
        {"no file", noSet, true},
        {"no sprite files", StandardFiles(), false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShowRig rig(c.Files);
        // The disc still holds the set here, but the show has lost the link it would read it
        // through.
        if (!c.WithSpriteFiles)
            rig.Show->Links.SpriteFiles = nullptr;
        // Kind 0 has three audible start sounds, so the empty call list shows that the failed read
        // also keeps them from being played.
        rig.Show->BeginBattleSounds(0);
        EXPECT_EQ(rig.Show->State.FaultCode, ShowFault::MissingFile);
        EXPECT_TRUE(rig.Sound.Calls.empty());
        EXPECT_TRUE(rig.Show->EffectSetBytes.empty());
        EXPECT_EQ(rig.Show->BeginKind, 0);
    }
}

// The show reads the bank's id and asks the sound set whether it already knows it. A known id ends
// the matter with both flags unchanged; an unknown one unloads the old bank, loads the new one and
// updates the flags.
TEST(BattleShowSoundsTest, CommonBankLoadsOnlyWhenItsIdIsUnknown)
{
    struct FCase
    {
        const char* Name;
        std::size_t BankBytes;
        std::set<std::uint16_t> Known;
        std::vector<FRecordedCall> Calls;
        bool Loaded;
    };
    // The known id 0x0503 is 0x0305 with its bytes swapped, so reading the id in the wrong byte
    // order would skip the load and be noticed. A 33-byte bank is looked up as id 0 and still
    // loaded whole when 0 is unknown.
    const std::vector<FCase> cases = {
        {"known id", 34, {0x0305}, {{"HasSoundBank", {0x0305}}}, false},
        {"unknown id",
         34,
         {0x0503},
         {{"HasSoundBank", {0x0305}}, {"UnloadEffectBank", {}}, {"LoadEffectBank", {34}}},
         true},
        {"too short for an id: 0, known", 33, {0}, {{"HasSoundBank", {0}}}, false},
        {"too short for an id: 0, unknown",
         33,
         {},
         {{"HasSoundBank", {0}}, {"UnloadEffectBank", {}}, {"LoadEffectBank", {33}}},
         true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FDiscFiles files = StandardFiles();
        files[{44, 5}] = SoundBank(c.BankBytes);
        FShowRig rig(files);
        rig.Sound.SoundBanks = c.Known;
        FBattleSpriteActors& actors = rig.Show->State.SpriteActors;
        // Set beforehand so that clearing it can be seen: loading the common bank takes the place
        // of the cry bank, while a skipped load must leave the flag at 1.
        actors.CryBankLoaded = 1;
        rig.Show->LoadSoundBank();
        EXPECT_EQ(rig.Sound.Calls, c.Calls);
        EXPECT_EQ(actors.CommonBankLoaded, c.Loaded ? 1 : 0);
        EXPECT_EQ(actors.CryBankLoaded, c.Loaded ? 0 : 1);
        EXPECT_EQ(rig.Show->State.FaultCode, 0);
    }
}

TEST(BattleShowSoundsTest, CommonBankOnceLoadedIsNotReadAgain)
{
    // The disc is empty, so an attempt to read the bank would end in MissingFile. A fault code of
    // 0 therefore proves that the flag alone stopped the call.
    FShowRig rig(FDiscFiles{});
    rig.Show->State.SpriteActors.CommonBankLoaded = 1;
    rig.Show->LoadCommonSoundBank();
    EXPECT_TRUE(rig.Sound.Calls.empty());
    EXPECT_EQ(rig.Show->State.FaultCode, 0);
}

TEST(BattleShowSoundsTest, BanksReadTheirFiles)
{
    struct FCase
    {
        const char* Name;
        void (*Act)(FBattleShow&);
        std::pair<std::int32_t, std::int32_t> File;
        std::vector<FRecordedCall> Calls;
        // This shows the order of read and unload. Bank seven and the common bank read first, so a
        // missing file leaves the playing bank alone. The effects bank is unloaded before its file
        // is read, so that one call remains.
        std::vector<FRecordedCall> CallsWithoutTheFile;
    };
    const std::vector<FCase> cases = {
        {"bank seven",
         [](FBattleShow& s) { s.LoadBankSeven(); },
         {44, 7},
         {{"UnloadEffectBank", {}}, {"LoadVoiceBank", {40}}},
         {}},
        {"effects bank again",
         [](FBattleShow& s) { s.ReloadEffectsBank(); },
         {44, 5},
         {{"UnloadEffectBank", {}}, {"LoadSwapBank", {34}}},
         {{"UnloadEffectBank", {}}}},
        {"common bank",
         [](FBattleShow& s) { s.LoadCommonSoundBank(); },
         {44, 5},
         {{"HasSoundBank", {0x0305}}, {"UnloadEffectBank", {}}, {"LoadEffectBank", {34}}},
         {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShowRig rig;
        c.Act(*rig.Show);
        EXPECT_EQ(rig.Sound.Calls, c.Calls);
        EXPECT_EQ(rig.Show->State.FaultCode, 0);

        FDiscFiles files = StandardFiles();
        files.erase(c.File);
        FShowRig missing(files);
        c.Act(*missing.Show);
        EXPECT_EQ(missing.Sound.Calls, c.CallsWithoutTheFile);
        EXPECT_EQ(missing.Show->State.FaultCode, ShowFault::MissingFile);
        // A failed read must not mark the common bank as loaded, since LoadCommonSoundBank does
        // nothing once the flag is set.
        EXPECT_EQ(missing.Show->State.SpriteActors.CommonBankLoaded, 0);
    }
}

TEST(BattleShowSoundsTest, CommonEffectImagesGoIntoTheShowsMemory)
{
    FShowRig rig;
    EXPECT_TRUE(rig.Show->UploadCommonEffectImages());
    const FVram& vram = rig.Show->State.Vram;
    // Texels are stored row by row, so row 21, column 104 lies at 21 * VramWidth + 104.
    EXPECT_EQ(vram.Texels[21 * VramWidth + 104], 0x1234);
    EXPECT_EQ(vram.Texels[21 * VramWidth + 105], 0x5678);
    EXPECT_EQ(rig.Show->State.FaultCode, 0);

    FBytes cut = CommonImages();
    cut.pop_back(); // the last texel runs past the set
    FDiscFiles cutFiles = StandardFiles();
    cutFiles[{44, 1}] = cut;
    FDiscFiles noFiles = StandardFiles();
    noFiles.erase({44, 1});
    // A set that is cut short gives the same answer as one that is absent: false, with the
    // MissingFile fault.
    for (const FDiscFiles& files : {cutFiles, noFiles})
    {
        FShowRig failing(files);
        EXPECT_FALSE(failing.Show->UploadCommonEffectImages());
        EXPECT_EQ(failing.Show->State.FaultCode, ShowFault::MissingFile);
    }
}

// A slot outside 0 to 10 gives only an error in the result and leaves the show running. Slot 9 is
// in range but its file is not on the disc, and that does stop the show with MissingFile.
TEST(BattleShowSoundsTest, AttackFilesOfSlotsUpToTen)
{
    struct FCase
    {
        std::int32_t Slot;
        bool Read;
        std::uint8_t Fault;
    };
    const std::vector<FCase> cases = {
        {10, true, 0}, {11, false, 0}, {-1, false, 0}, {9, false, ShowFault::MissingFile}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Slot);
        FShowRig rig;
        const TResult<FBattleSpriteFile> attacks = rig.Show->ReadAttackFile(c.Slot);
        ASSERT_EQ(static_cast<bool>(attacks), c.Read) << attacks.ErrorText();
        if (c.Read)
        {
            EXPECT_TRUE(attacks->Attacks);
        }
        if (c.Slot > 10 || c.Slot < 0)
        {
            EXPECT_EQ(attacks.ErrorText(), "a party slot without a character reads an attack file");
        }
        EXPECT_EQ(rig.Show->State.FaultCode, c.Fault);
    }
}

TEST(BattleShowSoundsTest, EventSpriteFilesUnloadTheirEffectSets)
{
    Support::FBattleSpriteFileSpec spec;
    // The recorded sizes 12 and 5 are 4 more than the 8 and 1 bytes given here. The sound bank
    // section in between must be passed over without a call, and the sets are unloaded in the
    // order they are written.
    spec.Extra = {Support::EffectSetSection({1, 2, 3, 4, 5, 6, 7, 8}), Support::SoundBankSection(),
                  Support::EffectSetSection({9})};
    const FBytes file = Support::WriteBattleSpriteFile(spec).Bytes;

    FShowRig rig;
    rig.Show->UnloadEventSpriteEffectSets(file);
    const std::vector<FRecordedCall> expected = {{"UnloadEffectSet", {12}}, {"UnloadEffectSet", {5}}};
    EXPECT_EQ(rig.Sound.Calls, expected);

    // Bytes that hold no battle sprite file name no sets.
    rig.Sound.Clear();
    const FBytes junk(40, 0xFF);
    rig.Show->UnloadEventSpriteEffectSets(junk);
    EXPECT_TRUE(rig.Sound.Calls.empty());
    // Unreadable bytes are ignored without stopping the show.
    EXPECT_EQ(rig.Show->State.FaultCode, 0);
}

TEST(BattleShowSoundsTest, BattleEventLoadsItsSetAndTheCommonBank)
{
    FBattleEventProgram program;
    // An id and a length unlike those of the disc's set show that the set comes from the program:
    // 30 bytes instead of 22, and a sound base of 0x0777 << 16.
    program.EffectSet = EffectSet(30, 0x0777);
    FShowRig rig(StandardFiles(), true, &program);
    rig.Show->BeginBattleEvent();
    // The event's own set is loaded first, then the common bank goes through its usual id check.
    const std::vector<FRecordedCall> expected = {{"LoadEffectSet", {30}},
                                                 {"HasSoundBank", {0x0305}},
                                                 {"UnloadEffectBank", {}},
                                                 {"LoadEffectBank", {34}}};
    EXPECT_EQ(rig.Sound.Calls, expected);
    const FBattlePerformance& performance = rig.Show->State.Performance;
    EXPECT_EQ(performance.EventProgram, &program);
    EXPECT_TRUE(performance.EventSetLoaded);
    EXPECT_EQ(rig.Show->EventSoundSetBase(), 0x07770000);
    EXPECT_EQ(rig.Show->State.FaultCode, 0);

    // The disc still holds the common bank, yet no sound call is made: without a program the begin
    // stops before it gets there.
    FShowRig without;
    without.Show->BeginBattleEvent();
    EXPECT_TRUE(without.Sound.Calls.empty());
    EXPECT_EQ(without.Show->State.Performance.EventProgram, nullptr);
    EXPECT_FALSE(without.Show->State.Performance.EventSetLoaded);
    EXPECT_EQ(without.Show->State.FaultCode, ShowFault::MissingFile);
}

} // namespace
} // namespace Varnoth
