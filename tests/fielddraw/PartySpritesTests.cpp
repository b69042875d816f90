/*
 * Puts the party's three sprite slots through loads, party changes, restores and copies on fixture
 * discs, and compares the resulting bytes, codes and error texts. The first tests load one file
 * into one slot; the next go through LoadGearSprites and Restore, which settle the codes of the
 * slots and then load them; the last send a party change on to the field's actors and read back
 * the sprite requests that the model fixture recorded. SlotCodes, Slots and LoadedFor are the
 * state they share, and LoadedFor (1 walking, 2 riding) decides whether LoadGearSprites does any
 * work. A walking member's code is its character number, a riding one's is 16 plus its gear byte,
 * and the file in directory 4 is the code plus 5.
 */
#include "core/fielddraw/PartySprites.h"

#include "core/disc/DiscFileIndex.h"
#include "core/field/FieldActor.h"
#include "core/field/FieldState.h"
#include "core/state/GameState.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FieldMapDisc.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/state/PartyFixtures.h"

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

// A loaded slot has this length whatever the length of its file, so expected bytes have to be
// padded to it before they are compared.
constexpr std::size_t Buffer = PartySpriteBufferBytes;

// A fixture disc opened, with the party's sprites over it.
struct FPartyDisc
{
    explicit FPartyDisc(const Support::FGameDiscBuilder& builder)
        : Opened(Open(builder)), Sprites(Opened.Disc, Opened.Index)
    {
    }

    static Support::FOpenedGameDisc Open(const Support::FGameDiscBuilder& builder)
    {
        TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
        // A throw, because gtest's ASSERT macros return without a value and so cannot be used in a
        // function with a result or in a constructor. The exception fails the running test with
        // the disc's error text.
        if (!opened)
            throw std::runtime_error(std::string(opened.ErrorText()));
        return std::move(opened).Value();
    }

    // Has to stay declared before Sprites: members are initialised in the order of their
    // declaration, and Sprites is constructed from this member's disc and index.
    Support::FOpenedGameDisc Opened;
    FPartySprites Sprites;
};

// A disc whose party sprite files of the codes are MakeFieldSpriteFile(length, code + 1).
Support::FGameDiscBuilder PartyFiles(const std::vector<std::int32_t>& codes, std::size_t length = 3000)
{
    Support::FGameDiscBuilder builder;
    // The seed in the content tells which code was loaded. A test rebuilds the file to compare
    // with it, so code 4 is looked for as seed 5 and code 16 as seed 17.
    for (const std::int32_t code : codes)
        Support::AddPartySpriteFile(builder, code, Support::MakeFieldSpriteFile(length, code + 1));
    return builder;
}

// Takes the bytes from `from` up to but not including `to`. Nothing is checked: from must not
// exceed to, and to must not exceed the size.
FBytes Slice(const FBytes& bytes, std::size_t from, std::size_t to)
{
    return FBytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// The file of the code as loaded into an empty slot: the file, zeros after it.
FBytes AloneInBuffer(const FBytes& file)
{
    FBytes buffer(Buffer, 0);
    // The file must not be longer than the buffer, since std::copy does not check the room at its
    // destination.
    std::copy(file.begin(), file.end(), buffer.begin());
    return buffer;
}

// --- Loading one file ----------------------------------------------------------------------------------

TEST(PartySpriteLoad, AShorterFileLeavesThePreviousFilesTailInTheBuffer)
{
    // The two seeds differ, so a byte left over from the longer file can be told from one the
    // shorter file wrote.
    const FBytes longer = Support::MakeFieldSpriteFile(30000, 1);
    const FBytes shorter = Support::MakeFieldSpriteFile(10000, 2);
    Support::FGameDiscBuilder builder;
    Support::AddPartySpriteFile(builder, 0, longer);
    Support::AddPartySpriteFile(builder, 1, shorter);
    FPartyDisc disc(builder);

    // A load returns an error that tests true when it is set, so ASSERT_FALSE here means that the
    // load succeeded.
    ASSERT_FALSE(disc.Sprites.LoadSpriteFile(1, 0));
    ASSERT_FALSE(disc.Sprites.LoadSpriteFile(1, 1));
    const FBytes& bytes = disc.Sprites.Slots[1].Bytes;
    ASSERT_EQ(bytes.size(), Buffer);
    // Three ranges show what the second load touched: 0 to 10,000 is the new file, 10,000 to
    // 30,000 is still the old one, and the rest is the zeros from the first load into the empty
    // slot.
    EXPECT_EQ(Slice(bytes, 0, 10000), shorter);
    EXPECT_EQ(Slice(bytes, 10000, 30000), Slice(longer, 10000, 30000));
    EXPECT_EQ(Slice(bytes, 30000, Buffer), FBytes(Buffer - 30000, 0));
    // The load sets nothing else: the codes are the caller's, the other slots stay empty.
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{255, 255, 255}));
    EXPECT_TRUE(disc.Sprites.Slots[0].Bytes.empty());
    EXPECT_EQ(disc.Sprites.LoadedFor, 0);
}

