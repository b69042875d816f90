/*
 * Checks how the field gives each actor its sprite: which file and video memory places a request
 * gets, what the first step does, and how swaps, animation events and extra animation sets act on
 * it afterwards. The fixture owns the map files, party slots and actor scripts that FFieldSprites
 * works on, so a test can compare file addresses and read status flags on the very objects in use.
 * Requests go in through CreateSprite and the outcome is read back through SpriteOf and the
 * scripts. Animation programs are one or two bytes long, so a single step settles them. Extra sets
 * take two calls in order, a load and then an attach.
 */
#include "core/fielddraw/FieldSprites.h"

#include "core/fielddraw/PartySprites.h"
#include "core/fieldscript/FieldActorScript.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint8_t FrameHeight = 40; // the top height of every test file's one frame

// A sprite file of one animation running `program` over one frame of one cell, at most `partLimit` parts
// a frame; `animations` animations in all (each the same).
Support::FSpriteFileSpec SpriteSpec(FBytes program = {0x80}, std::uint8_t partLimit = 8,
                                    std::size_t animations = 1)
{
    // The default program is the single byte 0x80, which ends the animation on the sprite's first
    // step. Tests that need a sprite whose end has not been heard yet therefore ask for no start.
    Support::FSpriteFileSpec spec;
    spec.Animations.assign(animations, Support::FSpriteAnimationSpec{.Program = program, .Lists = {{1}}});
    spec.PartLimit = partLimit;
    spec.Cells = {Support::FSpriteCellSpec{.Width = 4, .Height = 2, .Units = {0x1111, 0x2222}}};
    spec.Frames = {Support::FSpriteFrameSpec{.MiddleHeight = 20,
                                             .Extent = 12,
                                             .TopHeight = FrameHeight,
                                             .AreaWidth = 1,
                                             .AreaHeight = 2,
                                             .Parts = {0},
                                             .Positions = {0}}};
    spec.PaletteSets = {std::vector<std::uint16_t>(16, 0x7FFF)};
    return spec;
}

FSpriteFile ParsedFile(const Support::FSpriteFileSpec& spec)
{
    // The spec goes through the real writer and parser, so tests work on a file in its parsed
    // form. A spec that does not parse throws, which fails the test with the parser's own text
    // instead of reading an empty result.
    TResult<FSpriteFile> file = Support::ParseWrittenSpriteFile(spec);
    if (!file)
        throw std::runtime_error(std::string(file.ErrorText()));
    return std::move(*file);
}

// Map files that tell each other apart by their animation count (file i has i + 1).
std::vector<FSpriteFile> MapFiles(std::size_t count, FBytes program = {0x80})
{
    // The count runs from 1 to 8 and then starts over: file 7 has 8 animations, file 8 has 1
    // again, and so has file 32. Tests with more files than that must tell them apart by address
    // or by place.
    std::vector<FSpriteFile> files;
    for (std::size_t i = 0; i < count; ++i)
        files.push_back(ParsedFile(SpriteSpec(program, 8, 1 + i % 8)));
    return files;
}

// Sprite slot k's cells at (320 + 16k, 8k); slot 2's at a negative x.
std::array<FSpriteSlotPlacement, FieldSpriteSlotCount> Placements()
{
    // Slot 1 lands at (336, 8) and slot 31 at (816, 248), so both coordinates differ from slot to
    // slot and a mixed-up slot shows in either. Slot 2 is overwritten afterwards because the rule
    // gives no negative x.
    std::array<FSpriteSlotPlacement, FieldSpriteSlotCount> placements{};
    for (std::size_t k = 0; k < placements.size(); ++k)
        placements[k] = {static_cast<std::int16_t>(320 + 16 * k), static_cast<std::int16_t>(8 * k), true};
    placements[2] = {-8, 300, false};
    return placements;
}

// Throws when the disc cannot be opened, because the fixture calls this while initialising its
// members, where a gtest ASSERT cannot be used.
Support::FOpenedGameDisc Open(const Support::FGameDiscBuilder& builder)
{
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    return std::move(opened).Value();
}

// The field sprites of a field of `actors` actor scripts over the map's files, the party sprites (their
// slots empty until a test fills them) and a disc.
struct FFieldSpritesFixture
{
    // The defaults give three map files and four actors, so file 3 and actor 4 are the first ones
    // out of range; the tests of refused requests and swaps rely on these counts.
    explicit FFieldSpritesFixture(std::vector<FSpriteFile> files = MapFiles(3), std::size_t actors = 4,
                                  const Support::FGameDiscBuilder& builder = Support::FGameDiscBuilder())
        : Opened(Open(builder)), Party(Opened.Disc, Opened.Index), Files(std::move(files)), Scripts(actors),
          Sprites(Files, Placements(), &Party, Scripts, &Opened.Disc, &Opened.Index)
    {
    }

