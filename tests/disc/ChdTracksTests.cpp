// CD tracks of CHD images: the track metadata text, the track list, the byte view of one track, and the
// disc that OpenChdDisc and OpenDiscImage make of a CHD.

#include "core/chd/ChdImage.h"
#include "core/chd/ChdTracks.h"
#include "core/disc/ChdDisc.h"
#include "core/disc/DiscImage.h"

#include "tests/support/base/CdSector.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/chd/ChdWriter.h"
#include "tests/support/disc/DiscImageBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = ::Varnoth::Test;
using Support::ChdTag;
using Support::FChdWriter;

// A frame in these images is a 2,352-byte sector followed by 96 bytes of subcode. Track reads hand
// out at most the first 2,352 bytes, so the tests step by 2,448 through image data and by 2,352 or
// 2,048 through track data.
constexpr std::size_t Frame = 2448;
// Hunk h holds frames h * 8 to h * 8 + 7. Frame 17, for example, lies in hunk 2, which
// FailingHunkFailsTheRead relies on.
constexpr std::size_t HunkFrames = 8;

// The byte at position `k` of image frame `f`: differs between frames and between neighbours.
std::uint8_t FrameByte(std::uint64_t f, std::uint64_t k)
{
    // The products alone would repeat every 256 positions and every 256 frames once cut to a byte;
    // the two shifted terms break that up, so a read that is off by such a distance still shows.
    // Frame 1 starts with 37, then 37 ^ 11 = 46. The tests compute expected bytes from this
    // function directly, so it must depend on nothing but f and k.
    return static_cast<std::uint8_t>((f * 37) ^ (k * 11) ^ (k >> 7) ^ (f >> 5));
}

struct FTrackSpec
{
    std::string Text; // the metadata entry's text
};

// A CD image of `frames` frames whose contents are FrameByte, packed as cdzl hunks of 8 frames. Frames
// from `distinctFrames` on repeat the last distinct hunk (copies), so a long image stays a small file.
FChdWriter CdWriter(std::uint64_t frames, const std::vector<std::string>& trackTexts,
                    std::uint64_t distinctFrames = 64)
{
    // The unit size is one frame. ReadChdTracks refuses track entries in an image of 2,048-byte
    // units, so this argument is part of what makes the image a CD.
    FChdWriter writer(static_cast<std::uint32_t>(Frame * HunkFrames), static_cast<std::uint32_t>(Frame));
    // AddPacked(0, ...) below names its codec by its place in this list, so cdzl has to stay
    // first.
    writer.Codecs = {ChdTag("cdzl"), 0, 0, 0};
    // Rounds up, because a hunk is written whole: 204 frames need 26 hunks, which have room for
    // 208.
    const std::uint64_t hunks = (frames + HunkFrames - 1) / HunkFrames;
    // With the default of 64, hunks 0 to 7 are distinct. Pass at least 1 for `distinctFrames`,
    // since the copy branch refers to hunk distinct - 1.
    const std::uint64_t distinct = std::min(hunks, (distinctFrames + HunkFrames - 1) / HunkFrames);
    for (std::uint64_t h = 0; h < hunks; ++h)
    {
        if (h < distinct)
        {
            FBytes data(Frame * HunkFrames);
            // Turns a byte index in the hunk into an image frame and a position in it. In hunk 1,
            // i = 2450 is frame 8 + 1 = 9, position 2.
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = FrameByte(h * HunkFrames + i / Frame, i % Frame);
            writer.AddPacked(0, data);
        }
        else if (h == distinct)
        {
            // Only the first copy names its hunk. With 4,200 frames there are 525 hunks: 0 to 7
            // are packed, 8 is a copy of 7, and 9 to 524 take the branch below.
            writer.AddCopy(distinct - 1);
        }
        else
        {
            // Carries no hunk number and leans on the AddCopy entry before it, so the two branches
            // cannot change places.
            writer.AddSameCopy();
        }
    }
    // The exact frame count, not the hunks' capacity: the frames that fill up the last hunk are no
    // part of the image. ReadChdTracks is tested against this limit.
    writer.LogicalSize = frames * Frame;
    // Entries are stored in the order given, which lets a test store its tracks out of order.
    for (const std::string& text : trackTexts)
        writer.AddMetadataText(ChdTag("CHT2"), text);
    return writer;
}