TEST(PartySpriteLoad, TheWholeBufferIsParsedSoAFileMayLeanOnThePreviousFilesTail)
{
    // A file of the header alone, whose tables lie past its end.
    const FBytes whole = Support::MakeFieldSpriteFile(3000, 1);
    const FBytes header = Slice(whole, 0, 20);
    // Parsed by itself the header is refused. The later load of the same 20 bytes can therefore
    // only succeed because the parser is given the whole buffer and not just the bytes that were
    // unpacked.
    ASSERT_TRUE(ParseSpriteFile(header).HasError());
    Support::FGameDiscBuilder builder;
    Support::AddPartySpriteFile(builder, 0, whole);
    Support::AddPartySpriteFile(builder, 2, header);
    FPartyDisc disc(builder);

    // Over zeros its tables are empty; over the whole file they are that file's.
    EXPECT_EQ(disc.Sprites.LoadSpriteFile(0, 2).ErrorText(),
              "the party's sprite file 4/7: sprite file: the animation table lies outside the file");
    // The failed load does not leave a zero-filled buffer behind: a slot that was empty before it
    // is still empty.
    EXPECT_TRUE(disc.Sprites.Slots[0].Bytes.empty());
    ASSERT_FALSE(disc.Sprites.LoadSpriteFile(0, 0));
    ASSERT_FALSE(disc.Sprites.LoadSpriteFile(0, 2));
    // The header file repeats the first 20 bytes of the whole file, so unpacking it over that file
    // changes no byte, and the buffer still equals the whole file with zeros after it.
    EXPECT_EQ(disc.Sprites.Slots[0].Bytes, AloneInBuffer(whole));
    // The three offsets are the little-endian words at bytes 4, 8 and 12 of the header, kept as
    // the file has them.
    EXPECT_EQ(disc.Sprites.Slots[0].AnimationTable, LoadU32Le(whole.data() + 4));
    EXPECT_EQ(disc.Sprites.Slots[0].FrameTable, LoadU32Le(whole.data() + 8));
    EXPECT_EQ(disc.Sprites.Slots[0].Palettes, LoadU32Le(whole.data() + 12));
}

TEST(PartySpriteLoad, AFileFillsTheBufferExactlyAndOneByteMoreFails)
{
    const FBytes fits = Support::MakeFieldSpriteFile(Buffer, 1);
    const FBytes over = Support::MakeFieldSpriteFile(Buffer + 1, 2);
    Support::FGameDiscBuilder builder;
    Support::AddPartySpriteFile(builder, 3, fits);
    Support::AddPartySpriteFile(builder, 4, over);
    FPartyDisc disc(builder);

    ASSERT_FALSE(disc.Sprites.LoadSpriteFile(2, 3));
    // No padding is needed in this comparison, because the file is as long as the buffer itself.
    EXPECT_EQ(disc.Sprites.Slots[2].Bytes, fits);
    EXPECT_EQ(disc.Sprites.LoadSpriteFile(2, 4).ErrorText(),
              "the party's sprite file 4/9 unpacks past its buffer");
    // The file that is one byte too long must not reach the slot even in part. Its seed differs,
    // so a partial write over the first file would show.
    EXPECT_EQ(disc.Sprites.Slots[2].Bytes, fits);
}

// A file record of the disc for a failure case; the code loaded is 6 (file 11) unless the case says.
struct FLoadFailure
{
    // Stored puts a packed file on the disc as file 11, while Record only writes the index entry
    // of file 11, which lets a case describe an entry with no matching data behind it.
    const char* Name;
    std::optional<FBytes> Stored; // the disc's bytes of file 11, none: no file
    std::optional<FDiscFileRecord> Record;
    std::int32_t Code = 6;
    std::string Text; // empty: the read's own error
};