    // Sends a request with the fixed position (16, 5.5, -3) in 16.16 fixed point. Fog, floor and
    // fall keep the request's own defaults, so tests about those fill in a request themselves.
    std::optional<FActorSpriteResult> Create(std::int32_t actor, std::uint8_t kind, std::int32_t file,
                                             std::int32_t palette = 0, std::uint8_t noStart = 0)
    {
        FActorSpriteRequest request;
        request.Actor = actor;
        request.Kind = kind;
        request.File = file;
        request.Palette = palette;
        request.NoStart = noStart;
        request.Position = {0x00100000, 0x00058000, -0x00030000};
        return Sprites.CreateSprite(request);
    }

    // Reads the bit that an animation event sets in the actor's script. The index is not checked,
    // so the actor must be one of the fixture's scripts.
    bool Marked(std::int32_t actor) const
    {
        return (Scripts[static_cast<std::size_t>(actor)].StatusFlags() & ActorAnimationEndedFlag) != 0;
    }

    // The order of these members matters: they are built from top to bottom, Party from the opened
    // disc and Sprites from all four before it. Sprites keep pointers to the elements of Files and
    // Party.Slots, and events write into Scripts, so neither vector may be resized once the
    // fixture stands.
    Support::FOpenedGameDisc Opened;
    FPartySprites Party;
    std::vector<FSpriteFile> Files;
    std::vector<FFieldActorScript> Scripts;
    FFieldSprites Sprites;
};

// A task of the sprites' engine that counts its ticks, notes whether the actor's animation had ended by
// then, and may leave the actor's sprite on animation code 255 (a sequence that ended at once).
class FTickProbe final : public ISpriteTask
{
  public:
    FTickProbe(FFieldSpritesFixture& fixture, std::int32_t actor, bool endAnimation)
        : Fixture(fixture), Actor(actor), EndAnimation(endAnimation)
    {
        // The engine ticks this very object, so the probe has to be in place before the sprite is
        // created and must stay alive for as long as the engine may tick.
        fixture.Sprites.Engine().AddTask(*this, nullptr);
    }

    void Tick() override
    {
        // The mark is read before the animation is touched, so it tells what the sprite's own step
        // had done by then, not what the probe causes. The lookup can give null, as the actor may
        // have no sprite. Animation -1 is what leaves code 255, the same value in eight bits.
        ++Ticks;
        MarkedWhenTicked = Fixture.Marked(Actor);
        if (FSprite* sprite = Fixture.Sprites.SpriteOf(Actor); sprite != nullptr && EndAnimation)
            Fixture.Sprites.Engine().PlayAnimation(*sprite, -1);
    }
    void Release() override {}

    FFieldSpritesFixture& Fixture;
    std::int32_t Actor;
    bool EndAnimation;
    int Ticks = 0;
    bool MarkedWhenTicked = false;
};

// --- Where the sprites go --------------------------------------------------------------------------------