// Builds the file in memory and opens it. A failed open comes back as null and its error is
// dropped, so callers assert the pointer before using it. The result is shared because
// FChdTrackSource takes the image as a shared pointer.
std::shared_ptr<Chd::FImage> OpenWriter(const FChdWriter& writer)
{
    auto opened = Chd::FImage::Open(std::make_shared<FMemoryByteSource>(writer.Build()));
    if (!opened)
        return nullptr;
    return std::shared_ptr<Chd::FImage>(std::move(opened).Value());
}

// --- Track metadata text
// ------------------------------------------------------------------------------------

struct FParseCase
{
    const char* Text;
    // The fields below are expected values even when this is false: a refused text still leaves in
    // the track what was read from it.
    bool Parses;
    std::uint32_t Number = 0;
    EChdTrackType Type = EChdTrackType::Mode1;
    // Stays 0 when no TYPE in the text was recognised, as with "mode1".
    std::uint32_t BytesPerSector = 0;
    std::uint32_t Frames = 0;
    std::uint32_t Pregap = 0;
    // True when PGTYPE starts with V, as in VAUDIO: the pregap's frames are then among the track's
    // own frames.
    bool PregapInData = false;
};

TEST(ParseChdTrackMetadata, Tokens)
{
    using enum EChdTrackType;
    // A repeated key overrides the earlier one, for good or ill: "TRACK:x TRACK:3" parses as 3,
    // while "FRAMES:5 FRAMES:6a" fails and leaves 6. Digits before a bad character are kept for
    // FRAMES ("12x" leaves 12) but not for PREGAP ("12a" leaves 0). An unknown TYPE leaves the
    // type and size as they were, and reading goes on to FRAMES. Words without a colon and doubled
    // spaces are passed over. Numbers must fit 32 bits, so 4294967295 is the largest.
    const std::vector<FParseCase> cases = {
        {"TRACK:1 TYPE:MODE2_RAW SUBTYPE:NONE FRAMES:1000", true, 1, Mode2Raw, 2352, 1000},
        {"TRACK:1 TYPE:MODE2 FRAMES:12x", false, 1, Mode2, 2336, 12},
        {"TRACK:1 TYPE:MODE1 FRAMES:10 PREGAP:", false, 1, Mode1, 2048, 10},
        {"PREGAP: TRACK:1 TYPE:MODE1 FRAMES:10", false},
        {"TRACK:1 TYPE:mode1 FRAMES:10", false, 1, Mode1, 0, 10},
        {"TRACK:2 TYPE:AUDIO FRAMES:10 PREGAP:150 PGTYPE:VAUDIO", true, 2, Audio, 2352, 10, 150, true},
        {"TRACK:2 TYPE:AUDIO FRAMES:10 PREGAP:150 PGTYPE:MODE1", true, 2, Audio, 2352, 10, 150, false},
        {"TRACK:2 TYPE:AUDIO FRAMES:10 PGTYPE:", true, 2, Audio, 2352, 10, 0, false},
        {"TRACK:4294967295 TYPE:MODE1 FRAMES:4294967295", true, 4294967295u, Mode1, 2048, 4294967295u},
        {"TRACK:4294967296 TYPE:MODE1 FRAMES:1", false, 0, Mode1, 2048, 1},
        {"TRACK:x TRACK:3 TYPE:MODE1 FRAMES:1", true, 3, Mode1, 2048, 1},
        {"TRACK:3 TYPE:MODE1 FRAMES:5 FRAMES:6a", false, 3, Mode1, 2048, 6},
        {"TRACK:3 TYPE:BAD TYPE:MODE1 FRAMES:5", true, 3, Mode1, 2048, 5},
        {"TRACK:3 TYPE:MODE1 TYPE:BAD FRAMES:5", false, 3, Mode1, 2048, 5},
        {"TRACK:1  TYPE:MODE1 NOCOLON FRAMES:7 ", true, 1, Mode1, 2048, 7},
        {"TRACK:1 TYPE:MODE1 FRAMES:-1", false, 1, Mode1, 2048, 0},
        {"TRACK:1 TYPE:MODE1 FRAMES:1 PREGAP:-1", false, 1, Mode1, 2048, 1},
        {"TRACK:1 TYPE:MODE1 FRAMES:1 PREGAP:12a", false, 1, Mode1, 2048, 1},
        {"TRACK:1 TYPE:MODE1 FRAMES:1 PREGAP:99999999999", false, 1, Mode1, 2048, 1},
        {"TRACK:1 TYPE:MODE1", false, 1, Mode1, 2048, 0},
        {"", false},
        {"TRACK:1 TYPE:MODE1_RAW FRAMES:1 TRACK:1:2", false, 1, Mode1Raw, 2352, 1},
    };
    for (const FParseCase& c : cases)
    {
        // A new track for each text, so that no field left by one case can satisfy the next.
        FChdTrack track;
        EXPECT_EQ(ParseChdTrackMetadata(c.Text, track), c.Parses) << c.Text;
        // Skips the field checks for refused rows that list no expected values. The row with
        // TRACK:4294967296 is still checked, because it expects 1 frame.
        if (!c.Parses && c.Number == 0 && c.Frames == 0)
            continue;
        EXPECT_EQ(track.Number, c.Number) << c.Text;
        EXPECT_EQ(track.Type, c.Type) << c.Text;
        EXPECT_EQ(track.BytesPerSector, c.BytesPerSector) << c.Text;
        EXPECT_EQ(track.Frames, c.Frames) << c.Text;
        EXPECT_EQ(track.PregapFrames, c.Pregap) << c.Text;
        EXPECT_EQ(track.PregapInData, c.PregapInData) << c.Text;
    }
}

