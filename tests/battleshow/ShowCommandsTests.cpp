// The show's command processor and its routines on the begun show of the fixture: every command with what
// the sound set, camera, objects, actors and routines saw; the event objects, voice sets and effect ids; a
// record's effect cue, the effect files made current, the effect sets started, the party taken off the
// stage for an effect and brought back, and a battle event's effect on every slot.

#include "core/battle/BattleEventsArchive.h"
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleEventProgram.h"
#include "core/battleshow/BattlePerformance.h"
#include "core/battleshow/BattleShow.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"
#include "tests/support/battledraw/EventProgramWriter.h"
#include "tests/support/battleshow/BattleShowFixture.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/SequenceAssembler.h"
#include "tests/support/graphics/SpriteFileWriter.h"
#include "tests/support/graphics/VramStreamWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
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

using Support::FBattleShowFixture;
using Support::FRecordedCall;

// BenchDisc adds its files under these directory and file numbers, and the show reads them back by
// number. A changed number here has to agree with what the show asks for, or the bench's files are
// not found.
constexpr std::int32_t EffectDirectory = 14;
constexpr std::int32_t CommonDirectory = 44;
constexpr std::int32_t CommonBankFile = 5;
// BenchDisc stores this id little-endian at byte 32 of the common bank. Command 4's case then
// expects HasSoundBank to be asked for it, so the id ties the recorded call to the bytes read from
// the disc.
constexpr std::uint16_t CommonBankId = 0x0777;
// Event object 0 of the bench is a sprite file; object 1 is none.
constexpr std::int32_t SpriteObject = 0;
// Forty pattern bytes that do not parse as a sprite file. Loading this object ends in the same
// MissingFile fault as an index past the archive, although the object itself is present.
constexpr std::int32_t BrokenObject = 1;
// Effect files of the bench (directory 14 files 2N + 34 and 2N + 35) and their table flags.
constexpr std::int32_t PlainEffect = 5;
constexpr std::int32_t SpawningEffect = 6;
constexpr std::int32_t PartyEffect = 3;
constexpr std::int32_t MemberEffect = 4;
constexpr std::int32_t GearPlacesEffect = 227;
// One more than the highest effect number the tests use (227), because the effects are numbered
// from 0. FCommandBench hands it to the fixture. A test with a higher effect number needs this
// raised and the two files added in BenchDisc.
constexpr std::int32_t EffectCount = 228;
// Bit 7 of the flags byte. A set marked with it gets a sprite of its own, and an unmarked one
// plays on the current actor. BenchDisc also tests the bit to choose the program that its effect
// file carries.
constexpr std::uint8_t SpawnFlag = 0x80;
// The effect files' pictures: one block of two rows at (768, 8).
constexpr std::int32_t PictureX = 768;
constexpr std::int32_t PictureY = 8;
// The value that stands for a waiting signal on an object. Command 2's case sets it and expects 0
// afterwards, while command 3's case expects it to be there without having set it.
constexpr std::uint8_t PendingSignal = 1;

// Puts the tag into the top byte of AnimFlags and leaves the low 24 bits as they were. Tag 27
// gives 0x1B000000 there. The mask cuts the tag to a byte, so -1 would be stored as 0xFF, and the
// cast to unsigned comes before the shift because a tag of 128 or more would otherwise reach the
// sign bit.
void SetTag(FSprite& sprite, std::int32_t tag)
{
    sprite.AnimFlags = (sprite.AnimFlags & 0x00FFFFFFu) | (static_cast<std::uint32_t>(tag & 0xFF) << 24);
}

std::uint16_t TexelAt(const FVram& vram, std::int32_t x, std::int32_t y)
{
    // VRAM is one flat array with 1024 texels to a row, so the bench's picture at (768, 8) starts
    // at 8 x 1024 + 768 = 8960. Nothing is checked here: the caller keeps x within 0-1023 and y
    // within the array's rows.
    return vram.Texels[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)];
}

// A sprite file of `count` animations that end at once.
Support::FSpriteFileSpec AnimationsSpec(std::size_t count)
{
    Support::FSpriteFileSpec spec;
    // The animations are numbered from 0, so the count must be greater than the highest number a
    // test plays from the file.
    spec.Animations.assign(count, Support::FSpriteAnimationSpec{});
    return spec;
}

// An effect file of four animations: its animation table head's high byte carries the flags.
FBytes EffectFile(std::uint8_t flags, const FBytes& program = {0x80})
{
    Support::FSpriteFileSpec spec = AnimationsSpec(4);
    for (Support::FSpriteAnimationSpec& animation : spec.Animations)
        animation.Program = program;
    FBytes bytes = Support::WriteBattleSpriteFile({.Sprite = spec}).Bytes;
    // The 32-bit word at byte 4 is the offset of the animation table. The table's head is
    // little-endian, so its high byte lies one past that offset. OR keeps the bits the writer put
    // there: with flags 0x80 a head of 0x0004 would become 0x8004.
    bytes[LoadU32Le(bytes.data() + 4) + 1] |= flags;
    return bytes;
}

// The gear motion pack of the bench: sequence 5, the party's idle, hides the member; the others park.
FBytes IdleGearMotionPack(std::uint32_t seed)
{
    namespace Op = Support::SequenceOpcode;
    Support::FGearMotionPackSpec spec = Support::MakeTestGearMotionPackSpec(seed);
    Support::FSequenceAssembler parked;
    parked.Op(118);
    Support::FSequenceAssembler idle;
    idle.Op(Op::SetVisible, 0).Op(118);
    // Six scripts make the indices 0 to 5, so the idle sequence can be put at index 5 on the next
    // line. With a smaller count that assignment would run past the end of the vector.
    spec.Scripts.assign(6, *parked.Finish());
    // The hiding is what the party test looks for: once a member goes idle its object's Animated
    // field reads 0, which tells it from a member that stayed on the stage.
    spec.Scripts[5] = *idle.Finish();
    return Support::WriteGearMotionPack(spec);
}

// The fixture's disc with the common sound bank, event objects that the show can read as sprite files,
// the bench's effect files and the gears of the fixture's tables.
Support::FBattleShowDiscSpec BenchDisc()
{
    Support::FBattleShowDiscSpec spec;
    // The function is stored in the spec and runs when it is handed a builder, not here. The inner
    // effect lambda holds that builder by reference, so it must not outlive the call.
    spec.AddFiles = [](Support::FGameDiscBuilder& builder)
    {
        FBytes bank = Support::PatternBytes(40, 9);
        StoreU16Le(bank.data() + 32, CommonBankId);
        builder.AddIndexedFile(CommonDirectory, CommonBankFile, bank);
        // Two animations, because command 6's case has to play number 1 and be told apart from a
        // sprite still at number 0.
        const FBytes object = Support::WriteSpriteFile(AnimationsSpec(2)).Bytes;
        builder.AddIndexedFile(
            BattleEventsDirectory, EventObjectsFile,
            Support::WriteEventObjectsArchive({.Objects = {object, Support::PatternBytes(40, 3)}}).Bytes);
        const FBytes pictures =
            Support::WriteVramStream({{.XBase = PictureX, .YBase = PictureY, .Rows = {2}}});
        // Effect n takes two neighbouring files: effect 5 is files 44 and 45, effect 227 is files
        // 488 and 489. The first holds the animations with the flags in their table, the second
        // the pictures.
        const auto effect = [&builder](std::int32_t n, std::uint8_t flags, const FBytes& textures)
        {
            // The spawned sprites of a marked set end and are released (0x8E).
            builder.AddIndexedFile(EffectDirectory, 2 * n + 34,
                                   EffectFile(flags, (flags & SpawnFlag) != 0 ? FBytes{0x8E} : FBytes{0x80}));
            builder.AddIndexedFile(EffectDirectory, 2 * n + 35, textures);
        };
        effect(PlainEffect, 0, pictures);
        effect(SpawningEffect, SpawnFlag, pictures);
        // Effects without pictures of their own (a file of 16 bytes or fewer).
        effect(PartyEffect, 0x10, {1, 2, 3, 4});
        // Bits 4-5 of the flags byte become the effect mode: 0x10 gives mode 1, which clears the
        // whole party, and 0x20 gives mode 2, which keeps the current actor.
        effect(MemberEffect, 0x20, {1, 2, 3, 4});
        effect(GearPlacesEffect, 0, {1, 2, 3, 4});
        // The 1 is the same number that FCommandBench gives its fixture. The gears have to be
        // placed under the model numbers of the tables the show uses, or a queued gear load would
        // not find its files.
        const FBattleObjectTables tables = Support::MakeTestBattleObjectTables(1);
        for (std::size_t gear = 0; gear < FBattleObjectTables::GearCount; ++gear)
        {
            // Gears 0, 1 and 2 get the seeds 1, 1001 and 2001, so no two gears share the seed of
            // their packs.
            const auto seed = static_cast<std::uint32_t>(1000 * gear + 1);
            Support::PlaceBattleGear(builder, tables.GearModels[gear],
                                     Support::MakeBuildableGearModelPack(seed), IdleGearMotionPack(seed));
        }
    };
    return spec;
}

