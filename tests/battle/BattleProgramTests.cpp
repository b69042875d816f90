// The Battle program's tables: where each member of the packed record comes from, the image lengths each
// table needs, pointers at and past the image's ends, the known programs' digests, and the file read
// from a fixture disc.

#include "core/base/Checksums.h"
#include "core/battle/BattleProgram.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The last table read is the one behind Rows20: it starts at 343288 and holds 8 rows of 80 bytes,
// so it ends at 343288 + 640 = 343928. An image one byte shorter is refused, and bytes beyond this
// length are ignored.
constexpr std::uint64_t ShortestImage = 343928;

// Copies count bytes out of the image so that a failed comparison prints both sides. There is no
// range check: at + count must not pass the image's size, so callers look only at places that a
// successful read has already vouched for.
FBytes ImageBytes(const FBytes& image, std::uint64_t at, std::size_t count)
{
    return FBytes(image.begin() + static_cast<std::ptrdiff_t>(at),
                  image.begin() + static_cast<std::ptrdiff_t>(at + count));
}

// The same copy from the packed record, whose 1007 bytes bound at + count. Comparing these raw
// bytes as well as the getters' answers shows that the storage itself has the console's layout,
// and not just that the getters agree with each other.
FBytes RecordBytes(const FBattleProgram& program, std::size_t at, std::size_t count)
{
    return FBytes(program.Record().begin() + static_cast<std::ptrdiff_t>(at),
                  program.Record().begin() + static_cast<std::ptrdiff_t>(at + count));
}

TEST(BattleProgramTest, TheRecordIsPackedAtItsConsoleOffsets)
{
    EXPECT_EQ(FBattleProgram::Bytes, 1007u);
    // Each offset is the previous one plus the previous table's size, with no padding: 13 command
    // records of 7 bytes end at 91, 16 rows of 23 end at 459, 12 rows of 8 end at 555, then 4, 2
    // and 1 bytes lead to 562. The word tables follow with 32, 24, 24, 320 and 44 bytes, which
    // puts the final byte at 1006 and the total at 1007.
    const std::pair<std::size_t, std::size_t> members[] = {{FBattleProgram::CommandRecordsAt, 0},
                                                           {FBattleProgram::Rows23At, 91},
                                                           {FBattleProgram::ByteRows8At, 459},
                                                           {FBattleProgram::Value32At, 555},
                                                           {FBattleProgram::Value16At, 559},
                                                           {FBattleProgram::Value8At, 561},
                                                           {FBattleProgram::Words16At, 562},
                                                           {FBattleProgram::WordsAAt, 594},
                                                           {FBattleProgram::WordsBAt, 618},
                                                           {FBattleProgram::Rows20At, 642},
                                                           {FBattleProgram::EventProgramWordsAt, 962},
                                                           {FBattleProgram::KnownProgramAt, 1006}};
    for (const auto& [library, expected] : members)
        EXPECT_EQ(library, expected);
    EXPECT_EQ(BattleProgramImage::MinimumBytes, ShortestImage);
}

