// The packed programs of directory 1: read as whole sectors and unpacked, with the caller's text for a file
// the disc lacks and the unpacker's own for one that does not unpack.

#include "core/disc/GameFile.h"

#include "tests/support/base/SampleBytes.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/formats/LzssPacker.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace Varnoth