// The fixture's show begun over the bench's disc, with the actors' sprite file at hand.
struct FCommandBench
{
    // Brings the show to a known start: the effect count first, then the battle, the actors' file,
    // and the sound record emptied last. Failures throw because ASSERT needs a plain return, which
    // a constructor does not allow, and a test must not run on a show that did not begin.
    explicit FCommandBench(bool maximal = false)
    {
        Fixture.SpriteFiles.EffectCount = EffectCount;
        if (maximal)
            Fixture.BeginMaximalBattle();
        else
            Fixture.Prepare();
        if (!Show.Begun || Show.State.FaultCode != 0)
            throw std::runtime_error("the show does not begin");
        // Thirty-two animations cover the numbers that the commands and cues start on a member,
        // among them 17, 18 and 19.
        TResult<FSpriteFile> file = Support::ParseWrittenSpriteFile(AnimationsSpec(32));
        if (!file)
            throw std::runtime_error(std::string(file.ErrorText()));
        ActorFile = std::move(*file);
        // The sprite load job finds nothing to load on the bench's disc: it leaves the engine, whose ticks
        // then step only what the commands start.
        if (State.LoadJob != nullptr)
            State.SpriteEngine.RemoveTask(*State.LoadJob);
        // The battle's start may make sound calls of its own. The tests compare the whole list of
        // calls, so the list starts empty here.
        Fixture.Sound.Clear();
    }

    // A party slot's actor playing from the actors' sprite file.
    FSprite& Member(std::int32_t slot)
    {
        // With -1 as the next animation the actor has none to go on to. Command 16's cases depend
        // on that: after animation 4 DefaultAnimation still reads -1, and after animation 1 it
        // reads 1.
        FActorPlacement placement;
        placement.NextAnimation = -1;
        FSprite* sprite = Show.State.SpriteActors.CreatePartyActor(slot, &ActorFile, placement);
        if (sprite == nullptr)
            throw std::runtime_error("no party actor");
        return *sprite;
    }

    // A slot's actor without a sprite file (an enemy, or a member shown by its gear).
    FSprite& SlotActor(std::int32_t slot)
    {
        FSprite* sprite = Show.State.SpriteActors.CreateSlotActor(slot, 64);
        if (sprite == nullptr)
            throw std::runtime_error("no slot actor");
        return *sprite;
    }

    // The arguments are raw 16-bit words, so a negative one is written in two's complement: 0xFFF0
    // is -16 and 0xFFFF is -1.
    void Command(std::uint8_t kind, std::initializer_list<std::uint16_t> arguments)
    {
        Show.DispatchCommand(FBattleShowCommand(kind, arguments), 0);
    }

    // Runs the command stack once a frame, the sprite engine ticking between, until it is empty.
    bool RunUntilDone(std::int32_t frames)
    {
        for (std::int32_t frame = 0; frame < frames; ++frame)
        {
            // The routines run before the tick, so a stack that empties in this frame returns
            // without another tick. With frames = 3 a false result means three runs and three
            // ticks. The stack keeps its place, so a second call goes on from there.
            if (Show.RunRoutines())
                return true;
            Show.State.SpriteEngine.Tick();
        }
        return false;
    }

    // This member has to stay first. The references below bind to objects inside it in the order
    // of declaration, each through the one before: Show from Fixture, State from Show, Performance
    // and Actors from State.
    FBattleShowFixture Fixture{1, BenchDisc()};
    FBattleShow& Show = *Fixture.Show;
    FBattleShowState& State = Show.State;
    FBattlePerformance& Performance = State.Performance;
    FBattleSpriteActors& Actors = State.SpriteActors;
    FBattleRulesState& Rules = Fixture.Rules.Rules();
    FSpriteFile ActorFile;
};

// Lets three camera fields be compared in one go. The tests meet three states, written as flag,
// mode, lock: {0, 0, 1} when a command holds the camera, {1, 1, 0} when it is freed, and {0, 4, 1}
// as a marker that nothing touched it.
struct FCameraHold
{
    std::int32_t AutoFlag = 0;
    std::int32_t Mode = 0;
    std::uint8_t Lock = 0;

    friend bool operator==(const FCameraHold&, const FCameraHold&) = default;
};

FCameraHold HoldOf(const FBattleCamera& camera)
{
    // The values go in by position, so the order must follow FCameraHold's fields. The compiler
    // would not notice the flag and the mode changing places.
    return {camera.AutoFlag, camera.Mode, camera.Lock};
}

// The event set's id (the fixture's event effect set) and the actors' set in the table below.
constexpr std::uint32_t EventSet = static_cast<std::uint32_t>(Support::EventEffectSetId) << 16;
// An effect's id is its set in the high half and its number in the low half, so number 5 of this
// set is 0x220005. When the set asked for is not there, the table below expects id 0, with the
// number dropped as well, together with a fault.
constexpr std::int32_t ActorSet = 0x22;

