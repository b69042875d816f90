/*
 * Checks how a path is turned into an opened disc: by a cue sheet, by the CHD magic, or by where
 * sync patterns lie in the image. Small images are built from marked sectors, written to a
 * temporary folder and opened, and then the sector size, the first sector's offset, the source
 * size and the sector count are compared. Those values together show which layout was chosen, and
 * reading sectors back shows that it points at the right bytes. Failures are compared by their
 * error text.
 */
#include "core/disc/DiscImage.h"

#include "core/disc/ChdDisc.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using Test::FTempFolder;
using Test::ToBytes;

// A frame is a raw sector followed by 2448 - 2352 = 96 bytes of subcode.
constexpr std::size_t SectorBytes = 2352;
constexpr std::size_t FrameBytes = 2448;

const FBytes SyncPattern = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// A raw sector: the sync pattern, mode 2, and every other byte the marker, so sectors can be told apart.
FBytes RawSector(std::uint8_t marker)
{
    FBytes sector(SectorBytes, marker);
    std::copy(SyncPattern.begin(), SyncPattern.end(), sector.begin());
    // Byte 15 of a raw sector is its mode; the three address bytes before it keep the marker.
    sector[15] = 2;
    return sector;
}

// Raw sectors with markers first, first + 1, ...; as 2,448-byte frames when subcode is asked for (0xEE).
FBytes RawImage(std::size_t sectors, std::uint8_t firstMarker, bool withSubcode = false)
{
    FBytes image;
    for (std::size_t i = 0; i < sectors; ++i)
    {
        // The marker is one byte and wraps after 255, so sectors stay distinct for up to 256 of
        // them.
        const FBytes sector = RawSector(static_cast<std::uint8_t>(firstMarker + i));
        image.insert(image.end(), sector.begin(), sector.end());
        if (withSubcode)
            image.insert(image.end(), FrameBytes - SectorBytes, 0xEE);
    }
    return image;
}

