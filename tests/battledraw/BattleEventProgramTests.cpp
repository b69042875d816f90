// The battle events' program on a fixture disc: the three files checked in order (the program's length
// against its portrait table, the objects' archive as whole sectors with its count and offsets, the
// effect set kept whole), the portraits by entry and byte, the voice sets' base and bank files, the event
// objects unpacked, the voice-set table from the Battle program's words, and the start sounds of the
// executable.

#include "core/battledraw/BattleEventProgram.h"

#include "core/battle/BattleEventsArchive.h"
#include "core/disc/BootExecutable.h"
#include "core/formats/Lzss.h"
#include "tests/support/battledraw/EventProgramWriter.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// This number cannot be doubled in 32 bits, so it makes a good index for the readers: the range
// check has to come before a table position is worked out from it.
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
// The same text serves for each of the three files when it is missing, so the cases below cannot
// tell from the message which file was absent.
const std::string Unreadable = "the battle events' files cannot be read";

// Failure to open comes back as a result and is not thrown here, so a table of cases can report it
// together with the name of the case.
TResult<Support::FOpenedGameDisc> OpenEventDisc(const Support::FEventProgramDisc& files)
{
    Support::FGameDiscBuilder builder;
    Support::PlaceEventProgramDisc(builder, files);
    return Support::OpenGameDisc(builder);
}

// The fixture's program as read from its disc (the disc kept alive beside it).
struct FReadProgram
{
    // The program stores the addresses of this disc and its index. Holding them on the heap keeps
    // those addresses the same when the whole struct is returned or moved; a plain member would
    // move with it and leave the program pointing at the old place.
    std::unique_ptr<Support::FOpenedGameDisc> Disc;
    // Declared after the disc, and so destroyed before it: the pointers inside the program do not
    // outlive what they point to.
    FBattleEventProgram Program;
};

// Throws when the disc or the program cannot be read, because gtest's ASSERT macros return void
// and cannot be used in a function with a result. A test that expects the read itself to fail
// calls ReadBattleEventProgram directly.
FReadProgram ReadFixtureProgram(const Support::FEventProgramDisc& files = Support::MakeEventProgramDisc(),
                                const FEventVoiceSetTable& voiceSets = Support::MakeEventVoiceSets())
{
    TResult<Support::FOpenedGameDisc> opened = OpenEventDisc(files);
    if (!opened)
        throw std::runtime_error(std::string(opened.ErrorText()));
    // The disc has to reach its final place before the read, since the read records the addresses
    // of these two members.
    auto disc = std::make_unique<Support::FOpenedGameDisc>(std::move(*opened));
    TResult<FBattleEventProgram> program = ReadBattleEventProgram(disc->Disc, disc->Index, voiceSets);
    if (!program)
        throw std::runtime_error(std::string(program.ErrorText()));
    return {std::move(disc), std::move(*program)};
}