// Each row gets a fresh bench: Arrange prepares it, one command is dispatched, then the sound
// calls, the fault code and the row's own Check are compared. Nothing carries over from row to
// row, so the rows can be reordered or added to freely.
TEST(ShowCommandsTest, EachCommandReachesWhatItDrives)
{
    using FAct = std::function<void(FCommandBench&)>;
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::vector<std::uint16_t> Arguments;
        FAct Arrange;
        std::vector<FRecordedCall> Sound;
        std::uint8_t Fault;
        FAct Check;
    };
    // An empty function and not a null one, because the loop calls Arrange and Check without
    // looking, and calling a std::function that holds nothing throws.
    const FAct none = [](FCommandBench&) {};
    const FAct beginEvent = [](FCommandBench& b) { b.Show.BeginBattleEvent(); };
    const FAct loadObject = [](FCommandBench& b)
    {
        // The event has to begin first: before it command 5 faults with the text about an object
        // past its records, as the next test shows.
        b.Show.BeginBattleEvent();
        b.Command(5, {3, SpriteObject});
    };
    const FAct heldCamera = [](FCommandBench& b)
    {
        // Mode 4 belongs neither to the held nor to the freed camera, so a command that wrongly
        // touched the camera would show in the comparison.
        b.State.Camera.AutoFlag = 0;
        b.State.Camera.Mode = 4;
        b.State.Camera.Lock = 1;
    };
    // The returned function copies hold, because it runs long after this call's parameter is gone.
    // The member helper below copies its slot and tag for the same reason.
    const auto expectHeld = [](const FCameraHold& hold)
    { return [hold](FCommandBench& b) { EXPECT_EQ(HoldOf(b.State.Camera), hold); }; };
    const auto member = [](std::int32_t slot, std::int32_t tag)
    {
        return [slot, tag](FCommandBench& b)
        {
            FSprite& actor = b.Member(slot);
            // At the origin the facing toward a point depends on that point alone. The start count
            // is set to 0 so that command 17's case can count the one new start.
            actor.X = 0;
            actor.Z = 0;
            actor.AnimationStarts = 0;
            SetTag(actor, tag);
            b.Actors.EffectSetId = ActorSet;
        };
    };
    const FCameraHold still{0, 4, 1};
    const std::vector<FCase> cases = {
        {"0 fades the screen with the colour bytes at 6, 8 and 10",
         0,
         {30, 2, 0x1FF, 0x80, 0x140},
         none,
         {},
         0,
         [](FCommandBench& b)
         {
             // The colour words are cut to their low bytes: 0x1FF becomes 0xFF and 0x140 becomes
             // 0x40. The step total is taken from a fade started by hand with the same duration,
             // so the case does not repeat how the total is worked out.
             FScreenFade expected;
             expected.Start(30, 2, 0xFF, 0x80, 0x40, 0);
             const FScreenFade& fade = b.State.ScreenFade.Fade;
             EXPECT_EQ(fade.Active, 1);
             EXPECT_EQ(fade.BlendMode, 2);
             EXPECT_EQ(fade.Target, (std::array<std::uint8_t, 3>{0xFF, 0x80, 0x40}));
             EXPECT_EQ(fade.Total, expected.Total);
             EXPECT_EQ(fade.Flag, 0);
         }},
        {"1 shakes the screen",
         1,
         {3, 0xFFFE, 5, 12},
         none,
         {},
         0,
         [](FCommandBench& b)
         {
             // The second word 0xFFFE arrives as -2, so the amplitude is read as signed. As with
             // the fade, a shake started by hand supplies the total.
             FScreenShake expected;
             expected.Start(FShortVector{3, -2, 5}, 12);
             const FScreenShake& shake = b.State.ScreenShake.Shake;
             EXPECT_EQ(shake.Active, 1);
             EXPECT_EQ(shake.Target, (FShortVector{3, -2, 5}));
             EXPECT_EQ(shake.Total, expected.Total);
         }},
        {"2 performs an object's sequence",
         2,
         {4, 0x30, 0},
         [](FCommandBench& b) { b.State.Objects.Slots[4]->Sequence.PendingSignal = PendingSignal; },
         {},
         0,
         [](FCommandBench& b)
         {
             EXPECT_EQ(b.State.Objects.StagePulse.PerformingObject, 4);
             EXPECT_EQ(b.State.Objects.StagePulse.PerformValue, 0x30);
             EXPECT_EQ(b.State.Objects.StagePulse.PerformSignalledFlag, 0);
             // Clearing the waiting signal is what sets command 2 apart from command 3, whose case
             // below ends with the signal present and the signalled flag at 1.
             EXPECT_EQ(b.State.Objects.Slots[4]->Sequence.PendingSignal, 0);
         }},
        {"3 performs a signalled sequence",
         3,
         {5, 0x40, 0},
         none,
         {},
         0,
         [](FCommandBench& b)
         {
             EXPECT_EQ(b.State.Objects.StagePulse.PerformingObject, 5);
             EXPECT_EQ(b.State.Objects.StagePulse.PerformSignalledFlag, 1);
             EXPECT_EQ(b.State.Objects.Slots[5]->Sequence.PendingSignal, PendingSignal);
         }},
        {"4 loads the common bank once the show is quiet",
         4,
         {},
         none,
         {{"HasSoundBank", {CommonBankId}}, {"UnloadEffectBank", {}}, {"LoadEffectBank", {40}}},
         0,
         [](FCommandBench& b) { EXPECT_EQ(b.Actors.CommonBankLoaded, 1); }},
        {"5 loads an event object as event sprite 3",
         5,
         {3, SpriteObject},
         beginEvent,
         {},
         0,
         [](FCommandBench& b)
         {
             // ASSERT leaves this lambda alone, which keeps the lines below from reading an empty
             // list, while the loop goes on to the next case.
             ASSERT_EQ(b.Performance.EventObjectFiles.size(), 1u);
             const FSpriteFile* file = b.Performance.EventObjectFiles[0].File.get();
             EXPECT_EQ(b.Performance.EventObjectFiles[0].Index, 3);
             const FSprite* sprite = b.Performance.EventObjectSprites[3].Get();
             ASSERT_NE(sprite, nullptr);
             EXPECT_EQ(sprite->OwnFile, file);
             // The same address is expected in three places: the list of event files, the sprite's
             // own file and the newest sprite source. The list owns the file, so it has to outlast
             // the sprite that points to it.
             EXPECT_EQ(b.Actors.SpriteSources.back(), file);
             EXPECT_EQ(HoldOf(b.State.Camera), (FCameraHold{0, 0, 1}));
         }},
        {"6 plays an event sprite's animation",
         6,
         {3, 1},
         loadObject,
         {},
         0,
         [](FCommandBench& b) { EXPECT_EQ(b.Performance.EventObjectSprites[3]->AnimationNumber(), 1); }},
        {"6 past the 16 event sprites", 6, {16, 1}, none, {}, 0, none},
        {"6 on an empty event sprite",
         6,
         {4, 1},
         loadObject,
         {},
         0,
         [](FCommandBench& b) { EXPECT_EQ(b.Performance.EventObjectSprites[3]->AnimationNumber(), 0); }},
        {"7 releases an event sprite and frees the camera",
         7,
         {3},
         [&](FCommandBench& b)
         {
             // The load itself holds the camera, so the marker state is set after it. In the other
             // order the load would overwrite mode 4 with 0.
             loadObject(b);
             heldCamera(b);
         },
         {},
         0,
         [](FCommandBench& b)
         {
             EXPECT_EQ(b.Performance.EventObjectSprites[3].Get(), nullptr);
             EXPECT_EQ(HoldOf(b.State.Camera), (FCameraHold{1, 1, 0}));
         }},
        {"7 past the 16 event sprites", 7, {16}, heldCamera, {}, 0, expectHeld(still)},
        {"7 on an empty event sprite",
         7,
         {2},
         [&](FCommandBench& b)
         {
             loadObject(b);
             heldCamera(b);
         },
         {},
         0,
         expectHeld(still)},
        {"8 holds the camera", 8, {}, none, {}, 0, expectHeld({0, 0, 1})},
        {"9 plays music", 9, {}, none, {}, ShowFault::EventMusic, none},
        {"12 plays music", 12, {}, none, {}, ShowFault::EventMusic, none},
        {"13 fades the music", 13, {96, 120}, none, {{"FadeSequenceVolume", {96, 120}}}, 0, none},
        {"14 plays an effect of the event set",
         14,
         {5, 0xFFF0, 64, 0},
         beginEvent,
         {{"PlayEffectWith", {EventSet | 5, -16, 64}}},
         0,
         none},
        {"14 plays an effect of the actors' set",
         14,
         {5, 1, 2, 1},
         member(1, 0),
         {{"PlayEffectWith", {ActorSet << 16 | 5, 1, 2}}},
         0,
         none},
        {"14 without the event set",
         14,
         {5, 1, 2, 0},
         none,
         {{"PlayEffectWith", {0, 1, 2}}},
         ShowFault::NoEventEffectSet,
         none},
        {"14 without the actors' set",
         14,
         {5, 1, 2, 1},
         none,
         {{"PlayEffectWith", {0, 1, 2}}},
         ShowFault::NoActorEffectSet,
         none},
        {"15 sets an effect's volume",
         15,
         {7, 0xFF00, 0},
         beginEvent,
         {{"SetEffectVolume", {EventSet | 7, -256}}},
         0,
         none},
        {"16 starts a member's animation",
         16,
         {1, 4},
         member(1, 0),
         {},
         0,
         [](FCommandBench& b)
         {
             FSprite& actor = *b.Actors.ActorSprite(1);
             EXPECT_EQ(actor.AnimationNumber(), 4);
             EXPECT_EQ(actor.DefaultAnimation(), -1);
             EXPECT_EQ(actor.Listener, &b.Performance.SlotFlagNotice);
             // The case below expects the same 1 for slot 2, so this is not the slot number. It
             // also holds there although the command ends in a fault for want of an actor.
             EXPECT_EQ(b.Actors.CurrentPerformance, 1);
         }},
        {"16 with animation 1 keeps it as the next",
         16,
         {1, 1},
         member(1, 0),
         {},
         0,
         [](FCommandBench& b) { EXPECT_EQ(b.Actors.ActorSprite(1)->DefaultAnimation(), 1); }},
        {"16 without an actor",
         16,
         {2, 4},
         none,
         {},
         ShowFault::NoActor,
         [](FCommandBench& b) { EXPECT_EQ(b.Actors.CurrentPerformance, 1); }},
        {"17 plays the tag's animation again",
         17,
         {0},
         member(0, 6),
         {},
         0,
         [](FCommandBench& b)
         {
             EXPECT_EQ(b.Actors.ActorSprite(0)->AnimationNumber(), 6);
             EXPECT_EQ(b.Actors.ActorSprite(0)->AnimationStarts, 1u);
         }},
        {"17 without an actor", 17, {9}, none, {}, ShowFault::NoActor, none},
        {"18 clears the parts, the wait and the frame",
         18,
         {4},
         [](FCommandBench& b)
         {
             FSprite& actor = b.SlotActor(4);
             // With all bits set beforehand the result shows both halves of the rule: 0xFFFFFF03
             // means that bits 2 to 7 were cleared and bits 0, 1 and 8 upward were kept.
             actor.BuildFlags = 0xFFFFFFFFu;
             actor.Wait = 7;
             actor.Frame = 3;
         },
         {},
         0,
         [](FCommandBench& b)
         {
             const FSprite& actor = *b.Actors.ActorSprite(4);
             EXPECT_EQ(actor.BuildFlags, 0xFFFFFF03u);
             EXPECT_EQ(actor.Wait, 0);
             EXPECT_EQ(actor.Frame, 0);
         }},
        {"19 clears the wait alone",
         19,
         {4},
         [](FCommandBench& b)
         {
             FSprite& actor = b.SlotActor(4);
             actor.Wait = 7;
             actor.Frame = 3;
         },
         {},
         0,
         [](FCommandBench& b)
         {
             EXPECT_EQ(b.Actors.ActorSprite(4)->Wait, 0);
             // The frame left at 3 is the difference from command 18, which sets both the wait and
             // the frame to 0.
             EXPECT_EQ(b.Actors.ActorSprite(4)->Frame, 3);
         }},
        {"20 walks toward the point",
         20,
         {1, 0, 0xFFF6, 100},
         member(1, 0),
         {},
         0,
         [](FCommandBench& b)
         {
             const FSprite& actor = *b.Actors.ActorSprite(1);
             EXPECT_EQ(actor.Words, (std::array<std::int16_t, 3>{0, -10, 100}));
             // The point lies straight along z from the origin, which is facing 3072 here, the
             // same as for command 22's target at z 100. Command 21 gets the same x and z and
             // expects facing 0, so the turn belongs to the walk and not to the run.
             EXPECT_EQ(actor.Facing, 3072);
             EXPECT_EQ(actor.MoveDirection, 3072);
             EXPECT_EQ(actor.AnimationNumber(), 2);
             EXPECT_EQ(actor.Listener, &b.Performance.SlotFlagNotice);
             // The list may hold watches that are inactive or belong to other sprites, so the
             // count takes just the active ones of this actor. Exactly one is expected: a second
             // would report the same arrival twice.
             std::int32_t watching = 0;
             for (const auto& watch : b.Actors.ApproachWatches)
                 if (watch->Active != 0 && watch->Sprite == &actor)
                 {
                     ++watching;
                     EXPECT_EQ(watch->Minimum, 8);
                 }
             EXPECT_EQ(watching, 1);
         }},
        {"21 runs toward the point",
         21,
         {1, 0, 0, 100},
         member(1, 0),
         {},
         0,
         [](FCommandBench& b)
         {
             const FSprite& actor = *b.Actors.ActorSprite(1);
             EXPECT_EQ(actor.Words, (std::array<std::int16_t, 3>{0, 0, 100}));
             EXPECT_EQ(actor.Facing, 0);
             EXPECT_EQ(actor.AnimationNumber(), 3);
             EXPECT_EQ(actor.Listener, &b.Performance.SlotFlagNotice);
         }},
        {"21 without an actor", 21, {3, 0, 0, 100}, none, {}, ShowFault::NoActor, none},
        {"22 turns an enemy toward another and animates it",
         22,
         {4, 5, 0xFFFF},
         [](FCommandBench& b)
         {
             FSprite& actor = b.SlotActor(4);
             FSprite& target = b.SlotActor(5);
             actor.X = actor.Z = target.X = 0;
             // A sprite's position carries 16 fraction bits, so 100 whole units are 100 x 65536 =
             // 6,553,600. The words of commands 20 and 21 are whole units and need no such factor.
             target.Z = 100 * 65536;
         },
         {},
         0,
         [](FCommandBench& b)
         {
             FSprite& actor = *b.Actors.ActorSprite(4);
             EXPECT_EQ(b.Actors.Targets[0], b.Actors.ActorSprite(5));
             EXPECT_EQ(b.Actors.Targets[1].Get(), nullptr);
             EXPECT_EQ(actor.Link.Get(), b.Actors.ActorSprite(5));
             EXPECT_EQ(actor.Facing, 3072);
             EXPECT_EQ(actor.Listener, &b.Performance.SlotFlagNotice);
             EXPECT_FALSE(b.Performance.IsPerforming());
         }},
        {"22 without its second actor",
         22,
         {4, 6, 1},
         [](FCommandBench& b) { b.SlotActor(4); },
         {},
         ShowFault::NoActor,
         [](FCommandBench& b) { EXPECT_EQ(b.Actors.ActorSprite(4)->Listener, nullptr); }},
        {"24 waits for quiet and keeps the current effect",
         24,
         {},
         [](FCommandBench& b) { b.Performance.EventSpritePending = true; },
         {},
         0,
         [](FCommandBench& b)
         {
             EXPECT_FALSE(b.Performance.EventSpritePending);
             EXPECT_FALSE(b.Performance.IsPerforming());
         }},
        {"28 forgets the combatants' object signals",
         28,
         {},
         [](FCommandBench& b)
         {
             // Slots 0, 4 and 10 are samples of the range the command clears, and slot 19 lies
             // outside it. The signal is set on all four, so the check can show that the last one
             // keeps it.
             for (const std::size_t slot : {0u, 4u, 10u, 19u})
                 b.State.Objects.Slots[slot]->Sequence.PendingSignal = PendingSignal;
         },
         {},
         0,
         [](FCommandBench& b)
         {
             for (const std::size_t slot : {0u, 4u, 10u})
                 EXPECT_EQ(b.State.Objects.Slots[slot]->Sequence.PendingSignal, 0) << slot;
             EXPECT_EQ(b.State.Objects.Slots[19]->Sequence.PendingSignal, PendingSignal);
         }},
        {"32 lets the event set go",
         32,
         {},
         beginEvent,
         {{"StopEffectsOfSet", {32}}, {"UnloadEffectSet", {32}}},
         0,
         [](FCommandBench& b)
         {
             EXPECT_FALSE(b.Performance.EventSetLoaded);
             EXPECT_EQ(b.Performance.EventSetId(), -1);
         }},
        {"32 without an event", 32, {}, none, {}, 0, none},
        {"33 and above do nothing", 40, {1, 2, 3, 4}, none, {}, 0, none},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The object commands play on the maximal battle's objects.
        FCommandBench bench(c.Kind == 2 || c.Kind == 3 || c.Kind == 28);
        // Cleared before Arrange so that command 4 has a bank to load. Were the flag already 1,
        // its case could not tell a load from a flag left over.
        bench.Actors.CommonBankLoaded = 0;
        c.Arrange(bench);
        // Arrange may begin an event or load an object, and the calls made by that are not the
        // command's. They are dropped here, between the arrangement and the dispatch.
        bench.Fixture.Sound.Clear();
        // The arguments come from a vector, which cannot be passed to the bench's Command with its
        // initializer list, so they are set one at a time.
        FBattleShowCommand command;
        command.SetKind(c.Kind);
        for (std::size_t i = 0; i < c.Arguments.size(); ++i)
            command.SetArgument(i, c.Arguments[i]);
        bench.Show.DispatchCommand(command, 0);
        // The whole list is compared, so an extra call, a missing one or another order fails the
        // case. An empty list in the table states that the command makes no sound call.
        EXPECT_EQ(bench.Fixture.Sound.Calls, c.Sound);
        EXPECT_EQ(bench.State.FaultCode, c.Fault);
        EXPECT_FALSE(bench.State.Objects.HasFault()) << bench.State.Objects.Fault().value_or("");
        c.Check(bench);
    }
}