TEST(FieldSpritePlaces, EachKindTakesItsFileAndItsPlacesInVideoMemory)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::int32_t File;
        std::int32_t Palette;
        std::int16_t PaletteX, PaletteY, CellX, CellY;
        std::uint32_t PaletteSet;
        std::int32_t PartCapacity;
    };
    // Map file f with palette p has its palette at (256 + 16p, 480 + f): file 2 with palette 3
    // gives 256 + 48 = 304 and 482. Its cells lie where the map's slot f was placed. Party slot s
    // has its palette at (256, 224 + s) and its cells at (640, 256 + 64s), so slot 2 gives 226 and
    // 384. The copy moves to palette row 227 + s and x 672: slot 1 gives 228 and 320.
    const FCase cases[] = {
        {"map file 0", 0, 0, 0, 256, 480, 320, 0, 0, 8},
        {"map file 2, palette 3, cells at a negative x", 0, 2, 3, 304, 482, -8, 300, 3, 8},
        {"map file 1, palette 15", 0, 1, 15, 496, 481, 336, 8, 15, 8},
        {"party slot 0", 1, 0, 0, 256, 224, 640, 256, 0, 32},
        {"party slot 2, the palette ignored", 1, 2, 9, 256, 226, 640, 384, 0, 32},
        {"copy of party slot 0", 2, 0, 0, 256, 227, 672, 256, 0, 32},
        {"copy of party slot 1", 2, 1, 4, 256, 228, 672, 320, 0, 32},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FFieldSpritesFixture fixture;
        // All slots are filled with files whose part limit is 8, the same as the map files'. The
        // capacity of 32 expected for party sprites therefore cannot come from the file.
        for (FSpriteFile& slot : fixture.Party.Slots)
            slot = ParsedFile(SpriteSpec({0x80}, 8, 5));
        ASSERT_TRUE(fixture.Create(1, c.Kind, c.File, c.Palette));
        const FSprite* sprite = fixture.Sprites.SpriteOf(1);
        ASSERT_NE(sprite, nullptr);
        // The file is compared by address: the sprite must read the map's or the party's own file,
        // not an equal copy. Kind 2 shares the file of kind 1 and differs from it in its places.
        const FSpriteFile* file = c.Kind == 0 ? &fixture.Files[static_cast<std::size_t>(c.File)]
                                              : &fixture.Party.Slots[static_cast<std::size_t>(c.File)];
        EXPECT_EQ(sprite->OwnFile, file);
        EXPECT_EQ(sprite->OwnBinding.PaletteX, c.PaletteX);
        EXPECT_EQ(sprite->OwnBinding.PaletteY, c.PaletteY);
        EXPECT_EQ(sprite->OwnBinding.CellAreaX, c.CellX);
        EXPECT_EQ(sprite->OwnBinding.CellAreaY, c.CellY);
        // The palette set sits in four bits of the flags, enough for palettes 0 to 15. For party
        // kinds it stays 0 even when the request names palette 9.
        EXPECT_EQ((sprite->Flags >> SpriteFlags::UploadSetShift) & 15, c.PaletteSet);
        EXPECT_EQ(sprite->PartCapacity, c.PartCapacity);
    }
}

TEST(FieldSpritePlaces, OnlyTheFirst32MapFilesHavePlaces)
{
    // With 33 files, file 32 does exist, so its refusal comes from the limit on places and not
    // from the end of the list. File 31 takes the last palette row, 480 + 31 = 511.
    FFieldSpritesFixture fixture(MapFiles(33));
    ASSERT_TRUE(fixture.Create(0, 0, 31));
    EXPECT_EQ(fixture.Sprites.SpriteOf(0)->OwnBinding.PaletteY, 511);
    EXPECT_EQ(fixture.Sprites.SpriteOf(0)->OwnBinding.CellAreaX, 320 + 16 * 31);
    EXPECT_FALSE(fixture.Create(1, 0, 32));
    EXPECT_EQ(fixture.Sprites.SpriteOf(1), nullptr);
}

// --- Requests that make no sprite ------------------------------------------------------------------------

TEST(FieldSpriteRequests, ARequestThatNamesNoFileMakesNothingAndTakesNoStep)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Actor;
        std::uint8_t Kind;
        std::int32_t File;
    };
    // Each row breaks one thing and keeps the rest valid. Slot 0 is the loaded one, so slot 1
    // fails for being empty and slot 3 for being past the last. The largest file number would show
    // a bounds check that overflows.
    const FCase cases[] = {
        {"a negative actor", -1, 0, 0},
        {"an actor past the scripts", 4, 0, 0},
        {"a negative map file", 0, 0, -1},
        {"a map file past the map's", 0, 0, 3},
        {"the largest map file", 0, 0, std::numeric_limits<std::int32_t>::max()},
        {"party slot 3", 0, 1, 3},
        {"a negative party slot", 0, 2, -1},
        {"an empty party slot", 0, 1, 1},
        {"an empty slot's copy", 0, 2, 1},
        {"kind 3", 0, 3, 0},
        {"kind 255", 0, 255, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FFieldSpritesFixture fixture;
        fixture.Party.Slots[0] = ParsedFile(SpriteSpec());
        // The probe counts engine ticks: zero means that the request was turned down before the
        // first step, so a bad request cannot move the other sprites on by a tick.
        FTickProbe probe(fixture, 0, false);
        EXPECT_EQ(fixture.Create(c.Actor, c.Kind, c.File), std::nullopt);
        EXPECT_EQ(probe.Ticks, 0);
        for (std::int32_t actor = 0; actor < 4; ++actor)
            EXPECT_EQ(fixture.Sprites.SpriteOf(actor), nullptr);
    }
}