TEST(BattleEventProgramTest, KeepsTheTableTheArchiveAndTheEffectSet)
{
    const Support::FEventProgramDisc files = Support::MakeEventProgramDisc();
    // The archive is written a second time from the same objects, which gives the expected bytes
    // and start offsets without going through the reader.
    const Support::FWrittenEventObjects objects =
        Support::WriteEventObjectsArchive({.Objects = Support::MakeEventObjects()});
    const FReadProgram read = ReadFixtureProgram(files);
    const FBattleEventProgram& program = read.Program;

    EXPECT_EQ(program.PortraitTable, Support::MakeEventPortraitTable());
    EXPECT_EQ(program.ObjectOffsets, objects.Starts);
    // The archive is read as its whole sector, then 16 zero bytes.
    ASSERT_EQ(program.ObjectsArchive.size(), 2048u + 16);
    // Compares the written file's own length, not the padding up to the sector's end. The size
    // check above has to be fatal, since the iterators here and in the next check rely on 2064
    // bytes being there.
    EXPECT_TRUE(std::equal(objects.Bytes.begin(), objects.Bytes.end(), program.ObjectsArchive.begin()));
    EXPECT_TRUE(std::all_of(program.ObjectsArchive.end() - 16, program.ObjectsArchive.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(program.EffectSet, Support::WriteEventEffectSet(Support::EventEffectSetId));
    EXPECT_EQ(program.VoiceSets, Support::MakeEventVoiceSets());
    // Addresses are compared, not contents: the program borrows the disc and index it was read
    // from, for the portraits and the voices alike, and reads those files later on demand.
    EXPECT_EQ(program.PortraitDisc, &read.Disc->Disc);
    EXPECT_EQ(program.PortraitIndex, &read.Disc->Index);
    EXPECT_EQ(program.VoiceDisc, &read.Disc->Disc);
    EXPECT_EQ(program.VoiceIndex, &read.Disc->Index);
}

// Each case edits a fresh fixture and gives either the one message expected or the offsets
// expected from a good read. A case with two broken files shows which check comes first.
TEST(BattleEventProgramTest, ChecksItsFilesInOrder)
{
    using FEdit = std::function<void(Support::FEventProgramDisc&)>;
    const auto objects = [](Support::FEventObjectsSpec spec)
    { return Support::WriteEventObjectsArchive(spec).Bytes; };
    // Offsets are judged against the whole sector and not the length of the file in it, so 2047 is
    // accepted even though only padding lies there.
    const std::uint32_t end = 2048; // the archive's one sector
    // The offsets the unedited fixture gives, expected again wherever an edit leaves the objects
    // as they were.
    const std::vector<std::uint32_t> starts =
        Support::WriteEventObjectsArchive({.Objects = Support::MakeEventObjects()}).Starts;
    struct FCase
    {
        const char* Name;
        FEdit Edit;
        // Compared in good cases too: a successful result is expected to have an empty error text.
        std::string Error; // empty: read
        // Looked at only when the read succeeds, so the failing cases leave it empty.
        std::vector<std::uint32_t> Offsets = {};
    };
    const std::vector<FCase> cases = {
        {"no program", [](auto& d) { d.Program.reset(); }, Unreadable},
        {"no objects' archive", [](auto& d) { d.Objects.reset(); }, Unreadable},
        {"no effect set", [](auto& d) { d.EffectSet.reset(); }, Unreadable},
        {"a program of 19,471 bytes, the archive broken",
         [&](auto& d)
         {
             // One byte short of 19,472, with the archive's count broken as well. The expected
             // message is the program's, which proves that its length is checked before the
             // archive is looked at.
             d.Program = Support::WriteEventProgramFile(19'471);
             d.Objects = objects({.Count = 0x40000000});
         },
         "the battle event program is too short to hold its portraits' table"},
        {"a program of 19,472 bytes", [](auto&) {}, "", starts},
        {"a longer program", [](auto& d) { d.Program = Support::WriteEventProgramFile(30'000); }, "", starts},
        // 4 + 4n passes the 32-bit range's end to wrap to 4.
        {"a count of 2^30", [&](auto& d) { d.Objects = objects({.Count = 0x40000000}); },
         "the battle events' object archive is cut short"},
        {"a count of 2^32 - 1", [&](auto& d) { d.Objects = objects({.Count = 0xFFFFFFFF}); },
         "the battle events' object archive is cut short"},
        // The sector holds the count and 511 offsets (the zeros behind the file start at 0), not 512.
        {"a count of 512", [&](auto& d) { d.Objects = objects({.Count = 512}); },
         "the battle events' object archive is cut short"},
        {"a count of 511",
         [&](auto& d) {
             // 4 + 4 * 511 is exactly 2048, the largest count a sector holds; 512 would need 2052
             // bytes. Just entry 0 is written, with 5, and the other 510 offsets are read from the
             // zero padding.
             d.Objects = objects({.Count = 511, .Offsets = {{0, 5}}, .WrittenEntries = 1});
         },
         "",
         []
         {
             std::vector<std::uint32_t> offsets(511, 0);
             offsets[0] = 5;
             return offsets;
         }()},
        {"an offset at the sector's end",
         [&](auto& d) {
             // An offset equal to the length is already past the archive: a start must be strictly
             // below 2048.
             d.Objects = objects({.Objects = Support::MakeEventObjects(), .Offsets = {{1, end}}});
         },
         "a battle event's object starts past its archive"},
        {"an offset far past it",
         [&](auto& d) {
             // The largest 32-bit offset. Adding to it in 32 bits would wrap to a small number, so
             // the comparison has to hold for the offset as it stands.
             d.Objects = objects({.Objects = Support::MakeEventObjects(), .Offsets = {{0, 0xFFFFFFFF}}});
         },
         "a battle event's object starts past its archive"},
        {"an offset just below the sector's end",
         [&](auto& d) {
             // The last start that is accepted. Entry 0 keeps its written offset, so the expected
             // list mixes both.
             d.Objects = objects({.Objects = Support::MakeEventObjects(), .Offsets = {{1, end - 1}}});
         },
         "",
         {starts[0], end - 1}},
        {"no objects", [&](auto& d) { d.Objects = objects({}); }, "", {}},
    };
    for (const FCase& c : cases)
    {
        // A new fixture for each case, so that one edit cannot leak into the next.
        Support::FEventProgramDisc files = Support::MakeEventProgramDisc();
        c.Edit(files);
        // The disc must open even when one of its files was removed; the missing file is to be
        // noticed by the program's reader, not here.
        const TResult<Support::FOpenedGameDisc> disc = OpenEventDisc(files);
        ASSERT_TRUE(disc) << c.Name << ": " << disc.ErrorText();
        const TResult<FBattleEventProgram> program =
            ReadBattleEventProgram(disc->Disc, disc->Index, Support::MakeEventVoiceSets());
        EXPECT_EQ(program.ErrorText(), c.Error) << c.Name;
        if (program)
        {
            EXPECT_EQ(program->ObjectOffsets, c.Offsets) << c.Name;
        }
    }
}

// An asset file stands for the archive with its own length, which need not be whole sectors.
TEST(BattleEventProgramTest, AnArchiveOfFewerThanFourBytesIsEmpty)
{
    struct FCase
    {
        // These bytes stand in for the archive on the disc. The count is little-endian, so 1, 0,
        // 0, 0 promises one offset and would need 8 bytes, while four zeros are a complete archive
        // without objects.
        FBytes Archive;
        std::string Error;
    };
    const std::vector<FCase> cases = {
        {{0, 0, 0}, "the battle events' object archive is empty"},
        {{}, "the battle events' object archive is empty"},
        {{0, 0, 0, 0}, ""},
        {{1, 0, 0, 0}, "the battle events' object archive is cut short"},
    };
    for (const FCase& c : cases)
    {
        TResult<Support::FOpenedGameDisc> disc = OpenEventDisc(Support::MakeEventProgramDisc());
        ASSERT_TRUE(disc) << disc.ErrorText();
        // The replacement is keyed by the disc's own record of the archive, so the lookup has to
        // succeed before the record can be used.
        const FDiscFileRecord* record = disc->Index.Find(BattleEventsDirectory, EventObjectsFile);
        ASSERT_NE(record, nullptr);
        auto assets = std::make_shared<Support::FFakeExternalAssets>();
        assets->ReplaceRecord(*record, c.Archive);
        // Attached after the disc is opened and before the program is read, so the read below
        // meets the replaced bytes.
        disc->Disc.SetExternalAssets(assets);

        const TResult<FBattleEventProgram> program =
            ReadBattleEventProgram(disc->Disc, disc->Index, Support::MakeEventVoiceSets());
        EXPECT_EQ(program.ErrorText(), c.Error) << c.Archive.size();
        if (!program)
            continue;
        EXPECT_TRUE(program->ObjectOffsets.empty());
        // The four bytes of the count and the 16 zeros added behind the archive, whatever its
        // length: 4 + 16 = 20.
        EXPECT_EQ(program->ObjectsArchive, FBytes(20, 0));
    }
}

// An entry holds two bytes, and the second argument picks one of them: entry 45 with second 1 is
// byte 2 * 45 + 1 = 91 of the table. Entries 0 and 89 are the ends of the range.
TEST(BattleEventProgramTest, PortraitsByEntryAndByte)
{
    const FReadProgram read = ReadFixtureProgram();
    const Support::FEventPortraitTable table = Support::MakeEventPortraitTable();
    for (const std::int32_t n : {0, 1, 45, 89})
        for (const std::int32_t second : {0, 1})
        {
            const TResult<FBytes> portrait = ReadBattlePortrait(read.Program, n, second);
            ASSERT_TRUE(portrait) << n << ", " << second << ": " << portrait.ErrorText();
            EXPECT_EQ(*portrait, Support::EventPortraitFile(table[static_cast<std::size_t>(2 * n + second)]))
                << n << ", " << second;
        }

    struct FCase
    {
        std::int32_t N;
        std::string Error;
    };
    // 90 is the first entry past the table. The message names the entry as it was asked for, not
    // the byte position derived from it.
    const std::vector<FCase> past = {
        {90, "a battle event names portrait 90, past the program's table"},
        {-1, "a battle event names portrait -1, past the program's table"},
        {Int32Min, "a battle event names portrait -2147483648, past the program's table"},
    };
    for (const FCase& c : past)
        for (const std::int32_t second : {0, 1})
            EXPECT_EQ(ReadBattlePortrait(read.Program, c.N, second).ErrorText(), c.Error) << c.N;
}

TEST(BattleEventProgramTest, APortraitTheDiscLacksIsTheReadersFault)
{
    Support::FEventPortraitTable table = Support::MakeEventPortraitTable();
    // The second byte of entry 7, at position 15. Read as a signed byte, 255 would be -1 and ask
    // for file 69 instead of 325.
    table[2 * 7 + 1] = 255;
    Support::FEventProgramDisc files = Support::MakeEventProgramDisc();
    files.Program = Support::WriteEventProgramFile(EventProgramMinimumBytes, table);
    // Without directory 45's records behind directory 4's, the index names no record for the file.
    files.VoiceFiles.clear();
    const FReadProgram read = ReadFixtureProgram(files);
    // The byte is unsigned: 70 + 255.
    EXPECT_EQ(ReadBattlePortrait(read.Program, 7, 1).ErrorText(), "the disc lacks file 325 of directory 4");
}

// A base is read from the set's base file, and a bank from the file base + 1 + bank: bank 2 of set
// 0 is 200 + 1 + 2 = 203. Set 8 is the exception in these cases, giving file 281 whatever bank is
// asked for.
TEST(BattleEventProgramTest, VoiceSetsBaseAndBanks)
{
    FEventVoiceSetTable sets = Support::MakeEventVoiceSets();
    sets[10].BaseFile = -1; // the base is signed
    const FReadProgram read = ReadFixtureProgram(Support::MakeEventProgramDisc(), sets);
    struct FCase
    {
        std::int32_t N;
        std::optional<std::int32_t> Bank; // none: the base
        std::int32_t File;
    };
    // The bank is not limited at either end: bank -1 of set 9 comes out at 290 + 1 - 1 = 290, the
    // base file itself.
    const std::vector<FCase> cases = {
        {0, std::nullopt, 200},
        {0, 0, 201},
        {0, 2, 203},
        {3, std::nullopt, 230},
        {3, 1, 232},
        {8, std::nullopt, 280},
        {8, 0, 281},
        {8, 1, 281},
        {8, 2, 281},
        {8, -7, 281},
        {7, 2, 273},
        {9, -1, 290},
        {9, 1, 292},
    };
    for (const FCase& c : cases)
    {
        const TResult<FBytes> file =
            c.Bank ? ReadVoiceSetBank(read.Program, c.N, *c.Bank) : ReadVoiceSetBase(read.Program, c.N);
        ASSERT_TRUE(file) << c.N << ": " << file.ErrorText();
        // The -99 appears in the failure message alone, to mark a case that read the base.
        EXPECT_EQ(*file, Support::EventVoiceFile(c.File)) << c.N << ", bank " << c.Bank.value_or(-99);
    }

    // The base of -1 is passed on as a file number and refused by the disc's reader, not by the
    // table's range check. Bank 3000 of set 0 likewise asks for 200 + 1 + 3000 = 3201.
    EXPECT_EQ(ReadVoiceSetBase(read.Program, 10).ErrorText(), "the disc lacks file -1 of directory 45");
    EXPECT_EQ(ReadVoiceSetBank(read.Program, 0, 3000).ErrorText(),
              "the disc lacks file 3201 of directory 45");
    // The table has sets 0 to 10, so 11 is the first past it. Base and bank apply the same check
    // and give the same message.
    for (const std::int32_t n : {11, -1, Int32Min})
    {
        const std::string error =
            "a battle event names voice set " + std::to_string(n) + ", past the program's table";
        EXPECT_EQ(ReadVoiceSetBase(read.Program, n).ErrorText(), error);
        EXPECT_EQ(ReadVoiceSetBank(read.Program, n, 0).ErrorText(), error);
    }
}

// Set n takes words 2n and 2n + 1. The even words are read as signed: 0xFFF0 gives -16 for set 0.
// For set 10 the sum 0xFFF0 + 20 is 0x10004, which the cast cuts to 4, and the odd word is 100 +
// 21 = 121.
TEST(BattleEventProgramTest, TheVoiceTableTakesTheWordsInPairs)
{
    std::array<std::uint16_t, 2 * EventVoiceSetCount> words{};
    for (std::size_t k = 0; k < words.size(); ++k)
        words[k] = static_cast<std::uint16_t>(k % 2 == 0 ? 0xFFF0 + k : 100 + k);
    const FEventVoiceSetTable table = MakeEventVoiceSetTable(words);
    EXPECT_EQ(table[0], (FEventVoiceSet{-16, 101}));
    EXPECT_EQ(table[1], (FEventVoiceSet{-14, 103}));
    EXPECT_EQ(table[10], (FEventVoiceSet{4, 121}));
}

TEST(BattleEventProgramTest, EventObjectsUnpackToTheArchivesEnd)
{
    Support::FEventProgramDisc files = Support::MakeEventProgramDisc();
    // Object 2 starts at the sector's last byte: its size word reads the zeros behind the file and the 16
    // added after the archive.
    files.Objects = Support::WriteEventObjectsArchive(
                        {.Objects = Support::MakeEventObjects(), .Offsets = {{2, 2047}}, .WrittenEntries = 3})
                        .Bytes;
    const FReadProgram read = ReadFixtureProgram(files);
    // The third offset is written in the file, but the count is still 2, and the count alone
    // decides how many objects there are.
    ASSERT_EQ(read.Program.ObjectOffsets.size(), 2u);
    // The same bytes apart from a count of 3, which makes the object at 2047 reachable.
    files.Objects =
        Support::WriteEventObjectsArchive(
            {.Objects = Support::MakeEventObjects(), .Count = 3, .Offsets = {{2, 2047}}, .WrittenEntries = 3})
            .Bytes;
    const FReadProgram withLast = ReadFixtureProgram(files);
    ASSERT_EQ(withLast.Program.ObjectOffsets.size(), 3u);

    const std::vector<FBytes> objects = Support::MakeEventObjects();
    for (std::size_t n = 0; n < objects.size(); ++n)
    {
        const TResult<FBytes> object = ReadEventObject(withLast.Program, static_cast<std::int32_t>(n));
        ASSERT_TRUE(object) << n << ": " << object.ErrorText();
        EXPECT_EQ(*object, objects[n]) << n;
    }
    const TResult<FBytes> last = ReadEventObject(withLast.Program, 2);
    ASSERT_TRUE(last) << last.ErrorText();
    // A size word of 0 unpacks to no bytes and is a success, not a fault.
    EXPECT_TRUE(last->empty());

    // Asked of the program whose count is 2: the offset in the file behind its two entries does
    // not make object 2 exist.
    EXPECT_EQ(ReadEventObject(read.Program, 2).ErrorText(),
              "a battle event names object 2, past its archive");
    EXPECT_EQ(ReadEventObject(read.Program, -1).ErrorText(),
              "a battle event names object -1, past its archive");
    EXPECT_EQ(ReadEventObject(read.Program, Int32Min).ErrorText(),
              "a battle event names object -2147483648, past its archive");
}

TEST(BattleEventProgramTest, AnObjectThatDoesNotUnpackGivesTheUnpackersFault)
{
    Support::FEventProgramDisc files = Support::MakeEventProgramDisc();
    // Object 0 starts at the count: a size word of 1 and groups of the offsets' bytes.
    files.Objects = Support::WriteEventObjectsArchive({.Objects = {FBytes(8, 7)}, .Offsets = {{0, 0}}}).Bytes;
    const FReadProgram read = ReadFixtureProgram(files);
    const TResult<FBytes> object = ReadEventObject(read.Program, 0);
    // Unpacking the archive from its first byte is the same work as reading an object with offset
    // 0, so the two texts must match: the unpacker's message is passed on without a change.
    EXPECT_EQ(object.ErrorText(), DecompressLzss(read.Program.ObjectsArchive).ErrorText());
    // Without this check, two successful unpackings would match as well, through two empty texts.
    EXPECT_FALSE(object.ErrorText().empty());
}

TEST(BattleEventProgramTest, StartSoundsComeFromTheExecutable)
{
    // Each third byte is 255 and the others differ from one another, so a shifted or reordered
    // read would show.
    FBytes sounds(BattleStartSoundBytes);
    for (std::size_t k = 0; k < sounds.size(); ++k)
        sounds[k] = static_cast<std::uint8_t>(k % 3 == 2 ? 255 : 10 + k);
    Support::FGameDiscBuilder builder;
    builder.Executable().Write(BattleStartSoundsAddress, sounds);
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();
    const TResult<FBattleStartSounds> read = ReadBattleStartSounds(disc->Executable);
    ASSERT_TRUE(read) << read.ErrorText();
    // The form with both ends compares the lengths as well as the bytes.
    EXPECT_TRUE(std::equal(read->begin(), read->end(), sounds.begin(), sounds.end()));

    // Texts that end inside the 18 bytes, or before them, hold none.
    const std::uint32_t into = BattleStartSoundsAddress - 0x80040000;
    // The first length lacks just the last sound byte, the second ends where the sounds begin, and
    // the third holds no text at all. With 0 the sounds lie wholly past the end, so a check that
    // subtracts the offset from the length would have to mind the wrap.
    for (const std::uint32_t loaded : {into + 17, into, std::uint32_t{0}})
    {
        FBootExecutable executable;
        executable.LoadAddress = 0x80040000;
        executable.LoadedLength = loaded;
        // The bytes agree with the header and the loaded length, so the refusal comes from the
        // range and not from a truncated file.
        executable.Bytes.assign(FBootExecutable::HeaderBytes + loaded, 0);
        EXPECT_EQ(ReadBattleStartSounds(executable).ErrorText(),
                  "the executable holds no battle start sounds")
            << loaded;
    }
    // The other side of the boundary: a text that ends with the last of the 18 bytes is long
    // enough, and its final byte is the final sound byte.
    FBootExecutable whole;
    whole.LoadAddress = 0x80040000;
    whole.LoadedLength = into + 18;
    whole.Bytes.assign(FBootExecutable::HeaderBytes + whole.LoadedLength, 0);
    whole.Bytes.back() = 77;
    const TResult<FBattleStartSounds> atTheEnd = ReadBattleStartSounds(whole);
    ASSERT_TRUE(atTheEnd) << atTheEnd.ErrorText();
    EXPECT_EQ(atTheEnd->back(), 77);
}

} // namespace
} // namespace Varnoth