// A refused command must leave no half-done work: no file kept, the camera not held, no sound call
// made and no routine on the stack. The limits are tried one past their ends: 16 for the sprites
// 0-15, object 2 in an archive of two, and voice sets 11 and -1.
TEST(ShowCommandsTest, EventObjectsAndVoiceSetsStayInsideTheProgram)
{
    struct FCase
    {
        const char* Name;
        bool Event;
        std::uint8_t Kind;
        std::vector<std::uint16_t> Arguments;
        std::uint8_t Fault;
        // The text is filled for ShowFault::Text alone. The two MissingFile rows expect it empty.
        std::string Text;
    };
    const std::string pastRecords = "a battle event loads an object past its records";
    const std::string pastTable = "a battle event plays a voice set past the program's table";
    const std::vector<FCase> cases = {
        {"event sprite 16", true, 5, {16, SpriteObject}, ShowFault::Text, pastRecords},
        {"an object before an event", false, 5, {3, SpriteObject}, ShowFault::Text, pastRecords},
        {"an object past the archive", true, 5, {3, 2}, ShowFault::MissingFile, ""},
        {"an object that is no sprite file", true, 5, {3, BrokenObject}, ShowFault::MissingFile, ""},
        {"voice set 11", true, 25, {11, 0}, ShowFault::Text, pastTable},
        {"voice set -1", true, 25, {0xFFFF, 0}, ShowFault::Text, pastTable},
        {"a voice set before an event", false, 25, {2, 0}, ShowFault::Text, pastTable},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FCommandBench bench;
        bench.Actors.CommonBankLoaded = 1;
        if (c.Event)
            bench.Show.BeginBattleEvent();
        // Command 5 sets this flag to 0 when it succeeds. Starting from 1 lets the check below see
        // that a refused load did not hold the camera.
        bench.State.Camera.AutoFlag = 1;
        bench.Fixture.Sound.Clear();
        FBattleShowCommand command;
        command.SetKind(c.Kind);
        for (std::size_t i = 0; i < c.Arguments.size(); ++i)
            command.SetArgument(i, c.Arguments[i]);
        bench.Show.DispatchCommand(command, 0);
        EXPECT_EQ(bench.State.FaultCode, c.Fault);
        EXPECT_EQ(bench.State.FaultText, c.Text);
        EXPECT_TRUE(bench.Performance.EventObjectFiles.empty());
        EXPECT_EQ(bench.State.Camera.AutoFlag, 1);
        EXPECT_TRUE(bench.Fixture.Sound.Calls.empty());
        EXPECT_FALSE(bench.Performance.IsPerforming());
    }
}

