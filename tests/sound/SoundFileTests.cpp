/*
 * Tests the checks on sound command streams and the parsers of the smds, seds and wds sound files.
 * The stream tests hold the production code against a table of operand counts kept here, and hold
 * the checker that remembers verdicts against the plain walk. The parser tests share one path: a
 * helper returns a filled writer, the test changes some of its fields, Build turns it into bytes,
 * and the parsed result is compared field by field or by its exact error text. Each test builds
 * its own writers and files, so the tests can run in any order.
 */
#include "core/base/Checksums.h"
#include "core/sound/SoundCommandStream.h"
#include "core/sound/SoundFiles.h"
#include "tests/support/sound/CommandStreamAssembler.h"
#include "tests/support/sound/SoundFileWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FCommandStreamAssembler;

// The commands by their operand count, as the console driver's streams use them.
const std::vector<std::uint8_t>& CommandsWithOperands(std::uint32_t count)
{
    // The index is the operand count. The lists hold 31, 39, 12 and 15 bytes, 97 commands
    // together; a byte from 0x80 up that stands in none of them is no command.
    static const std::vector<std::uint8_t> byCount[4] = {
        {0x8A, 0x8F, 0x90, 0x91, 0x95, 0x96, 0x99, 0x9A, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB6, 0xB7,
         0xBA, 0xBB, 0xBD, 0xBE, 0xC0, 0xD5, 0xDA, 0xDB, 0xDC, 0xE6, 0xE7, 0xEE, 0xEF, 0xF5, 0xFF},
        {0x80, 0x81, 0x8D, 0x94, 0x98, 0xA0, 0xA1, 0xA4, 0xA5, 0xA6, 0xA9, 0xAA, 0xAC,
         0xAD, 0xB4, 0xB5, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC8, 0xC9, 0xCA, 0xD0, 0xD1,
         0xD2, 0xD6, 0xD7, 0xE0, 0xE1, 0xE3, 0xE8, 0xE9, 0xEB, 0xF6, 0xF7, 0xFD, 0xFE},
        {0x97, 0x9D, 0xA2, 0xA7, 0xC7, 0xD3, 0xD4, 0xE2, 0xEA, 0xF2, 0xF9, 0xFC},
        {0x8E, 0x9C, 0x9E, 0xB8, 0xBC, 0xC1, 0xD8, 0xD9, 0xE4, 0xE5, 0xEC, 0xED, 0xF0, 0xF1, 0xF8},
    };
    // The count must be 0 to 3, since the index is not checked. The table is static, so the
    // returned reference outlives the call.
    return byCount[count];
}

// Searches the four lists for the byte and returns the index of the list that holds it, so 0x97
// gives 2 and 0x82, which no list holds, gives nullopt. The expectation thus comes from this table
// and not from the code under test.
std::optional<std::uint32_t> ExpectedOperands(std::uint8_t command)
{
    for (std::uint32_t count = 0; count < 4; ++count)
        for (std::uint8_t c : CommandsWithOperands(count))
            if (c == command)
                return count;
    return std::nullopt;
}

FBytes Stream(std::initializer_list<std::uint8_t> bytes)
{
    return FBytes(bytes);
}

TEST(SoundCommandStream, KnowsTheOperandsOfEveryCommandByte)
{
    std::size_t commands = 0;
    // The counter is wider than a byte on purpose: a std::uint8_t would wrap from 0xFF to 0 and
    // the loop would never end.
    for (std::uint32_t b = 0x80; b <= 0xFF; ++b)
    {
        const auto command = static_cast<std::uint8_t>(b);
        SCOPED_TRACE(testing::Message() << "command 0x" << std::hex << b);
        EXPECT_EQ(SoundCommandOperandCount(command), ExpectedOperands(command));
        // The bool adds 0 or 1, which counts the bytes the table knows as commands.
        commands += ExpectedOperands(command).has_value();
    }
    // Catches a byte missing from both the table and the code: the two would still agree on
    // nullopt above, but the sum 31 + 39 + 12 + 15 would no longer come out.
    EXPECT_EQ(commands, 97u);
    EXPECT_FALSE(SoundCommandOperandCount(0x7F).has_value()) << "a note, not a command";
}