TEST(PartySpriteLoad, EachFailureIsWordedAndLeavesTheSlotAsItWas)
{
    FBytes notSprite;
    // Five complete words, so this file unpacks without trouble and it is the parser that has to
    // refuse it.
    for (const std::uint32_t word : {2u, 20u, 20u, 20u, 20u})
        AppendU32Le(notSprite, word);
    FBytes cutShort; // 5,000 bytes promised, a few given
    AppendU32Le(cutShort, 5000);
    // Nine bytes of stream follow the length word, far too few for 5,000 bytes of output, so the
    // decoder runs out of input.
    cutShort.insert(cutShort.end(), {0, 1, 2, 3, 4, 5, 6, 7, 8});

    // The file number is the code plus 5 in 32-bit arithmetic. Code 6 gives file 11 and code -5
    // gives file 0; code 2147483647 wraps round to -2147483644, and the text shows the wrapped
    // number. A record of length 0 is reported just like a missing one.
    const std::vector<FLoadFailure> cases = {
        {"no record", std::nullopt, std::nullopt, 6, "the party's sprite file 4/11 is not in the file index"},
        {"an empty record", std::nullopt, FDiscFileRecord{30, 0}, 6,
         "the party's sprite file 4/11 is not in the file index"},
        {"a code whose file wraps", std::nullopt, std::nullopt, std::numeric_limits<std::int32_t>::max(),
         "the party's sprite file 4/-2147483644 is not in the file index"},
        {"a negative code", std::nullopt, std::nullopt, -5,
         "the party's sprite file 4/0 is not in the file index"},
        {"a record past the disc", std::nullopt, FDiscFileRecord{900000, 4096}, 6, ""},
        {"a stream that ends early", cutShort, std::nullopt, 6,
         "the party's sprite file 4/11: LZSS stream ends before its data does"},
        {"not a sprite file", Support::PackFieldFile(notSprite), std::nullopt, 6,
         "the party's sprite file 4/11: not a sprite file: it does not start with its three sections"},
    };
    for (const FLoadFailure& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Code 0 is on the disc in every case, to fill slot 1 before the failing load. Only a slot
        // with content can show that a failure left it alone.
        Support::FGameDiscBuilder builder = PartyFiles({0});
        if (c.Stored)
            builder.AddIndexedFile(FieldMapDirectory, 11, *c.Stored);
        if (c.Record)
            Support::SetFieldRecord(builder, 11, *c.Record);
        FPartyDisc disc(builder);
        ASSERT_FALSE(disc.Sprites.LoadSpriteFile(1, 0));
        // A copy and not a reference, since the comparison after the failing load needs the state
        // from before it.
        const FSpriteFile before = disc.Sprites.Slots[1];

        std::string expected = c.Text;
        if (expected.empty())
        {
            // The same sector read is made directly and its error is taken as the expected text,
            // so the test does not fix the wording of the disc layer. The case has set a record
            // for file 11, so the lookup finds one to dereference.
            const TResult<FBytes> read =
                ReadIndexedFileSectors(disc.Opened.Disc, *disc.Opened.Index.Find(4, 11));
            ASSERT_TRUE(read.HasError());
            expected = read.Error().What();
        }
        EXPECT_EQ(disc.Sprites.LoadSpriteFile(1, c.Code).ErrorText(), expected);
        EXPECT_EQ(disc.Sprites.Slots[1].Bytes, before.Bytes);
        EXPECT_EQ(disc.Sprites.Slots[1].AnimationTable, before.AnimationTable);
    }
}

// --- The party's three sprites ---------------------------------------------------------------------------

TEST(PartyGearSprites, TheActivePartyClosesUpAndOnlyItsMembersLoad)
{
    // In the party slots 255 means nobody. The state has {255, 4, 7}, and closing up moves the
    // members to the front in their order: {4, 7, 255}.
    const std::array<Support::FTestMember, 2> members{{{.Character = 4}, {.Character = 7}}};
    const FGameState game = Support::MakePartyState(members, {255, 4, 7});
    // Only the files of codes 4 and 7 exist, so a load for the empty slot or for a stale character
    // would come back as an error.
    FPartyDisc disc(PartyFiles({4, 7}));
    // Starts with values that are in neither the old nor the new party, which shows that the call
    // writes all three entries, the empty last one included.
    std::array<std::uint8_t, 3> party{1, 2, 3};

    ASSERT_FALSE(disc.Sprites.LoadGearSprites(false, game, party));
    EXPECT_EQ(party, (std::array<std::uint8_t, 3>{4, 7, 255}));
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{4, 7, 255}));
    EXPECT_EQ(disc.Sprites.Slots[0].Bytes, AloneInBuffer(Support::MakeFieldSpriteFile(3000, 5)));
    EXPECT_EQ(disc.Sprites.Slots[1].Bytes, AloneInBuffer(Support::MakeFieldSpriteFile(3000, 8)));
    EXPECT_TRUE(disc.Sprites.Slots[2].Bytes.empty());
    EXPECT_EQ(disc.Sprites.LoadedFor, 1);
}

TEST(PartyGearSprites, RidingLoadsEachMembersGearAndGearByte255IsCode16)
{
    const std::array<Support::FTestMember, 2> members{
        {{.Character = 2, .Gear = 255}, {.Character = 5, .Gear = 3}}};
    const FGameState game = Support::MakePartyState(members, {2, 5, 255});
    // The codes are 16 + 3 = 19 for gear 3, and 16 for gear byte 255, which counts as gear 0. The
    // walking files 2 and 5 are left out, so taking the character number while riding would fail.
    FPartyDisc disc(PartyFiles({16, 19}));
    std::array<std::uint8_t, 3> party{};

    ASSERT_FALSE(disc.Sprites.LoadGearSprites(true, game, party));
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{16, 19, 255}));
    // Code 16 is file 21 of directory 4.
    EXPECT_EQ(disc.Sprites.Slots[0].Bytes, AloneInBuffer(Support::MakeFieldSpriteFile(3000, 17)));
    EXPECT_EQ(disc.Sprites.Slots[1].Bytes, AloneInBuffer(Support::MakeFieldSpriteFile(3000, 20)));
    EXPECT_EQ(disc.Sprites.LoadedFor, 2);
}