TEST(ShowCommandsTest, AnEventObjectLoadedAgainLetsItsEarlierSpriteGo)
{
    FCommandBench bench;
    bench.Show.BeginBattleEvent();
    bench.Command(5, {3, SpriteObject});
    // The handle is copied before the second load replaces the array's entry. It reads null once
    // its sprite is gone, which a plain pointer could not tell.
    const FSpriteHandle earlier = bench.Performance.EventObjectSprites[3];
    ASSERT_NE(earlier.Get(), nullptr);
    bench.Command(5, {3, SpriteObject});
    EXPECT_EQ(bench.State.FaultCode, 0);
    EXPECT_EQ(earlier.Get(), nullptr);
    ASSERT_NE(bench.Performance.EventObjectSprites[3].Get(), nullptr);
    // The sprite goes but its file stays: each load adds a file to the list, even for the same
    // index.
    EXPECT_EQ(bench.Performance.EventObjectFiles.size(), 2u);
}

TEST(ShowCommandsTest, AVoiceSetPlaysUntilItIsSilent)
{
    for (const std::uint16_t set : {2, 8})
    {
        SCOPED_TRACE(set);
        FCommandBench bench;
        bench.Actors.CommonBankLoaded = 1;
        bench.Show.BeginBattleEvent();
        // Voice set n's base file is 200 + 10n, its bank k the file k + 1 after it (set 8: always the next).
        const std::int32_t base = 200 + 10 * set;
        const FBytes baseFile = Support::EventVoiceFile(base);
        // The voice's number has the set's id, read from byte 20 of the base file, in its high
        // half and 16 x set + 1 in its low half: 33 for set 2 and 129 for set 8.
        const auto voice = static_cast<std::int32_t>(std::uint32_t{LoadU16Le(baseFile.data() + 20)} << 16 |
                                                     static_cast<std::uint32_t>(16 * set + 1));
        // The voice must be sounding before the command is given, because the command already runs
        // its routine once. With a silent voice it would finish there and IsPerforming would be
        // false.
        bench.Fixture.Sound.Sounding = true;
        bench.Fixture.Sound.Clear();
        bench.Command(25, {set, 1});
        EXPECT_TRUE(bench.Performance.IsPerforming());
        EXPECT_EQ(bench.Performance.VoiceSetBytes, baseFile);
        EXPECT_EQ(bench.Performance.VoiceNumber, voice);
        EXPECT_FALSE(bench.Show.RunRoutines());
        bench.Fixture.Sound.Sounding = false;
        EXPECT_TRUE(bench.Show.RunRoutines());
        // IsSounding stands three times, as often as the routine gets to run: once with the
        // command and once in each of the two RunRoutines calls. The set and the bank are unloaded
        // after the last answer, when the voice is silent.
        const std::vector<FRecordedCall> calls = {
            {"UnloadEffectBank", {}},    {"LoadEffectSet", {24}},   {"LoadVoiceBank", {24}},
            {"PlayEffectAuto", {voice}}, {"IsSounding", {voice}},   {"IsSounding", {voice}},
            {"IsSounding", {voice}},     {"UnloadEffectSet", {24}}, {"UnloadEffectBank", {}},
        };
        EXPECT_EQ(bench.Fixture.Sound.Calls, calls);
        EXPECT_EQ(bench.State.FaultCode, 0);
    }
}