TEST(BattleProgramTest, EveryMemberComesFromItsPlaceInTheImage)
{
    // The length is the smallest that loads, so a read past a table's true end would have no spare
    // bytes to hide in. The seed varies the filler between tests.
    const Support::FBattleProgramImageSpec spec{.Length = ShortestImage, .Seed = 4};
    const FBytes image = Support::MakeBattleProgramImage(spec);
    const TResult<FBattleProgram> read = ReadBattleProgramTables(image);
    ASSERT_TRUE(read) << read.ErrorText();
    const FBattleProgram& program = *read;

    for (std::size_t i = 0; i < 13; ++i)
    {
        // The fixture stores the command records back to back, so record i starts 7 * i bytes
        // after the first. A record is a 32-bit value, a 16-bit value at +4 and a byte at +6,
        // little-endian. Odd records start at odd offsets, hence the byte-wise loads instead of a
        // cast pointer.
        const std::uint64_t at = spec.CommandRecordsAt + 7 * i;
        EXPECT_EQ(RecordBytes(program, 7 * i, 7), ImageBytes(image, at, 7)) << "command record " << i;
        EXPECT_EQ(program.CommandRecordLong(i), LoadU32Le(image.data() + at));
        EXPECT_EQ(program.CommandRecordWord(i), LoadU16Le(image.data() + at + 4));
        EXPECT_EQ(program.CommandRecordByte(i), image[at + 6]);
    }
    for (std::size_t i = 0; i < 16; ++i)
    {
        // Rows are 23 bytes apart both here and in the record, where they begin after the 91 bytes
        // of command records: row 15 lies at 91 + 345 = 436 and ends at 459.
        const FBytes row = ImageBytes(image, spec.RowsAt + 23 * i, 23);
        EXPECT_EQ(RecordBytes(program, 91 + 23 * i, 23), row) << "row " << i;
        EXPECT_EQ(FBytes(program.Row23(i).begin(), program.Row23(i).end()), row);
    }
    // The 8-byte rows, from four places.
    const std::uint64_t rowSources[12] = {341732, 341740, 341748, 341756, 341764, 341772,
                                          341780, 341788, 342468, 342476, 342484, 342492};
    for (std::size_t r = 0; r < 12; ++r)
        EXPECT_EQ(FBytes(program.ByteRow8(r).begin(), program.ByteRow8(r).end()),
                  ImageBytes(image, rowSources[r], 8))
            << "byte row " << r;
    // These three values follow the last 8-byte row directly: 342492 + 8 = 342500, then 4 bytes to
    // 342504 and 2 more to 342506.
    EXPECT_EQ(program.Value32(), LoadU32Le(image.data() + 342500));
    EXPECT_EQ(program.Value16(), LoadU16Le(image.data() + 342504));
    EXPECT_EQ(program.Value8(), image[342506]);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(program.Words16(i), LoadU16Le(image.data() + 341828 + 2 * i)) << i;
    for (std::size_t i = 0; i < 12; ++i)
    {
        // Two tables of 12 words side by side: the first ends at 342848 + 24 = 342872, where the
        // second begins. Checking both in one loop would show them swapped or shifted by a word.
        EXPECT_EQ(program.WordsA(i), LoadU16Le(image.data() + 342848 + 2 * i)) << i;
        EXPECT_EQ(program.WordsB(i), LoadU16Le(image.data() + 342872 + 2 * i)) << i;
    }
    // Rows20 keeps the low half of each 32-bit word.
    for (std::size_t r = 0; r < 8; ++r)
        for (std::size_t w = 0; w < 20; ++w)
            EXPECT_EQ(program.Rows20(r, w), LoadU16Le(image.data() + 343288 + 80 * r + 4 * w))
                << r << " " << w;
    const std::array<std::uint16_t, 22> words = program.EventProgramWords();
    for (std::size_t i = 0; i < 22; ++i)
    {
        // The array getter and the indexed getter must give the same words, so both are held
        // against the image.
        EXPECT_EQ(words[i], LoadU16Le(image.data() + 342764 + 2 * i)) << i;
        EXPECT_EQ(program.EventProgramWord(i), words[i]);
    }
    EXPECT_EQ(program.KnownProgram(), 0);

    // Past every table: nothing.
    EXPECT_TRUE(program.CommandRecord(13).empty());
    // An index just past the end gives zero or an empty span instead of a fault, so callers may
    // probe without a check but can't tell a missing entry from one that holds zero.
    EXPECT_EQ(program.CommandRecordLong(13), 0u);
    EXPECT_TRUE(program.Row23(16).empty());
    EXPECT_TRUE(program.ByteRow8(12).empty());
    EXPECT_EQ(program.Words16(16), 0);
    EXPECT_EQ(program.WordsA(12), 0);
    EXPECT_EQ(program.WordsB(12), 0);
    EXPECT_EQ(program.Rows20(8, 0), 0);
    // The column is checked apart from the row. With a flat index alone, row 0 word 20 would land
    // inside the table and return row 1 word 0.
    EXPECT_EQ(program.Rows20(0, 20), 0);
    EXPECT_EQ(program.EventProgramWord(22), 0);
}

