// The battle events' archive: its header's faults, streams that read into the appended zeros, the limit
// on what the streams may unpack to, events read from a fixture disc with their text variant and their
// message tables' overrides.

#include "core/assets/ModFileMap.h"
#include "core/base/Checksums.h"
#include "core/battle/BattleEventsArchive.h"
#include "core/formats/Lzss.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battle/EventsArchiveWriter.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/text/TextFileFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Packs small battle event archives and checks what the parser makes of them. Faulty ones are
// matched on the error text, in places against the text the LZSS unpacker gives for the same
// bytes, so a fault must come through unchanged. The later tests put an archive on a fixture disc
// and read it through ReadBattleEventsArchive, which adds what the bytes alone cannot tell: the
// text variant and the message overrides.
constexpr const char* NotPairs = "the battle events' archive does not hold pairs of scripts and messages";

// Writes the unpacked size as a little-endian word and stops, so the stream has no data of its
// own. A size of 0 is complete as it stands; a larger one makes the unpacker read whatever follows
// in the file or the padding.
FBytes SizeWordOnly(std::uint32_t size)
{
    FBytes stream;
    AppendU32Le(stream, size);
    return stream;
}

std::vector<Support::FTestBattleEvent> TwoEvents()
{
    // Tables of whole groups of literals: 32 and 16 bytes.
    const std::vector<std::string> first = {"Halt!", "Who goes now?"};
    const std::vector<std::string> second = {"Run now"};
    return {{Support::MakeGameLikeContent(304, 1), Support::MakeEventMessages(first)},
            {Support::MakeGameLikeContent(96, 2), Support::MakeEventMessages(second)}};
}

TEST(BattleEventsArchiveTest, HeaderFaults)
{
    struct FCase
    {
        const char* Name;
        FBytes File;
        std::string Error;
    };
    const auto layout = [](std::uint32_t count, std::uint32_t written, std::vector<FBytes> streams = {})
    {
        Support::FEventsArchiveLayout out;
        out.Count = count;
        out.WrittenEntries = written;
        out.Streams = std::move(streams);
        return Support::WriteEventsArchive(out);
    };
    // Count word 4, two offsets 8, two size words 8: the file is 20 bytes, and entry 1 is pointed
    // at 20, one past its last byte.
    Support::FEventsArchiveLayout pastEnd;
    pastEnd.Streams = {SizeWordOnly(0), SizeWordOnly(0)};
    pastEnd.Offsets[1] = 4 + 8 + 8; // the file's size
    // The odd count comes with three valid offsets, so parity alone is at fault. Count 4 needs 4 +
    // 16 = 20 bytes of header, but the file is 4 + 4 + 4 = 12. Count 0x40000000 times 4 is
    // 0x100000000, which is 0 in 32 bits: a check done in that width would see a 4-byte header
    // that fits.
    const std::vector<FCase> cases = {
        {"two bytes", {0x02, 0x00}, "the battle events' archive is empty"},
        {"an odd count", layout(3, 3, {SizeWordOnly(0), SizeWordOnly(0), SizeWordOnly(0)}), NotPairs},
        {"a count whose offsets pass the file", layout(4, 1, {SizeWordOnly(0)}), NotPairs},
        {"a count whose offsets wrap 32 bits", layout(0x40000000, 1, {SizeWordOnly(0)}), NotPairs},
        {"an offset at the file's size", Support::WriteEventsArchive(pastEnd),
         "a battle event's entry starts past its archive"},
    };
    for (const FCase& c : cases)
    {
        const TResult<FBattleEventsArchive> archive = ParseBattleEventsArchive(c.File);
        EXPECT_EQ(archive.ErrorText(), c.Error) << c.Name;
    }

    // Zero is even and its header fits, so an archive of no events is a success with two empty
    // lists, unlike the two-byte file, which lacks even a whole count word.
    const TResult<FBattleEventsArchive> none = ParseBattleEventsArchive(layout(0, 0));
    ASSERT_TRUE(none) << none.ErrorText();
    EXPECT_TRUE(none->Scripts.empty() && none->Messages.empty());
}