TEST(SoundCommandStream, EveryCommandByteFollowedByAnEnd)
{
    // Each command with operands of 1 and then 0x90: whole exactly for the commands; the ends are whole
    // at once, whatever follows. Without the end a command runs off the file; with its last operand
    // missing, so does every command that has operands.
    for (std::uint32_t b = 0x80; b <= 0xFF; ++b)
    {
        const auto command = static_cast<std::uint8_t>(b);
        SCOPED_TRACE(testing::Message() << "command 0x" << std::hex << b);
        const std::optional<std::uint32_t> operands = ExpectedOperands(command);
        FBytes whole{command};
        // The filler is 1 and not 0 because a time signature (0x97) whose second operand is 0 is
        // refused, which would make a known command look broken. A byte that is no command stays
        // alone.
        whole.resize(1 + operands.value_or(0), 1);
        // The copy has to be taken before the 0x90 is added below; it is the same command with
        // nothing after its operands.
        FBytes unterminated = whole;
        whole.push_back(0x90);
        EXPECT_EQ(IsWholeCommandStream(whole, 0), operands.has_value());

        // Two commands end a stream: 0x90, which has no operands, and 0x9E, which has three.
        const bool ends = command == 0x90 || command == 0x9E;
        EXPECT_EQ(IsWholeCommandStream(unterminated, 0), operands.has_value() && ends);
        if (operands.value_or(0) > 0)
        {
            unterminated.pop_back();
            unterminated.push_back(0x90); // where the last operand should be: it is taken as an operand
            // Of the commands with operands just 0x9E passes here: 9E 01 01 90 has its three
            // operands and ends the stream itself. For the others the 0x90 is used up as an
            // operand and no end follows.
            EXPECT_EQ(IsWholeCommandStream(unterminated, 0), ends);
            unterminated.pop_back();
            // Now even 0x9E fails, since a command that ends the stream still needs all its
            // operands inside the file.
            EXPECT_FALSE(IsWholeCommandStream(unterminated, 0)) << "the last operand lies past the file";
        }
    }
}

TEST(SoundCommandStream, WholeAndBrokenStreams)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
        // Offset of the first byte to read. It may lie at or past the end of the bytes, which has
        // to give false and not a read out of range.
        std::uint64_t Start;
        bool Whole;
    };
    // A note is a first byte below 0x80 and a second byte of key * 19 + length index. 0x1A is 26,
    // key 1 and index 7; 227 is key 11 and index 18, the highest allowed; 228 would be key 12.
    // Index 0 (bytes 0, 19, 38 and so on) means that a third byte gives the length, so in 40 00 90
    // the 0x90 is a length and the stream has no end.
    const FCase cases[] = {
        {"an end as the file's last byte", Stream({0x40, 0x1A, 0x90}), 0, true},
        {"the jump as the last command", Stream({0x40, 0x1A, 0x9E, 1, 0, 1}), 0, true},
        {"the jump's last operand past the file", Stream({0x9E, 1, 0}), 0, false},
        {"no end", Stream({0x40, 0x1A, 0x80, 4}), 0, false},
        {"a start at the end of the file", Stream({0x90}), 1, false},
        {"a start past the end of the file", Stream({0x90}), 7, false},
        {"an empty file", FBytes{}, 0, false},
        {"key and length 227", Stream({0x40, 227, 0x90}), 0, true},
        {"key and length 228", Stream({0x40, 228, 0x90}), 0, false},
        {"a note at the end without its second byte", Stream({0x40}), 0, false},
        {"an explicit length", Stream({0x40, 19, 200, 0x90}), 0, true},
        {"an explicit length past the file", Stream({0x40, 19}), 0, false},
        {"an explicit length byte that reads like an end", Stream({0x40, 0, 0x90}), 0, false},
        {"a byte that is no command", Stream({0x40, 0x1A, 0x82, 0x90}), 0, false},
        {"a time signature of note value 0", Stream({0x97, 4, 0, 0x90}), 0, false},
        {"a time signature of 0 beats", Stream({0x97, 0, 4, 0x90}), 0, true},
        {"a time signature of note value 0 after notes", Stream({0x40, 0x1A, 0x40, 0x1A, 0x97, 3, 0, 0x90}),
         0, false},
        {"a start in the middle", Stream({0x82, 0x40, 0x1A, 0x90}), 1, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IsWholeCommandStream(c.Bytes, c.Start), c.Whole);
        // A fresh checker for each case answers without any remembered verdict; the next test
        // covers one checker asked many times.
        FCommandStreamChecker checker(c.Bytes);
        EXPECT_EQ(checker.IsWhole(c.Start), c.Whole);
    }
}