TEST(ParseChdTrackMetadata, TextEndsAtTheFirstZeroByte)
{
    FChdTrack track;
    // The length is passed because a string_view made from the bare literal would itself stop at
    // the zero byte. The bad PREGAP behind the zero would make the parse fail if it were read.
    EXPECT_TRUE(ParseChdTrackMetadata(std::string_view("TRACK:1 TYPE:MODE1 FRAMES:1\0PREGAP:x", 36), track));
    // Here FRAMES lies behind the zero, so a required key is missing. The 29 characters include
    // the literal's own terminator.
    EXPECT_FALSE(ParseChdTrackMetadata(std::string_view("TRACK:1 TYPE:MODE1\0 FRAMES:1", 29), track));
}

TEST(FindChdTrackType, EveryNameOfTheTable)
{
    using enum EChdTrackType;
    const std::vector<std::tuple<const char*, EChdTrackType, std::uint32_t>> names = {
        {"MODE1", Mode1, 2048},
        {"MODE1/2048", Mode1, 2048},
        {"MODE1_RAW", Mode1Raw, 2352},
        {"MODE1/2352", Mode1Raw, 2352},
        {"MODE2", Mode2, 2336},
        {"MODE2/2336", Mode2, 2336},
        {"MODE2_FORM1", Mode2Form1, 2048},
        {"MODE2/2048", Mode2Form1, 2048},
        {"MODE2_FORM2", Mode2Form2, 2324},
        {"MODE2/2324", Mode2Form2, 2324},
        {"MODE2_FORM_MIX", Mode2FormMix, 2336},
        {"MODE2_RAW", Mode2Raw, 2352},
        {"MODE2/2352", Mode2Raw, 2352},
        {"CDI/2352", Mode2Raw, 2352},
        {"AUDIO", Audio, 2352},
    };
    for (const auto& [name, type, bytes] : names)
    {
        // The result pairs the type with the bytes kept of each sector. Several names share one
        // pair, and MODE2 and MODE2_FORM_MIX share a size but not a type.
        const auto found = FindChdTrackType(name);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->first, type) << name;
        EXPECT_EQ(found->second, bytes) << name;
    }
    // Names match whole and with their case: a trailing blank, an extra letter or a size added to
    // AUDIO is enough to miss.
    for (const char* name : {"mode1", "MODE1 ", "AUDIO/2352", "MODE2/2352x", ""})
        EXPECT_FALSE(FindChdTrackType(name)) << name;
}

// --- Track lists
// ---------------------------------------------------------------------------------------------