TEST(BattleEventsArchiveTest, EntriesFailInOrder)
{
    // Entry 0 cannot unpack (the zeros behind it run out before its size); entry 1 starts past the
    // archive, or holds a size word past the console's RAM. Entry 0's fault is met first.
    FBytes padded = SizeWordOnly(MaxLzssSize);
    // The expected text comes from the unpacker itself, run on the bytes the parser would give it:
    // the size word with the padding's zeros behind.
    padded.resize(padded.size() + BattleEventsArchivePadding, 0);
    const TResult<FBytes> first = DecompressLzss(padded);
    ASSERT_FALSE(first);
    for (const bool pastEnd : {true, false})
    {
        SCOPED_TRACE(pastEnd);
        // Entry 0's stream is the last one of the file; entry 1 starts at the file's size, or at a
        // stream before entry 0's.
        Support::FEventsArchiveLayout layout;
        layout.Count = 2;
        if (pastEnd)
        {
            layout.Streams = {SizeWordOnly(MaxLzssSize)};
            // Streams start at 4 + 2 * 4 = 12, so the lone size word ends the file at 16, and
            // entry 1's offset of 16 is already outside. A parser that checked both offsets before
            // unpacking would report that one first.
            layout.Offsets = {{0, 12}, {1, 16}};
        }
        else
        {
            layout.Streams = {SizeWordOnly(MaxLzssSize + 1), SizeWordOnly(MaxLzssSize)};
            // The streams lie at 12 and 16 and the offsets cross over. Entry 0 has to be the last
            // stream: were it first, entry 1's size word would be read as its data, and the input
            // would differ from the padded bytes above.
            layout.Offsets = {{0, 16}, {1, 12}};
        }
        EXPECT_EQ(ParseBattleEventsArchive(Support::WriteEventsArchive(layout)).ErrorText(),
                  first.ErrorText());
    }
}

TEST(BattleEventsArchiveTest, StreamsAtTheEndReadTheAppendedZeros)
{
    // One stream of a size word alone, at the very end of the file: its groups all lie in the zeros.
    Support::FEventsArchiveLayout layout;
    layout.Streams = {SizeWordOnly(16)};
    layout.Count = 2;
    // Both entries share the stream at 12, as offsets need not be distinct. The file ends at 16,
    // right behind the size word.
    layout.Offsets = {{0, 12}, {1, 12}};
    const TResult<FBattleEventsArchive> archive =
        ParseBattleEventsArchive(Support::WriteEventsArchive(layout));
    ASSERT_TRUE(archive) << archive.ErrorText();
    EXPECT_EQ(archive->Scripts, std::vector<FBytes>{FBytes(16, 0)});
    EXPECT_EQ(archive->Messages, std::vector<FBytes>{FBytes(16, 0)});
    // The parser sees bytes without a disc, so the variant stays 0 and the override lists stay
    // empty.
    EXPECT_EQ(archive->TextVariant, 0);
    EXPECT_TRUE(archive->OriginalMessages.empty() && archive->MessageOverrides.empty());
}

TEST(BattleEventsArchiveTest, WhatTheStreamsAskForIsLimitedBeforeAnythingIsUnpacked)
{
    // Streams of size words alone that ask for the console's whole RAM: 32 of them reach the limit, and
    // unpacking fails with the unpacker's own text; 34 pass it.
    for (const std::uint32_t count : {32u, 34u})
    {
        Support::FEventsArchiveLayout layout;
        // MaxLzssSize is 2 MiB, so 32 streams ask for exactly 64 MiB, which is still allowed, and
        // 34 ask for 68. A count of 33 would fail earlier, as the count has to be even.
        layout.Streams.assign(count, SizeWordOnly(MaxLzssSize));
        const FBytes file = Support::WriteEventsArchive(layout);
        const TResult<FBattleEventsArchive> archive = ParseBattleEventsArchive(file);
        if (count == 34)
        {
            EXPECT_EQ(archive.ErrorText(), "the battle events' archive unpacks to more than 64 MiB");
            continue;
        }
        FBytes padded = file;
        padded.resize(file.size() + BattleEventsArchivePadding, 0);
        // Skips the count word and the offsets, 4 + 4 * 32 = 132 bytes, to reach entry 0. The span
        // runs on through the 31 later size words and the padding.
        const TResult<FBytes> first = DecompressLzss(FByteSpan(padded).subspan(4 + 4 * count));
        ASSERT_FALSE(first);
        EXPECT_EQ(archive.ErrorText(), first.ErrorText());
    }

    // A size word's own fault passes on as well.
    Support::FEventsArchiveLayout huge;
    // Entry 0 asks for 0 bytes and passes, so the fault reported is entry 1's.
    huge.Streams = {SizeWordOnly(0), SizeWordOnly(MaxLzssSize + 1)};
    FBytes tail = SizeWordOnly(MaxLzssSize + 1);
    tail.resize(tail.size() + BattleEventsArchivePadding, 0);
    EXPECT_EQ(ParseBattleEventsArchive(Support::WriteEventsArchive(huge)).ErrorText(),
              ReadLzssSize(tail).ErrorText());
}