TEST(FieldSpriteRequests, APartySlotMakesSpritesOnceItIsLoaded)
{
    FFieldSpritesFixture fixture;
    EXPECT_FALSE(fixture.Create(0, 1, 1));
    EXPECT_FALSE(fixture.Create(0, 2, 1));
    // The slot is filled in place after two refusals, which shows that the slot is looked at anew
    // for each request and that a refusal leaves nothing behind.
    fixture.Party.Slots[1] = ParsedFile(SpriteSpec());
    ASSERT_TRUE(fixture.Create(0, 1, 1));
    EXPECT_EQ(fixture.Sprites.SpriteOf(0)->OwnFile, &fixture.Party.Slots[1]);
    ASSERT_TRUE(fixture.Create(2, 2, 1));
    EXPECT_EQ(fixture.Sprites.SpriteOf(2)->OwnFile, &fixture.Party.Slots[1]);
}

TEST(FieldSpriteRequests, WithoutPartySpritesNoPartySpriteIsMade)
{
    std::vector<FSpriteFile> files = MapFiles(1);
    std::vector<FFieldActorScript> scripts(2);
    FFieldSprites sprites(files, Placements(), nullptr, scripts, nullptr, nullptr);
    // A request left at its defaults names actor 0 and map file 0. Changing the kind alone turns
    // the refusal into success, so the refusal is due to the absent party sprites.
    FActorSpriteRequest request;
    request.Kind = 1;
    EXPECT_FALSE(sprites.CreateSprite(request));
    request.Kind = 0;
    EXPECT_TRUE(sprites.CreateSprite(request));
}

// --- A new sprite ----------------------------------------------------------------------------------------

TEST(FieldSpriteSetUp, ASpriteStartsWithTheFieldsScaleWeightOffsetsAndThePlaceAsked)
{
    for (const std::uint8_t fog : {0, 1})
    {
        SCOPED_TRACE(fog);
        FFieldSpritesFixture fixture;
        FActorSpriteRequest request;
        request.Actor = 3;
        request.File = 1;
        request.Fog = fog;
        // The position is (-2, 4.5, 32767) in 16.16 fixed point. The first step has already run
        // when the sprite is read, so the place must come through that step unchanged, which the
        // zero speeds allow.
        request.Position = {-0x00020000, 0x00048000, 0x7FFF0000};
        const std::optional<FActorSpriteResult> result = fixture.Sprites.CreateSprite(request);
        ASSERT_TRUE(result);
        // Measured before the scale changes: the frame's own top height.
        EXPECT_EQ(result->Height, FrameHeight);
        const FSprite& sprite = *fixture.Sprites.SpriteOf(3);
        EXPECT_EQ(sprite.Scale, 3072);
        EXPECT_EQ(sprite.MotionUnit, 8192);
        EXPECT_EQ(sprite.OffsetShift(), 3u);
        EXPECT_EQ((std::array<std::int32_t, 3>{sprite.X, sprite.Y, sprite.Z}), request.Position);
        EXPECT_EQ((std::array<std::int32_t, 3>{sprite.SpeedX, sprite.SpeedY, sprite.SpeedZ}),
                  (std::array<std::int32_t, 3>{}));
        EXPECT_EQ(sprite.AnimationNumber(), 0);
        // The field sprites are the sprite's listener; this link is what carries the end of an
        // animation to the actor's script.
        EXPECT_EQ(sprite.Listener, &fixture.Sprites);
        EXPECT_EQ((sprite.Flags & 0x40000) != 0, fog != 0);
    }
}

TEST(FieldSpriteSetUp, TheFirstStepIsOneEngineTickAfterTheSpritesOwnStep)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t NoStart;
        bool ProbeEndsAnimation;
        int Ticks;
        std::uint8_t Ended;
        bool Marked; // the program's End ran
    };
    // In the first row the program ends in the sprite's own step and marks the script, then the
    // engine ticks once. In the second the tick itself leaves code 255 and the result reports it,
    // so the code is read after the tick. In the third neither step runs, so the probe never gets
    // to end the animation.
    const FCase cases[] = {
        {"a start", 0, false, 1, 0, true},
        {"a start whose tick leaves code 255", 0, true, 1, 1, true},
        {"no start", 1, true, 0, 0, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FFieldSpritesFixture fixture;
        FTickProbe probe(fixture, 2, c.ProbeEndsAnimation);
        const std::optional<FActorSpriteResult> result = fixture.Create(2, 0, 0, 0, c.NoStart);
        ASSERT_TRUE(result);
        EXPECT_EQ(probe.Ticks, c.Ticks);
        EXPECT_EQ(result->EndedAtOnce, c.Ended);
        EXPECT_EQ(fixture.Marked(2), c.Marked);
        // The sprite's own step comes first: its End had been heard when the engine ticked.
        EXPECT_EQ(probe.MarkedWhenTicked, c.Ticks != 0);
    }
}