TEST(ReadChdTracks, SortedByNumberEachOnAMultipleOf4)
{
    // Stored as track 2, then track 1; track 1 has 1,001 frames, so track 2 starts at frame 1,004.
    FChdWriter writer = CdWriter(1004 + 20, {Support::MakeChdTrackText(2, "MODE1_RAW", 20),
                                             Support::MakeChdTrackText(1, "AUDIO", 1001)});
    writer.AddMetadataText(ChdTag("GDDD"), "CYLS:1,HEADS:1,SECS:1,BPS:512"); // not a track
    const auto image = OpenWriter(writer);
    ASSERT_TRUE(image);
    const auto tracks = ReadChdTracks(*image);
    ASSERT_TRUE(tracks);
    ASSERT_EQ(tracks.Value().size(), 2u);
    EXPECT_EQ(tracks.Value()[0].Number, 1u);
    EXPECT_EQ(tracks.Value()[0].FirstFrame, 0u);
    EXPECT_EQ(tracks.Value()[0].Type, EChdTrackType::Audio);
    EXPECT_EQ(tracks.Value()[1].Number, 2u);
    // 1,001 is padded by 3 frames to 1,004. With the 20 frames of track 2 that makes 1,024,
    // exactly the length of the image.
    EXPECT_EQ(tracks.Value()[1].FirstFrame, 1004u);
}

TEST(ReadChdTracks, OldTrackTagIsReadToo)
{
    // The empty list keeps CHT2 entries out, so the track found can only come from the CHTR entry.
    FChdWriter writer = CdWriter(40, {});
    writer.AddMetadataText(ChdTag("CHTR"), "TRACK:1 TYPE:MODE1 SUBTYPE:NONE FRAMES:40");
    const auto image = OpenWriter(writer);
    ASSERT_TRUE(image);
    const auto tracks = ReadChdTracks(*image);
    ASSERT_TRUE(tracks);
    ASSERT_EQ(tracks.Value().size(), 1u);
    EXPECT_EQ(tracks.Value()[0].Frames, 40u);
}

// A missing track list counts as success with an empty vector. It is OpenChdDisc that turns it
// into an error, with the text for a CD that has no data track.
TEST(ReadChdTracks, NoTrackEntriesGiveNoTracks)
{
    const auto image = OpenWriter(CdWriter(16, {}));
    ASSERT_TRUE(image);
    const auto tracks = ReadChdTracks(*image);
    ASSERT_TRUE(tracks);
    EXPECT_TRUE(tracks.Value().empty());
}

TEST(ReadChdTracks, FaultsAreCode6)
{
    // Each case is a function, so its writer is built only when its turn comes. All four images
    // open without error, which places the fault in ReadChdTracks and not in the container.
    const std::vector<std::pair<const char*, std::function<FChdWriter()>>> cases = {
        {"a type in lower case", [] { return CdWriter(16, {"TRACK:1 TYPE:mode1 FRAMES:16"}); }},
        {"frames beyond the image",
         []
         {
             // The padding decides this case: track 1 takes 12 frames, not 10, so track 2 ends at
             // 12 + 5 = 17 of 16. Without padding, 10 + 5 would fit.
             return CdWriter(
                 16, {Support::MakeChdTrackText(1, "MODE1", 10), Support::MakeChdTrackText(2, "MODE1", 5)});
         }},
        {"a stored pregap longer than the track",
         [] { return CdWriter(16, {Support::MakeChdTrackText(1, "MODE1", 10, 11, "VMODE1")}); }},
        {"a track entry in an image of 2,048-byte units",
         []
         {
             FChdWriter writer(4096, 2048);
             writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
             writer.AddStored(FBytes(4096, 1));
             writer.AddMetadataText(ChdTag("CHT2"), Support::MakeChdTrackText(1, "MODE1", 1));
             return writer;
         }},
    };
    for (const auto& [name, make] : cases)
    {
        const auto image = OpenWriter(make());
        ASSERT_TRUE(image) << name;
        const auto tracks = ReadChdTracks(*image);
        ASSERT_FALSE(tracks) << name;
        EXPECT_EQ(ChdErrorCode(tracks.Error()), EChdError::Contradictory) << name;
    }
    // A stored pregap as long as the track, and frames that end exactly at the image's end, are fine.
    const auto image = OpenWriter(CdWriter(16, {Support::MakeChdTrackText(1, "MODE1", 12, 12, "VMODE1"),
                                                Support::MakeChdTrackText(2, "MODE1", 4)}));
    ASSERT_TRUE(image);
    EXPECT_TRUE(ReadChdTracks(*image));
}

// --- Track sources
// -------------------------------------------------------------------------------------------