TEST(PartyGearSprites, TheSameRidingStateTwiceLoadsNothingTheSecondTime)
{
    const std::array<Support::FTestMember, 2> members{{{.Character = 4}, {.Character = 7}}};
    const FGameState first = Support::MakePartyState(members, {4, 255, 255});
    // Another party in another order, still walking. The early return looks at the riding state
    // alone and not at who is in the party.
    const FGameState second = Support::MakePartyState(members, {7, 4, 255});
    FPartyDisc disc(PartyFiles({4, 7}));
    std::array<std::uint8_t, 3> party{};
    ASSERT_FALSE(disc.Sprites.LoadGearSprites(false, first, party));
    const FBytes loaded = disc.Sprites.Slots[0].Bytes;

    ASSERT_FALSE(disc.Sprites.LoadGearSprites(false, second, party));
    // The skipped call does not write the caller's party either: it still holds the result of the
    // first call, so a caller cannot read the new party from it.
    EXPECT_EQ(party, (std::array<std::uint8_t, 3>{4, 255, 255}));
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{4, 255, 255}));
    EXPECT_EQ(disc.Sprites.Slots[0].Bytes, loaded);
    EXPECT_TRUE(disc.Sprites.Slots[1].Bytes.empty());

    // A cleared loaded-for byte forces the reload.
    disc.Sprites.LoadedFor = 0;
    ASSERT_FALSE(disc.Sprites.LoadGearSprites(false, second, party));
    EXPECT_EQ(party, (std::array<std::uint8_t, 3>{7, 4, 255}));
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{7, 4, 255}));
}

TEST(PartyGearSprites, ACharacterWithoutAGearByteStopsBeforeAnyLoad)
{
    const std::array<Support::FTestMember, 1> members{{{.Character = 4, .Gear = 1}}};
    // Character 200 lies beyond the characters that have a gear byte. It stands in the second slot
    // so that the first slot's code has already been worked out when the lookup fails.
    FGameState game = Support::MakePartyState(members, {4, 200, 255});
    FPartyDisc disc(PartyFiles({17}));
    std::array<std::uint8_t, 3> party{};

    // Codes are worked out slot by slot before the first load begins. Slot 0 becomes 16 + 1 = 17,
    // slot 1 fails, and no file is read although file 17's data is on the disc.
    EXPECT_EQ(disc.Sprites.LoadGearSprites(true, game, party).ErrorText(),
              "character 200 has no gear byte in the game state");
    // The earlier slot's code has changed; nothing loaded, the loaded-for byte as it was.
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{17, 255, 255}));
    EXPECT_TRUE(disc.Sprites.Slots[0].Bytes.empty());
    EXPECT_EQ(disc.Sprites.LoadedFor, 0);
}

TEST(PartyGearSprites, AFailedLoadEndsTheLoadsButTheLoadedForByteIsSet)
{
    const std::array<Support::FTestMember, 3> members{{{.Character = 1}, {.Character = 2}, {.Character = 3}}};
    const FGameState game = Support::MakePartyState(members, {1, 2, 3});
    // Code 2 is missing while code 3 is there, so an empty third slot shows that the loop stopped
    // at the error and did not merely find nothing to load.
    FPartyDisc disc(PartyFiles({1, 3}));
    std::array<std::uint8_t, 3> party{};

    EXPECT_EQ(disc.Sprites.LoadGearSprites(false, game, party).ErrorText(),
              "the party's sprite file 4/7 is not in the file index");
    // All three codes are in place although only the first file was loaded: a code in SlotCodes
    // does not prove that its slot holds that sprite.
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_FALSE(disc.Sprites.Slots[0].Bytes.empty());
    EXPECT_TRUE(disc.Sprites.Slots[1].Bytes.empty());
    EXPECT_TRUE(disc.Sprites.Slots[2].Bytes.empty());
    // With the byte set, a further walking call returns early and does not retry the missing
    // files. LoadedFor has to be cleared to 0 before the loads are tried again.
    EXPECT_EQ(disc.Sprites.LoadedFor, 1);
}

