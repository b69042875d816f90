// The CHD container: header checks, the compressed and uncompressed hunk maps, the metadata chain, and
// reads through the hunk cache and the parallel decoding of whole hunks. Fixtures come from the test
// writer, so every fault can be made on purpose.

#include "core/chd/ChdImage.h"

#include "tests/support/base/FaultyByteSource.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/chd/ChdWriter.h"
#include "tests/support/chd/GatedByteSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = ::Varnoth::Test;
using Test::ChdTag;
using Test::FChdWriter;

using Support::MakeGameLikeContent;

// A source over bytes that counts its reads, so tests can see which hunks were decoded.
using FCountingSource = Support::FFaultyByteSource;

TResult<std::unique_ptr<Chd::FImage>> OpenBytes(FBytes bytes)
{
    return Chd::FImage::Open(std::make_shared<FMemoryByteSource>(std::move(bytes)));
}

// A small valid image: `hunks` zlib hunks of 4,096 bytes of mixed data.
FChdWriter ZlibWriter(std::size_t hunks, std::uint32_t seed = 1)
{
    FChdWriter writer(4096, 2048);
    writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
    for (std::size_t i = 0; i < hunks; ++i)
        writer.AddPacked(0, MakeGameLikeContent(4096, seed + static_cast<std::uint32_t>(i)));
    return writer;
}

std::string ErrorName(const TResult<std::unique_ptr<Chd::FImage>>& result)
{
    return result ? "opened" : std::string(result.ErrorText());
}

// --- Errors
// -------------------------------------------------------------------------------------------------