TEST(ChdTrackSource, HiddenPregapAndSectorData)
{
    // A MODE1 track of 200 frames whose 150-frame pregap is stored in the data, after a 4-frame track.
    FChdWriter writer = CdWriter(204,
                                 {Support::MakeChdTrackText(1, "MODE1_RAW", 4),
                                  Support::MakeChdTrackText(2, "MODE1", 200, 150, "VMODE1")},
                                 208);
    // All 26 hunks are distinct because the writer was given 208 distinct frames. With the default
    // of 64, frame 154 would hold the bytes of frame 58, and the comparisons with FrameByte below
    // would fail.
    const auto image = OpenWriter(writer);
    ASSERT_TRUE(image);
    const auto tracks = ReadChdTracks(*image);
    ASSERT_TRUE(tracks);
    const FChdTrackSource source(image, tracks.Value()[1]);
    // The stored pregap is hidden: 200 - 150 = 50 sectors remain, and offset 0 is the track's
    // frame 150.
    EXPECT_EQ(source.Size(), 50u * 2048);
    FBytes sector(2048);
    // Success is an empty error text. Comparing the text rather than a flag makes a failure print
    // its reason.
    ASSERT_EQ(source.ReadAt(0, sector).ErrorText(), "");
    for (std::size_t k = 0; k < 2048; ++k)
        ASSERT_EQ(sector[k], FrameByte(4 + 150, k)) << k;
    // A read across sectors takes each sector's first 2,048 bytes only.
    FBytes across(100);
    // Offset 6,094 is byte 1,998 of sector 2, so the read takes the last 50 bytes of image frame
    // 156 and the first 50 of frame 157. The 400 bytes between them in the image must not appear.
    ASSERT_EQ(source.ReadAt(2048 * 3 - 50, across).ErrorText(), "");
    for (std::size_t k = 0; k < 100; ++k)
    {
        const std::uint64_t frame = 4 + 150 + 2 + (k >= 50 ? 1 : 0);
        const std::uint64_t position = k >= 50 ? k - 50 : 2048 - 50 + k;
        ASSERT_EQ(across[k], FrameByte(frame, position)) << k;
    }
    // Reading nothing at the very end succeeds; asking for one byte there is an error, not a short
    // read.
    FBytes none;
    EXPECT_EQ(source.ReadAt(source.Size(), none).ErrorText(), "");
    FBytes one(1);
    EXPECT_NE(source.ReadAt(source.Size(), one).ErrorText(), "");
}

TEST(ChdTrackSource, AudioComesOutLittleEndian)
{
    FChdWriter writer = CdWriter(16, {Support::MakeChdTrackText(1, "AUDIO", 16)});
    const auto image = OpenWriter(writer);
    ASSERT_TRUE(image);
    const auto tracks = ReadChdTracks(*image);
    ASSERT_TRUE(tracks);
    const FChdTrackSource source(image, tracks.Value()[0]);
    EXPECT_EQ(source.Size(), 16u * 2352);
    // 4 bytes at offset 1: frame positions 0, 3, 2 and 5.
    FBytes bytes(4);
    // The two bytes of each 16-bit sample are swapped, so output position p comes from frame
    // position p ^ 1. Starting at an odd offset checks that the pairing follows the position in
    // the sector and not the start of the read.
    ASSERT_EQ(source.ReadAt(1, bytes).ErrorText(), "");
    EXPECT_EQ(bytes, (FBytes{FrameByte(0, 0), FrameByte(0, 3), FrameByte(0, 2), FrameByte(0, 5)}));
    // Across a sector boundary the pairs stay within their sector.
    FBytes edge(4);
    // 2,352 is even, so no sample straddles two sectors. Offsets 2,350 and 2,351 come from frame
    // 0, and the next two from the start of frame 1, past the subcode.
    ASSERT_EQ(source.ReadAt(2350, edge).ErrorText(), "");
    EXPECT_EQ(edge, (FBytes{FrameByte(0, 2351), FrameByte(0, 2350), FrameByte(1, 1), FrameByte(1, 0)}));
}