TEST(FieldSpriteSetUp, TheFirstStepStandsOnTheRequestedFloorUnlessTheFallIsKept)
{
    // The program waits while the sprite stands above its floor (y 5 over floor 100), then ends.
    const FBytes untilLanded = {0x87, 0x80};
    for (const std::uint8_t keepFall : {0, 1})
    {
        SCOPED_TRACE(keepFall);
        // The position is set to y 5.5 with floor 100 and y grows downwards, so the sprite starts
        // 95 units above the requested floor. Whether the two-byte program gets past its wait
        // shows which floor the first step used.
        FFieldSpritesFixture fixture(MapFiles(1, untilLanded));
        FActorSpriteRequest request;
        request.Actor = 0;
        request.Position = {0, 0x00058000, 0};
        request.Floor = 100;
        request.KeepFall = keepFall;
        ASSERT_TRUE(fixture.Sprites.CreateSprite(request));
        // Kept, the floor is the engine's 0, under the sprite: it has landed and its program ends.
        EXPECT_EQ(fixture.Marked(0), keepFall != 0);
        // Either way the floor ends as the integer part of y, so the requested floor of 100 holds
        // for the first step alone.
        EXPECT_EQ(fixture.Sprites.SpriteOf(0)->Floor, 5);
    }
}

TEST(FieldSpriteSetUp, TheFloorIsTheIntegerPartOfTheRequestedY)
{
    struct FCase
    {
        std::int32_t Y;
        std::int16_t Floor;
    };
    // The floor is y shifted right by 16 bits, which always fits sixteen signed bits. Y -0x18000
    // is -1.5 and gives -2, and -1, the smallest step below zero, gives -1 and not 0.
    const FCase cases[] = {
        {0, 0},
        {0x00058000, 5},
        {-0x00018000, -2}, // -1.5: the shift rounds down
        {-1, -1},
        {std::numeric_limits<std::int32_t>::max(), 32767},
        {std::numeric_limits<std::int32_t>::min(), -32768},
    };
    for (const FCase& c : cases)
        for (const std::uint8_t keepFall : {0, 1})
            for (const std::uint8_t noStart : {0, 1})
            {
                // The flags are turned into int for the message because a std::uint8_t would be
                // printed as a character.
                SCOPED_TRACE(testing::Message()
                             << c.Y << " keep fall " << int{keepFall} << " no start " << int{noStart});
                FFieldSpritesFixture fixture;
                FActorSpriteRequest request;
                request.Position = {0, c.Y, 0};
                // A floor that none of the rows expects: were the requested floor left on the
                // sprite in any mix of the two flags, 1234 would show up.
                request.Floor = 1234;
                request.KeepFall = keepFall;
                request.NoStart = noStart;
                ASSERT_TRUE(fixture.Sprites.CreateSprite(request));
                EXPECT_EQ(fixture.Sprites.SpriteOf(0)->Floor, c.Floor);
                EXPECT_EQ(fixture.Sprites.SpriteOf(0)->Y, c.Y);
            }
}

TEST(FieldSpriteSetUp, ARebuiltSpriteLeavesTheRebuildQueue)
{
    // The first step moves to frame 1, which queues the sprite's frame for a rebuild.
    FFieldSpritesFixture fixture(MapFiles(2, {0x00, 0x80}));
    ASSERT_TRUE(fixture.Create(0, 0, 0));
    FSprite* sprite = fixture.Sprites.SpriteOf(0);
    // Counts the queue entries that refer to this one object and fetches the queue again on each
    // call, so the same check serves before and after the rebuild.
    const auto queued = [&]
    {
        const std::vector<FSpriteHandle>& queue = fixture.Sprites.Engine().RebuildQueue();
        return std::count(queue.begin(), queue.end(), sprite);
    };
    ASSERT_EQ(queued(), 1);
    // Made without a start, the new sprite takes no step that could queue it again. The count of 0
    // below therefore shows that the old entry was removed; left in, it would refer to the same
    // object, now set up with another file.
    ASSERT_TRUE(fixture.Create(0, 0, 1, 0, 1));
    EXPECT_EQ(fixture.Sprites.SpriteOf(0), sprite); // rebuilt in place
    EXPECT_EQ(sprite->OwnFile, &fixture.Files[1]);
    EXPECT_EQ(queued(), 0);
}

// --- Finding and swapping sprites ------------------------------------------------------------------------