TEST(ChdErrorText, EveryCodeHasItsText)
{
    const std::vector<std::pair<EChdError, std::string>> texts = {
        {EChdError::ReadFailed, "the CHD cannot be read"},
        {EChdError::NotChd, "a damaged CHD: what it says of itself does not hold"},
        {EChdError::OldVersion, "a CHD of an old version (chdman's copy command makes a new one of it)"},
        {EChdError::UnknownCodec, "a CHD packed in a way the game cannot unpack"},
        {EChdError::NeedsParent,
         "a CHD that holds only its differences from another CHD, where the game needs a whole one"},
        {EChdError::Truncated, "the CHD ends too soon: still being copied, or a copy cut short"},
        {EChdError::Contradictory, "a damaged CHD: what it says of itself does not hold"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(ChdErrorText(code), text) << static_cast<int>(code);
}

struct FOpenCase
{
    const char* Name;
    std::function<FBytes()> Make;
    EChdError Expected;
    std::string Cause = {}; // what follows the code's text and a colon
};

// The refusal carries its code, and its message is the code's text with the cause behind a colon.
void ExpectRefusal(const TResult<std::unique_ptr<Chd::FImage>>& result, const FOpenCase& c)
{
    ASSERT_FALSE(result) << c.Name;
    EXPECT_EQ(ChdErrorCode(result.Error()), c.Expected) << c.Name;
    EXPECT_EQ(result.ErrorText(), JoinText(ChdErrorText(c.Expected), ": ", c.Cause)) << c.Name;
}

TEST(ChdImageOpen, RefusesEachFaultWithItsCode)
{
    const auto header = [](auto change)
    {
        return [change]
        {
            FChdWriter writer = ZlibWriter(2);
            change(writer);
            return writer.Build();
        };
    };
    const std::vector<FOpenCase> cases = {
        {"shorter than 16 bytes", [] { return Support::ToBytes("MComprHD"); }, EChdError::NotChd,
         "the file is 8 bytes long, too short for a CHD header"},
        {"wrong magic",
         []
         {
             FBytes bytes = ZlibWriter(1).Build();
             bytes[0] = 'X';
             return bytes;
         },
         EChdError::NotChd, "the file does not begin with MComprHD"},
        {"version 4", [] { return Support::MakeChdVersion4Header(4096, 8192); }, EChdError::OldVersion,
         "the header says version 4"},
        {"version 6", header([](FChdWriter& w) { w.Version = 6; }), EChdError::OldVersion,
         "the header says version 6"},
        {"header length 100", header([](FChdWriter& w) { w.HeaderLength = 100; }), EChdError::Contradictory,
         "the header length is 100, not 124"},
        {"header cut after 60 bytes",
         []
         {
             FBytes bytes = ZlibWriter(1).Build();
             bytes.resize(60);
             return bytes;
         },
         EChdError::Truncated, "the file is 60 bytes long, shorter than its 124-byte header"},
        {"hunk size 0",
         []
         {
             FChdWriter writer(0, 2048);
             return writer.Build();
         },
         EChdError::Contradictory, "the hunk size 0 lies outside 1 to 16777215"},
        {"hunk size of 16 MiB",
         []
         {
             FChdWriter writer(16777216, 2048);
             writer.LogicalSize = 16777216;
             return writer.Build();
         },
         EChdError::Contradictory, "the hunk size 16777216 lies outside 1 to 16777215"},
        {"unit size 0",
         []
         {
             FChdWriter writer(4096, 0);
             return writer.Build();
         },
         EChdError::Contradictory, "the unit size 0 does not divide the hunk size 4096"},
        {"hunk size not a multiple of the unit",
         []
         {
             FChdWriter writer(4096, 2448);
             return writer.Build();
         },
         EChdError::Contradictory, "the unit size 2448 does not divide the hunk size 4096"},
        {"2^32 - 1 hunks", header([](FChdWriter& w) { w.LogicalSize = std::uint64_t{4096} * 0xFFFFFFFFu; }),
         EChdError::Contradictory,
         "the logical size 17592186040320 passes the 8589934592 bytes of the largest disc"},
        {"a logical size beyond any disc",
         header([](FChdWriter& w) { w.LogicalSize = std::uint64_t{9} << 30; }), EChdError::Contradictory,
         "the logical size 9663676416 passes the 8589934592 bytes of the largest disc"},
        {"millions of hunks",
         []
         {
             FChdWriter writer(1024, 1024); // 2^22 + 1 hunks, within 8 GiB
             writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
             writer.LogicalSize = ((std::uint64_t{1} << 22) + 1) * 1024;
             return writer.Build();
         },
         EChdError::Contradictory,
         "the logical size 4294968320 makes 4194305 hunks of 1024 bytes, more than the 4194304 of the "
         "largest disc"},
        {"unknown codec tag", header([](FChdWriter& w) { w.Codecs[2] = ChdTag("avhu"); }),
         EChdError::UnknownCodec, "codec slot 2 holds the tag avhu"},
        {"unknown codec tag of no letters", header([](FChdWriter& w) { w.Codecs[1] = 0x00FF0102; }),
         EChdError::UnknownCodec, "codec slot 1 holds the tag 0x00ff0102"},
        {"parent digest", header([](FChdWriter& w) { w.ParentSha1[19] = 1; }), EChdError::NeedsParent,
         "the header names a parent CHD"},
    };
    for (const FOpenCase& c : cases)
        ExpectRefusal(OpenBytes(c.Make()), c);
}

TEST(ChdImageOpen, MillionsOfHunksAreRefusedBeforeTheMapIsRead)
{
    // 2^22 + 1 hunks of 1,024 bytes would cost the map nothing but runs: refused from the header alone,
    // even with no map behind it.
    FChdWriter writer(1024, 1024);
    writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
    writer.LogicalSize = ((std::uint64_t{1} << 22) + 1) * 1024;
    const FBytes file = writer.Build();
    const auto header = Chd::FImage::ReadHeader(FMemoryByteSource(file));
    ASSERT_FALSE(header);
    EXPECT_EQ(ChdErrorCode(header.Error()), EChdError::Contradictory);

    // Exactly 2^22 hunks pass the header, and the empty map then fails on its own.
    writer.LogicalSize = (std::uint64_t{1} << 22) * 1024;
    EXPECT_TRUE(Chd::FImage::ReadHeader(FMemoryByteSource(writer.Build())));
}

TEST(ChdImageOpen, ParentDigestIsRefusedBeforeTheMap)
{
    // A parent digest and a map that is cut short: the parent decides.
    FChdWriter writer = ZlibWriter(3);
    writer.ParentSha1[0] = 0xAB;
    FBytes file = writer.Build();
    file.resize(200);
    const auto result = OpenBytes(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::NeedsParent);
}

TEST(ChdImageOpen, ReadFailuresOfTheSourceAreCode0)
{
    // A source that claims more bytes than it can deliver.
    const FBytes file = ZlibWriter(2).Build();
    for (const std::uint64_t goodUpTo :
         {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{130}, file.size() - 20})
    {
        auto source = std::make_shared<Support::FFaultyByteSource>(file);
        source->FailRange(goodUpTo, ~std::uint64_t{0});
        const auto result = Chd::FImage::Open(source);
        ASSERT_FALSE(result) << goodUpTo;
        EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::ReadFailed) << goodUpTo;
        // The source's own error follows the code's text.
        EXPECT_TRUE(result.Error().What().starts_with("the CHD cannot be read: ")) << result.ErrorText();
        EXPECT_TRUE(result.Error().What().ends_with(" cannot be read: Input/output error"))
            << result.ErrorText();
    }
}

// --- Compressed map
// ------------------------------------------------------------------------------------------

TEST(ChdCompressedMap, ReadsEveryKindOfHunk)
{
    FChdWriter writer(4096, 2048);
    writer.Codecs = {ChdTag("zlib"), ChdTag("lzma"), ChdTag("zstd"), ChdTag("flac")};
    writer.AddPacked(0, MakeGameLikeContent(4096, 1)); // 0
    writer.AddPacked(1, MakeGameLikeContent(4096, 2)); // 1
    writer.AddStored(MakeGameLikeContent(4096, 3));    // 2
    writer.AddPacked(2, MakeGameLikeContent(4096, 4)); // 3
    writer.AddCopy(1);                                 // 4: copy of 1
    writer.AddNextCopy();                              // 5: copy of 2
    writer.AddSameCopy();                              // 6: copy of 2 again
    writer.AddCopy(4);                                 // 7: a copy of a copy reads hunk 1
    writer.AddPacked(3, MakeGameLikeContent(4096, 5)); // 8
    writer.LogicalSize = 9 * 4096 - 100;               // the last hunk is partly beyond the logical size
    const auto opened = OpenBytes(writer.Build());
    ASSERT_TRUE(opened) << ErrorName(opened);
    Chd::FImage& image = *opened.Value();
    EXPECT_EQ(image.HunkCount(), 9u);
    EXPECT_EQ(image.MapEntries()[7].Kind(), FChdMapEntry::Copy);
    EXPECT_EQ(image.MapEntries()[7].Offset(), 1u);
    EXPECT_EQ(image.MapEntries()[2].Kind(), FChdMapEntry::Stored);

    const FBytes expected = writer.LogicalData();
    FBytes all(expected.size());
    ASSERT_EQ(image.Read(0, all).ErrorText(), "");
    EXPECT_EQ(all, expected);
}

TEST(ChdCompressedMap, RunsOfOneKindAreUnfolded)
{
    // 300 hunks: a long run of stored hunks, short runs, and copies, each with and without run codes.
    for (const bool runs : {true, false})
    {
        FChdWriter writer(512, 512);
        writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
        writer.UseRuns = runs;
        for (int i = 0; i < 280; ++i)
            writer.AddStored(MakeGameLikeContent(512, static_cast<std::uint32_t>(i)));
        for (int i = 0; i < 5; ++i)
            writer.AddPacked(0, MakeGameLikeContent(512, static_cast<std::uint32_t>(1000 + i)));
        writer.AddCopy(10);
        for (int i = 0; i < 14; ++i)
            writer.AddNextCopy();
        const auto opened = OpenBytes(writer.Build());
        ASSERT_TRUE(opened) << runs << " " << ErrorName(opened);
        const FBytes expected = writer.LogicalData();
        FBytes all(expected.size());
        ASSERT_EQ(opened.Value()->Read(0, all).ErrorText(), "");
        EXPECT_EQ(all, expected) << runs;
    }
}

TEST(ChdCompressedMap, RefusesEachFaultWithItsCode)
{
    const auto make = [](auto build)
    {
        return [build]
        {
            FChdWriter writer(4096, 2048);
            writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
            build(writer);
            return writer.Build();
        };
    };
    const std::vector<FOpenCase> cases = {
        {"map CRC does not match",
         make(
             [](FChdWriter& w)
             {
                 w.AddPacked(0, MakeGameLikeContent(4096, 1));
                 w.AddStored(MakeGameLikeContent(4096, 2));
                 w.CorruptMapCrc = true;
             }),
         EChdError::Contradictory, "the map's CRC is 0xaa0c, where its header says 0xf056"},
        {"copy of the current hunk",
         make(
             [](FChdWriter& w)
             {
                 w.AddStored(MakeGameLikeContent(4096, 1));
                 w.AddCopy(1);
             }),
         EChdError::Contradictory, "hunk 1 copies hunk 1, which does not come before it"},
        {"copy of a later hunk",
         make(
             [](FChdWriter& w)
             {
                 w.AddCopy(2);
                 w.AddStored(MakeGameLikeContent(4096, 1));
                 w.AddStored(MakeGameLikeContent(4096, 2));
             }),
         EChdError::Contradictory, "hunk 0 copies hunk 2, which does not come before it"},
        {"next copy as the first hunk", make([](FChdWriter& w) { w.AddNextCopy(); }),
         EChdError::Contradictory, "hunk 0 copies hunk 1, which does not come before it"},
        {"same copy before any copy", make([](FChdWriter& w) { w.AddSameCopy(); }), EChdError::Contradictory,
         "hunk 0 copies hunk 0, which does not come before it"},
        {"codec kind 2 with an empty slot 2",
         make(
             [](FChdWriter& w)
             {
                 w.AddStored(MakeGameLikeContent(4096, 1));
                 w.AddCompressed(2, Support::DeflateRaw(MakeGameLikeContent(4096, 2)),
                                 MakeGameLikeContent(4096, 2));
             }),
         EChdError::Contradictory, "hunk 1 is packed with codec slot 2, which is empty"},
        {"parent copy",
         make(
             [](FChdWriter& w)
             {
                 w.AddStored(MakeGameLikeContent(4096, 1));
                 w.AddMapKind(6, 5, 8);
             }),
         EChdError::NeedsParent, "hunk 1 refers to the parent CHD"},
        {"parent self reference", make([](FChdWriter& w) { w.AddMapKind(11); }), EChdError::NeedsParent,
         "hunk 0 refers to the parent CHD"},
        {"parent last reference", make([](FChdWriter& w) { w.AddMapKind(13); }), EChdError::NeedsParent,
         "hunk 0 refers to the parent CHD"},
        {"parent reference after the hunk that is read",
         make(
             [](FChdWriter& w)
             {
                 w.AddStored(MakeGameLikeContent(4096, 1));
                 w.AddStored(MakeGameLikeContent(4096, 2));
                 w.AddMapKind(12);
             }),
         EChdError::NeedsParent, "hunk 2 refers to the parent CHD"},
        {"undefined kind 14", make([](FChdWriter& w) { w.AddMapKind(14); }), EChdError::Contradictory,
         "hunk 0 has the kind 14, which the map does not define"},
        {"undefined kind 15", make([](FChdWriter& w) { w.AddMapKind(15); }), EChdError::Contradictory,
         "hunk 0 has the kind 15, which the map does not define"},
        {"length bits above 24",
         make(
             [](FChdWriter& w)
             {
                 w.AddPacked(0, MakeGameLikeContent(4096, 1));
                 w.LengthBits = 25;
             }),
         EChdError::Contradictory, "the map's length fields are 25 bits wide, more than 24"},
        {"self bits above 32",
         make(
             [](FChdWriter& w)
             {
                 w.AddStored(MakeGameLikeContent(4096, 1));
                 w.SelfBits = 33;
             }),
         EChdError::Contradictory, "the map's copy fields are 33 bits wide, more than 32"},
    };
    for (const FOpenCase& c : cases)
        ExpectRefusal(OpenBytes(c.Make()), c);
}

TEST(ChdCompressedMap, TruncatedFilesAreCode5)
{
    const FBytes file = ZlibWriter(3).Build();
    const std::uint64_t mapOffset = LoadU64Be(file.data() + 40);
    // Inside the map header, and inside the map's bit stream: the cause names the part and where the file
    // ends.
    const std::string soon = std::string(ChdErrorText(EChdError::Truncated)) + ": ";
    const std::vector<std::pair<std::uint64_t, std::string>> cuts = {
        {mapOffset + 8, JoinText(soon, "the map header (bytes ", mapOffset, " to ", mapOffset + 15,
                                 ") reaches past the end of the file at byte ", mapOffset + 8)},
        {file.size() - 1,
         JoinText(soon, "the map's bit stream (bytes ", mapOffset + 16, " to ", file.size() - 1,
                  ") reaches past the end of the file at byte ", file.size() - 1)},
    };
    for (const auto& [cut, text] : cuts)
    {
        const auto result = OpenBytes(FBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
        ASSERT_FALSE(result) << cut;
        EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::Truncated) << cut;
        EXPECT_EQ(result.ErrorText(), text) << cut;
    }
}

TEST(ChdCompressedMap, HunkDataMustLieInTheFile)
{
    // Move the first hunk's offset in the map header so far that the hunks' data would pass the end.
    FBytes file = ZlibWriter(3).Build();
    const std::uint64_t mapOffset = LoadU64Be(file.data() + 40);
    StoreU16Be(file.data() + mapOffset + 4, 0);
    StoreU32Be(file.data() + mapOffset + 6, static_cast<std::uint32_t>(file.size() - 10));
    const auto result = OpenBytes(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::Truncated);
    const std::uint64_t length = Chd::FImage::Open(std::make_shared<FMemoryByteSource>(ZlibWriter(3).Build()))
                                     .Value()
                                     ->MapEntries()[0]
                                     .Length();
    EXPECT_EQ(result.ErrorText(), JoinText(ChdErrorText(EChdError::Truncated), ": hunk 0 (bytes ",
                                           file.size() - 10, " to ", file.size() - 11 + length,
                                           ") reaches past the end of the file at byte ", file.size()));
}

TEST(ChdCompressedMap, ZeroBitsPastTheStreamDoNotMakeHunks)
{
    // A map stream of only the tree: every kind after it would come from zero bits (kind 0, length 0).
    FChdWriter writer(2048, 2048);
    writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
    writer.LogicalSize = std::uint64_t{2048} * 1000;
    FBytes file = writer.Build();
    const auto result = OpenBytes(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::Contradictory);
    EXPECT_EQ(result.Error().What().rfind(std::string(ChdErrorText(EChdError::Contradictory)) +
                                              ": the map's bit stream ends at the kind of hunk ",
                                          0),
              0u)
        << result.ErrorText();
}

TEST(ChdCompressedMap, AStreamTooShortForItsHunksIsRefusedBeforeTheirKindsAreKept)
{
    // A million hunks claimed by a header over a map stream of two bytes: even if every bit began a run of
    // the longest kind, the stream could not code them, so no kind is kept for any of them.
    FChdWriter writer(2048, 2048);
    writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
    writer.LogicalSize = std::uint64_t{2048} * 1000000;
    const auto result = OpenBytes(writer.Build());
    ASSERT_FALSE(result);
    EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::Contradictory);
    EXPECT_EQ(result.ErrorText(),
              std::string(ChdErrorText(EChdError::Contradictory)) +
                  ": the map's 2 bytes of bit stream cannot code the kinds of 1000000 hunks");

    // The longest runs of copies, though, let a short stream stand for many hunks: 40,000 copies of one
    // hunk take a few hundred bytes of map and open.
    FChdWriter copies(2048, 2048);
    copies.Codecs = {ChdTag("zlib"), 0, 0, 0};
    copies.AddStored(FBytes(2048, 7));
    copies.AddCopy(0);
    for (int i = 2; i < 40000; ++i)
        copies.AddSameCopy();
    const FBytes file = copies.Build();
    EXPECT_LT(file.size(), 2048u + 1024u);
    const auto opened = OpenBytes(file);
    ASSERT_TRUE(opened) << opened.ErrorText();
    EXPECT_EQ(opened.Value()->HunkCount(), 40000u);
}