TEST(PartySpriteRestore, SlotsAreEmptiedAndLoadedInOrderUntilTheFirstError)
{
    const FBytes wide = Support::MakeFieldSpriteFile(20000, 9);
    Support::FGameDiscBuilder builder = PartyFiles({0, 2});
    Support::AddPartySpriteFile(builder, 1, wide);
    FPartyDisc disc(builder);
    // The 20,000-byte file goes into all three slots, so that a slot which was not emptied shows
    // its tail behind the 3,000-byte files loaded later.
    for (std::int32_t slot = 0; slot < 3; ++slot)
        ASSERT_FALSE(disc.Sprites.LoadSpriteFile(slot, 1));
    disc.Sprites.LoadedFor = 2;

    EXPECT_EQ(disc.Sprites.Restore({0, 9, 2}).ErrorText(),
              "the party's sprite file 4/14 is not in the file index");
    // The codes are all taken over before the loads, but a slot is emptied only when its turn
    // comes. Code 9 (file 14) fails in slot 1, so slot 1 ends empty, while slot 2 has the new code
    // 2 and still the old wide sprite.
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{0, 9, 2}));
    // Slot 0 was emptied before its load: no tail of the wide file.
    EXPECT_EQ(disc.Sprites.Slots[0].Bytes, AloneInBuffer(Support::MakeFieldSpriteFile(3000, 1)));
    EXPECT_TRUE(disc.Sprites.Slots[1].Bytes.empty());
    EXPECT_EQ(disc.Sprites.Slots[1].AnimationTable, 0u);
    EXPECT_EQ(disc.Sprites.Slots[2].Bytes, AloneInBuffer(wide));
    // Restore leaves LoadedFor to its caller: it is neither cleared nor set, even when a load
    // fails.
    EXPECT_EQ(disc.Sprites.LoadedFor, 2);

    // Code 255 leaves its slot empty.
    EXPECT_FALSE(disc.Sprites.Restore({255, 2, 255}));
    EXPECT_TRUE(disc.Sprites.Slots[0].Bytes.empty());
    EXPECT_EQ(disc.Sprites.Slots[1].Bytes, AloneInBuffer(Support::MakeFieldSpriteFile(3000, 3)));
    EXPECT_TRUE(disc.Sprites.Slots[2].Bytes.empty());
}

TEST(PartySpriteCopy, TheTargetTakesTheBytesOffsetsAndCodeAndASlotOntoItselfChangesNothing)
{
    FPartyDisc disc(PartyFiles({3}));
    ASSERT_FALSE(disc.Sprites.LoadSpriteFile(1, 3));
    // Set by hand because LoadSpriteFile does not touch the codes. Slot 0 gets code 8 without any
    // bytes, so the last copy can show that the code travels even when the slot is empty.
    disc.Sprites.SlotCodes = {8, 3, 255};
    const FSpriteFile loaded = disc.Sprites.Slots[1];

    // The arguments are the source slot and then the target. With both the same, a copy that
    // cleared its target first would destroy the sprite.
    CopyPartySpriteSlot(disc.Sprites, 1, 1);
    EXPECT_EQ(disc.Sprites.Slots[1].Bytes, loaded.Bytes);
    EXPECT_EQ(disc.Sprites.Slots[1].FrameTable, loaded.FrameTable);
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{8, 3, 255}));

    CopyPartySpriteSlot(disc.Sprites, 1, 2);
    EXPECT_EQ(disc.Sprites.Slots[2].Bytes, loaded.Bytes);
    EXPECT_EQ(disc.Sprites.Slots[2].AnimationTable, loaded.AnimationTable);
    EXPECT_EQ(disc.Sprites.Slots[2].FrameTable, loaded.FrameTable);
    EXPECT_EQ(disc.Sprites.Slots[2].Palettes, loaded.Palettes);
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{8, 3, 3}));
    // The source still has its bytes, so the slot is copied and not moved.
    EXPECT_EQ(disc.Sprites.Slots[1].Bytes, loaded.Bytes);

    // An empty slot copied empties the target.
    CopyPartySpriteSlot(disc.Sprites, 0, 2);
    EXPECT_TRUE(disc.Sprites.Slots[2].Bytes.empty());
    EXPECT_EQ(disc.Sprites.Slots[2].AnimationTable, 0u);
    EXPECT_EQ(disc.Sprites.SlotCodes[2], 8);
}

// --- File numbers ----------------------------------------------------------------------------------------