TEST(ShowCommandsTest, ASeventeenthNestedRoutineIsRefused)
{
    FCommandBench bench;
    // Fifteen routines wait for the actor of slot 4 to leave animation 27.
    SetTag(bench.SlotActor(4), 27);
    // Both the tag and the slot are set before the pushes, because PushRoutineNow runs a routine
    // at once and one with nothing to wait for would not stay on the stack.
    bench.Performance.WaitedSlot = 4;
    constexpr auto AwaitSlotAnimation = static_cast<std::uint8_t>(ERoutineKind::AwaitSlotAnimation);
    for (std::int32_t i = 0; i < FRoutineStack::Capacity - 1; ++i)
        bench.Performance.PushRoutineNow(AwaitSlotAnimation, 0, 0);
    // The plain 15 fixes the capacity at 16. If the capacity changes, this line, the frame index
    // 15 below and the test's name change with it.
    ASSERT_EQ(bench.Performance.CommandStack.Count, 15);
    // Command 4's routine is the sixteenth; the quiet it waits for would be the seventeenth.
    bench.Command(4, {});
    EXPECT_EQ(bench.State.FaultCode, ShowFault::Text);
    EXPECT_EQ(bench.State.FaultText, "the show's routines nest past their room");
    // The frame's contents are read after the refusal. They are still in the array although
    // IsPerforming is already false.
    EXPECT_EQ(bench.Performance.CommandStack.Frames[15],
              (FRoutineFrame{static_cast<std::uint8_t>(ERoutineKind::StepReloadSoundBank), 0, 0, 0}));
    EXPECT_FALSE(bench.Performance.IsPerforming());
    EXPECT_TRUE(bench.Fixture.Sound.Calls.empty());
}

TEST(ShowCommandsTest, ARecordsEffectCueLoadsTheEffectFileWhileTheActorPlaysItsCue)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Code;
        bool SpriteFile;
        bool WaitsForTheCue;
        std::int32_t Animation; // at the end
    };
    const std::vector<FCase> cases = {
        {"code 245 on a member", 245, true, true, 19},
        {"code 244 on a member", 244, true, true, 17},
        // Without a sprite file the actor keeps the cue's tag: it plays nothing.
        {"code 245 on an actor without a sprite file", 245, false, false, 17},
    };
    constexpr auto RecordEffect = static_cast<std::uint8_t>(ERoutineKind::StepRecordEffect);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FCommandBench bench;
        FSprite& actor = c.SpriteFile ? bench.Member(1) : bench.SlotActor(1);
        // Record 2's value word: sequence variant 4, effect file 5.
        bench.Actors.CurrentPerformance = 2;
        // The shift binds before the OR, so the word is 4 x 512 + 5 = 2053: the variant starts at
        // bit 9 and the effect's number fills the bits below.
        bench.Rules.Performances[2].Message = 4 << 9 | PlainEffect;
        const bool done = bench.Performance.PushRoutineNow(RecordEffect, c.Code, 1);
        // PushRoutineNow returns true when the routine finished within the call. An actor without
        // a sprite file has no cue to wait for, so its row is done at once.
        EXPECT_EQ(done, !c.WaitsForTheCue);
        EXPECT_EQ(bench.Actors.CurrentActor.Get(), &actor);
        EXPECT_EQ(bench.Actors.SequenceVariant, 4);
        // The effect file is current, its pictures uploaded.
        ASSERT_NE(bench.Performance.CurrentEffect, nullptr);
        EXPECT_TRUE(bench.Performance.EventSpritePending);
        EXPECT_EQ(bench.Performance.EffectLoads, 1);
        EXPECT_EQ(bench.Actors.SpriteSources.back(), &bench.Performance.CurrentEffect->Sprite);
        EXPECT_EQ(TexelAt(bench.State.Vram, PictureX, PictureY), Support::VramStreamTexel(0, 0));
        if (c.WaitsForTheCue)
        {
            EXPECT_EQ(actor.AnimationNumber(), 17);
            EXPECT_EQ(actor.Listener, &bench.Performance.AnimationEndNotice);
            EXPECT_FALSE(bench.Show.RunRoutines());
            // The cue's animation ends.
            actor.Listener->AnimationEvent(actor);
            EXPECT_TRUE(bench.Show.RunRoutines());
            EXPECT_EQ(actor.Listener, nullptr);
        }
        EXPECT_EQ(actor.AnimationNumber(), c.Animation);
        // Code 245 leaves the actor in pose 19 as the pending performer. Code 244 sets neither and
        // leaves the cue's animation 17 standing.
        EXPECT_EQ(bench.Performance.ReadyPose19, c.Code == 245);
        EXPECT_EQ(bench.Actors.PendingPerformer.Get(), c.Code == 245 ? &actor : nullptr);
        EXPECT_EQ(bench.State.FaultCode, 0);
    }
}

TEST(ShowCommandsTest, AnEffectSetSpawnsItsSpriteOrPlaysOnTheCurrentActor)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Effect;
        bool CurrentActor;
        std::uint8_t Fault;
    };
    const std::vector<FCase> cases = {
        {"a marked set spawns the variant's sprite", SpawningEffect, true, 0},
        {"an unmarked set plays on the current actor", PlainEffect, true, 0},
        {"no current actor", PlainEffect, false, ShowFault::NoActor},
    };
    constexpr auto PlayEffectFile = static_cast<std::uint8_t>(ERoutineKind::StepPlayEffectFile);
    // Written apart from the disc just for its record offsets: variant 2 must start at Records[2].
    // The spec therefore has to keep the four animations that EffectFile writes.
    const Support::FWrittenSpriteFile written = Support::WriteSpriteFile(AnimationsSpec(4));
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FCommandBench bench;
        FSprite& actor = bench.Member(0);
        if (c.CurrentActor)
            bench.Actors.CurrentActor = &actor;
        bench.Actors.SequenceVariant = 2;
        // Set to 1 so that the 0 expected below can come only from the start of the set.
        bench.Actors.Ended = 1;
        // Counted after the member was made, so the difference is what the effect itself adds: one
        // entry for a marked set, none for an unmarked one.
        const std::size_t entries = bench.State.SpriteEngine.EntryCount();
        EXPECT_TRUE(bench.Performance.PushRoutineNow(PlayEffectFile, c.Effect, 0));
        EXPECT_EQ(bench.State.FaultCode, c.Fault);
        // The objects' sequence that asked for the effect goes on.
        EXPECT_TRUE(bench.Performance.PendingEffectDone);
        if (c.Fault != 0)
        {
            EXPECT_FALSE(bench.Performance.EffectBound);
            // The remaining checks describe a set that did start, which a row with a fault does
            // not have.
            continue;
        }
        const FSpriteFile* effect = &bench.Performance.CurrentEffect->Sprite;
        EXPECT_EQ(bench.Actors.Bundle.File, effect);
        EXPECT_EQ(bench.Actors.Ended, 0);
        EXPECT_TRUE(bench.Performance.EffectBound);
        EXPECT_EQ(bench.Actors.SetRunning, 1);
        EXPECT_EQ(bench.Fixture.Sound.Calls, (std::vector<FRecordedCall>{{"FadeSequenceVolume", {96, 120}}}));
        if (c.Effect == SpawningEffect)
        {
            ASSERT_EQ(bench.State.SpriteEngine.EntryCount(), entries + 1);
            // The new sprite is looked for at index 0, so this line relies on the engine putting
            // it at the front of its entries.
            const FSprite* spawned = bench.State.SpriteEngine.EntryAt(0).Sprite.get();
            ASSERT_NE(spawned, nullptr);
            EXPECT_EQ(spawned->Parent.Get(), &actor);
            EXPECT_EQ(spawned->ProgramFile, effect);
            EXPECT_EQ(spawned->AnimationPos, written.Records[2]);
            EXPECT_EQ(spawned->SoundBank, actor.SoundBank);
            EXPECT_EQ(actor.AltFile, nullptr);
        }
        else
        {
            EXPECT_EQ(bench.State.SpriteEngine.EntryCount(), entries);
            EXPECT_EQ(actor.AltFile, effect);
            EXPECT_EQ(actor.AnimationNumber(), -1);
            EXPECT_EQ(actor.ProgramFile, effect);
        }
    }
}

