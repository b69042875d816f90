// The game's files by directory and file number: the packed programs of directory 1, read as whole sectors
// and unpacked, with the caller's text for a file the disc lacks and the unpacker's own for one that does
// not unpack; and index records past the image, refused before anything is read or allocated.

#include "core/disc/GameFile.h"

#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "tests/support/base/AddressSpaceLimit.h"
#include "tests/support/base/FaultyByteSource.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/LzssPacker.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(ReadPackedProgram, UnpacksFileNOfDirectoryOne)
{
    const FBytes program = Support::PatternBytes(4096, 7);
    const Support::FPackedLzss packed = Support::PackLzss(program, Support::ELzssPacking::Literals);
    ASSERT_TRUE(packed.WholeGroups);

    Support::FGameDiscBuilder builder;
    builder.AddIndexedFile(PackedProgramDirectory, 5, packed.Bytes);
    builder.SetIndexRecord(PackedProgramDirectory, 6, FDiscFileRecord{40, 0});
    builder.AddIndexedFile(PackedProgramDirectory, 7, FBytes{1, 2});
    builder.AddIndexedFile(2, 9, packed.Bytes); // the same number in another directory is not read
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(builder);
    ASSERT_TRUE(disc) << disc.ErrorText();

    const TResult<FBytes> read = ReadPackedProgram(disc->Disc, disc->Index, 5, "the disc lacks the program");
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(*read, program);

    // No record, or a record that holds no file: the caller's text, or the plain one without it.
    for (const std::int32_t file : {6, 9, 0, -1})
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadPackedProgram(disc->Disc, disc->Index, file, "the disc lacks the program").ErrorText(),
                  "the disc lacks the program");
        EXPECT_EQ(ReadPackedProgram(disc->Disc, disc->Index, file).ErrorText(),
                  "the disc lacks file " + std::to_string(file) + " of directory 1");
    }

    // A file that is there but does not unpack gives the unpacker's fault, not the missing file's.
    const TResult<FBytes> broken =
        ReadPackedProgram(disc->Disc, disc->Index, 7, "the disc lacks the program");
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.ErrorText(), "the disc lacks the program");
}

// A game disc whose index holds, as files 2 and 3 of directory 1, a record of the largest size from sector
// 0 and one that starts at the image's end; opened over a source that counts its reads.
struct FHostileIndexDisc
{
    std::shared_ptr<Support::FFaultyByteSource> Source;
    FIso9660 Disc{nullptr, FIso9660::UserDataBytes, 0};
    FDiscFileIndex Index;
    std::uint32_t Sectors = 0;
};

std::unique_ptr<FHostileIndexDisc> MakeHostileIndexDisc()
{
    Support::FGameDiscBuilder builder;
    builder.AddIndexedFile(PackedProgramDirectory, 1, Support::PatternBytes(100, 1));
    builder.SetIndexRecord(PackedProgramDirectory, 2, {0, std::numeric_limits<std::int32_t>::max()});
    builder.SetIndexRecord(PackedProgramDirectory, 3, {0, 1});
    // The records do not move the files, so the image's size is known before the last one is set.
    const std::uint32_t sectors = builder.SectorCount();
    builder.SetIndexRecord(PackedProgramDirectory, 3, {sectors, 1});

    auto fixture = std::make_unique<FHostileIndexDisc>();
    fixture->Source = std::make_shared<Support::FFaultyByteSource>(builder.BuildUserData());
    TResult<FIso9660> disc = FIso9660(fixture->Source, FIso9660::UserDataBytes, 0).ReadDirectoryTree();
    EXPECT_TRUE(disc) << disc.ErrorText();
    if (!disc)
        return fixture;
    TResult<FBootExecutable> executable = ReadBootExecutable(*disc);
    EXPECT_TRUE(executable) << executable.ErrorText();
    if (!executable)
        return fixture;
    TResult<FDiscFileIndex> index = FDiscFileIndex::Build(*executable);
    EXPECT_TRUE(index) << index.ErrorText();
    if (!index)
        return fixture;
    EXPECT_EQ(disc->GetSectorCount(), sectors);
    fixture->Disc = std::move(*disc);
    fixture->Index = std::move(*index);
    fixture->Sectors = sectors;
    fixture->Source->TakeReads();
    return fixture;
}

TEST(GameFileReads, IndexRecordsPastTheImageFailBeforeAnythingIsRead)
{
    const std::unique_ptr<FHostileIndexDisc> fixture = MakeHostileIndexDisc();
    ASSERT_NE(fixture->Sectors, 0u);
    const std::string text = "cannot read sector " + std::to_string(fixture->Sectors);
    for (const std::int32_t file : {2, 3})
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadGameFile(fixture->Disc, fixture->Index, PackedProgramDirectory, file).ErrorText(),
                  text);
        EXPECT_EQ(ReadGameFileSectors(fixture->Disc, fixture->Index, PackedProgramDirectory, file,
                                      "the disc lacks the program")
                      .ErrorText(),
                  text);
        EXPECT_EQ(
            ReadPackedProgram(fixture->Disc, fixture->Index, file, "the disc lacks the program").ErrorText(),
            text);
        EXPECT_EQ(fixture->Source->TakeReads(), 0u);
    }
}

TEST(GameFileReadsDeathTest, ARecordOfTheLargestSizeFailsInALimitedAddressSpace)
{
    // Run in a child process whose address space takes 256 MiB more than it maps: a read that allocated
    // the record's 2 GiB before weighing them against the image could not get them there.
    const std::unique_ptr<FHostileIndexDisc> fixture = MakeHostileIndexDisc();
    ASSERT_NE(fixture->Sectors, 0u);
    const std::string text = "cannot read sector " + std::to_string(fixture->Sectors);
    const FIso9660& disc = fixture->Disc;
    const FDiscFileIndex& index = fixture->Index;
    EXPECT_EXIT(
        Support::ExitUnderAddressSpaceLimit(
            [&]
            {
                return ReadGameFile(disc, index, PackedProgramDirectory, 2).ErrorText() == text &&
                       ReadGameFileSectors(disc, index, PackedProgramDirectory, 2, "missing").ErrorText() ==
                           text &&
                       ReadPackedProgram(disc, index, 2).ErrorText() == text;
            }),
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Varnoth