// --- Uncompressed map
// ----------------------------------------------------------------------------------------

TEST(ChdUncompressedMap, StoredHunksAndHunksNeverWritten)
{
    FChdWriter writer(4096, 2048);
    writer.UncompressedMap = true;
    writer.AddStored(MakeGameLikeContent(4096, 1));
    writer.AddZeros();
    writer.AddStored(MakeGameLikeContent(4096, 3));
    const auto opened = OpenBytes(writer.Build());
    ASSERT_TRUE(opened) << ErrorName(opened);
    EXPECT_EQ(opened.Value()->MapEntries()[1].Kind(), FChdMapEntry::Zeros);
    EXPECT_EQ(opened.Value()->MapEntries()[0].Kind(), FChdMapEntry::StoredRaw);
    const FBytes expected = writer.LogicalData();
    FBytes all(expected.size(), 0xCC);
    ASSERT_EQ(opened.Value()->Read(0, all).ErrorText(), "");
    EXPECT_EQ(all, expected);
}

TEST(ChdUncompressedMap, HunkPastTheEndOfTheFileIsCode5)
{
    FChdWriter writer(4096, 2048);
    writer.UncompressedMap = true;
    writer.AddStored(MakeGameLikeContent(4096, 1));
    writer.AddStored(MakeGameLikeContent(4096, 2));
    FBytes file = writer.Build();
    file.resize(file.size() - 1);
    auto result = OpenBytes(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::Truncated);

    // A hunk number whose hunk lies far beyond the file (a product that 32 bits could not hold).
    file = writer.Build();
    StoreU32Be(file.data() + 124, 0xFFFFFFFFu);
    result = OpenBytes(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::Truncated);

    // A map that would reach past the file.
    FChdWriter big(4096, 2048);
    big.UncompressedMap = true;
    big.LogicalSize = 4096 * 1000;
    result = OpenBytes(big.Build());
    ASSERT_FALSE(result);
    EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::Truncated);
}