TEST(FieldSpriteLookup, OnlyASetUpSpriteIsFound)
{
    FFieldSpritesFixture fixture;
    // Actors 0, 1 and 3 are in range but have no sprite yet; the others are out of range. Callers
    // get null in both cases and cannot tell them apart.
    for (const std::int32_t actor : {-1, 0, 1, 3, 4, std::numeric_limits<std::int32_t>::min()})
        EXPECT_EQ(fixture.Sprites.SpriteOf(actor), nullptr) << actor;
    // A sprite made without a start still counts as set up.
    ASSERT_TRUE(fixture.Create(1, 0, 0, 0, 1));
    EXPECT_NE(fixture.Sprites.SpriteOf(1), nullptr);
    EXPECT_EQ(fixture.Sprites.SpriteOf(0), nullptr);
    EXPECT_EQ(fixture.Sprites.SpriteOf(2), nullptr);
}

TEST(FieldSpriteSwaps, SwappedActorsEachHaveTheOthersSprite)
{
    FFieldSpritesFixture fixture;
    ASSERT_TRUE(fixture.Create(0, 0, 0));
    ASSERT_TRUE(fixture.Create(3, 0, 2));
    FSprite* first = fixture.Sprites.SpriteOf(0);
    FSprite* second = fixture.Sprites.SpriteOf(3);
    // The swap exchanges which object each actor has and copies nothing between them, so pointers
    // taken earlier stay good but then belong to the other actor.
    fixture.Sprites.SwapSprites(0, 3);
    EXPECT_EQ(fixture.Sprites.SpriteOf(0), second);
    EXPECT_EQ(fixture.Sprites.SpriteOf(3), first);
    EXPECT_EQ(fixture.Sprites.SpriteOf(0)->OwnFile, &fixture.Files[2]);

    // A new sprite for actor 0 rebuilds the object it has now; actor 3's stays as it was.
    ASSERT_TRUE(fixture.Create(0, 0, 1, 0, 1));
    EXPECT_EQ(fixture.Sprites.SpriteOf(0), second);
    EXPECT_EQ(second->OwnFile, &fixture.Files[1]);
    EXPECT_EQ(first->OwnFile, &fixture.Files[0]);

    fixture.Sprites.SwapSprites(3, 0);
    EXPECT_EQ(fixture.Sprites.SpriteOf(0), first);
    EXPECT_EQ(fixture.Sprites.SpriteOf(3), second);
}

TEST(FieldSpriteSwaps, ASwapMovesASetUpSpriteToAnActorWithout)
{
    FFieldSpritesFixture fixture;
    ASSERT_TRUE(fixture.Create(1, 0, 0));
    FSprite* sprite = fixture.Sprites.SpriteOf(1);
    // Actor 1 gets actor 2's object, which was never set up, so the lookup gives null for it.
    fixture.Sprites.SwapSprites(1, 2);
    EXPECT_EQ(fixture.Sprites.SpriteOf(1), nullptr);
    EXPECT_EQ(fixture.Sprites.SpriteOf(2), sprite);
}

TEST(FieldSpriteSwaps, ASwapWithAnActorOutOfRangeDoesNothing)
{
    for (const std::int32_t other : {-1, 4, std::numeric_limits<std::int32_t>::max()})
    {
        SCOPED_TRACE(other);
        FFieldSpritesFixture fixture;
        ASSERT_TRUE(fixture.Create(0, 0, 0));
        FSprite* sprite = fixture.Sprites.SpriteOf(0);
        // The bad actor is tried on both sides, since each argument needs its own range check; a
        // half-done swap would lose actor 0's sprite.
        fixture.Sprites.SwapSprites(0, other);
        fixture.Sprites.SwapSprites(other, 0);
        EXPECT_EQ(fixture.Sprites.SpriteOf(0), sprite);
    }
}

// --- Animation events ------------------------------------------------------------------------------------

TEST(FieldSpriteEvents, AnEventMarksTheOwnersScriptAndKeepsItsOtherFlags)
{
    FFieldSpritesFixture fixture;
    ASSERT_TRUE(fixture.Create(1, 0, 0, 0, 1));
    // The sprite is made without a start so that its own end has not marked the script already.
    // The event adds the bit 0x00010000 to the flags: 0x80000005 becomes 0x80010005.
    fixture.Scripts[1].SetStatusFlags(0x80000005);
    fixture.Sprites.AnimationEvent(*fixture.Sprites.SpriteOf(1));
    EXPECT_EQ(fixture.Scripts[1].StatusFlags(), 0x80010005u);
    for (const std::size_t other : {0u, 2u, 3u})
        EXPECT_EQ(fixture.Scripts[other].StatusFlags(), 0u) << other;
}