// The first image is taken by value and extended, so the caller's own copy stays as it was.
FBytes Concatenate(FBytes first, const FBytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The stored bytes of one sector, read through the disc's source as its layout places them.
FBytes StoredSector(const FIso9660& disc, std::uint32_t sector)
{
    FBytes bytes(disc.GetSectorSize());
    const std::uint64_t offset = disc.GetFirstSectorOffset() + std::uint64_t{sector} * disc.GetSectorSize();
    // ReadAt yields something true on failure. The empty result then differs from any RawSector,
    // so a failed read shows up as a failed comparison.
    if (disc.GetSource()->ReadAt(offset, bytes))
        return {};
    return bytes;
}

TEST(HasSyncPattern, ComparesTwelveBytesAtTheOffset)
{
    FBytes bytes(100, 0x55);
    std::copy(SyncPattern.begin(), SyncPattern.end(), bytes.begin() + 40);
    const FMemoryByteSource source(bytes);
    EXPECT_TRUE(HasSyncPattern(source, 40));
    EXPECT_FALSE(HasSyncPattern(source, 0));
    // One byte off is no match: the comparison starts exactly at the offset and does not search.
    EXPECT_FALSE(HasSyncPattern(source, 41));
    EXPECT_FALSE(HasSyncPattern(source, 95)); // a read past the end counts as no pattern
    EXPECT_FALSE(HasSyncPattern(source, 1u << 31));

    // Flips one bit in each of the twelve bytes in turn, so a comparison that skipped a byte would
    // be caught.
    for (std::size_t i = 0; i < SyncPattern.size(); ++i)
    {
        FBytes broken = bytes;
        broken[40 + i] ^= 0x01;
        EXPECT_FALSE(HasSyncPattern(FMemoryByteSource(broken), 40)) << "byte " << i;
    }
    EXPECT_TRUE(HasSyncPattern(FMemoryByteSource(SyncPattern), 0)); // exactly twelve bytes
}

// One image with the layout it must be given. SectorSize and SourceSize together separate raw
// sectors from frames, as both have 2,352-byte sectors but frames are seen through a smaller
// window.
struct FDetectionCase
{
    const char* Name;
    FBytes Image;
    std::uint32_t SectorSize; // of the opened disc
    std::uint64_t SourceSize; // of the disc's source (the window's size for frames)
    std::uint32_t SectorCount;
};

TEST(OpenDiscImage, JudgesAnImageByItsContent)
{
    // 4,800 bytes: one whole frame and then 2,352 bytes of a second. With a pattern at 2,448 but
    // none at 2,352 it counts as frames, and the incomplete second frame is dropped, which leaves
    // one sector.
    FBytes patternAt0And2448Only(FrameBytes + SectorBytes, 0x33);
    std::copy(SyncPattern.begin(), SyncPattern.end(), patternAt0And2448Only.begin());
    std::copy(SyncPattern.begin(), SyncPattern.end(), patternAt0And2448Only.begin() + FrameBytes);
    FBytes patternEverywhere = patternAt0And2448Only;
    // The added pattern at 2,352 takes precedence over the one at 2,448, so the same 4,800 bytes
    // are raw sectors: 4800 / 2352 gives 2, and the source keeps its full size.
    std::copy(SyncPattern.begin(), SyncPattern.end(), patternEverywhere.begin() + SectorBytes);

    // Partial sectors are left out of the count but stay in the source: 2352 + 5000 = 7352 bytes
    // make 3 sectors, and 9,192 bytes of user data make 4. For frames the window drops the rest
    // too: 4,996 bytes hold 2 whole frames, so the source is 4,704 bytes.
    const FDetectionCase cases[] = {
        {"raw sectors", RawImage(3, 1), 2352, 3 * SectorBytes, 3},
        {"one raw sector", RawImage(1, 1), 2352, SectorBytes, 1},
        {"pattern at 0 only", Concatenate(RawImage(1, 1), FBytes(5000, 0x44)), 2352, SectorBytes + 5000, 3},
        {"frames with subcode", RawImage(3, 1, true), 2352, 3 * SectorBytes, 3},
        {"frames with a partial last frame", Concatenate(RawImage(2, 1, true), FBytes(100, 0)), 2352,
         2 * SectorBytes, 2},
        {"patterns at 0 and 2,448 only", patternAt0And2448Only, 2352, SectorBytes, 1},
        {"patterns at 0, 2,352 and 2,448", patternEverywhere, 2352, FrameBytes + SectorBytes, 2},
        {"user data", FBytes(2048 * 4, 0x20), 2048, 2048 * 4, 4},
        {"user data with a partial sector", FBytes(2048 * 4 + 1000, 0), 2048, 2048 * 4 + 1000, 4},
        {"shorter than a pattern", FBytes(11, 0), 2048, 11, 0},
        {"a pattern cut short", FBytes(SyncPattern.begin(), SyncPattern.end() - 1), 2048, 11, 0},
        {"empty", FBytes{}, 2048, 0, 0},
    };
    const FTempFolder folder;
    for (const FDetectionCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Extensions other than ".cue" do not matter.
        for (const char* name : {"image.bin", "image.iso", "image.IMG", "image"})
        {
            auto disc = OpenDiscImage(folder.Write(name, c.Image));
            ASSERT_TRUE(disc) << name << ": " << disc.ErrorText();
            EXPECT_EQ(disc->GetSectorSize(), c.SectorSize) << name;
            EXPECT_EQ(disc->GetFirstSectorOffset(), 0u) << name;
            EXPECT_EQ(disc->GetSource()->Size(), c.SourceSize) << name;
            EXPECT_EQ(disc->GetSectorCount(), c.SectorCount) << name;
            // None of these images holds a file system, and opening them succeeds all the same
            // with no entries.
            EXPECT_TRUE(disc->GetEntries().empty());
        }
    }
}

TEST(OpenDiscImage, FramesAreReadWithoutTheirSubcode)
{
    const FTempFolder folder;
    auto disc = OpenDiscImage(folder.Write("frames.bin", RawImage(4, 10, true)));
    ASSERT_TRUE(disc) << disc.ErrorText();
    ASSERT_EQ(disc->GetSectorSize(), 2352u);
    // Sector 1 lies at 2,352 in the window but at 2,448 in the file. Without the window the read
    // would start in the first frame's subcode and return 0xEE bytes.
    for (std::uint32_t sector = 0; sector < 4; ++sector)
        EXPECT_EQ(StoredSector(*disc, sector), RawSector(static_cast<std::uint8_t>(10 + sector))) << sector;
}

TEST(OpenDiscImage, ChdMagicWinsOverTheName)
{
    FBytes chd = ToBytes("MComprHD");
    chd.resize(4096, 0);
    // Even a sync pattern further on does not make it a raw image.
    std::copy(SyncPattern.begin(), SyncPattern.end(), chd.begin() + 2352);
    const FTempFolder folder;
    const auto path = folder.Write("Calderune.iso", chd);

    auto opened = OpenFileByteSource(path);
    ASSERT_TRUE(opened);
    const std::shared_ptr<const IByteSource> source = std::move(*opened);
    // The stub is just the magic and padding, so the test does not say whether it opens. It asks
    // that OpenDiscImage gives the same outcome as the CHD reader called directly.
    const TResult<FIso9660> direct = OpenChdDisc(source);

    const TResult<FIso9660> disc = OpenDiscImage(path);
    ASSERT_EQ(disc.HasValue(), direct.HasValue()) << disc.ErrorText() << " / " << direct.ErrorText();
    if (disc.HasValue())
    {
        EXPECT_EQ(disc->GetSectorSize(), direct->GetSectorSize());
        EXPECT_EQ(disc->GetSectorCount(), direct->GetSectorCount());
    }
    else
        EXPECT_EQ(disc.ErrorText(), direct.ErrorText());
}

TEST(OpenDiscImage, MissingOrUnsizableImage)
{
    const FTempFolder folder;
    const auto missing = folder / "missing.bin";
    auto result = OpenDiscImage(missing);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.ErrorText(),
              "cannot read the size of " + missing.string() + ": No such file or directory");

    fs::create_directory(folder / "folder.iso");
    auto directory = OpenDiscImage(folder / "folder.iso");
    ASSERT_FALSE(directory);
    // Just the start of the text is compared, because the system's reason for a directory differs
    // between platforms.
    EXPECT_EQ(directory.ErrorText().rfind("cannot read the size of " + (folder / "folder.iso").string(), 0),
              0u)
        << directory.ErrorText();
}