// --- Metadata
// ------------------------------------------------------------------------------------------------

TEST(ChdMetadata, EntriesAreReadInChainOrder)
{
    FChdWriter writer = ZlibWriter(1);
    writer.AddMetadataText(ChdTag("CHT2"), "TRACK:1 TYPE:MODE1 FRAMES:10");
    writer.AddMetadata(ChdTag("GDDD"), Support::ToBytes("CYLS:10,HEADS:2"), 0x01);
    writer.AddMetadata(ChdTag("EMPT"), FBytes{});
    const auto opened = OpenBytes(writer.Build());
    ASSERT_TRUE(opened) << ErrorName(opened);
    const auto& metadata = opened.Value()->Metadata();
    ASSERT_EQ(metadata.size(), 3u);
    EXPECT_EQ(metadata[0].Tag, ChdTag("CHT2"));
    EXPECT_EQ(metadata[0].Data.size(), 29u);
    EXPECT_EQ(metadata[1].Tag, ChdTag("GDDD"));
    EXPECT_EQ(metadata[1].Flags, 1);
    EXPECT_EQ(metadata[1].Data, Support::ToBytes("CYLS:10,HEADS:2"));
    EXPECT_TRUE(metadata[2].Data.empty());
}

TEST(ChdMetadata, ALoopStopsAtTheFirstOffsetSeenTwice)
{
    // The last entry points back at the first: the chain would run forever.
    FChdWriter writer = ZlibWriter(1);
    writer.AddMetadataText(ChdTag("CHT2"), "TRACK:1 TYPE:MODE1 FRAMES:10");
    writer.AddMetadataText(ChdTag("CHT2"), "TRACK:2 TYPE:MODE1 FRAMES:10");
    writer.LinkMetadata(1, 0);
    auto source = std::make_shared<FCountingSource>(writer.Build());
    const auto result = Chd::FImage::Open(source);
    ASSERT_FALSE(result);
    EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::Contradictory);
    // A handful of reads, not 4,096 entries' worth.
    EXPECT_LT(source->TakeReads(), 20u);

    // An entry that points at itself.
    FChdWriter self = ZlibWriter(1);
    self.AddMetadataText(ChdTag("CHT2"), "TRACK:1 TYPE:MODE1 FRAMES:10");
    self.LinkMetadata(0, 0);
    const auto selfResult = OpenBytes(self.Build());
    ASSERT_FALSE(selfResult);
    EXPECT_EQ(ChdErrorCode(selfResult.Error()), EChdError::Contradictory);
}

TEST(ChdMetadata, ChainReadsNoMoreThanTheFileHolds)
{
    // Entries that overlap: each entry's next pointer is one byte further into a long entry, so every
    // offset is new, but together they would read the big entry's bytes over and over.
    FChdWriter writer = ZlibWriter(1);
    writer.AddMetadata(ChdTag("BIGD"), FBytes(60000, 0));
    FBytes file = writer.Build();
    const std::uint64_t first = LoadU64Be(file.data() + 48);
    // Inside the big entry's data, lay out a chain of 16-byte entry headers, each claiming 59,000 bytes
    // of data and pointing 16 bytes further on.
    for (std::uint64_t i = 0; i < 100; ++i)
    {
        std::uint8_t* entry = file.data() + first + 16 + i * 16;
        StoreU32Be(entry, ChdTag("LOOP"));
        entry[4] = 0;
        entry[5] = static_cast<std::uint8_t>(59000 >> 16);
        StoreU16Be(entry + 6, static_cast<std::uint16_t>(59000 & 0xFFFF));
        StoreU64Be(entry + 8, first + 16 + (i + 1) * 16);
    }
    StoreU64Be(file.data() + first + 8, first + 16);
    const auto result = OpenBytes(file);
    ASSERT_FALSE(result);
    EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::Contradictory);
}

TEST(ChdMetadata, AtMost4096Entries)
{
    for (const std::size_t count : {std::size_t{4096}, std::size_t{4097}})
    {
        FChdWriter writer = ZlibWriter(1);
        for (std::size_t i = 0; i < count; ++i)
            writer.AddMetadata(ChdTag("TINY"), FBytes{});
        const auto result = OpenBytes(writer.Build());
        EXPECT_EQ(result.HasValue(), count == 4096) << count;
        if (!result)
        {
            EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::Contradictory);
        }
    }
}

TEST(ChdMetadata, TruncatedEntriesAreCode5)
{
    FChdWriter writer = ZlibWriter(1);
    writer.AddMetadataText(ChdTag("CHT2"), "TRACK:1 TYPE:MODE1 FRAMES:10");
    const FBytes file = writer.Build();
    for (const std::uint64_t cut : {std::uint64_t{1}, std::uint64_t{25}})
    {
        const auto result = OpenBytes(FBytes(file.begin(), file.end() - static_cast<std::ptrdiff_t>(cut)));
        ASSERT_FALSE(result) << cut;
        EXPECT_EQ(ChdErrorCode(result.Error()), EChdError::Truncated) << cut;
    }
}

// --- Reads and the hunk cache -----------------------------------------------------------------------------

TEST(ChdImageRead, BoundsAndEmptyReads)
{
    FChdWriter writer = ZlibWriter(2);
    writer.LogicalSize = 8000;
    const auto opened = OpenBytes(writer.Build());
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    FBytes none;
    EXPECT_EQ(image.Read(8000, none).ErrorText(), "");
    EXPECT_EQ(image.Read(8001, none).ErrorText(), "byte 8001 lies past the end at byte 8000");
    FBytes one(1);
    EXPECT_EQ(image.Read(7999, one).ErrorText(), "");
    EXPECT_EQ(image.Read(8000, one).ErrorText(), "byte 8000 lies past the end at byte 8000");
    FBytes tooMany(8001);
    EXPECT_EQ(image.Read(0, tooMany).ErrorText(), "bytes 0 to 8000 reach past the end at byte 8000");
    EXPECT_EQ(image.Read(~std::uint64_t{0}, one).ErrorText(),
              "byte 18446744073709551615 lies past the end at byte 8000");
}