TEST(BattleProgramTest, ShortImagesAreRefused)
{
    // Each table's end, one byte short; the image holds valid pointers as far as it reaches.
    const std::uint64_t shortLengths[] = {0,      4,      341616, 341668, 341755, 341795,           341859,
                                          342491, 342506, 342807, 342871, 342895, ShortestImage - 1};
    // For example 341859 cuts the 16 words at 341828, which need 341828 + 32 = 341860, and 342506
    // leaves out the single byte stored at that very offset. Every length gives the same text, so
    // the message does not tell which table was cut.
    for (const std::uint64_t length : shortLengths)
    {
        const FBytes image = Support::MakeBattleProgramImage({.Length = length});
        EXPECT_EQ(ReadBattleProgramTables(image).ErrorText(),
                  "the Battle program is too short to hold its command tables")
            << length;
    }
    // The length is a minimum and not an exact size: an image with a longer tail loads as well.
    for (const std::uint64_t length : {ShortestImage, ShortestImage + 1, ShortestImage + 5000})
        EXPECT_TRUE(ReadBattleProgramTables(Support::MakeBattleProgramImage({.Length = length}))) << length;
}

struct FPointerCase
{
    std::string Name;
    std::uint64_t Table;
    std::size_t Index;
    // This is a console address, not an offset into the image. The reader subtracts the base
    // address to get the offset.
    std::uint32_t Pointer;
    bool Reads;
};

TEST(BattleProgramTest, PointersMustNameBytesInsideTheImage)
{
    // The shortest image keeps the end cases exact: a 7-byte record may start at 343928 - 7 =
    // 343921 at the latest and a 23-byte row at 343905. One byte later the final byte falls
    // outside. The indices 12 and 15 used below are the last entries of their pointer tables.
    const std::uint64_t length = ShortestImage;
    const std::uint32_t base = BattleProgramImage::BaseAddress;
    const std::uint64_t commands = BattleProgramImage::CommandPointers;
    const std::uint64_t rows = BattleProgramImage::RowPointers;
    const FPointerCase cases[] = {
        {"the base address", commands, 0, base, true},
        {"one below the base", commands, 0, base - 1, false}, // 0x8006FAEF
        {"zero", commands, 12, 0, false},
        {"a record ending at the image's end", commands, 5, Support::BattleProgramAddress(length - 7), true},
        {"a record one byte past it", commands, 5, Support::BattleProgramAddress(length - 6), false},
        {"a row ending at the image's end", rows, 15, Support::BattleProgramAddress(length - 23), true},
        {"a row one byte past it", rows, 15, Support::BattleProgramAddress(length - 22), false},
        // A 32-bit sum of the offset and the length would wrap round to a small number here.
        {"near the top of the address space", commands, 3, 0xFFFFFFFF, false},
        {"a row near the top", rows, 0, 0xFFFFFFF0, false},
    };
    for (const FPointerCase& c : cases)
    {
        FBytes image = Support::MakeBattleProgramImage({.Length = length});
        // Just one pointer is replaced in an otherwise valid image, so the outcome depends on that
        // pointer alone.
        Support::SetBattleProgramPointer(image, c.Table, c.Index, c.Pointer);
        const TResult<FBattleProgram> program = ReadBattleProgramTables(image);
        EXPECT_EQ(program.HasValue(), c.Reads) << c.Name;
        // A bad pointer is reported with the same text as a short image. When the pointer is good,
        // the bytes it names must land in the slot of its own index, so the index is used for the
        // record and the pointer for the image.
        if (!c.Reads)
            EXPECT_EQ(program.ErrorText(), "the Battle program is too short to hold its command tables")
                << c.Name;
        else if (c.Table == commands)
            EXPECT_EQ(RecordBytes(*program, 7 * c.Index, 7), ImageBytes(image, c.Pointer - base, 7))
                << c.Name;
        else
            EXPECT_EQ(RecordBytes(*program, 91 + 23 * c.Index, 23), ImageBytes(image, c.Pointer - base, 23))
                << c.Name;
    }
}