TEST(PartySpriteNumbers, TheCodeOfACharacterWalkingAndRiding)
{
    const std::array<Support::FTestMember, 2> members{
        {{.Character = 3, .Gear = 255}, {.Character = 6, .Gear = 12}}};
    const FGameState game = Support::MakePartyState(members, {3, 6, 255});
    struct FCase
    {
        std::int32_t Character;
        bool Riding;
        std::optional<std::int32_t> Code;
    };
    // Gear byte 255 gives 16 and gear byte 12 gives 16 + 12 = 28. Characters outside the game
    // state's range have no code, walking or riding. The result is the code and not the file
    // number, to which the loader still adds 5.
    const FCase cases[] = {
        {3, false, 3},
        {3, true, 16},
        {6, false, 6},
        {6, true, 28},
        {-1, false, std::nullopt},
        {200, false, std::nullopt},
        {200, true, std::nullopt},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(PartySpriteFileOf(game, c.Character, c.Riding), c.Code)
            << "character " << c.Character << (c.Riding ? " riding" : " walking");
}

TEST(PartySpriteNumbers, ThePilotFileOfACharacterFromTheMapsFirst)
{
    struct FCase
    {
        std::int32_t Character;
        std::optional<std::int32_t> File;
    };
    // With 40 as the first file, characters 0 to 8 take 40 plus their number. Character 9 shares
    // file 42 with character 2, and character 10 shares file 46 with character 6. From 11 on, and
    // below 0, there is no file.
    const FCase cases[] = {
        {0, 40}, {1, 41}, {8, 48}, {9, 42}, {10, 46}, {11, std::nullopt}, {-1, std::nullopt},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(SpriteFileOfPartySlot(c.Character, 40), c.File) << "character " << c.Character;
}

// --- The party actors after the menu ---------------------------------------------------------------------

// A field of six actors: the party actors 0 to 2, the gears parked for them 3 to 5, every one alive (a
// nonzero first word), drawn by the actor model system, at its own x, with idle animation 10 + n and a
// height of 90 + n that a new sprite would overwrite. Each already has a sprite.
struct FPartyField
{
    // The old party is what the field still shows. A change is found by comparing it with the
    // party in the game state, so a test picks the changed slots through this argument.
    explicit FPartyField(const std::array<std::uint8_t, 3>& oldParty, std::uint32_t actors = 6)
        : Field({}, actors)
    {
        Field.WithModels();
        FFieldState& state = *Field.State;
        for (std::uint32_t n = 0; n < actors; ++n)
        {
            FFieldActorScript& script = state.ActorScripts[n];
            script.SetControlFlags(0x100);
            script.SetPosition(0, static_cast<std::int32_t>((100 + n) << 16));
            script.SetIdleAnimation(static_cast<std::uint8_t>(10 + n));
            script.SetCollisionSize(1, static_cast<std::uint16_t>(90 + n));
            state.Actors[n].Flags |= FieldActorDrawnBySystem;
            FActorSpriteRequest request;
            request.Actor = static_cast<std::int32_t>(n);
            request.Position = {script.Position(0), 0, 0};
            Field.Models.CreateSprite(request);
        }
        // Dropped so that a test sees only the requests made by the code it calls, not the six
        // that set up the field.
        Field.Models.Requests.clear();
        state.PartyActors = {0, 1, 2};
        // The gear of party slot n is actor n + 3, so slot 1 is actor 1 on foot and actor 4 as a
        // gear.
        state.GearActorOf = {3, 4, 5};
        state.PartyCharacters = oldParty;
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t n) { return State().ActorScripts[static_cast<std::size_t>(n)]; }
    // Riding is read from the map word's bit, and the first pilot file from GearMode. With 40, the
    // pilot sprite of character 7 is map file 47.
    void Ride(std::uint8_t firstPilotFile)
    {
        State().MapWord |= 0x4000;
        State().GearMode = firstPilotFile;
    }

    Support::FFieldStateFixture Field;
};

// The request the party sprites make for an actor: at its place, not started.
FActorSpriteRequest RequestOf(FPartyField& field, std::int32_t actor, std::uint8_t kind, std::int32_t file)
{
    // File is read according to Kind: with 0 it is a sprite file of the map, with 1 a party slot,
    // and with 2 the party slot whose sprite is copied. The position comes from the actor's script
    // at the time of the call.
    FActorSpriteRequest request;
    request.Actor = actor;
    request.Kind = kind;
    request.File = file;
    request.NoStart = 1;
    request.Position = {field.Script(actor).Position(0), 0, 0};
    return request;
}

TEST(ChangePartyGearSprites, WalkingAChangedMemberTakesItsPartySlotAndItsCopiesFollow)
{
    const std::array<Support::FTestMember, 3> members{{{.Character = 4}, {.Character = 7}, {.Character = 8}}};
    const FGameState game = Support::MakePartyState(members, {4, 7, 8});
    FPartyDisc disc(PartyFiles({4, 7, 8}));
    // Against the new party {4, 7, 8}, slot 0 is unchanged, slot 1 goes from 1 to 7 and slot 2
    // from nobody to 8.
    FPartyField field({4, 1, 255});
    field.Script(2).SetControlFlags(0); // slot 2's actor is not alive
    // Actor 5 shows a copy of party slot 1, actor 4 one of slot 0, actor 3 slot 1 itself.
    field.Script(5).SetBodyKind(2);
    field.Script(5).SetBodyFileOrSlot(1);
    field.Script(4).SetBodyKind(2);
    field.Script(4).SetBodyFileOrSlot(0);
    field.Script(3).SetBodyKind(1);
    field.Script(3).SetBodyFileOrSlot(1);
    // Counted relative to this value, since creating the sprites for the fixture may already have
    // started an animation.
    const std::uint32_t startsBefore = field.Field.Models.SpriteOf(1)->AnimationStarts;

    ASSERT_FALSE(ChangePartyGearSprites(field.State(), disc.Sprites, game));
    EXPECT_EQ(field.State().PartyCharacters, (std::array<std::uint8_t, 3>{4, 7, 8}));
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{4, 7, 8}));
    EXPECT_EQ(disc.Sprites.LoadedFor, 1);
    // Slot 0 kept its character, slot 2's actor is not alive: only slot 1 and the copy of its sprite.
    EXPECT_EQ(field.Field.Models.Requests,
              (std::vector<FActorSpriteRequest>{RequestOf(field, 1, 1, 1), RequestOf(field, 5, 2, 1)}));
    // The member's actor now carries the new character, and its body value is the party slot 1,
    // not the character number or the file.
    EXPECT_EQ(field.Script(1).PartyCharacterOf(), 7);
    EXPECT_EQ(field.Script(1).BodyValue(), 1);
    for (const std::int32_t actor : {1, 5})
    {
        SCOPED_TRACE(actor);
        // The height kept, the idle animation current, requested and started.
        EXPECT_EQ(field.Script(actor).CollisionSize(1), 90 + actor);
        EXPECT_EQ(field.Script(actor).Animation(), 10 + actor);
        EXPECT_EQ(field.Script(actor).AnimOverride(), 10 + actor);
    }
    // The requests ask for no start, so this one start comes from the change itself, after the
    // idle animation has been put back.
    EXPECT_EQ(field.Field.Models.SpriteOf(1)->AnimationStarts, startsBefore + 1);
    // A copy follows the sprite only. It does not become a party member, so no character is
    // written to its actor.
    EXPECT_EQ(field.Script(5).PartyCharacterOf(), 0);
}