TEST(BattleEventsArchiveTest, EventsRoundTrip)
{
    const std::vector<Support::FTestBattleEvent> events = TwoEvents();
    const TResult<FBattleEventsArchive> archive =
        ParseBattleEventsArchive(Support::BuildEventsArchive(events));
    ASSERT_TRUE(archive) << archive.ErrorText();
    ASSERT_EQ(archive->Scripts.size(), 2u);
    ASSERT_EQ(archive->Messages.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ(archive->Scripts[k], events[k].Script) << k;
        EXPECT_EQ(archive->Messages[k], events[k].Messages) << k;
    }
}

// The map lists no files, and the other two option bytes stay 1, so the dialogue windows' byte is
// the one thing that differs between maps.
std::shared_ptr<const FModFileMap> ModMap(std::uint8_t dialogueWindows)
{
    return std::make_shared<FModFileMap>(std::unordered_map<std::uint32_t, FModFile>{},
                                         FModFileMap::FOptionBytes{dialogueWindows, 1, 1});
}

TEST(BattleEventsArchiveTest, TextVariantOfTheDisc)
{
    const FBytes program = Support::MakeGameLikeContent(3000, 7);
    const FBattleEventCatalogue known{Sha1ToHex(ComputeSha1(program))};
    // The digest covers the whole program: leaving off its last byte gives a catalogue that must
    // not match.
    const FBattleEventCatalogue other{Sha1ToHex(ComputeSha1(FByteSpan(program).first(2999)))};
    Support::FGameDiscBuilder builder;
    Support::PlaceEventsArchive(builder, Support::BuildEventsArchive(TwoEvents()), program);
    const TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    ASSERT_TRUE(opened) << opened.ErrorText();
    const FDiscFileRecord record = *opened->Index.Find(BattleEventsDirectory, BattleEventProgramFile);

    struct FCase
    {
        const char* Name;
        std::shared_ptr<const IModFiles> Mods;
        const FBattleEventCatalogue* Catalogue;
        std::uint8_t Variant;
    };
    // The dialogue windows' byte comes first: with it set the variant is 1 though the program is
    // known too. Failing that, a known digest gives 2, with or without mod files, and an unknown
    // one gives 0.
    const std::vector<FCase> cases = {
        {"the patch's dialogue windows", ModMap(1), &known, 1},
        {"a mod map without them", ModMap(0), &known, 2},
        {"other mod files", std::make_shared<Support::FFakeModFiles>(), &known, 2},
        {"the known program", nullptr, &known, 2},
        {"another digest", nullptr, &other, 0},
        {"the built-in catalogue", nullptr, &BuiltInBattleEventCatalogue(), 0},
    };
    for (const FCase& c : cases)
    {
        FIso9660 disc = opened->Disc;
        disc.SetModFiles(c.Mods);
        const TResult<FBattleEventsArchive> archive =
            ReadBattleEventsArchive(disc, opened->Index, *c.Catalogue);
        ASSERT_TRUE(archive) << c.Name << ": " << archive.ErrorText();
        EXPECT_EQ(archive->TextVariant, c.Variant) << c.Name;
        // Recognition looks at the program alone, so it also holds in the first case, where the
        // variant is 1.
        EXPECT_EQ(IsKnownEditedEventProgram(disc, opened->Index, *c.Catalogue), c.Catalogue == &known)
            << c.Name;
    }

    // A program read shorter than its record, or one the disc lacks, is not recognised.
    auto assets = std::make_shared<Support::FFakeExternalAssets>();
    assets->ReplaceRecord(record, FBytes(program.begin(), program.end() - 1));
    FIso9660 shortRead = opened->Disc;
    shortRead.SetExternalAssets(assets);
    EXPECT_FALSE(IsKnownEditedEventProgram(shortRead, opened->Index, known));
    Support::FGameDiscBuilder bare;
    Support::PlaceEventsArchive(bare, Support::BuildEventsArchive(TwoEvents()));
    const TResult<Support::FOpenedGameDisc> noProgram = Support::OpenGameDisc(bare);
    ASSERT_TRUE(noProgram) << noProgram.ErrorText();
    EXPECT_FALSE(IsKnownEditedEventProgram(noProgram->Disc, noProgram->Index, known));
    // A missing program is no error for the archive: the read succeeds with variant 0.
    EXPECT_EQ(ReadBattleEventsArchive(noProgram->Disc, noProgram->Index, known)->TextVariant, 0);
}