TEST(FieldSpriteEvents, ASpritesEventsMarkTheActorThatMadeItWhereverASwapTookIt)
{
    // As a gear change does: swap, make the sprite of actor 0 in the object it has then, swap back.
    FFieldSpritesFixture fixture;
    // Swapping works before either actor has a sprite. Actor 0 then builds its sprite in the
    // object that began as actor 1's, and the swap back hands it to actor 1. The owner is settled
    // when the sprite is created, so the event still marks actor 0.
    fixture.Sprites.SwapSprites(0, 1);
    ASSERT_TRUE(fixture.Create(0, 0, 0, 0, 1));
    fixture.Sprites.SwapSprites(0, 1);
    ASSERT_NE(fixture.Sprites.SpriteOf(1), nullptr);
    EXPECT_EQ(fixture.Sprites.SpriteOf(0), nullptr);
    fixture.Sprites.AnimationEvent(*fixture.Sprites.SpriteOf(1));
    EXPECT_TRUE(fixture.Marked(0));
    EXPECT_FALSE(fixture.Marked(1));
}

TEST(FieldSpriteEvents, SpritesOwnedByNoActorScriptRaiseNothing)
{
    FFieldSpritesFixture fixture;
    // A sprite of another owner and one the engine made, both told to report to the field sprites.
    FSprite foreign;
    FSprite* made = fixture.Sprites.Engine().CreateSprite();
    ASSERT_NE(made, nullptr);
    for (FSprite* sprite : {&foreign, made})
    {
        fixture.Sprites.Engine().InitSprite(*sprite, &fixture.Files[0], 256, 480, 320, 0, 0);
        sprite->Listener = &fixture.Sprites;
        // The event arrives twice, once from the engine as the program ends and once by the direct
        // call below. Neither may mark a script, because no request tied these sprites to an
        // actor.
        fixture.Sprites.Engine().AdvanceWait(*sprite); // runs its End
        fixture.Sprites.AnimationEvent(*sprite);
    }
    for (const FFieldActorScript& script : fixture.Scripts)
        EXPECT_EQ(script.StatusFlags(), 0u);
}

TEST(FieldSpriteEvents, AFieldWithoutActorScriptsHearsNothing)
{
    std::vector<FSpriteFile> files = MapFiles(1);
    FFieldSprites sprites(files, Placements(), nullptr, {}, nullptr, nullptr);
    FSprite foreign;
    sprites.AnimationEvent(foreign);
    // The default request names actor 0 and the map has a file for it, so the empty script list is
    // the reason for the refusal.
    FActorSpriteRequest request;
    EXPECT_FALSE(sprites.CreateSprite(request));
    EXPECT_EQ(sprites.SpriteOf(0), nullptr);
}

// --- Extra animation sets --------------------------------------------------------------------------------

constexpr std::int32_t PlainSet = 1914;
constexpr std::int32_t PackedSet = 1915;
constexpr std::int32_t BrokenSet = 1916; // not a sprite file
constexpr std::int32_t MissingSet = 1917;

// The extra sets of the disc: a plain one of two animations and a packed one of three. A file is read in
// whole sectors, so a plain set's bytes run on to its last sector's end.
bool IsSet(const FSpriteFile* file, const FBytes& bytes)
{
    // The size is checked first because std::equal reads as many bytes from the file as the
    // expected set has. The expected bytes are the unpacked ones, so a packed set matches only
    // once it has been unpacked.
    return file != nullptr && file->Bytes.size() >= bytes.size() &&
           std::equal(bytes.begin(), bytes.end(), file->Bytes.begin());
}

struct FExtraSetDisc
{
    // Plain, Packed and Builder have initialisers of their own and are ready before this body
    // runs, although they stand below it. The sets have two and three animations, so their bytes
    // tell them apart.
    FExtraSetDisc()
    {
        Support::AddExtraAnimationSet(Builder, PlainSet, Plain, false);
        Support::AddExtraAnimationSet(Builder, PackedSet, Packed, true);
        Support::AddExtraAnimationSet(Builder, BrokenSet, FBytes(64, 0xEE), false);
    }

    FBytes Plain = Support::WriteSpriteFile(SpriteSpec({0x80}, 8, 2)).Bytes;
    FBytes Packed = Support::WriteSpriteFile(SpriteSpec({0x80}, 8, 3)).Bytes;
    Support::FGameDiscBuilder Builder;
};

