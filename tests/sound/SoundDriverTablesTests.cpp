/*
 * Builds small game executables with known sound driver tables in them and checks what
 * ReadSoundDriverTables makes of them. The tests share one path: a table builder writes into an
 * executable image, the image is parsed, and the tables are read from the parsed result. The first
 * two tests compare the values read with the builder's; the other two check which executables are
 * refused, and with what error text.
 */
#include "core/disc/BootExecutable.h"
#include "core/sound/SoundDriverTables.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/sound/SoundDriverTableBuilder.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Shortening textBytes cuts off the tables at the end of the text, which is how the refusal cases
// are made.
TResult<FSoundDriverTables> ReadFrom(const Support::FSoundDriverTableBuilder& tables,
                                     std::uint32_t textBytes = Support::SoundDriverTextBytes)
{
    Support::FGameExecutableBuilder executable(Support::GameLoadAddress, textBytes);
    tables.WriteTo(executable);
    TResult<FBootExecutable> parsed = ParsePsxExecutable(executable.Build());
    // EXPECT, because googletest's ASSERT macros only work in functions returning void.
    EXPECT_TRUE(parsed.HasValue()) << parsed.ErrorText();
    return ReadSoundDriverTables(*parsed);
}

TEST(ReadSoundDriverTables, CopiesEachPartFromItsConsoleAddress)
{
    const Support::FSoundDriverTableBuilder builder = Support::FullDriverTables();
    TResult<FSoundDriverTables> tables = ReadFrom(builder);
    ASSERT_TRUE(tables.HasValue()) << tables.ErrorText();
    EXPECT_EQ(tables->Bytes(), builder.Build());

    EXPECT_EQ(tables->PitchEntry(0, 0), 0x1000);
    EXPECT_EQ(tables->PitchEntry(11, 255), (*builder.PitchTable)[11 * 256 + 255]);
    // The high digit is the octave and the low digit the semitone in it: 72 = 6 * 12 + 0 gives
    // 0x60, 119 = 9 * 12 + 11 gives 0x9B.
    EXPECT_EQ(tables->OctaveByte(72), 0x60);
    EXPECT_EQ(tables->OctaveByte(119), 0x9B);
    EXPECT_EQ(tables->CommandLength(0x9E), 4);
    EXPECT_EQ(tables->CommandLength(0x90), 1);
    EXPECT_EQ(tables->WorkAreaSize(4), 0x4000);

    // Preset words: the work-area start from the 4-byte entry, the registers from the record after its
    // first 4 bytes.
    FSoundProcessor processor;
    FSoundProcessorPort port(processor, tables->Bytes());
    // Each word has its own value, so a wrong preset or offset shows up: preset 4, word 2 must
    // read 0x100 * 5 + 2 + 1 = 0x503.
    for (std::int32_t preset = 0; preset < SoundReverbPresetCount; ++preset)
        for (std::size_t word = 0; word < SoundReverbPresetWords; ++word)
            ASSERT_EQ(port.PresetWord(preset, word), 0x100 * (preset + 1) + word + 1)
                << "preset " << preset << " word " << word;
    EXPECT_EQ(
        std::vector<std::uint8_t>(tables->Bytes().begin() + SoundStartupBlockOffset, tables->Bytes().end()),
        std::vector<std::uint8_t>(builder.StartupBlock.begin(), builder.StartupBlock.end()));
}

TEST(ReadSoundDriverTables, TheOctaveTablesLastBytesAreThePitchTablesFirst)
{
    // The console keeps the pitch table 8 bytes before the octave table's 128 end: semitones 120-127 read
    // the first four pitch values' bytes.
    const Support::FSoundDriverTableBuilder builder = Support::FullDriverTables();
    TResult<FSoundDriverTables> tables = ReadFrom(builder);
    ASSERT_TRUE(tables.HasValue()) << tables.ErrorText();
    for (std::uint32_t s = 120; s < 128; ++s)
    {
        const std::uint16_t pitch = (*builder.PitchTable)[(s - 120) / 2];
        // Little-endian order: an even semitone reads a low byte, an odd one a high byte. The
        // first pitch is 0x1000, so 120 reads 0x00 and 121 reads 0x10.
        EXPECT_EQ(tables->OctaveByte(s), (s % 2) ? pitch >> 8 : pitch & 0xFF) << "semitone " << s;
    }
}

TEST(ReadSoundDriverTables, AnExecutableWithoutTheTables)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t TextBytes;
    };
    // The first ends before the command lengths; the second holds everything but the preset records.
    for (const FCase& c : {FCase{"the usual fixture text", Support::GameTextBytes},
                           FCase{"text that ends inside the preset records", 0x49100}})
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadFrom(Support::FullDriverTables(), c.TextBytes).ErrorText(),
                  "the executable holds no sound driver");
    }
    // Only 0x68 bytes more text than in the refused case above.
    EXPECT_TRUE(ReadFrom(Support::FullDriverTables(), 0x49168).HasValue()) << "the records' last byte";
}

TEST(ReadSoundDriverTables, AnOctaveTableOfAnotherDriver)
{
    // The start, middle and end of the 120 bytes that belong to the octave table alone; the 8
    // after them are shared with the pitch table.
    for (std::size_t at : {0u, 64u, 119u})
    {
        SCOPED_TRACE(testing::Message() << "octave byte " << at);
        Support::FSoundDriverTableBuilder builder = Support::FullDriverTables();
        (*builder.OctaveTable)[at] = 0x5C; // semitone 12 of an octave
        EXPECT_EQ(ReadFrom(builder).ErrorText(),
                  "the sound driver's octave table is not the one this port knows");
        (*builder.OctaveTable)[at] = 0x5B;
        // 0x5B is accepted even at byte 0, so the check is for a semitone digit of at most 11, not
        // for the exact table.
        EXPECT_TRUE(ReadFrom(builder).HasValue());
    }
}

} // namespace
} // namespace Varnoth