TEST(ChdTrackSource, LongReadsGoInChunksOf2048Frames)
{
    // 4,200 frames (more than two chunks), most of them copies, read whole and in an unaligned piece.
    const std::uint64_t frames = 4200;
    FChdWriter writer =
        CdWriter(frames, {Support::MakeChdTrackText(1, "MODE2_RAW", static_cast<std::uint32_t>(frames))});
    const auto image = OpenWriter(writer);
    ASSERT_TRUE(image);
    const auto tracks = ReadChdTracks(*image);
    ASSERT_TRUE(tracks);
    const FChdTrackSource source(image, tracks.Value()[0]);
    // The expected bytes come from the writer, because frames from 64 on are copies and no longer
    // match FrameByte for their own number.
    const FBytes logical = writer.LogicalData();
    FBytes all(source.Size());
    ASSERT_EQ(source.ReadAt(0, all).ErrorText(), "");
    // The track data is packed at 2,352 bytes a sector while the logical image steps by 2,448, so
    // each frame is compared without its subcode.
    for (std::uint64_t f = 0; f < frames; ++f)
        ASSERT_TRUE(std::equal(all.begin() + static_cast<std::ptrdiff_t>(f * 2352),
                               all.begin() + static_cast<std::ptrdiff_t>((f + 1) * 2352),
                               logical.begin() + static_cast<std::ptrdiff_t>(f * Frame)))
            << f;
    // The piece starts 5 bytes into frame 1,000 and ends in frame 3,100. It touches 2,101 frames,
    // more than one chunk holds, with neither end on a sector boundary.
    FBytes piece(2352 * 2100 + 77);
    ASSERT_EQ(source.ReadAt(2352 * 1000 + 5, piece).ErrorText(), "");
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), all.begin() + 2352 * 1000 + 5));
}

TEST(ChdTrackSource, FailingHunkFailsTheRead)
{
    FChdWriter writer = CdWriter(32, {Support::MakeChdTrackText(1, "MODE1_RAW", 32)});
    FBytes file = writer.Build();
    // This first open serves only to learn from the map where hunk 2 lies in the file.
    auto opened = Chd::FImage::Open(std::make_shared<FMemoryByteSource>(file));
    ASSERT_TRUE(opened);
    // Damage hunk 2's bytes and open again.
    const std::uint64_t offset = opened.Value()->MapEntries()[2].Offset();
    // XOR with 0xFF changes the byte whatever its value was.
    file[offset + 30] ^= 0xFF;
    auto damaged = Chd::FImage::Open(std::make_shared<FMemoryByteSource>(file));
    // Opening still succeeds: damage in a hunk's data comes to light only when that hunk is read.
    ASSERT_TRUE(damaged);
    std::shared_ptr<Chd::FImage> image(std::move(damaged).Value());
    const auto tracks = ReadChdTracks(*image);
    ASSERT_TRUE(tracks);
    const FChdTrackSource source(image, tracks.Value()[0]);
    FBytes sector(2352);
    EXPECT_EQ(source.ReadAt(0, sector).ErrorText(), "");
    // Frame 17 is in hunk 2, which holds frames 16 to 23, whereas frame 0 above is in the intact
    // hunk 0.
    EXPECT_NE(source.ReadAt(2352 * 17, sector).ErrorText(), "");
    FBytes all(source.Size());
    // One bad hunk fails the whole read, even though the other three can be unpacked.
    EXPECT_NE(source.ReadAt(0, all).ErrorText(), "");
}

// --- CHD discs
// -----------------------------------------------------------------------------------------------

TResult<FIso9660> OpenDisc(const FChdWriter& writer)
{
    // Errors pass through unchanged, so the tests can compare their texts.
    return OpenChdDisc(std::make_shared<FMemoryByteSource>(writer.Build()));
}

TEST(OpenChdDisc, FirstDataTrackAfterAudio)
{
    // With padding the tracks start at frames 0, 12 and 32 and end at 40. Track 3 is a readable
    // data track too, so the test also shows that the first one is taken.
    FChdWriter writer = CdWriter(40, {Support::MakeChdTrackText(1, "AUDIO", 10),
                                      Support::MakeChdTrackText(2, "MODE1_RAW", 20),
                                      Support::MakeChdTrackText(3, "MODE1", 8)});
    // The sectors hold only the FrameByte pattern and no ISO 9660 volume, so opening the disc
    // succeeds without one. DiscImageFilesOpenAsChdWhateverTheirName covers reading a volume.
    const auto disc = OpenDisc(writer);
    ASSERT_TRUE(disc) << disc.ErrorText();
    EXPECT_EQ(disc->GetSectorSize(), 2352u);
    EXPECT_EQ(disc->GetFirstSectorOffset(), 0u);
    EXPECT_EQ(disc->GetSource()->Size(), 20u * 2352);
    FBytes sector(2352);
    ASSERT_EQ(disc->GetSource()->ReadAt(0, sector).ErrorText(), "");
    // Offset 0 of the disc's source is the data track's first frame, image frame 12, and not the
    // start of the image.
    for (std::size_t k = 0; k < 2352; ++k)
        ASSERT_EQ(sector[k], FrameByte(12, k)) << k;
}