TEST(ChdImageRead, CacheKeepsTheFourLastHunks)
{
    FChdWriter writer = ZlibWriter(6);
    auto source = std::make_shared<FCountingSource>(writer.Build());
    const auto opened = Chd::FImage::Open(source);
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    // Only the reads below decode: nothing is decoded ahead of them.
    image.SetReadAhead(false);
    const FBytes expected = writer.LogicalData();
    source->TakeReads();

    const auto readAt = [&](std::uint64_t offset, std::size_t length)
    {
        FBytes bytes(length);
        EXPECT_EQ(image.Read(offset, bytes).ErrorText(), "");
        EXPECT_TRUE(
            std::equal(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset)))
            << offset;
    };
    // 3 bytes across hunks 0 and 1: two decodings, two cache entries.
    readAt(4095, 3);
    EXPECT_EQ(source->TakeReads(), 2u);
    readAt(10, 100);
    readAt(4096 + 10, 100);
    EXPECT_EQ(source->TakeReads(), 0u);
    // Hunks 2 and 3 fill the cache; hunk 4 evicts the least recently used, hunk 0.
    readAt(2 * 4096 + 1, 1);
    readAt(3 * 4096 + 1, 1);
    EXPECT_EQ(source->TakeReads(), 2u);
    readAt(4 * 4096 + 1, 1);
    EXPECT_EQ(source->TakeReads(), 1u);
    readAt(4096 + 1, 1);
    readAt(2 * 4096 + 1, 1);
    readAt(3 * 4096 + 1, 1);
    readAt(4 * 4096 + 1, 1);
    EXPECT_EQ(source->TakeReads(), 0u);
    readAt(1, 1);
    EXPECT_EQ(source->TakeReads(), 1u);
}

TEST(ChdImageRead, WholeHunksBypassTheCacheButUseIt)
{
    FChdWriter writer = ZlibWriter(4);
    auto source = std::make_shared<FCountingSource>(writer.Build());
    const auto opened = Chd::FImage::Open(source);
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    // Only the reads below decode: nothing is decoded ahead of them.
    image.SetReadAhead(false);
    const FBytes expected = writer.LogicalData();
    source->TakeReads();

    FBytes bytes(1);
    ASSERT_EQ(image.Read(4096 + 5, bytes).ErrorText(), ""); // hunk 1 into the cache
    EXPECT_EQ(source->TakeReads(), 1u);
    FBytes all(4 * 4096);
    ASSERT_EQ(image.Read(0, all).ErrorText(), ""); // hunk 1 from the cache, 0, 2 and 3 decoded
    EXPECT_EQ(all, expected);
    EXPECT_EQ(source->TakeReads(), 3u);
    ASSERT_EQ(image.Read(2 * 4096 + 5, bytes).ErrorText(), ""); // whole-hunk reads left the cache alone
    EXPECT_EQ(source->TakeReads(), 1u);
}

TEST(ChdImageRead, DamagedHunkFailsAndIsNotCached)
{
    FChdWriter writer = ZlibWriter(3);
    auto source = std::make_shared<FCountingSource>(writer.Build());
    const auto opened = Chd::FImage::Open(source);
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    // The file changes under the image: nothing may read it meanwhile.
    image.SetReadAhead(false);
    const FBytes expected = writer.LogicalData();

    // Damage hunk 1's packed bytes after opening: the CRC or the codec catches it.
    const std::uint64_t offset = image.MapEntries()[1].Offset();
    FBytes& bytes = source->MutableBytes();
    const FBytes saved(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + 40));
    for (std::uint64_t i = 10; i < 40; ++i)
        bytes[offset + i] ^= 0x5A;
    FBytes piece(10);
    const FOptionalError damaged = image.Read(4096 + 100, piece);
    ASSERT_TRUE(damaged);
    EXPECT_TRUE(damaged->What().starts_with("hunk 1 (")) << damaged->What();
    FBytes all(3 * 4096);
    EXPECT_EQ(image.Read(0, all), damaged);
    EXPECT_EQ(image.Read(0, FMutableByteSpan(piece)).ErrorText(), "") << "other hunks still read";

    // Mended, the hunk reads: the failure was not kept in the cache.
    std::copy(saved.begin(), saved.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    ASSERT_EQ(image.Read(4096 + 100, piece).ErrorText(), "");
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), expected.begin() + 4096 + 100));
}

TEST(ChdImageRead, StoredHunkWithAWrongCrcFails)
{
    FChdWriter writer(4096, 2048);
    writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
    writer.AddStored(MakeGameLikeContent(4096, 1));
    FBytes file = writer.Build();
    file[124 + 50] ^= 1;
    const auto opened = OpenBytes(file);
    ASSERT_TRUE(opened);
    FBytes all(4096);
    const std::uint16_t wanted = opened.Value()->MapEntries()[0].Crc;
    FBytes damaged = MakeGameLikeContent(4096, 1);
    damaged[50] ^= 1;
    char crcs[64];
    std::snprintf(crcs, sizeof crcs, "0x%04x, where the map says 0x%04x", Support::ReferenceCrc16(damaged),
                  wanted);
    EXPECT_EQ(opened.Value()->Read(0, all).ErrorText(), std::string("hunk 0 fails its CRC check: ") + crcs);
}

TEST(ChdImageRead, HunksOfTheWrongSizeFail)
{
    // A zlib hunk that holds 4,000 bytes in a 4,096-byte hunk, and one that holds 4,200.
    for (const std::size_t packedSize : {std::size_t{4000}, std::size_t{4200}})
    {
        FChdWriter writer(4096, 2048);
        writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
        const FBytes data = MakeGameLikeContent(packedSize, 9);
        FBytes decoded = data;
        decoded.resize(4096, 0);
        writer.AddCompressed(0, Support::DeflateRaw(data), decoded);
        const auto opened = OpenBytes(writer.Build());
        ASSERT_TRUE(opened);
        FBytes all(4096);
        const FChdMapEntry& entry = opened.Value()->MapEntries()[0];
        const std::string text = JoinText("hunk 0 (", entry.Length(), " bytes of zlib at byte ",
                                          entry.Offset(), ") does not unpack");
        EXPECT_EQ(opened.Value()->Read(0, all).ErrorText(), text) << packedSize;
        FChdHunkDecoder decoder;
        EXPECT_EQ(opened.Value()->ReadHunk(0, all, decoder).ErrorText(), text) << packedSize;
    }
}

TEST(ChdImageRead, ReadHunkWantsExactlyOneHunk)
{
    const auto opened = OpenBytes(ZlibWriter(2).Build());
    ASSERT_TRUE(opened);
    FChdHunkDecoder decoder;
    FBytes small(4095);
    FBytes hunk(4096);
    EXPECT_EQ(opened.Value()->ReadHunk(0, small, decoder).ErrorText(),
              "hunk 0 is 4096 bytes long, not the 4095 bytes it is read into");
    EXPECT_EQ(opened.Value()->ReadHunk(2, hunk, decoder).ErrorText(), "hunk 2 lies past the CHD's 2 hunks");
    EXPECT_EQ(opened.Value()->ReadHunk(1, hunk, decoder).ErrorText(), "");
}

TEST(ChdImageRead, WorkerCountFollowsTheBytesOfWholeHunks)
{
    FChdWriter small(19584, 2448);
    small.Codecs = {ChdTag("cdzl"), 0, 0, 0};
    for (int i = 0; i < 3; ++i)
        small.AddStored(FBytes(19584, static_cast<std::uint8_t>(i)));
    const auto opened = OpenBytes(small.Build());
    ASSERT_TRUE(opened);
    const std::uint32_t hardware = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(opened.Value()->WorkerCount(1), 0u);
    EXPECT_EQ(opened.Value()->WorkerCount(3), 0u);
    EXPECT_EQ(opened.Value()->WorkerCount(4), std::min(hardware, 1u));
    EXPECT_EQ(opened.Value()->WorkerCount(8), std::min(hardware, 2u)); // 19,584 x 8 / 65,536 = 2
    EXPECT_EQ(opened.Value()->WorkerCount(100), std::min(hardware, 8u));
}