TEST(OpenDiscImage, CueSheetInCapitalsOpensItsDataTrackAtIndexOne)
{
    // Track 1 is audio in its own file; track 2's data starts 2 seconds (150 frames) into its file.
    const FTempFolder folder;
    folder.Write("Calderune (Track 1).bin", FBytes(SectorBytes * 10, 0));
    // The filler 0x99 has no sync pattern, so a disc opened at the start of the file would not
    // yield the expected sectors.
    const FBytes pregap(SectorBytes * 150, 0x99);
    const auto dataFile = folder.Write("Calderune (Track 2).bin", Concatenate(pregap, RawImage(2, 1)));
    const auto sheet = folder.WriteText("Calderune.CUE", "FILE \"Calderune (Track 1).bin\" BINARY\r\n"
                                                         "  TRACK 01 AUDIO\r\n"
                                                         "    INDEX 01 00:00:00\r\n"
                                                         "FILE \"Calderune (Track 2).bin\" BINARY\r\n"
                                                         "  TRACK 02 MODE2/2352\r\n"
                                                         "    INDEX 00 00:00:00\r\n"
                                                         "    INDEX 01 00:02:00\r\n");
    auto disc = OpenDiscImage(sheet);
    ASSERT_TRUE(disc) << disc.ErrorText();
    EXPECT_EQ(disc->GetSectorSize(), 2352u);
    // Index 00:02:00 is 2 * 75 = 150 frames, and 150 * 2352 = 352800. Index 00 at the start of the
    // pregap must not be used.
    EXPECT_EQ(disc->GetFirstSectorOffset(), 352800u);
    // The source is the whole second file with its pregap, 152 * 2352 = 357504 bytes; the offset
    // alone skips the pregap, and (357504 - 352800) / 2352 leaves 2 sectors.
    EXPECT_EQ(disc->GetSource()->Size(), fs::file_size(dataFile));
    EXPECT_EQ(disc->GetSectorCount(), 2u);
    EXPECT_EQ(StoredSector(*disc, 0), RawSector(1));
    EXPECT_EQ(StoredSector(*disc, 1), RawSector(2));
}