TEST(SoundCommandStream, TheCheckerAgreesWithTheWalkFromEveryStart)
{
    // Random bytes rich in notes, ends and non-commands: every start of each file, in a random order, so
    // that the checker's remembered verdicts are met from every side.
    std::mt19937 random(104);
    // These bytes make streams meet often and break often: two ends, the highest valid and the
    // lowest invalid note byte, index 0 notes (0 and 19), a non-command, and 0x97, which a
    // following 0 can make invalid.
    const std::uint8_t common[] = {0x00, 0x40, 0x1A, 19, 227, 228, 0x80, 0x90, 0x9E, 0x97, 0x82, 0xE4, 0x0};
    // Both bounds of the distribution are inclusive, hence the - 1; without it the pick could
    // index one past the array.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(common)) - 1);
    // Drawn as int and cast later, because the standard does not allow std::uint8_t as the type of
    // this distribution.
    std::uniform_int_distribution<int> any(0, 255);
    for (int file = 0; file < 40; ++file)
    {
        FBytes bytes(200);
        // About two bytes in three come from the list above and the rest from the full range, so
        // that other commands and their operands turn up too.
        for (std::uint8_t& b : bytes)
            b = random() % 3 ? common[pick(random)] : static_cast<std::uint8_t>(any(random));
        // For 200 bytes the starts are 0 to 201: each byte, the end of the file, and one past it.
        std::vector<std::uint64_t> starts(bytes.size() + 2);
        for (std::size_t i = 0; i < starts.size(); ++i)
            starts[i] = i;
        std::shuffle(starts.begin(), starts.end(), random);
        // One checker serves all starts of a file. Creating it inside the loop would empty its
        // memory each time, and a wrongly remembered verdict could no longer show.
        FCommandStreamChecker checker(bytes);
        for (std::uint64_t start : starts)
            ASSERT_EQ(checker.IsWhole(start), IsWholeCommandStream(bytes, start))
                << "file " << file << " start " << start;
    }
}

TEST(SoundCommandStream, TheAssemblerWritesNotesByKeyAndLength)
{
    FCommandStreamAssembler stream;
    // The second bytes are key * 19 + index: 1 * 19 + 7 = 0x1A, and 11 * 19 + 0 = 209 followed by
    // the explicit 200. NoteTicks picks the index itself: 48 ticks have one, 6, giving 2 * 19 + 6
    // = 44; 50 ticks have none, giving 3 * 19 = 57 and then 50 as a byte of its own.
    stream.Note(0x40, 1, 7).NoteOfLength(0x10, 11, 200).NoteTicks(0x20, 2, 48).NoteTicks(0x20, 3, 50);
    stream.Rest(12).Tie(3).Command(0xE4, {1, 2, 3}).End();
    EXPECT_EQ(stream.Written(), Stream({0x40, 0x1A, 0x10, 209, 200, 0x20, 44, 0x20, 57, 50, 0x80, 12, 0x81, 3,
                                        0xE4, 1, 2, 3, 0x90}));
    EXPECT_TRUE(IsWholeCommandStream(stream.Written(), 0));
}

// The smds files.

FBytes WholeTrack()
{
    // Five bytes: 40 1A, 80 18, 90. The end makes it whole wherever it is placed in a file.
    return FCommandStreamAssembler().Note(0x40, 1, 7).Rest(24).End();
}

// Two tracks with bytes in a table of three. The empty slot between them keeps its place, so the
// last track is number 2 in offsets and error texts.
Support::FSmdsWriter TwoTrackSong()
{
    Support::FSmdsWriter song;
    song.SongId = 0x1234;
    song.BankId = 0x0042;
    song.ReverbType = 9;
    song.ReverbDepth = 0x30;
    song.ReverbDelay = 0x40;
    song.ReverbFeedback = 0x50;
    song.Tracks = {WholeTrack(), {}, WholeTrack()};
    return song;
}