TEST(BattleProgramTest, KnownProgramsAreTheCataloguesDigests)
{
    const FBytes image = Support::MakeBattleProgramImage({.Seed = 9});
    const std::string digest = Sha1ToHex(ComputeSha1(image));

    // The built-in catalogue knows no program; a catalogue with the image's digest in any row does.
    EXPECT_EQ(ReadBattleProgramTables(image)->KnownProgram(), 0);
    // The answer is a plain 1 whichever row matches, so it says that the program is known and not
    // which one it is.
    for (std::size_t row = 0; row < 3; ++row)
    {
        FBattleProgramCatalogue catalogue;
        catalogue.KnownDigests[row] = digest;
        EXPECT_EQ(ReadBattleProgramTables(image, catalogue)->KnownProgram(), 1) << row;
    }

    // A modified program still loads, unknown.
    FBattleProgramCatalogue catalogue;
    catalogue.KnownDigests[1] = digest;
    FBytes modified = image;
    // One flipped bit changes the digest, while the table reads stay in range. The digest only
    // sets the known mark and never decides whether the image loads.
    modified[100] ^= 1;
    const TResult<FBattleProgram> program = ReadBattleProgramTables(modified, catalogue);
    ASSERT_TRUE(program) << program.ErrorText();
    EXPECT_EQ(program->KnownProgram(), 0);
    // An empty digest matches nothing, however the image looks.
    EXPECT_EQ(ReadBattleProgramTables(image, FBattleProgramCatalogue{})->KnownProgram(), 0);
}

TEST(BattleProgramTest, TheProgramIsReadFromTheDisc)
{
    const FBytes image = Support::MakeBattleProgramImage({.Seed = 11});
    FBattleProgramCatalogue catalogue;
    // The digest is taken over the unpacked image. The match at the end therefore also shows that
    // the bytes hashed after reading from the disc are the unpacked ones.
    catalogue.KnownDigests[2] = Sha1ToHex(ComputeSha1(image));
    Support::FGameDiscBuilder builder;
    Support::PlaceBattleProgram(builder, image);
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();

    const TResult<FBytes> unpacked = ReadBattleProgramImage(disc->Disc, disc->Index);
    ASSERT_TRUE(unpacked) << unpacked.ErrorText();
    EXPECT_EQ(*unpacked, image);
    const TResult<FBattleProgram> program = ReadBattleProgram(disc->Disc, disc->Index, catalogue);
    ASSERT_TRUE(program) << program.ErrorText();
    // The disc path must give the same record as reading the tables straight from memory, known
    // mark included, since both are given the same catalogue.
    EXPECT_EQ(*program, *ReadBattleProgramTables(image, catalogue));
    EXPECT_EQ(program->KnownProgram(), 1);
}

TEST(BattleProgramTest, DiscFaultsAreReported)
{
    Support::FGameDiscBuilder without;
    Support::FGameDiscBuilder emptyRecord;
    // The program is looked up as file 16 of directory 1. A record of {20, 0} there counts as no
    // file, just like an index without the entry, and both readers report it the same way.
    emptyRecord.SetIndexRecord(1, 16, FDiscFileRecord{20, 0});
    for (const Support::FGameDiscBuilder* builder : {&without, &emptyRecord})
    {
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(*builder);
        ASSERT_TRUE(disc) << disc.ErrorText();
        EXPECT_EQ(ReadBattleProgram(disc->Disc, disc->Index).ErrorText(),
                  "the disc lacks the Battle program");
        EXPECT_EQ(ReadBattleProgramImage(disc->Disc, disc->Index).ErrorText(),
                  "the disc lacks the Battle program");
    }

    // A file that does not unpack gives the unpacker's text; one that unpacks short, the tables' text.
    Support::FGameDiscBuilder broken;
    // Two bytes placed where the program belongs, so the lookup succeeds and the failure comes
    // from the next stage.
    broken.AddIndexedFile(1, 16, FBytes{1, 2});
    Support::FGameDiscBuilder shortImage;
    // 1024 bytes unpack properly but end long before the first table, so the error arises only
    // when the tables are read.
    Support::PlaceBattleProgram(shortImage, Support::MakeBattleProgramImage({.Length = 1024}));
    const TResult<Support::FOpenedGameDisc> brokenDisc = Support::OpenGameDisc(broken);
    const TResult<Support::FOpenedGameDisc> shortDisc = Support::OpenGameDisc(shortImage);
    ASSERT_TRUE(brokenDisc && shortDisc);
    const TResult<FBattleProgram> fromBroken = ReadBattleProgram(brokenDisc->Disc, brokenDisc->Index);
    EXPECT_FALSE(fromBroken);
    // The unpacker's wording is its own matter. The test asks only that the failure isn't passed
    // off as a short image.
    EXPECT_NE(fromBroken.ErrorText(), "the Battle program is too short to hold its command tables");
    EXPECT_EQ(ReadBattleProgram(shortDisc->Disc, shortDisc->Index).ErrorText(),
              "the Battle program is too short to hold its command tables");
}

} // namespace
} // namespace Varnoth