TEST(ChdImageRead, ParallelReadsOfManyHunksMatchTheData)
{
    FChdWriter writer(4096, 2048);
    writer.Codecs = {ChdTag("zlib"), ChdTag("lzma"), ChdTag("zstd"), 0};
    for (int i = 0; i < 120; ++i)
    {
        if (i % 7 == 3)
            writer.AddCopy(static_cast<std::uint64_t>(i / 2));
        else
            writer.AddPacked(i % 3, MakeGameLikeContent(4096, static_cast<std::uint32_t>(i)));
    }
    const auto opened = OpenBytes(writer.Build());
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    const FBytes expected = writer.LogicalData();
    // Reads of every shape: unaligned, whole hunks, pieces at both ends.
    for (const auto& [offset, length] : std::vector<std::pair<std::uint64_t, std::size_t>>{
             {0, 120 * 4096}, {1, 120 * 4096 - 2}, {4096 * 5 + 17, 4096 * 60}, {4096 * 100, 4096 * 20}})
    {
        FBytes bytes(length);
        ASSERT_EQ(image.Read(offset, bytes).ErrorText(), "") << offset;
        EXPECT_TRUE(
            std::equal(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset)))
            << offset;
    }
    FBytes direct(20 * 4096);
    ASSERT_EQ(image.ReadHunks(30, 20, direct).ErrorText(), "");
    EXPECT_TRUE(std::equal(direct.begin(), direct.end(), expected.begin() + 30 * 4096));
    EXPECT_EQ(image.ReadHunks(110, 11, FMutableByteSpan(direct.data(), 11 * 4096)).ErrorText(),
              "hunks 110 to 120 pass the CHD's 120 hunks");
    EXPECT_EQ(image.ReadHunks(0, 2, FMutableByteSpan(direct.data(), 4096)).ErrorText(),
              "2 hunks of 4096 bytes do not fill the 4096 bytes they are read into");
}

// Copies cost a file no bytes: a few kilobytes can claim the 8 GiB of the largest disc. What such a claim
// costs the reader must stay what the file holds: one hunk's decoding and one cache entry, not one per
// copy.
TEST(ChdImageRead, CopiesThatClaimGigabytesCostOneDecodingOfTheirHunk)
{
    constexpr std::uint32_t HunkBytes = 4 << 20;
    FBytes data(HunkBytes);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i % 251);
    FChdWriter writer(HunkBytes, 2048);
    writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
    writer.AddPacked(0, data);
    writer.AddCopy(0);
    for (std::uint64_t hunk = 2; hunk < Chd::FImage::MaxLogicalSize / HunkBytes; ++hunk)
        writer.AddSameCopy();
    const FBytes file = writer.Build();
    ASSERT_LT(file.size(), 64u * 1024);

    auto source = std::make_shared<FCountingSource>(file);
    const auto opened = Chd::FImage::Open(source);
    ASSERT_TRUE(opened) << opened.ErrorText();
    Chd::FImage& image = *opened.Value();
    ASSERT_EQ(image.LogicalSize(), Chd::FImage::MaxLogicalSize);
    source->TakeReads();

    // Whole hunks that copy a hunk before the read: the first copy is decoded, the rest take its bytes.
    FBytes whole(std::size_t{8} * HunkBytes);
    ASSERT_EQ(image.Read(std::uint64_t{100} * HunkBytes, whole).ErrorText(), "");
    EXPECT_EQ(source->TakeReads(), 1u);
    for (std::size_t hunk = 0; hunk < 8; ++hunk)
        ASSERT_TRUE(std::equal(data.begin(), data.end(),
                               whole.begin() + static_cast<std::ptrdiff_t>(hunk * HunkBytes)))
            << hunk;
    // Whole hunks with the copied hunk among them: it is decoded once.
    ASSERT_EQ(image.Read(0, whole).ErrorText(), "");
    EXPECT_EQ(source->TakeReads(), 1u);

    // Pieces of many copies share the copied hunk's cache entry.
    for (std::uint64_t hunk = 1; hunk < 12; ++hunk)
    {
        std::uint8_t byte = 0;
        ASSERT_EQ(image.Read(hunk * HunkBytes + hunk, std::span(&byte, 1)).ErrorText(), "");
        EXPECT_EQ(byte, data[hunk]);
    }
    std::uint8_t last = 0;
    ASSERT_EQ(image.Read(image.LogicalSize() - 1, std::span(&last, 1)).ErrorText(), "");
    EXPECT_EQ(last, data.back());
    EXPECT_EQ(source->TakeReads(), 1u);
}

TEST(ChdImageRead, ParallelReadOfADamagedHunkFailsWithoutHanging)
{
    FChdWriter writer = ZlibWriter(64);
    FBytes file = writer.Build();
    auto source = std::make_shared<FCountingSource>(file);
    const auto opened = Chd::FImage::Open(source);
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    // Two damaged hunks: whichever thread meets which, the error names the first of the read.
    for (const std::uint32_t hunk : {40u, 13u})
        source->MutableBytes()[image.MapEntries()[hunk].Offset() + 20] ^= 0xFF;
    FBytes all(64 * 4096);
    for (int round = 0; round < 5; ++round)
    {
        const FOptionalError error = image.Read(0, all);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->What().starts_with("hunk 13 (")) << error->What();
    }
}

TEST(ChdImageRead, ThreadsReadOneImageTogether)
{
    FChdWriter writer = ZlibWriter(40);
    const auto opened = OpenBytes(writer.Build());
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    const FBytes expected = writer.LogicalData();
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                std::mt19937 random(static_cast<std::uint32_t>(t));
                for (int i = 0; i < 60; ++i)
                {
                    const std::uint64_t length = 1 + random() % (i % 5 == 0 ? 40000 : 3000);
                    const std::uint64_t offset = random() % (expected.size() - length);
                    FBytes bytes(length);
                    if (image.Read(offset, bytes) ||
                        !std::equal(bytes.begin(), bytes.end(),
                                    expected.begin() + static_cast<std::ptrdiff_t>(offset)))
                        mismatches.fetch_add(1);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// --- Pieces and read-ahead --------------------------------------------------------------------------------

// The sink gets every byte of the read once, whole hunks and pieces alike, copies among them.
TEST(ChdImagePieces, EveryByteOnceWhereverItWasDecoded)
{
    FChdWriter writer(4096, 2048);
    writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
    for (int i = 0; i < 40; ++i)
    {
        if (i % 5 == 4)
            writer.AddCopy(static_cast<std::uint64_t>(i % 3));
        else
            writer.AddPacked(0, MakeGameLikeContent(4096, static_cast<std::uint32_t>(100 + i)));
    }
    const auto opened = OpenBytes(writer.Build());
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    const FBytes expected = writer.LogicalData();
    for (const auto& [offset, length] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
             {0, 40 * 4096}, {5, 3}, {4095, 2}, {4096 * 3 + 7, 4096 * 30}, {4096 * 10, 4096 * 8}, {1, 1}})
    {
        FBytes assembled(length);
        std::vector<int> seen(length, 0);
        std::mutex mutex;
        const FOptionalError error = image.ReadPieces(offset, length,
                                                      [&](std::uint64_t at, FByteSpan bytes)
                                                      {
                                                          const std::lock_guard lock(mutex);
                                                          for (std::size_t i = 0; i < bytes.size(); ++i)
                                                          {
                                                              assembled[at - offset + i] = bytes[i];
                                                              ++seen[at - offset + i];
                                                          }
                                                      });
        ASSERT_EQ(error.ErrorText(), "") << offset;
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; })) << offset;
        EXPECT_TRUE(std::equal(assembled.begin(), assembled.end(),
                               expected.begin() + static_cast<std::ptrdiff_t>(offset)))
            << offset;
    }
    const auto nothing = [](std::uint64_t, FByteSpan) { ADD_FAILURE() << "a piece of nothing"; };
    EXPECT_EQ(image.ReadPieces(40 * 4096, 0, nothing).ErrorText(), "");
    EXPECT_EQ(image.ReadPieces(40 * 4096 - 1, 2, nothing).ErrorText(),
              "bytes 163839 to 163840 reach past the end at byte 163840");
}