TEST(OpenDiscImage, CueSheetSizeIsTrustedAndAMissingSizeFallsBackToContent)
{
    const FTempFolder folder;
    const FBytes raw = RawImage(4, 1);
    folder.Write("raw.bin", raw);
    folder.Write("frames.bin", RawImage(4, 1, true));
    folder.Write("user.iso", FBytes(2048 * 4, 0x20));

    struct FCase
    {
        const char* File;
        const char* Mode;
        const char* Index;
        std::uint32_t SectorSize;
        std::uint64_t FirstSectorOffset;
        std::uint32_t SectorCount;
    };
    // raw.bin has 4 * 2352 = 9408 bytes. Read as 2,048-byte sectors from frame 1, (9408 - 2048) /
    // 2048 gives 3 whole sectors; as 2,352-byte sectors from frame 1 it is 3 as well.
    const FCase cases[] = {
        // A sheet's size is taken as given, even where the content says otherwise.
        {"raw.bin", "MODE1/2048", "00:00:01", 2048, 2048, 3},
        {"raw.bin", "MODE2/2352", "00:00:01", 2352, 2352, 3},
        {"frames.bin", "MODE2/2448", "00:00:01", 2352, 0, 3}, // the window starts at frame 1
        // No size in the mode: the content decides, and Start moves nothing (0 bytes a frame).
        {"raw.bin", "MODE1", "00:00:02", 2352, 0, 4},
        {"frames.bin", "CDG", "00:00:02", 2352, 0, 4},
        {"user.iso", "MODE1", "00:00:02", 2048, 0, 4},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.File << " " << c.Mode);
        // The sheet is overwritten for each case and names its image without a folder, so the
        // image has to be found next to the sheet.
        const auto sheet =
            folder.WriteText("disc.cue", std::string("FILE \"") + c.File + "\" BINARY\nTRACK 01 " + c.Mode +
                                             "\nINDEX 01 " + c.Index + "\n");
        auto disc = OpenDiscImage(sheet);
        ASSERT_TRUE(disc) << disc.ErrorText();
        EXPECT_EQ(disc->GetSectorSize(), c.SectorSize);
        EXPECT_EQ(disc->GetFirstSectorOffset(), c.FirstSectorOffset);
        EXPECT_EQ(disc->GetSectorCount(), c.SectorCount);
    }
}

TEST(OpenDiscImage, CueSheetFailures)
{
    const FTempFolder folder;
    folder.Write("data.bin", RawImage(2, 1));
    const auto sheetPath = folder / "disc.cue";
    const std::string sheetText = sheetPath.string();

    // Errors in the sheet name the sheet, with lines counted from 1; errors in the image name the
    // image's path. A TRACK ahead of any FILE is malformed, and an INDEX needs all three fields,
    // so 00:02 is refused.
    const std::pair<std::string, std::string> cases[] = {
        {"FILE data.bin BINARY\nTRACK 01 AUDIO\nTRACK 02 AUDIO\n", sheetText + " has no data track"},
        {"TRACK 01 MODE2/2352\n", sheetText + ": malformed TRACK on line 1"},
        {"FILE data.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:02\n",
         sheetText + ": malformed INDEX on line 3"},
        {"REM nothing here\n", sheetText + ": the sheet has no tracks"},
        {"FILE data.bin BINARY\nTRACK 01 MODE2/2336\n",
         (folder / "data.bin").string() + ": unsupported sector size 2336"},
        {"FILE data.bin BINARY\nTRACK 01 MODE1/2047\n",
         (folder / "data.bin").string() + ": unsupported sector size 2047"},
        {"FILE absent.bin BINARY\nTRACK 01 MODE2/2352\n",
         "cannot read the size of " + (folder / "absent.bin").string() + ": No such file or directory"},
    };
    for (const auto& [text, error] : cases)
    {
        folder.WriteText("disc.cue", text);
        auto disc = OpenDiscImage(sheetPath);
        ASSERT_FALSE(disc) << text;
        EXPECT_EQ(disc.ErrorText(), error) << text;
    }

    auto missing = OpenDiscImage(folder / "missing.cue");
    ASSERT_FALSE(missing);
    // A missing sheet is reported as a file that cannot be opened, while a missing image fails
    // when its size is read.
    EXPECT_EQ(missing.ErrorText(), "cannot open " + (folder / "missing.cue").string());
}

TEST(OpenDiscImage, OnlyTheLastExtensionCounts)
{
    // "disc.cue.bin" is judged by content, and ".cue" alone (a hidden file) has no extension.
    const FTempFolder folder;
    const FBytes raw = RawImage(2, 1);
    // Raw sectors are no valid sheet text, so opening with 2,352-byte sectors shows that the
    // content was judged and the cue parser not used.
    for (const char* name : {"disc.cue.bin", ".cue"})
    {
        auto disc = OpenDiscImage(folder.Write(name, raw));
        ASSERT_TRUE(disc) << name << ": " << disc.ErrorText();
        EXPECT_EQ(disc->GetSectorSize(), 2352u) << name;
    }
}

} // namespace
} // namespace Varnoth