TEST(ShowCommandsTest, AnEffectSetNeedsTheFileThatTheEffectRoutineMadeCurrent)
{
    FCommandBench bench;
    // An actor is present, so the missing file is the one thing lacking and the fault cannot be
    // NoActor.
    bench.Actors.CurrentActor = &bench.Member(0);
    EXPECT_FALSE(bench.Performance.StartEffectSet());
    EXPECT_EQ(bench.State.FaultCode, ShowFault::NoEffectFile);
    EXPECT_FALSE(bench.Performance.EffectBound);
    EXPECT_TRUE(bench.Fixture.Sound.Calls.empty());
}

TEST(ShowCommandsTest, ANewEffectFileKeepsTheOneASpriteStillPlaysFrom)
{
    FCommandBench bench;
    constexpr auto LoadEffectFile = static_cast<std::uint8_t>(ERoutineKind::StepLoadEffectFile);
    EXPECT_TRUE(bench.Performance.PushRoutineNow(LoadEffectFile, PlainEffect, 0));
    FSprite& actor = bench.Member(0);
    const FSpriteFile* first = &bench.Performance.CurrentEffect->Sprite;
    // This pointer is what counts as still playing from the file. No animation has to run for the
    // file to be kept.
    actor.AltFile = first;
    EXPECT_TRUE(bench.Performance.PushRoutineNow(LoadEffectFile, SpawningEffect, 0));
    EXPECT_EQ(bench.Performance.EffectLoads, 2);
    EXPECT_NE(&bench.Performance.CurrentEffect->Sprite, first);
    ASSERT_EQ(bench.Performance.KeptEffects.size(), 1u);
    EXPECT_EQ(&bench.Performance.KeptEffects[0]->Sprite, first);
    // Both sides are the same file. The line reads through the actor's pointer, which works only
    // while the kept file is alive.
    EXPECT_EQ(actor.AltFile->Bytes.size(), first->Bytes.size());
    EXPECT_EQ(bench.Actors.SpriteSources.back(), &bench.Performance.CurrentEffect->Sprite);
    EXPECT_EQ(std::count(bench.Actors.SpriteSources.begin(), bench.Actors.SpriteSources.end(), first), 0);

    // Once no sprite plays from it, the next file made current frees it.
    actor.AltFile = nullptr;
    EXPECT_TRUE(bench.Performance.PushRoutineNow(LoadEffectFile, PlainEffect, 0));
    // Two files go here: the one the actor had been using and the spawning effect just replaced,
    // from which no sprite plays.
    EXPECT_EQ(bench.Performance.KeptEffects.size(), 0u);
    EXPECT_EQ(bench.State.FaultCode, 0);
}

TEST(ShowCommandsTest, EffectFile227KeepsTheGearPlacesFirst)
{
    FCommandBench bench;
    FVram& vram = bench.State.Vram;
    const FBattleObjectTables& tables = *bench.State.Objects.ObjectTables;
    const std::int32_t x = tables.GearPlacements[0].ImageX;
    const std::int32_t y = tables.GearPlacements[0].ImageY;
    // The position comes from the tables, so it is checked before it serves as an index into the
    // texels on the next line.
    ASSERT_TRUE(x >= 0 && x < 1024 && y >= 0 && y < 512);
    vram.Texels[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)] = 0x4321;
    constexpr auto LoadEffectFile = static_cast<std::uint8_t>(ERoutineKind::StepLoadEffectFile);
    EXPECT_TRUE(bench.Performance.PushRoutineNow(LoadEffectFile, GearPlacesEffect, 0));
    // Place 0's marked texel is found again at (640, 256), so the copy is made as part of loading
    // this effect.
    EXPECT_EQ(TexelAt(vram, 640, 256), 0x4321);
    EXPECT_NE(bench.Performance.CurrentEffect, nullptr);
    EXPECT_EQ(bench.State.FaultCode, 0);

    // Without the objects' tables nothing is kept and the effect is not read.
    FCommandBench bare;
    bare.State.Objects.ObjectTables = nullptr;
    // True says that the routine is finished, not that it succeeded. The failure shows in the
    // fault code and in the effect that stays null.
    EXPECT_TRUE(bare.Performance.PushRoutineNow(LoadEffectFile, GearPlacesEffect, 0));
    EXPECT_EQ(bare.State.FaultCode, ShowFault::MissingFile);
    EXPECT_EQ(bare.Performance.CurrentEffect, nullptr);
}

// The party's three members in their gears, each model made in a VRAM place of its own.
void BoardParty(FCommandBench& bench)
{
    // Slots 0, 1 and 2 get the gears 4, 5 and 6 and the cells 0, 1 and 2. The loads are queued
    // here and carried out by the engine's ticks that follow.
    for (std::uint8_t slot = 0; slot < PartySlotCount; ++slot)
    {
        bench.Fixture.Rules.Place(slot).GearNumber() = static_cast<std::uint8_t>(4 + slot);
        bench.Rules.Slots[slot].GearFlag = 1;
        bench.Rules.Slots[slot].Cell = slot;
        bench.State.Objects.QueueGearModelLoad(slot);
    }
    for (std::int32_t tick = 0; tick < 4; ++tick)
        bench.State.SpriteEngine.Tick();
    if (bench.State.Objects.HasFault())
        throw std::runtime_error(*bench.State.Objects.Fault());
    // 7 is binary 111, one bit for each of the three places. This throws because an ASSERT would
    // leave just this helper and let the test go on with a party half made.
    if (bench.State.Objects.GearPlaceBits != 7)
        throw std::runtime_error("the party's gears are not made");
    // Each member shows by its gear: an actor without a sprite file follows the object.
    for (std::int32_t slot = 0; slot < 3; ++slot)
        bench.SlotActor(slot);
    // The result is not wanted: the call takes away a signal left from the making, so that the
    // test does not meet it as one of its own.
    bench.State.Objects.TakePendingSignal();
}