TEST(OpenChdDisc, DataTrackOf2048Bytes)
{
    const auto disc = OpenDisc(CdWriter(16, {Support::MakeChdTrackText(1, "MODE2_FORM1", 16)}));
    ASSERT_TRUE(disc) << disc.ErrorText();
    EXPECT_EQ(disc->GetSectorSize(), 2048u);
    EXPECT_EQ(disc->GetSource()->Size(), 16u * 2048);
}

TEST(OpenChdDisc, OldTrackEntriesWithSlashTypeNames)
{
    // CHTR entries as older chdman versions wrote them, with the cue sheet's type names, stored out of
    // order: an audio track, then a data track of 2,048 bytes a sector.
    FChdWriter writer = CdWriter(24, {});
    writer.AddMetadataText(ChdTag("CHTR"), "TRACK:2 TYPE:MODE1/2048 SUBTYPE:NONE FRAMES:12");
    writer.AddMetadataText(ChdTag("CHTR"), "TRACK:1 TYPE:AUDIO SUBTYPE:NONE FRAMES:9");
    const auto disc = OpenDisc(writer);
    ASSERT_TRUE(disc) << disc.ErrorText();
    EXPECT_EQ(disc->GetSectorSize(), 2048u);
    EXPECT_EQ(disc->GetSource()->Size(), 12u * 2048);
    FBytes sector(2048);
    // The 9 audio frames are padded to 12, so the data track starts at frame 12, and offset 2,048
    // is its second sector, frame 13.
    ASSERT_EQ(disc->GetSource()->ReadAt(2048, sector).ErrorText(), "");
    for (std::size_t k = 0; k < 2048; ++k)
        ASSERT_EQ(sector[k], FrameByte(12 + 1, k)) << k;
}

TEST(OpenChdDisc, ImageOf2048ByteUnitsIsTheWholeData)
{
    FChdWriter writer(4096, 2048);
    writer.Codecs = {ChdTag("zlib"), 0, 0, 0};
    FBytes data(4096);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 3);
    // The same bytes go in once compressed and once stored, so the read of 8,192 bytes below
    // crosses from one kind of hunk to the other.
    writer.AddPacked(0, data);
    writer.AddStored(data);
    // Track entries are not even looked at.
    writer.AddMetadataText(ChdTag("CHT2"), "TRACK:1 TYPE:nonsense FRAMES:1");
    // ReadChdTracks calls a track entry in such an image contradictory, so this passes only as
    // long as OpenChdDisc decides by the unit size before it asks for tracks.
    const auto disc = OpenDisc(writer);
    ASSERT_TRUE(disc) << disc.ErrorText();
    EXPECT_EQ(disc->GetSectorSize(), 2048u);
    EXPECT_EQ(disc->GetSource()->Size(), 8192u);
    FBytes all(8192);
    ASSERT_EQ(disc->GetSource()->ReadAt(0, all).ErrorText(), "");
    EXPECT_EQ(all, writer.LogicalData());
}

TEST(OpenChdDisc, TextsOfDiscsThatCannotBeRead)
{
    // Units of 4,096 bytes are neither CD frames nor 2,048-byte sectors, which gives the text for
    // something other than a CD.
    FChdWriter other(8192, 4096);
    other.Codecs = {ChdTag("zlib"), 0, 0, 0};
    other.AddStored(FBytes(8192, 0));
    FChdWriter version(4096, 2048);
    version.Version = 3;
    // The texts are compared in full, so a change of wording has to be made here as well. A CD
    // with only audio tracks and one with no track entries give the same text. A data track of an
    // unsupported sector size is named with that size, also when it follows an audio track.
    const std::vector<std::pair<FChdWriter, std::string>> cases = {
        {CdWriter(16, {Support::MakeChdTrackText(1, "AUDIO", 8), Support::MakeChdTrackText(2, "AUDIO", 8)}),
         "a CHD of a CD with no data track"},
        {CdWriter(16, {}), "a CHD of a CD with no data track"},
        {CdWriter(16,
                  {Support::MakeChdTrackText(1, "AUDIO", 8), Support::MakeChdTrackText(2, "MODE2/2336", 8)}),
         "a CHD whose data track keeps 2336 bytes of each sector, where the game reads 2352 or 2048"},
        {CdWriter(16, {Support::MakeChdTrackText(1, "MODE2_FORM2", 16)}),
         "a CHD whose data track keeps 2324 bytes of each sector, where the game reads 2352 or 2048"},
        {other, "a CHD of something other than a CD"},
        {CdWriter(16, {"TRACK:1 TYPE:mode1 FRAMES:16"}),
         "a damaged CHD: what it says of itself does not hold: metadata entry 0 is a track entry without a "
         "good TRACK, TYPE and FRAMES"},
        {version,
         "a CHD of an old version (chdman's copy command makes a new one of it): the header says version 3"},
    };
    for (const auto& [writer, text] : cases)
    {
        const auto disc = OpenDisc(writer);
        ASSERT_FALSE(disc) << text;
        EXPECT_EQ(disc.ErrorText(), text);
    }
}

