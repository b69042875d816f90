// Effect sets loaded from a disc by directory and file number.

#include "core/kernel/EffectSetFile.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/sound/SoundDriverFixtures.h"
#include "tests/support/sound/SoundFileWriters.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(EffectSetFileTest, LoadsTheParsedSetOfAFile)
{
    Support::FGameDiscBuilder builder;
    // The three arguments come back below as set id -2, three effects and bank 7; the negative id
    // shows that the sign survives loading.
    const Support::FSedsWriter writer = Support::EffectSetWriter(-2, 3, 7);
    builder.AddIndexedFile(4, 168, writer.Build());
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    ASSERT_TRUE(opened.HasValue()) << opened.ErrorText();

    const TResult<FSoundSequence> set = LoadSedsFile(opened->Disc, opened->Index, 4, 168);
    ASSERT_TRUE(set.HasValue()) << set.ErrorText();
    EXPECT_EQ(set->Bytes, writer.Build());
    EXPECT_EQ(set->EffectCount(), 3u);
    EXPECT_EQ(set->SetId, -2);
    EXPECT_EQ(set->BankId, 7);
}

TEST(EffectSetFileTest, MissingFilesNameTheNumbersAndBadFilesGiveTheParsersError)
{
    Support::FGameDiscBuilder builder;
    builder.AddIndexedFile(36, 7, Support::EffectSetWriter(1, 1).Build());
    // Files 8 and 9 point at the same valid start sector as file 7 and differ from it in their
    // sizes of 0 and -40, so the size alone must make them count as missing.
    builder.SetIndexRecord(36, 8, FDiscFileRecord{builder.RecordOf(36, 7).StartSector, 0});
    builder.SetIndexRecord(36, 9, FDiscFileRecord{builder.RecordOf(36, 7).StartSector, -40});
    Support::FSedsWriter unsealed = Support::EffectSetWriter(1, 1);
    // An unsealed file is present on the disc but refused by the parser, which separates a bad
    // file from a missing one.
    unsealed.Sealed = false;
    builder.AddIndexedFile(28, 278, unsealed.Build());
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    ASSERT_TRUE(opened.HasValue()) << opened.ErrorText();

    struct FCase
    {
        std::int32_t Directory;
        std::int32_t File;
        const char* Error;
    };
    // Besides the two bad sizes, the rows ask for numbers that are negative or that nothing was
    // added for; the message repeats them as they were given, sign included.
    const FCase cases[] = {
        {36, 8, "the disc lacks file 8 of directory 36"}, // a record of size 0: no read is tried
        {36, 9, "the disc lacks file 9 of directory 36"},
        {36, 20, "the disc lacks file 20 of directory 36"},
        {36, -3, "the disc lacks file -3 of directory 36"},
        {-1, 7, "the disc lacks file 7 of directory -1"},
        {61, 1, "the disc lacks file 1 of directory 61"},
    };
    for (const FCase& c : cases)
    {
        const TResult<FSoundSequence> set = LoadSedsFile(opened->Disc, opened->Index, c.Directory, c.File);
        ASSERT_TRUE(set.HasError()) << c.Error;
        EXPECT_EQ(set.ErrorText(), c.Error);
    }
    const TResult<FSoundSequence> bad = LoadSedsFile(opened->Disc, opened->Index, 28, 278);
    ASSERT_TRUE(bad.HasError());
    // Only the parser's prefix is compared, 11 characters with its trailing space, so the test
    // does not depend on the rest of the wording.
    EXPECT_EQ(bad.ErrorText().substr(0, 11), "seds file: ");
    // File 7 still loads after the failures, so they do not disturb a good file.
    EXPECT_TRUE(LoadSedsFile(opened->Disc, opened->Index, 36, 7).HasValue());
}

} // namespace
} // namespace Varnoth