TEST(ChangePartyGearSprites, RidingAMemberAboardItsGearIsRebuiltUnderItsOwnSpriteAndSwappedAgain)
{
    const std::array<Support::FTestMember, 2> members{
        {{.Character = 4, .Gear = 2}, {.Character = 7, .Gear = 255}}};
    FGameState game = Support::MakePartyState(members, {4, 7, 255});
    SetStateFlagByte(game, 1, 1); // member 1 aboard
    FPartyDisc disc(PartyFiles({18, 16}));
    FPartyField field({4, 255, 255});
    field.Ride(40);
    // The boarded member's actor shows its gear's sprite object and the other way round.
    FSprite* memberObject = field.Field.Models.SpriteOf(1);
    FSprite* gearObject = field.Field.Models.SpriteOf(4);
    field.Field.Models.SwapSprites(1, 4);
    // Cleared so that an X equal to the actor's position later proves that this very object was
    // rebuilt.
    memberObject->X = 0;
    gearObject->X = 0;

    ASSERT_FALSE(ChangePartyGearSprites(field.State(), disc.Sprites, game));
    EXPECT_EQ(disc.Sprites.SlotCodes, (std::array<std::int32_t, 3>{18, 16, 255}));
    EXPECT_EQ(disc.Sprites.LoadedFor, 2);
    // The pilot's map file SpriteFileOfPartySlot(7, 40) = 47 with code 0xAF, then the gear's party slot.
    FActorSpriteRequest pilot = RequestOf(field, 1, 0, 47);
    EXPECT_EQ(field.Field.Models.Requests,
              (std::vector<FActorSpriteRequest>{pilot, RequestOf(field, 4, 1, 1)}));
    // The body value is the map file with bit 0x80 set: 47 is 0x2F, and 0x2F | 0x80 is 0xAF. The
    // gear's body value is its plain party slot.
    EXPECT_EQ(field.Script(1).BodyValue(), 0xAF);
    EXPECT_EQ(field.Script(4).BodyValue(), 1);
    EXPECT_EQ(field.Script(1).PartyCharacterOf(), 7);
    // Each actor's own object was rebuilt (the member's with the pilot, at the member's place), and the
    // two are swapped again.
    EXPECT_EQ(memberObject->X, field.Script(1).Position(0));
    EXPECT_EQ(gearObject->X, field.Script(4).Position(0));
    EXPECT_EQ(field.Field.Models.SpriteOf(1), gearObject);
    EXPECT_EQ(field.Field.Models.SpriteOf(4), memberObject);
    for (const std::int32_t actor : {1, 4})
    {
        SCOPED_TRACE(actor);
        EXPECT_EQ(field.Script(actor).CollisionSize(1), 90 + actor);
        EXPECT_EQ(field.Script(actor).Animation(), 10 + actor);
    }
}

TEST(ChangePartyGearSprites, RidingAMemberNotAboardKeepsItsObjectAndItsGearTakesTheSlot)
{
    const std::array<Support::FTestMember, 2> members{
        {{.Character = 4, .Gear = 2}, {.Character = 9, .Gear = 5}}};
    const FGameState game = Support::MakePartyState(members, {4, 9, 255});
    FPartyDisc disc(PartyFiles({18, 21}));
    FPartyField field({4, 255, 255});
    field.Ride(40);
    // Nobody is aboard, so no objects are swapped and the member's actor has to end with the
    // object it starts with.
    FSprite* memberObject = field.Field.Models.SpriteOf(1);

    ASSERT_FALSE(ChangePartyGearSprites(field.State(), disc.Sprites, game));
    // Character 9 pilots from character 2's file.
    EXPECT_EQ(field.Field.Models.Requests,
              (std::vector<FActorSpriteRequest>{RequestOf(field, 1, 0, 42), RequestOf(field, 4, 1, 1)}));
    EXPECT_EQ(field.Script(1).BodyValue(), 42 | 0x80);
    EXPECT_EQ(field.Field.Models.SpriteOf(1), memberObject);
}