TEST(ParseSmdsFile, ReadsTracksIdsAndThePercussionMap)
{
    Support::FSmdsWriter writer = TwoTrackSong();
    // The first value is the key and picks the slot of the map; the other four become the entry.
    // Key 5 comes twice to show which one stays, and 95 is the highest key allowed.
    writer.Percussion = {{5, 1, 60, 9, 0x20}, {95, 2, 61, 0, 0x60}, {5, 3, 62, 0, 0x40}};
    const FBytes file = writer.Build();
    TResult<FSoundSong> song = ParseSmdsFile(file);
    ASSERT_TRUE(song.HasValue()) << song.ErrorText();
    EXPECT_EQ(song->Bytes, file);
    EXPECT_EQ(song->TrackOffsets, writer.TrackOffsets());
    EXPECT_EQ(song->TrackOffsets[1], 0) << "an empty track, not an error";
    EXPECT_EQ(song->SongId, 0x1234);
    EXPECT_EQ(song->BankId, 0x0042);
    EXPECT_EQ(song->ReverbType(), 9);
    EXPECT_EQ(song->ReverbDepth(), 0x30);
    EXPECT_EQ(song->ReverbDelay(), 0x40);
    EXPECT_EQ(song->ReverbFeedback(), 0x50);
    EXPECT_TRUE(song->HasPercussion);
    EXPECT_EQ(song->PercussionMap[5], (FPercussionEntry{3, 62, 0, 0x40})) << "the later entry of a key wins";
    EXPECT_EQ(song->PercussionMap[95], (FPercussionEntry{2, 61, 0, 0x60}));
    // A key without an entry in the file keeps the default entry.
    EXPECT_EQ(song->PercussionMap[6], FPercussionEntry{});
    EXPECT_FALSE(song->Replacement);

    // The same song without percussion: the flag must come from the file and not be set for any
    // song that parses.
    TResult<FSoundSong> plain = ParseSmdsFile(TwoTrackSong().Build());
    ASSERT_TRUE(plain.HasValue());
    EXPECT_FALSE(plain->HasPercussion);
}