TEST(OpenChdDisc, DiscImageFilesOpenAsChdWhateverTheirName)
{
    // An ISO 9660 volume as raw Mode 2 sectors with subcode frames, packed as CHD with each CD codec that
    // the writer makes (cdzs included, which this chdman does not write), the parity left to the reader.
    Support::FIsoBuilder iso;
    // 70,000 bytes fill 34 sectors of 2,048 and part of another, so the file spans several hunks
    // and ends inside a sector.
    const FBytes content = Support::PatternBytes(70000);
    iso.AddFile("DATA/FILE.BIN", content);
    iso.AddFile("SYSTEM.CNF", Support::ToBytes(Support::MakeSystemCnf("SLUS_000.01")));
    const FBytes frames = Support::RawSectorsToFrames(iso.BuildRawSectors());
    const std::size_t frameCount = frames.size() / Frame;

    // Declared outside the loop so that the folder is still there while each disc is read from its
    // file.
    const Support::FTempFolder folder;
    for (const char* codec : {"cdzl", "cdlz", "cdzs"})
    {
        FChdWriter writer(static_cast<std::uint32_t>(Frame * HunkFrames), static_cast<std::uint32_t>(Frame));
        writer.Codecs = {ChdTag(codec), 0, 0, 0};
        for (std::size_t first = 0; first < frameCount; first += HunkFrames)
        {
            // Zero-filled, so the last hunk has its full size even when fewer than 8 frames are
            // left.
            FBytes hunk(Frame * HunkFrames, 0);
            // Counted in bytes. With 20 frames, the hunk at first = 16 takes 4 * 2,448 = 9,792.
            const std::size_t take = std::min(HunkFrames, frameCount - first) * Frame;
            std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(first * Frame), take, hunk.begin());
            // One flag per frame, set only for those copied from the volume. The zero frames that
            // pad the last hunk hold no sector whose parity could be rebuilt, so theirs stay
            // false.
            std::vector<bool> flags(HunkFrames, false);
            for (std::size_t i = 0; i * Frame < take; ++i)
                flags[i] = true;
            // The writer gets the packed bytes together with the plain hunk they stand for. The
            // codec given to PackCdHunk must be the one in slot 0 of Codecs.
            writer.AddCompressed(0, Support::PackCdHunk(ChdTag(codec), hunk, flags), hunk);
        }
        // Leaves the padding frames of the last hunk out of the image, in step with the frame
        // count in the track entry.
        writer.LogicalSize = frameCount * Frame;
        writer.AddMetadataText(ChdTag("CHT2"), Support::MakeChdTrackText(
                                                   1, "MODE2_RAW", static_cast<std::uint32_t>(frameCount)));
        // The .iso ending is deliberate: OpenDiscImage has to recognise the CHD by its content.
        const auto path = folder.Write(std::string("Calderune-") + codec + ".iso", writer.Build());

        const auto disc = OpenDiscImage(path);
        ASSERT_TRUE(disc) << codec << ": " << disc.ErrorText();
        EXPECT_EQ(disc->GetSectorSize(), 2352u) << codec;
        // Reading a file through the directory tree takes the whole path: hunks unpacked, subcode
        // dropped, user data taken from raw Mode 2 sectors, and the volume's directories followed.
        const auto tree = disc->ReadDirectoryTree();
        ASSERT_TRUE(tree) << codec << ": " << tree.ErrorText();
        const auto file = tree->ReadFile("DATA/FILE.BIN");
        ASSERT_TRUE(file) << codec << ": " << file.ErrorText();
        EXPECT_EQ(file.Value(), content) << codec;
    }
}

} // namespace
} // namespace Varnoth