TEST(ChangePartyGearSprites, EachFailureHasItsText)
{
    struct FCase
    {
        const char* Name;
        std::array<std::uint8_t, 3> Slots; // the new party; the old one is {4, 255, 255}
        bool Ride = false;
        bool Aboard = false;       // member 1 aboard its gear
        bool Refuse = false;       // the actor model system makes no sprite
        // Shortening the actor records leaves the six script states in place. An actor past the
        // end still looks alive to the party change, but no sprite can be made for it.
        std::uint32_t Records = 6; // actors with a record
        bool DeadGear = false;     // the gear of slot 1 has a zero first word
        std::string Text;
        std::size_t Requests = 0; // what was done before the failure stays
    };
    // Requests shows how far a case got. A refused sprite still counts as one request, while
    // character 11 has no pilot file and fails before asking. With 4 records the pilot (actor 1)
    // is made and the gear (actor 4) fails; with 5 the member is made and the copy (actor 5)
    // fails.
    const FCase cases[] = {
        {"the loads",
         {4, 1, 255},
         false,
         false,
         false,
         6,
         false,
         "the party's sprite file 4/6 is not in the file index",
         0},
        {"a boarded member's gear",
         {4, 7, 255},
         true,
         true,
         false,
         6,
         true,
         "a riding party member has no field gear actor",
         0},
        {"the walking member's sprite",
         {4, 7, 255},
         false,
         false,
         true,
         6,
         false,
         "the changed party's pilot sprite could not be loaded",
         1},
        {"a pilot without a file",
         {4, 11, 255},
         true,
         false,
         false,
         6,
         false,
         "the changed party's pilot sprite could not be loaded",
         0},
        {"the pilot's sprite",
         {4, 7, 255},
         true,
         false,
         true,
         6,
         false,
         "the changed party's pilot sprite could not be loaded",
         1},
        {"the gear's sprite",
         {4, 7, 255},
         true,
         false,
         false,
         4,
         false,
         "the changed party's gear sprite could not be loaded",
         1},
        {"a sprite copy",
         {4, 7, 255},
         false,
         false,
         false,
         5,
         false,
         "a changed party member's sprite copy could not be loaded",
         1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::array<Support::FTestMember, 3> members{
            {{.Character = 4, .Gear = 2}, {.Character = 7, .Gear = 255}, {.Character = 1}}};
        FGameState game = Support::MakePartyState(members, c.Slots);
        // Gear byte 3 gives code 19, which is on the disc, so the loads succeed for character 11
        // and the failure comes from the missing pilot file.
        ASSERT_TRUE(SetCharacterByte(game, 11, 3)); // past the party slot table, with a gear
        SetStateFlagByte(game, 1, c.Aboard ? 1 : 0);
        // Holds what the cases need, walking (4, 7, 11) and riding (16, 18, 19). Code 1 is absent
        // on purpose, and the first case fails on it as file 6.
        FPartyDisc disc(PartyFiles({4, 7, 11, 16, 18, 19}));
        FPartyField field({4, 255, 255});
        if (c.Ride)
            field.Ride(40);
        if (c.DeadGear)
            field.Script(4).SetControlFlags(0);
        field.Script(5).SetBodyKind(2);
        field.Script(5).SetBodyFileOrSlot(1);
        field.Field.Models.Refuse = c.Refuse;
        // Comes after the field is built, because its constructor writes to the records of all six
        // actors.
        field.State().Actors.resize(c.Records);

        EXPECT_EQ(ChangePartyGearSprites(field.State(), disc.Sprites, game).ErrorText(), c.Text);
        EXPECT_EQ(field.Field.Models.Requests.size(), c.Requests);
        // The failure is worded here: no fault of the failed sprite stays behind for the scripts.
        EXPECT_FALSE(field.State().Fault.IsSet());
    }
}

TEST(PartyActorSprite, AnActorPastTheScriptStatesNeedsNothing)
{
    FPartyField field({255, 255, 255}, 2);
    // With two actors, indices 2 and -1 have no script state. The result is true, so a caller does
    // not take a missing actor for a failed sprite, and no request is made.
    EXPECT_TRUE(SetPartyActorSprite(field.State(), 2, 1, 0, 0));
    EXPECT_TRUE(SetPartyActorSprite(field.State(), -1, 1, 0, 0));
    EXPECT_TRUE(field.Field.Models.Requests.empty());
    EXPECT_EQ(ActorScriptOf(field.State(), 1), &field.Script(1));
    EXPECT_EQ(ActorScriptOf(field.State(), 2), nullptr);
    EXPECT_EQ(ActorScriptOf(field.State(), -1), nullptr);
}

} // namespace
} // namespace Varnoth