// A reader that moves through the image piece by piece finds every hunk after its first decoded ahead;
// nothing is decoded twice, and no more hunks are ahead of it than the window allows.
TEST(ChdReadAhead, SequentialReadersFindTheirHunksDecoded)
{
    FChdWriter writer = ZlibWriter(64);
    auto source = std::make_shared<FCountingSource>(writer.Build());
    const auto opened = Chd::FImage::Open(source);
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    image.SetDecodingThreads(4);
    const FBytes expected = writer.LogicalData();
    source->TakeReads();

    FBytes piece(512);
    for (std::uint64_t offset = 0; offset < expected.size(); offset += piece.size())
    {
        ASSERT_EQ(image.Read(offset, piece).ErrorText(), "") << offset;
        ASSERT_TRUE(
            std::equal(piece.begin(), piece.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset)))
            << offset;
        image.WaitForReadAhead();
        const Chd::FReadAheadCounts counts = image.ReadAheadCounts();
        EXPECT_LE(counts.Queued, offset / 4096 + 1 + image.ReadAheadHunks()) << offset;
    }
    const Chd::FReadAheadCounts counts = image.ReadAheadCounts();
    EXPECT_EQ(counts.Used, 63u);
    EXPECT_EQ(counts.Decoded, 63u);
    EXPECT_EQ(counts.Cancelled + counts.Dropped + counts.Failed, 0u);
    EXPECT_EQ(source->TakeReads(), 64u) << "each hunk read from the file once";
}

// Reads of whole hunks in a row (a file read in large reads) have the next ones decoded while the caller
// uses the last.
TEST(ChdReadAhead, LongReadsInARowAreDecodedAhead)
{
    FChdWriter writer = ZlibWriter(96);
    const auto opened = OpenBytes(writer.Build());
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    image.SetDecodingThreads(4);
    const FBytes expected = writer.LogicalData();
    FBytes chunk(8 * 4096 + 100);
    for (std::uint64_t offset = 0; offset + chunk.size() <= expected.size(); offset += chunk.size())
    {
        ASSERT_EQ(image.Read(offset, chunk).ErrorText(), "") << offset;
        ASSERT_TRUE(
            std::equal(chunk.begin(), chunk.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset)))
            << offset;
        image.WaitForReadAhead();
    }
    EXPECT_GT(image.ReadAheadCounts().Used, 40u);
}

// Reads here and there decode nothing ahead: a random reader costs what it did.
TEST(ChdReadAhead, ReadsHereAndThereDecodeNothingAhead)
{
    FChdWriter writer = ZlibWriter(64);
    const auto opened = OpenBytes(writer.Build());
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    image.SetDecodingThreads(4);
    FBytes piece(100);
    for (const std::uint64_t hunk : {0u, 40u, 20u, 60u, 5u, 30u, 50u, 10u, 63u, 25u})
    {
        ASSERT_EQ(image.Read(hunk * 4096 + 7, piece).ErrorText(), "") << hunk;
        image.WaitForReadAhead();
    }
    EXPECT_EQ(image.ReadAheadCounts().Queued, 0u);
}