TEST(ParseSmdsFile, RefusesWhatThePlayerCouldRunOffWithTheRightText)
{
    struct FCase
    {
        const char* Name;
        FBytes File;
        const char* Error;
    };
    // Starts from a fresh valid song for each case, so one fault is tested at a time and no change
    // leaks into the next case.
    const auto with = [](auto change)
    {
        Support::FSmdsWriter writer = TwoTrackSong();
        change(writer);
        return writer.Build();
    };
    // The file is taken by value, so the patch changes a copy. It sets a byte after Build, for
    // faults the writer has no field for.
    const auto patched = [](FBytes file, std::size_t at, std::uint8_t value)
    {
        file[at] = value;
        return file;
    };
    FBytes shortFile = TwoTrackSong().Build();
    shortFile.resize(31);
    FBytes justShort = TwoTrackSong().Build();
    justShort.resize(33);
    FBytes tableCut = TwoTrackSong().Build();
    // The header takes 34 bytes and the three offsets two bytes each, 40 in all. At 39 bytes the
    // header is complete and the last offset is cut.
    tableCut.resize(34 + 2 * 3 - 1);
    const FCase cases[] = {
        {"31 bytes", shortFile, "smds file: not a sequence"},
        {"another magic", patched(TwoTrackSong().Build(), 3, 'x'), "smds file: not a sequence"},
        {"33 bytes", justShort, "smds file: not a sequence"},
        {"no tracks", with([](auto& w) { w.TrackCount = 0; }), "smds file: 0 tracks"},
        {"33 tracks", with([](auto& w) { w.TrackCount = 33; }), "smds file: 33 tracks"},
        {"more tracks than the table holds", with([](auto& w) { w.TrackCount = 200; }),
         "smds file: 200 tracks"},
        {"a cut track table", tableCut, "smds file: the track table runs past the file"},
        {"reverb type 10", with([](auto& w) { w.ReverbType = 10; }), "smds file: reverb type 10"},
        {"a track that runs off the file",
         with(
             [](auto& w) {
                 // This is the last track, so no later track's bytes can supply the missing end
                 // and the walk reaches the end of the file.
                 w.Tracks[2] = Stream({0x40, 0x1A});
             }),
         "smds file: track 2 is not a whole command stream"},
        {"a track offset past the file", with([](auto& w) { w.RawTrackOffsets[0] = 0xFFFF; }),
         "smds file: track 0 is not a whole command stream"},
        {"a note of key 12",
         with(
             [](auto& w) {
                 // 228 is 12 * 19, the first second byte past the keys 0 to 11.
                 w.Tracks[0] = Stream({0x40, 228, 0x90});
             }),
         "smds file: track 0 is not a whole command stream"},
        {"a percussion table past the file",
         with(
             [](auto& w) {
                 // One entry is written but two are counted, so the second would be read from past
                 // the file. The comma makes both assignments one statement.
                 w.Percussion = {{1, 0, 0, 0, 0}}, w.RawPercussionCount = 2;
             }),
         "smds file: the percussion table runs past the file"},
        {"a percussion table at offset 0xFFFF",
         with(
             [](auto& w) {
                 w.Percussion = {{1, 0, 0, 0, 0}}, w.RawPercussionOffset = 0xFFFF;
             }),
         "smds file: the percussion table runs past the file"},
        {"percussion key 96",
         with(
             [](auto& w) {
                 // The valid key 3 comes first, so that a check of the first entry alone would not
                 // pass this test. The map ends at key 95.
                 w.Percussion = {{3, 0, 0, 0, 0}, {96, 0, 0, 0, 0}};
             }),
         "smds file: percussion key 96"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Comparing the text, and not just the failure, shows that the file was refused by the
        // check the case is about.
        EXPECT_EQ(ParseSmdsFile(c.File).ErrorText(), c.Error);
    }
}

TEST(ParseSmdsFile, ChecksInTheFilesOwnOrder)
{
    // A song wrong in every way fails its earliest check.
    Support::FSmdsWriter writer = TwoTrackSong();
    // Three faults at once: the reverb type, a track that starts with a non-command, and
    // percussion key 99.
    writer.ReverbType = 12;
    writer.Tracks[0] = Stream({0x82});
    writer.Percussion = {{99, 0, 0, 0, 0}};
    EXPECT_EQ(ParseSmdsFile(writer.Build()).ErrorText(), "smds file: reverb type 12");
    // With the reverb type mended the track is reported, although the percussion key is still
    // wrong, so tracks are checked before percussion.
    writer.ReverbType = 0;
    EXPECT_EQ(ParseSmdsFile(writer.Build()).ErrorText(), "smds file: track 0 is not a whole command stream");
}

// The seds files.

Support::FSedsWriter ThreeEffects()
{
    Support::FSedsWriter set;
    set.SetId = 0x21;
    set.BankId = 0x0305;
    set.Flags = 1;
    // Each effect has a volume and two channels; effect e owns channels 2e and 2e + 1. Here
    // channel 3 is empty beside a used one, and channels 4 and 5 are both empty.
    set.Effects = {{100, WholeTrack(), WholeTrack()}, {127, WholeTrack(), {}}, {7, {}, {}}};
    return set;
}

TEST(ParseSedsFile, ReadsTheEffectTables)
{
    const Support::FSedsWriter writer = ThreeEffects();
    const FBytes file = writer.Build();
    TResult<FSoundSequence> set = ParseSedsFile(file);
    ASSERT_TRUE(set.HasValue()) << set.ErrorText();
    EXPECT_EQ(set->Bytes, file);
    EXPECT_EQ(set->EffectCount(), 3u);
    EXPECT_EQ(set->Volumes, (std::vector<std::uint8_t>{100, 127, 7}));
    EXPECT_EQ(set->ChannelOffsets, writer.ChannelOffsets());
    EXPECT_EQ(set->ChannelOffsets[3], 0);
    EXPECT_EQ(set->SetId, 0x21);
    EXPECT_EQ(set->BankId, 0x0305);
    EXPECT_EQ(set->Flags, 1);
}

TEST(ParseSedsFile, AJumpBitForEveryChannelWhoseStreamIsWholeThreeBytesOn)
{
    Support::FSedsWriter writer;
    writer.Effects = {
        // A rest and an octave change, then a stream that is whole from its fourth byte on.
        {127, FCommandStreamAssembler().Rest(5).Command(0x95).Command(0xA9, {15}).Rest(1).End(), {}},
        // Three bytes on lies the reverb command's last operand, which is no command.
        {127, FCommandStreamAssembler().Command(0xB8, {1, 2, 0x83}).Rest(1).End(), {}},
        // Exactly three bytes long: the stream three bytes on is the next one, and the last stream has
        // nothing three bytes on.
        {127, FCommandStreamAssembler().Command(0xA9, {15}).End(), FCommandStreamAssembler().End()},
    };
    TResult<FSoundSequence> set = ParseSedsFile(writer.Build());
    ASSERT_TRUE(set.HasValue()) << set.ErrorText();
    // One bit per channel, in channel order. Channel 0 reads A9 0F 80 01 90 from its fourth byte,
    // which is whole; channel 2 meets 0x83 there; channel 4 is A9 0F 90, so three bytes on it
    // meets the 0x90 of channel 5. Empty channels get false.
    EXPECT_EQ(set->JumpBits, (std::vector<bool>{true, false, false, false, true, false}));
}

TEST(ParseSedsFile, TheChecksumCoversTheCheckedLengthWithItsLastWordCompleted)
{
    // 49 bytes, so that the last word of the whole file runs one byte short and the last word of a
    // checked length of 46 takes two bytes from beyond it.
    Support::FSedsWriter writer;
    writer.Effects = {{127, WholeTrack(), {}}};
    // Build runs here with no trailing bytes set and gives the natural size. That size must not
    // exceed 49, or the unsigned subtraction would wrap.
    writer.TrailingBytes = 49 - writer.Build().size();
    ASSERT_EQ(writer.Build().size(), 49u);

    FBytes whole = writer.Build();
    EXPECT_TRUE(ParseSedsFile(whole).HasValue()) << "zero past the end";
    // Byte 48 is the last of the file and lies in a word the file does not fill. Changing it must
    // break the checksum, so the unfinished word is counted and not dropped.
    whole[48] ^= 0x01;
    EXPECT_EQ(ParseSedsFile(whole).ErrorText(), "seds file: the checksum does not hold");

    // Bytes 0 to 45 are checked, and 46 and 47 complete the last word. Byte 48 belongs to the next
    // word and may change freely.
    writer.CheckedLength = 46;
    FBytes partial = writer.Build();
    EXPECT_TRUE(ParseSedsFile(partial).HasValue());
    // Copied before byte 47 is changed below, so each of the two files differs from the valid one
    // in a single byte.
    FBytes changedAfterLastWord = partial;
    changedAfterLastWord[48] ^= 0x5A;
    EXPECT_TRUE(ParseSedsFile(changedAfterLastWord).HasValue()) << "past the last word";
    partial[47] ^= 0x5A;
    EXPECT_EQ(ParseSedsFile(partial).ErrorText(), "seds file: the checksum does not hold")
        << "the byte that completes the last word counts";
}

TEST(ParseSedsFile, ASetWithoutEffects)
{
    Support::FSedsWriter writer;
    // A default writer has no effects. Empty tables are a valid set and not an error.
    TResult<FSoundSequence> set = ParseSedsFile(writer.Build());
    ASSERT_TRUE(set.HasValue()) << set.ErrorText();
    EXPECT_EQ(set->EffectCount(), 0u);
    EXPECT_TRUE(set->ChannelOffsets.empty());
}

TEST(ParseSedsFile, RefusesBrokenSetsWithTheRightText)
{
    struct FCase
    {
        const char* Name;
        FBytes File;
        const char* Error;
    };
    // The change is made before Build, which seals the changed file. A wrong version or offset
    // therefore gets past the checksum and reaches its own check.
    const auto with = [](auto change)
    {
        Support::FSedsWriter writer = ThreeEffects();
        change(writer);
        return writer.Build();
    };
    FBytes shortFile = ThreeEffects().Build();
    shortFile.resize(31);
    FBytes otherMagic = ThreeEffects().Build();
    otherMagic[0] = 'S';
    FBytes unsealed = ThreeEffects().Build();
    // Changed after Build, so the stored checksum no longer fits. It is reported before anything
    // in the tables is looked at.
    unsealed[40] ^= 0x10;
    const FCase cases[] = {
        {"31 bytes", shortFile, "seds file: not an effect file"},
        {"another magic", otherMagic, "seds file: not an effect file"},
        {"a changed byte", unsealed, "seds file: the checksum does not hold"},
        {"an unsealed file", with([](auto& w) { w.Sealed = false; }),
         "seds file: the checksum does not hold"},
        {"a checked length of 31", with([](auto& w) { w.CheckedLength = 31; }),
         "seds file: the checksum does not hold"},
        {"a checked length past the file", with([](auto& w) { w.CheckedLength = 0xFFFFFFFF; }),
         "seds file: the checksum does not hold"},
        {"version 0x0102", with([](auto& w) { w.Version = 0x0102; }), "seds file: an unknown version"},
        {"more offsets than the file holds", with([](auto& w) { w.RawEffectCount = 0xFFFF; }),
         "seds file: the effect tables run past the file"},
        {"a volume table past the file", with([](auto& w) { w.RawVolumeOffset = 0xFFFE; }),
         "seds file: the effect tables run past the file"},
        {"channel 3 off the file",
         with(
             [](auto& w) {
                 // Command 0xA9 lacks its operand. Channel 3 is the last stream in this file, as
                 // the third effect has none, so the operand would lie past the end.
                 w.Effects[1].Second = Stream({0x40, 0x1A, 0xA9});
             }),
         "seds file: channel 3 is not a whole command stream"},
        {"channel 4 past the file", with([](auto& w) { w.RawChannelOffsets[4] = 0x8000; }),
         "seds file: channel 4 is not a whole command stream"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParseSedsFile(c.File).ErrorText(), c.Error);
    }
}

// The wds files.

Support::FWdsWriter TwoRowBank()
{
    Support::FWdsWriter bank;
    bank.BankId = 0x0305;
    bank.PreferredAddress = 0x20000;
    // The first row has a negative value and packed words whose digits differ, so that swapped
    // fields show. The second fills its fields with high bits, which a field read too narrow or
    // with the wrong sign would change.
    bank.Rows = {{2, 1, -12, 0x1F2A3B7F, 0x0753, 0}, {0x80000000, 0xFFFF, 0x7FFF, 0xFFFFFFFF, 0xFFFF, 0}};
    bank.SampleData = FBytes(64, 0x11);
    return bank;
}

TEST(ParseWdsFile, ReadsRowsAndTheSampleData)
{
    Support::FWdsWriter writer = TwoRowBank();
    writer.Rows[1].Unused = 0xABCD; // the last two bytes of a row are not read
    const FBytes file = writer.Build();
    TResult<FInstrumentBank> bank = ParseWdsFile(file);
    ASSERT_TRUE(bank.HasValue()) << bank.ErrorText();
    EXPECT_EQ(bank->Bytes, file);
    EXPECT_EQ(bank->BankId, 0x0305);
    EXPECT_EQ(bank->PreferredAddress, 0x20000);
    ASSERT_EQ(bank->Rows.size(), 2u);
    EXPECT_EQ(bank->Rows[0], TwoRowBank().Rows[0]);
    // Taken from a fresh bank, where Unused is 0, because the writer's own row now holds 0xABCD,
    // which must not reach the parsed row.
    FInstrumentRow second = TwoRowBank().Rows[1];
    EXPECT_EQ(bank->Rows[1], second);
    EXPECT_EQ(bank->SampleOffset, writer.SampleOffset());
    EXPECT_EQ(bank->SampleSize, 64u);
    EXPECT_EQ(FBytes(bank->SampleData().begin(), bank->SampleData().end()), FBytes(64, 0x11));

    // The packed envelope and modes words.
    const FInstrumentRow& row = bank->Rows[0];
    // 0x1F2A3B7F from its low end: 7F is the attack rate, B the decay rate, 3 the sustain level,
    // 2A the sustain rate and 1F the release rate.
    EXPECT_EQ(row.AttackRate(), 0x7F);
    EXPECT_EQ(row.DecayRate(), 0xB);
    EXPECT_EQ(row.SustainLevel(), 0x3);
    EXPECT_EQ(row.SustainRate(), 0x2A);
    EXPECT_EQ(row.ReleaseRate(), 0x1F);
    // 0x0753 holds one mode per hex digit from the low end: attack 3, sustain 5, release 7.
    EXPECT_EQ(row.AttackMode(), 3);
    EXPECT_EQ(row.SustainMode(), 5);
    EXPECT_EQ(row.ReleaseMode(), 7);
}

TEST(ParseWdsFile, TheHeaderSizeGivesTheRowsUpTo256)
{
    struct FCase
    {
        std::uint32_t HeaderSize;
        std::size_t Rows;
    };
    // The row count is (header size - 48) / 16, rounded down and held at 256: 63 leaves 15 bytes
    // and no row, 64 gives one, and 48 + 4800 would give 300.
    for (const FCase& c : {FCase{48, 0}, FCase{63, 0}, FCase{64, 1}, FCase{48 + 4096, 256},
                           FCase{48 + 4096 + 16, 256}, FCase{48 + 4800, 256}})
    {
        SCOPED_TRACE(testing::Message() << "header size " << c.HeaderSize);
        Support::FWdsWriter writer;
        // 300 rows of 16 bytes are really written, so the largest header size, 4848, still lies
        // inside the file and the limit of 256 is what cuts the count.
        writer.Rows.resize(300, FInstrumentRow{1, 2, 3, 4, 5, 0});
        writer.RawHeaderSize = c.HeaderSize;
        TResult<FInstrumentBank> bank = ParseWdsFile(writer.Build());
        ASSERT_TRUE(bank.HasValue()) << bank.ErrorText();
        EXPECT_EQ(bank->Rows.size(), c.Rows);
    }
}

TEST(ParseWdsFile, RefusesBrokenBanksWithTheRightText)
{
    struct FCase
    {
        const char* Name;
        FBytes File;
        const char* Error;
    };
    const auto with = [](auto change)
    {
        Support::FWdsWriter writer = TwoRowBank();
        change(writer);
        return writer.Build();
    };
    FBytes shortFile = Support::FWdsWriter{}.Build();
    // One byte short of the 48-byte header.
    shortFile.resize(47);
    FBytes noBlank = TwoRowBank().Build();
    // The fourth byte of the magic is a blank, so the three letters alone are not enough.
    noBlank[3] = 0;
    const FCase cases[] = {
        {"47 bytes", shortFile, "wds file: not an instrument bank"},
        {"\"wds\" without its blank", noBlank, "wds file: not an instrument bank"},
        {"a header of 47 bytes", with([](auto& w) { w.RawHeaderSize = 47; }),
         "wds file: the header runs past the file"},
        {"a header past the file", with([](auto& w) { w.RawHeaderSize = 0x10000; }),
         "wds file: the header runs past the file"},
        {"samples one byte too many", with([](auto& w) { w.RawSampleSize = 65; }),
         "wds file: the sample data runs past the file"},
        {"samples from past the file", with([](auto& w) { w.RawSampleOffset = 0x7FFFFFFF; }),
         "wds file: the sample data runs past the file"},
        // In 32 bits 0xFFFFFFF0 + 0x20 is 0x10, which passes a check of the sum.
        {"an offset and a size whose sum wraps in 32 bits",
         with([](auto& w) { w.RawSampleOffset = 0xFFFFFFF0, w.RawSampleSize = 0x20; }),
         "wds file: the sample data runs past the file"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParseWdsFile(c.File).ErrorText(), c.Error);
    }
}

TEST(SoundFileError, JoinsTheKindWordAndTheMessage)
{
    // The three parsers' error texts above all have this form: the kind, " file: " and the
    // message.
    EXPECT_EQ(SoundFileError("seds", "the checksum does not hold").What(),
              "seds file: the checksum does not hold");
}

} // namespace
} // namespace Varnoth

namespace Varnoth
{
namespace
{

TEST(SongReplacementKey, IsTheFirstEightBytesOfTheFilesDigestReadBigEndian)
{
    // SHA-1 of "abc" is a9993e36 4706816a ba3e2571 ...
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    // The first digest byte, a9, lands in the highest byte of the key. The array has no closing
    // zero, as a string literal would, so exactly three bytes are hashed.
    EXPECT_EQ(SongReplacementKey(abc), 0xa9993e364706816aull);
    EXPECT_EQ(FormatHex64(SongReplacementKey(abc)), "a9993e364706816a");
    // The way back from a name to the key: the 05 and the dashes before the sixteen digits must
    // not change the value read.
    EXPECT_EQ(ParseHexSuffix64("song-05-" + FormatHex64(SongReplacementKey(abc))), SongReplacementKey(abc));
}

} // namespace
} // namespace Varnoth