TEST(FieldSpriteExtraSets, ALoadedSetIsAttachedToTheActorsSprite)
{
    const FExtraSetDisc disc;
    FFieldSpritesFixture fixture(MapFiles(3), 4, disc.Builder);
    ASSERT_TRUE(fixture.Create(2, 0, 0));
    ASSERT_TRUE(fixture.Sprites.LoadExtraAnimationSet(2, PlainSet));
    fixture.Sprites.AttachExtraAnimationSet(2);
    const FSpriteFile* plain = fixture.Sprites.SpriteOf(2)->AltFile;
    ASSERT_TRUE(IsSet(plain, disc.Plain));

    // A later set replaces it for the actor; a sprite that still uses the earlier one reads it whole.
    ASSERT_TRUE(fixture.Sprites.LoadExtraAnimationSet(2, PackedSet));
    // Loading does not touch the sprite: it stays on the earlier set, whose bytes must remain
    // readable until the new one is attached.
    EXPECT_EQ(fixture.Sprites.SpriteOf(2)->AltFile, plain);
    EXPECT_TRUE(IsSet(plain, disc.Plain));
    fixture.Sprites.AttachExtraAnimationSet(2);
    EXPECT_TRUE(IsSet(fixture.Sprites.SpriteOf(2)->AltFile, disc.Packed));
}

TEST(FieldSpriteExtraSets, AFailedLoadChangesNothing)
{
    const FExtraSetDisc disc;
    FFieldSpritesFixture fixture(MapFiles(3), 4, disc.Builder);
    ASSERT_TRUE(fixture.Create(1, 0, 0));
    ASSERT_TRUE(fixture.Sprites.LoadExtraAnimationSet(1, PlainSet));
    // These are a file the disc lacks, one that does not parse and numbers that name no set. The
    // attach after them still gives the plain set, so a failed load must not drop the one held
    // before.
    for (const std::int32_t file : {MissingSet, BrokenSet, 0, -1, std::numeric_limits<std::int32_t>::max()})
        EXPECT_FALSE(fixture.Sprites.LoadExtraAnimationSet(1, file)) << file;
    fixture.Sprites.AttachExtraAnimationSet(1);
    EXPECT_TRUE(IsSet(fixture.Sprites.SpriteOf(1)->AltFile, disc.Plain));
    for (const std::int32_t actor : {-1, 4})
        EXPECT_FALSE(fixture.Sprites.LoadExtraAnimationSet(actor, PlainSet)) << actor;
}

TEST(FieldSpriteExtraSets, WithoutALoadedSetTheAlternateFileIsCleared)
{
    const FExtraSetDisc disc;
    FFieldSpritesFixture fixture(MapFiles(3), 4, disc.Builder);
    ASSERT_TRUE(fixture.Create(0, 0, 0));
    ASSERT_TRUE(fixture.Create(1, 0, 1));
    // Only actor 0 loads a set, so a set handed to the wrong actor would show on actor 1's sprite.
    // That sprite is given a file beforehand, so the null below must have been written by the
    // attach.
    ASSERT_TRUE(fixture.Sprites.LoadExtraAnimationSet(0, PlainSet));
    // Actor 1 has no set of its own, whatever its sprite pointed at before.
    fixture.Sprites.SpriteOf(1)->AltFile = &fixture.Files[2];
    fixture.Sprites.AttachExtraAnimationSet(1);
    EXPECT_EQ(fixture.Sprites.SpriteOf(1)->AltFile, nullptr);
}

TEST(FieldSpriteExtraSets, AnActorWithoutASpriteGetsNothingAttached)
{
    const FExtraSetDisc disc;
    FFieldSpritesFixture fixture(MapFiles(3), 4, disc.Builder);
    ASSERT_TRUE(fixture.Sprites.LoadExtraAnimationSet(3, PlainSet));
    for (const std::int32_t actor : {-1, 3, 4})
        fixture.Sprites.AttachExtraAnimationSet(actor);
    // The set waits for the sprite.
    ASSERT_TRUE(fixture.Create(3, 0, 0));
    // Creating the sprite does not attach the waiting set, so the attach has to be called again
    // after it. The earlier attempt without a sprite did not use the set up.
    EXPECT_EQ(fixture.Sprites.SpriteOf(3)->AltFile, nullptr);
    fixture.Sprites.AttachExtraAnimationSet(3);
    EXPECT_TRUE(IsSet(fixture.Sprites.SpriteOf(3)->AltFile, disc.Plain));
}

TEST(FieldSpriteExtraSets, WithoutADiscNoSetIsLoaded)
{
    std::vector<FSpriteFile> files = MapFiles(1);
    std::vector<FFieldActorScript> scripts(2);
    FFieldSprites sprites(files, Placements(), nullptr, scripts, nullptr, nullptr);
    // The actor is in range and the number is one the other tests load, so the absent disc alone
    // makes the load fail.
    EXPECT_FALSE(sprites.LoadExtraAnimationSet(0, PlainSet));
}

} // namespace
} // namespace Varnoth