TEST(ChdReadAhead, OffWithOneDecodingThreadOrWhenTurnedOff)
{
    for (const bool oneThread : {true, false})
    {
        FChdWriter writer = ZlibWriter(24);
        auto source = std::make_shared<FCountingSource>(writer.Build());
        const auto opened = Chd::FImage::Open(source);
        ASSERT_TRUE(opened);
        Chd::FImage& image = *opened.Value();
        if (oneThread)
            image.SetDecodingThreads(1);
        else
            image.SetReadAhead(false);
        EXPECT_EQ(image.DecodingThreads(),
                  oneThread ? 1u : std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
        source->TakeReads();
        FBytes piece(1000);
        for (std::uint64_t offset = 0; offset + piece.size() <= 24 * 4096; offset += piece.size())
            ASSERT_EQ(image.Read(offset, piece).ErrorText(), "") << offset;
        image.WaitForReadAhead();
        EXPECT_EQ(image.ReadAheadCounts().Queued, 0u) << oneThread;
        EXPECT_EQ(source->TakeReads(), 24u) << oneThread;
    }
}

// A hunk whose decoding ahead fails is not kept: the read that wants it decodes it itself and reports why,
// as it would have without read-ahead.
TEST(ChdReadAhead, AHunkThatFailsAheadFailsItsOwnRead)
{
    FChdWriter writer = ZlibWriter(16);
    FBytes file = writer.Build();
    const auto plain = OpenBytes(file);
    ASSERT_TRUE(plain);
    file[plain.Value()->MapEntries()[6].Offset() + 20] ^= 0xFF;
    const auto damaged = OpenBytes(file);
    ASSERT_TRUE(damaged);
    Chd::FImage& image = *damaged.Value();
    image.SetDecodingThreads(4);
    FChdHunkDecoder decoder;
    FBytes hunk(4096);
    const FOptionalError expected = image.ReadHunk(6, hunk, decoder);
    ASSERT_TRUE(expected);

    FBytes piece(512);
    for (std::uint64_t offset = 0; offset < 6 * 4096; offset += piece.size())
    {
        ASSERT_EQ(image.Read(offset, piece).ErrorText(), "") << offset;
        image.WaitForReadAhead();
    }
    EXPECT_EQ(image.ReadAheadCounts().Failed, 1u);
    EXPECT_EQ(image.Read(6 * 4096, piece), expected);
    FBytes whole(4 * 4096);
    EXPECT_EQ(image.Read(4 * 4096, whole), expected);
}

// Lets the reads held at a gate through when a test ends, before its image waits for them.
struct FReleaseAtEnd
{
    Support::FGatedByteSource& Source;
    ~FReleaseAtEnd() { Source.Release(); }
};

// A reading thread that reads elsewhere drops what was still queued for it: with the file's reads of
// hunk 14 on held, the one hunk the worker has begun is all that is read.
TEST(ChdReadAhead, AJumpDropsTheHunksStillQueued)
{
    FChdWriter writer = ZlibWriter(64);
    auto source = std::make_shared<Support::FGatedByteSource>(writer.Build());
    const auto opened = Chd::FImage::Open(source);
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    const FReleaseAtEnd release{*source};
    image.SetDecodingThreads(2); // one worker
    source->Hold(image.MapEntries()[14].Offset());
    FBytes piece(100);
    for (std::uint64_t hunk = 0; hunk <= 13; ++hunk)
        ASSERT_EQ(image.Read(hunk * 4096 + 10, piece).ErrorText(), "") << hunk;
    // The one worker decodes the queued hunks in order, so it comes to hunk 14 and waits at the gate.
    source->WaitForHeld(1);
    const Chd::FReadAheadCounts before = image.ReadAheadCounts();
    const std::uint64_t waiting = before.Queued - before.Decoded - before.Cancelled - before.Failed - 1;
    ASSERT_GT(waiting, 0u);
    const std::uint64_t readsBefore = source->Reads();

    // Back to hunk 11, which the cache still holds: a jump, and no read of the file.
    ASSERT_EQ(image.Read(11 * 4096 + 10, piece).ErrorText(), "");
    EXPECT_EQ(image.ReadAheadCounts().Cancelled, before.Cancelled + waiting);
    source->Release();
    image.WaitForReadAhead();
    EXPECT_EQ(source->Reads(), readsBefore) << "no dropped hunk was read";
    EXPECT_EQ(image.ReadAheadCounts().Decoded, before.Decoded + 1);
}

// Closing the image while hunks are being decoded ahead waits for those decodings and drops the queued
// ones: nothing reads the file, or writes into the image, once it is gone.
TEST(ChdReadAhead, ClosingWhileHunksAreDecodedAhead)
{
    FChdWriter writer = ZlibWriter(64);
    auto source = std::make_shared<Support::FGatedByteSource>(writer.Build());
    auto opened = Chd::FImage::Open(source);
    ASSERT_TRUE(opened);
    std::unique_ptr<Chd::FImage> image = std::move(opened).Value();
    const FReleaseAtEnd release{*source};
    image->SetDecodingThreads(4); // three workers
    // A read of the whole image is decoded on all four threads, so that the three workers are there
    // before the gate closes (read-ahead starts the next worker only when more than one hunk is queued).
    FBytes all(64 * 4096);
    ASSERT_EQ(image->ReadHunks(0, 64, all).ErrorText(), "");
    source->Hold(image->MapEntries()[12].Offset());
    FBytes piece(100);
    for (std::uint64_t hunk = 0; hunk <= 11; ++hunk)
        ASSERT_EQ(image->Read(hunk * 4096 + 10, piece).ErrorText(), "") << hunk;
    // Hunks 12 to 23 have been queued, and every hunk before them has been read. A reader wakes only a
    // sleeping watcher, so a worker that went to sleep while the watcher was busy would sleep on; setting
    // the decoding threads wakes every idle worker, and each takes a queued hunk and waits at the gate.
    image->SetDecodingThreads(4);
    source->WaitForHeld(3);

    std::atomic<bool> closed{false};
    std::thread closer(
        [&]
        {
            image.reset();
            closed = true;
        });
    // The two pauses give a faulty close the time to show itself; they decide nothing, for the image
    // cannot close while the gate holds its workers, and once it has closed nothing is left to read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closed.load()) << "the image waits for the decodings it began";
    source->Release();
    closer.join();
    EXPECT_TRUE(closed.load());
    EXPECT_EQ(source->InProgress(), 0u);
    const std::uint64_t reads = source->Reads();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(source->Reads(), reads);
}

// Several readers of one image at once, as the disc scan, the game thread and a movie read one disc:
// readers moving forward, one jumping about, one reading long runs, one opening and closing its own image.
TEST(ChdReadAhead, SeveralReadersAtOnce)
{
    FChdWriter writer(4096, 2048);
    writer.Codecs = {ChdTag("zlib"), ChdTag("lzma"), 0, 0};
    for (int i = 0; i < 160; ++i)
    {
        if (i % 9 == 8)
            writer.AddCopy(static_cast<std::uint64_t>(i / 3));
        else
            writer.AddPacked(i % 2, MakeGameLikeContent(4096, static_cast<std::uint32_t>(i)));
    }
    const FBytes file = writer.Build();
    const auto opened = OpenBytes(file);
    ASSERT_TRUE(opened);
    Chd::FImage& image = *opened.Value();
    const FBytes expected = writer.LogicalData();
    std::atomic<int> mismatches{0};
    const auto check = [&](std::uint64_t offset, FByteSpan bytes)
    {
        if (!std::equal(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset)))
            mismatches.fetch_add(1);
    };
    std::vector<std::thread> threads;
    for (int reader = 0; reader < 3; ++reader)
    {
        threads.emplace_back(
            [&, reader]
            {
                std::mt19937 random(static_cast<std::uint32_t>(reader));
                std::uint64_t offset = static_cast<std::uint64_t>(reader) * 50 * 4096;
                for (int i = 0; i < 300 && offset < expected.size(); ++i)
                {
                    const std::uint64_t length =
                        std::min<std::uint64_t>(1 + random() % 2400, expected.size() - offset);
                    FBytes bytes(length);
                    if (image.Read(offset, bytes))
                        mismatches.fetch_add(1);
                    check(offset, bytes);
                    offset += length + (i % 50 == 49 ? 30000 : 0);
                }
            });
    }
    threads.emplace_back(
        [&]
        {
            std::mt19937 random(7);
            for (int i = 0; i < 200; ++i)
            {
                const std::uint64_t offset = random() % (expected.size() - 2352);
                FBytes bytes(2352);
                if (image.Read(offset, bytes))
                    mismatches.fetch_add(1);
                check(offset, bytes);
            }
        });
    threads.emplace_back(
        [&]
        {
            for (std::uint64_t offset = 0; offset + 20 * 4096 <= expected.size(); offset += 20 * 4096 + 1)
            {
                std::mutex mutex;
                FBytes bytes(20 * 4096);
                const FOptionalError error =
                    image.ReadPieces(offset, bytes.size(),
                                     [&](std::uint64_t at, FByteSpan piece)
                                     {
                                         const std::lock_guard lock(mutex);
                                         std::copy(piece.begin(), piece.end(),
                                                   bytes.begin() + static_cast<std::ptrdiff_t>(at - offset));
                                     });
                if (error)
                    mismatches.fetch_add(1);
                check(offset, bytes);
            }
        });
    threads.emplace_back(
        [&]
        {
            for (int round = 0; round < 10; ++round)
            {
                auto own = OpenBytes(file);
                if (!own)
                {
                    mismatches.fetch_add(1);
                    continue;
                }
                FBytes bytes(3000);
                for (std::uint64_t offset = 0; offset < 12 * 4096; offset += bytes.size())
                {
                    if (own.Value()->Read(offset, bytes))
                        mismatches.fetch_add(1);
                    check(offset, bytes);
                }
                // Closed here, with hunks still being decoded ahead.
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace Varnoth