TEST(BattleEventsArchiveTest, OverridesReplaceATableAndKeepTheDiscs)
{
    const std::vector<Support::FTestBattleEvent> events = TwoEvents();
    Support::FGameDiscBuilder builder;
    Support::PlaceEventsArchive(builder, Support::BuildEventsArchive(events));
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    ASSERT_TRUE(opened) << opened.ErrorText();

    Support::FWarningCollector warnings;
    // The key is the event's table name, as MakeBattleEventTextKey gives it for event 1, followed
    // by the message's index in that table.
    const std::vector<std::pair<std::string, std::string>> messages = {{"battle-events/1/0", "Stop."}};
    auto assets = std::make_shared<Support::FFakeExternalAssets>();
    assets->SetMessageOverrides(Support::MakeTestOverrides(messages, warnings.Sink()));
    opened->Disc.SetExternalAssets(assets);

    const TResult<FBattleEventsArchive> archive = ReadBattleEventsArchive(opened->Disc, opened->Index);
    ASSERT_TRUE(archive) << archive.ErrorText();
    // One overridden table is enough to give both lists an entry for each event, so they can be
    // indexed like Messages; the untouched event 0 has empty bytes and a null override there.
    ASSERT_EQ(archive->MessageOverrides.size(), 2u);
    ASSERT_EQ(archive->OriginalMessages.size(), 2u);
    EXPECT_EQ(archive->Messages[0], events[0].Messages);
    EXPECT_TRUE(archive->OriginalMessages[0].empty());
    EXPECT_FALSE(archive->MessageOverrides[0]);

    // The table from the disc is kept in OriginalMessages, and Messages holds the rebuilt one, so
    // readers of Messages get the override without asking for it.
    EXPECT_EQ(archive->OriginalMessages[1], events[1].Messages);
    ASSERT_TRUE(archive->MessageOverrides[1]);
    EXPECT_EQ(archive->MessageOverrides[1]->TableBytes, archive->Messages[1]);
    EXPECT_EQ(archive->MessageOverrides[1]->TableName, "battle-events/1");
    EXPECT_EQ(Support::MessageTableTexts(archive->Messages[1]), std::vector<std::string>{"Stop."});
    EXPECT_EQ(archive->Scripts[1], events[1].Script);
}

TEST(BattleEventsArchiveTest, DiscFaultsAndTheTextKey)
{
    const TResult<Support::FOpenedGameDisc> empty = Support::OpenGameDisc(Support::FGameDiscBuilder());
    ASSERT_TRUE(empty) << empty.ErrorText();
    EXPECT_EQ(ReadBattleEventsArchive(empty->Disc, empty->Index).ErrorText(),
              "the disc lacks the battle events' archive");

    // A record that holds no file is as good as none.
    Support::FGameDiscBuilder builder;
    builder.SetIndexRecord(BattleEventsDirectory, BattleEventsArchiveFile, FDiscFileRecord{20, 0});
    const TResult<Support::FOpenedGameDisc> noFile = Support::OpenGameDisc(builder);
    ASSERT_TRUE(noFile) << noFile.ErrorText();
    EXPECT_EQ(ReadBattleEventsArchive(noFile->Disc, noFile->Index).ErrorText(),
              "the disc lacks the battle events' archive");

    EXPECT_EQ(MakeBattleEventTextKey(0), "battle-events/0");
    EXPECT_EQ(MakeBattleEventTextKey(12), "battle-events/12");
    // The largest 32-bit number shows that the index is written unsigned: a signed conversion
    // would give -1.
    EXPECT_EQ(MakeBattleEventTextKey(0xFFFFFFFF), "battle-events/4294967295");
}

} // namespace
} // namespace Varnoth