TEST(ShowCommandsTest, AnEffectClearsThePartyAndItsGearsComeBackInTheirPlaces)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Effect;
        std::uint8_t Mode;
        std::int32_t Kept; // the member that stays, -1 none
    };
    const std::vector<FCase> cases = {
        {"bits 4-5 of 01 clear the whole party", PartyEffect, 1, -1},
        {"bits 4-5 of 10 keep the current actor", MemberEffect, 2, 1},
    };
    constexpr auto LoadEffectFile = static_cast<std::uint8_t>(ERoutineKind::StepLoadEffectFile);
    constexpr auto RestoreParty = static_cast<std::uint8_t>(ERoutineKind::StepRestoreParty);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FCommandBench bench;
        FBattleObjects& objects = bench.State.Objects;
        BoardParty(bench);
        bench.Actors.CurrentActor = bench.Actors.ActorSprite(1);
        objects.GlowMask = 0x7FF;
        // Members 1 and 2 stop acting here, so member 0 alone holds the wait. Clearing its bit
        // further down must then be enough to let the gears go.
        objects.Slots[1]->AnswerBit = 0;
        objects.Slots[2]->AnswerBit = 0;

        EXPECT_FALSE(bench.Performance.PushRoutineNow(LoadEffectFile, c.Effect, 0));
        EXPECT_EQ(bench.Performance.EffectMode, c.Mode);
        // 0x7FF becomes 0x7F8 when the bits 0-2 of the whole party are cleared. With member 1 as
        // the current actor it becomes 0x7FD, which is bit 1 alone.
        EXPECT_EQ(objects.GlowMask, c.Kept < 0 ? 0x7F8u : 0x7FDu);
        for (std::int32_t slot = 0; slot < 3; ++slot)
            EXPECT_EQ(bench.Actors.ActorSprite(static_cast<std::uint32_t>(slot)) != nullptr, slot == c.Kept)
                << slot;
        // The members go idle (their gears hidden); while member 0's gear still acts (its answer bit, which a
        // newly made gear keeps) the gears stay.
        EXPECT_FALSE(bench.RunUntilDone(3));
        for (std::int32_t slot = 0; slot < 3; ++slot)
        {
            EXPECT_EQ(objects.Slots[static_cast<std::size_t>(slot)]->Animated, slot == c.Kept ? 1 : 0)
                << slot;
            EXPECT_TRUE(objects.IsInUse(slot)) << slot;
        }
        // Then the gears are freed with their places.
        objects.Slots[0]->AnswerBit = 0;
        EXPECT_TRUE(bench.RunUntilDone(4));
        for (std::int32_t slot = 0; slot < 3; ++slot)
            EXPECT_EQ(objects.IsInUse(slot), slot == c.Kept) << slot;
        // The place is looked up and not taken from the slot's number, since the two need not
        // agree. If member 1 held place 2, the bits would be 4.
        EXPECT_EQ(objects.GearPlaceBits, c.Kept < 0 ? 0 : 1u << objects.PartyGearPlaces[1]);
        EXPECT_TRUE(bench.Performance.EventSpritePending);
        ASSERT_NE(bench.Performance.CurrentEffect, nullptr);

        // After the effect every member not kept has its gear queued again and made in a free place.
        EXPECT_FALSE(bench.Performance.PushRoutineNow(RestoreParty, 0, 0));
        EXPECT_FALSE(bench.Show.RunRoutines());
        EXPECT_FALSE(bench.Show.RunRoutines());
        // No tick has run since the restore was pushed, so the queued gears can be counted before
        // the engine makes them: three, or two when member 1 stayed.
        EXPECT_EQ(objects.GearLoadsQueued, c.Kept < 0 ? 3 : 2);
        EXPECT_TRUE(bench.RunUntilDone(8));
        EXPECT_FALSE(objects.HasFault()) << objects.Fault().value_or("");
        EXPECT_EQ(bench.State.FaultCode, 0);
        EXPECT_EQ(objects.GearPlaceBits, 7);
        for (std::int32_t slot = 0; slot < 3; ++slot)
            EXPECT_TRUE(objects.IsInUse(slot)) << slot;
        // The mode returns to 0 once the party is back, and with mode 0 another restore does
        // nothing, as the next test shows.
        EXPECT_EQ(bench.Performance.EffectMode, 0);
    }
}

TEST(ShowCommandsTest, RestoringThePartyWithoutAnEffectModeDoesNothing)
{
    FCommandBench bench;
    constexpr auto RestoreParty = static_cast<std::uint8_t>(ERoutineKind::StepRestoreParty);
    // Slot 0 is given a gear so that a restore would have something to queue. Without it the count
    // of 0 would prove nothing.
    bench.Rules.Slots[0].GearFlag = 1;
    bench.Rules.Slots[0].Cell = 0;
    EXPECT_TRUE(bench.Performance.PushRoutineNow(RestoreParty, 0, 0));
    EXPECT_EQ(bench.State.Objects.GearLoadsQueued, 0);

    // Mode 2 keeps the current actor, which must exist.
    bench.Performance.EffectMode = 2;
    EXPECT_FALSE(bench.Performance.PushRoutineNow(RestoreParty, 0, 0));
    EXPECT_FALSE(bench.Show.RunRoutines());
    // The missing actor is found in the routine's last run. It ends there with the fault and
    // queues no gear, and does not wait for an actor to appear.
    EXPECT_TRUE(bench.Show.RunRoutines());
    EXPECT_EQ(bench.State.FaultCode, ShowFault::NoActor);
    EXPECT_EQ(bench.State.Objects.GearLoadsQueued, 0);
}

TEST(ShowCommandsTest, AnEventEffectTakesEverySlotAsItsTargets)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Effect;
        bool OwnSet; // the actor plays the set itself
    };
    const std::vector<FCase> cases = {
        {"a set the actor plays", PlainEffect, true},
        {"a set of its own sprite", SpawningEffect, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FCommandBench bench;
        FSprite& actor = bench.Member(2);
        actor.Frame = 1;
        // A second actor next to the member, so that the two targets can be told from the sixteen
        // bits of the mask: TargetMask reads 0xFFFF, but just the slots that have an actor become
        // targets, in the order of their slots.
        FSprite& enemy = bench.SlotActor(6);
        bench.Actors.CurrentActor = &actor;
        bench.Command(23, {2, 0, static_cast<std::uint16_t>(c.Effect)});
        // The cue's tag: the actor shows a frame.
        EXPECT_EQ(actor.AnimationNumber(), 17);
        // The next line calls the actor's listener, so the test stops here if the command is not
        // waiting for the cue.
        ASSERT_TRUE(bench.Performance.IsPerforming());
        actor.Listener->AnimationEvent(actor);
        actor.Frame = 1;
        // The set's sprite (if any) counts as an active task until it ends.
        EXPECT_TRUE(bench.RunUntilDone(8));
        EXPECT_EQ(bench.State.FaultCode, 0);
        EXPECT_EQ(bench.Actors.TargetMask, 0xFFFF);
        EXPECT_EQ(bench.Actors.TargetCount, 2);
        EXPECT_EQ(bench.Actors.Targets[0].Get(), &actor);
        EXPECT_EQ(bench.Actors.Targets[1].Get(), &enemy);
        EXPECT_EQ(enemy.Link.Get(), &actor);
        EXPECT_EQ(actor.Link.Get(), &actor);
        // An actor that plays the set itself is left with the arrival notice and animation -1.
        // When the set has its own sprite the actor has no listener left and shows animation 18.
        EXPECT_EQ(actor.Listener, c.OwnSet ? &bench.Performance.ArrivalNotice : nullptr);
        EXPECT_EQ(actor.AnimationNumber(), c.OwnSet ? -1 : 18);
        // The command must not leave the engine counting new entries as active, or later tasks
        // would keep the show from becoming quiet.
        EXPECT_EQ(bench.State.SpriteEngine.NewEntriesActive, 0);
        EXPECT_EQ(bench.State.SpriteEngine.ActiveEntries, 0);
    }
}

} // namespace
} // namespace Varnoth
