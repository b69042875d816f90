// CHD images made by chdman (an independent program) from raw images that the disc builder writes: every
// sector and byte we read must equal the source image, `chdman extractcd` / `extractraw` must give what our
// track and logical reads give, and what `chdman info -v` says of the file must match our parse.

#include "core/base/Checksums.h"
#include "core/chd/ChdImage.h"
#include "core/chd/ChdTracks.h"
#include "core/disc/CueSheet.h"
#include "core/base/FileHelpers.h"
#include "core/disc/DiscImage.h"

#include "tests/support/base/CdSector.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/chd/ChdWriter.h"
#include "tests/support/disc/DiscImageBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = ::Varnoth::Test;

// Empty when the program is not found. The tests then skip themselves rather than fail.
std::optional<std::filesystem::path> Chdman()
{
    return Support::FindTool("chdman");
}

// What `chdman info -v` says.
struct FChdmanInfo
{
    std::uint64_t LogicalSize = 0;
    std::uint64_t HunkSize = 0;
    std::uint64_t UnitSize = 0;
    std::vector<std::string> Codecs; // four-character names, or "none"
    std::string DataSha1;
    std::vector<std::pair<std::string, std::string>> Metadata; // tag, shown text
};

// Reads digits and skips commas up to the first other character, so "92,160 bytes" gives 92160.
// Text that does not start with a number gives 0, which then fails against the real size.
std::uint64_t ParseGroupedNumber(std::string_view text)
{
    std::uint64_t value = 0;
    for (const char c : text)
    {
        if (c >= '0' && c <= '9')
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        else if (c != ',')
            break;
    }
    return value;
}

std::string Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    // Returns a copy, since the view usually points into the line that the caller is about to
    // overwrite.
    return std::string(text);
}

FChdmanInfo ParseInfo(const std::string& output)
{
    FChdmanInfo info;
    std::istringstream lines(output);
    std::string line;
    // Set after a "Metadata:" line, because chdman puts the text of the entry on the line that
    // follows.
    bool metadataText = false;
    while (std::getline(lines, line))
    {
        // Matches a key at the very start of the line and gives the trimmed rest, or nothing if
        // the line begins otherwise. It captures the line by reference, so it works on the one
        // just read.
        const auto value = [&](std::string_view key) -> std::optional<std::string>
        {
            if (line.rfind(key, 0) != 0)
                return std::nullopt;
            return Trim(std::string_view(line).substr(key.size()));
        };
        // This has to come before the keys: the text of an entry is free, and one that happened to
        // start like a key would otherwise be taken for a field.
        if (metadataText)
        {
            info.Metadata.back().second = Trim(line);
            metadataText = false;
        }
        else if (auto v = value("Logical size:"))
            info.LogicalSize = ParseGroupedNumber(*v);
        else if (auto v = value("Hunk Size:"))
            info.HunkSize = ParseGroupedNumber(*v);
        else if (auto v = value("Unit Size:"))
            info.UnitSize = ParseGroupedNumber(*v);
        else if (auto v = value("Data SHA1:"))
            info.DataSha1 = *v;
        else if (auto v = value("Compression:"))
        {
            // The codecs come as a comma-separated list in which a description may follow the
            // name. Cutting at the first space turns "zlib (Deflate)" into "zlib"; a name without
            // a space is kept whole.
            std::istringstream parts(*v);
            std::string part;
            while (std::getline(parts, part, ','))
            {
                const std::string name = Trim(part);
                info.Codecs.push_back(name.substr(0, name.find(' ')));
            }
        }
        else if (auto v = value("Metadata:"))
        {
            const auto tag = v->find("Tag='");
            // An entry without a readable tag is kept with an empty one, so the number of entries
            // stays right and the mismatch shows up when tags are compared. The 5 skips the
            // characters of "Tag='".
            info.Metadata.emplace_back(tag == std::string::npos ? "" : v->substr(tag + 5, 4), "");
            metadataText = true;
        }
    }
    return info;
}

// Metadata as chdman shows it: printable characters as they are, others as ".".
std::string ShowMetadata(const FBytes& data)
{
    // A terminating zero byte in the data therefore shows as a final ".".
    std::string out;
    for (const std::uint8_t c : data)
        out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.');
    return out;
}

std::string Sha1Hex(FByteSpan bytes)
{
    return Sha1ToHex(ComputeSha1(bytes));
}

// `sha1sum` of a file; a failure of the program fails the test.
std::string Sha1sumOf(const std::filesystem::path& sha1sum, const std::filesystem::path& path)
{
    const Support::FToolRun run = Support::RunTool(sha1sum, {path.string()});
    // An EXPECT is used since GoogleTest's ASSERT macros need a function that returns nothing. The
    // caller goes on with whatever was printed, and the comparison of digests then fails as well.
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    // The line starts with the digest as 40 hexadecimal digits; the file name behind it is cut
    // off.
    return run.Output.substr(0, 40);
}

// Returns null both when the file cannot be opened and when it does not parse, so callers must
// test the result first. The image is shared because the track sources in the createcd test are
// built on the same pointer.
std::shared_ptr<Chd::FImage> OpenImage(const std::filesystem::path& path)
{
    auto file = OpenFileByteSource(path);
    if (!file)
        return nullptr;
    auto image = Chd::FImage::Open(std::shared_ptr<const IByteSource>(std::move(file).Value()));
    if (!image)
        return nullptr;
    return std::shared_ptr<Chd::FImage>(std::move(image).Value());
}

// Checks that what chdman says of the file is what we parsed, and that the data digest in the header and
// in chdman's report is the SHA-1 of our whole logical read.
void ExpectInfoMatches(const std::filesystem::path& chdman, const std::filesystem::path& chd,
                       Chd::FImage& image, const Support::FTempFolder& folder, const std::string& label)
{
    const Support::FToolRun run = Support::RunTool(chdman, {"info", "-v", "-i", chd.string()});
    // ASSERT and GTEST_SKIP return from this helper alone. The calling test carries on with its
    // next codec or layout, even after a failure or a skip was recorded here.
    ASSERT_EQ(run.ExitCode, 0) << label << ": " << run.Errors;
    const FChdmanInfo info = ParseInfo(run.Output);
    EXPECT_EQ(info.LogicalSize, image.LogicalSize()) << label;
    EXPECT_EQ(info.HunkSize, image.HunkSize()) << label;
    EXPECT_EQ(info.UnitSize, image.UnitSize()) << label;

    // The header's codec slots that are zero are unused and left out. With no codec at all the
    // list becomes "none", the word chdman prints, so the two lists can be compared in order.
    std::vector<std::string> ours;
    for (const std::uint32_t codec : image.Header().Codecs)
    {
        if (codec != 0)
            ours.push_back(ChdTagText(codec));
    }
    if (ours.empty())
        ours.push_back("none");
    EXPECT_EQ(info.Codecs, ours) << label;

    // Equal counts are asserted because the loop uses one index for both lists.
    ASSERT_EQ(info.Metadata.size(), image.Metadata().size()) << label;
    for (std::size_t i = 0; i < info.Metadata.size(); ++i)
    {
        EXPECT_EQ(info.Metadata[i].first, ChdTagText(image.Metadata()[i].Tag)) << label;
        const std::string shown = ShowMetadata(image.Metadata()[i].Data);
        // chdman's text is compared as a prefix of ours, so it may be shorter. An empty text would
        // be a prefix of anything, hence the check that it is not empty.
        EXPECT_FALSE(info.Metadata[i].second.empty()) << label;
        EXPECT_EQ(shown.rfind(info.Metadata[i].second, 0), 0u) << label << ": " << shown;
    }

    // The whole logical image is held in memory, which suits the small images of these tests.
    // Comparing the error text with "" prints the reason when a read fails.
    FBytes logical(image.LogicalSize());
    ASSERT_EQ(image.Read(0, logical).ErrorText(), "") << label;
    const std::string digest = Sha1Hex(logical);
    // Starts out as zeros and takes the header's digest of the raw data, so that a comparison with
    // an empty digest tells whether one was written.
    FSha1Digest header{};
    std::copy(image.Header().RawSha1.begin(), image.Header().RawSha1.end(), header.begin());
    if (header == FSha1Digest{})
    {
        // chdman leaves the digests of an uncompressed CHD unwritten, and then shows none.
        EXPECT_TRUE(info.DataSha1.empty()) << label;
        EXPECT_EQ(info.Codecs, std::vector<std::string>{"none"}) << label;
    }
    else
    {
        // The digest of our read must equal the one chdman reports and the one in the header, so a
        // mistake in decoding and one in parsing the header both show.
        EXPECT_EQ(digest, info.DataSha1) << label;
        EXPECT_EQ(Sha1ToHex(header), digest) << label;
    }
    // Without sha1sum the test still runs its checks against chdman, and then reports itself skipped.
    const auto sha1sum = Support::FindTool("sha1sum");
    if (!sha1sum)
        GTEST_SKIP() << "sha1sum is not installed: the digest of the logical data was checked against "
                        "chdman's alone";
    // A third opinion: sha1sum hashes the same bytes with code that shares nothing with ours, in
    // case our SHA-1 itself is wrong.
    const auto logicalFile = folder.Write(label + ".logical", logical);
    EXPECT_EQ(Sha1sumOf(*sha1sum, logicalFile), digest) << label;
    // Removed at once, since the helper runs for each codec and the copies, as large as the
    // uncompressed image, would pile up in the folder.
    std::filesystem::remove(logicalFile);
}

// Data of 2,048-byte units that every codec finds something in: zeros, text, a stereo tone, noise.
FBytes MixedUnits(std::size_t units)
{
    // The pattern repeats every six units: zeros, text, tone, zeros, noise, noise. With 4,096-byte
    // hunks units 4 and 5 fall into one hunk of pure noise, while an 8,192-byte hunk mixes four
    // units.
    FBytes out;
    std::mt19937 random(7);
    for (std::size_t unit = 0; unit < units; ++unit)
    {
        FBytes data(2048, 0);
        switch (unit % 6)
        {
        case 0:
        case 3:
            break; // zeros, which chdman stores as copies
        case 1:
            // The sentence is 28 characters long and the unit number shifts where it starts, so
            // text units differ from one another unless their numbers are a multiple of 28 apart.
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<std::uint8_t>("the party rests at the inn. "[(i + unit) % 28]);
            break;
        case 2:
            for (std::size_t i = 0; i + 1 < data.size(); i += 2)
            {
                const auto sample =
                    static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(unit * 1024 + i) / 37.0));
                StoreU16Le(data.data() + i, static_cast<std::uint16_t>(sample));
            }
            break;
        default:
            for (std::uint8_t& byte : data)
                byte = static_cast<std::uint8_t>(random());
            break;
        }
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// --- createraw ------------------------------------------------------------------------------------------

TEST(ChdmanCreateRaw, EveryCodecReadsBackAsTheSource)
{
    const auto chdman = Chdman();
    if (!chdman)
        GTEST_SKIP() << "chdman is not installed";
    const Support::FTempFolder folder;
    // The length is deliberately no multiple of a hunk, for either hunk size, so the last hunk is
    // partly filled and the logical size must come from the header.
    const FBytes source = MixedUnits(45); // 92,160 bytes: 11 hunks of 8,192 and a quarter
    const auto input = folder.Write("raw.bin", source);

    // Codecs this chdman may lack are tried; the test CHD writer covers zstd and cdzs where it does.
    const std::vector<std::pair<std::string, bool>> codecs = {
        {"zlib", true}, {"lzma", true},    {"huff", true},           {"flac", true},
        {"none", true}, {"default", true}, {"zlib,huff,flac", true}, {"zstd", false},
    };
    for (const auto& [codec, required] : codecs)
    {
        for (const char* hunkSize : {"8192", "4096"})
        {
            const std::string label = "raw-" + codec + "-" + hunkSize;
            const auto chd = folder / (label + ".chd");
            std::vector<std::string> arguments = {"createraw",  "-f",  "-i",     input.string(), "-o",
                                                  chd.string(), "-hs", hunkSize, "-us",          "2048"};
            // "default" is no codec name for chdman: it means leaving out -c, so that chdman picks
            // its own set.
            if (codec != "default")
            {
                arguments.push_back("-c");
                arguments.push_back(codec);
            }
            const Support::FToolRun created = Support::RunTool(*chdman, arguments);
            if (created.ExitCode != 0 && !required)
                continue; // this chdman does not offer the codec
            ASSERT_EQ(created.ExitCode, 0) << label << ": " << created.Errors;

            const auto image = OpenImage(chd);
            ASSERT_TRUE(image) << label;
            FBytes all(image->LogicalSize());
            ASSERT_EQ(image->Read(0, all).ErrorText(), "") << label;
            // Comparing whole vectors checks the length too, so padding of the last hunk that
            // leaked into the logical size would fail here.
            EXPECT_EQ(all, source) << label;

            ExpectInfoMatches(*chdman, chd, *image, folder, label);

            const auto extracted = folder / (label + ".out");
            const Support::FToolRun run =
                Support::RunTool(*chdman, {"extractraw", "-f", "-i", chd.string(), "-o", extracted.string()});
            ASSERT_EQ(run.ExitCode, 0) << label << ": " << run.Errors;
            // Our read was compared with the source above, so this ties chdman's own extraction to
            // the same bytes.
            EXPECT_EQ(Support::ReadFileBytes(extracted), all) << label;

            // The whole image is a disc of 2,048-byte sectors.
            const auto disc = OpenDiscImage(chd);
            ASSERT_TRUE(disc) << label << ": " << disc.ErrorText();
            EXPECT_EQ(disc->GetSectorSize(), 2048u) << label;
            // The second argument counts bytes: 20 sectors, 40,960 bytes. Sector 3 starts at byte
            // 6,144, in the middle of a hunk for both hunk sizes, so the read has to begin part of
            // the way into a hunk and cross several.
            const auto sectors = disc->ReadSectors(3, 2048 * 20);
            ASSERT_TRUE(sectors) << label << ": " << sectors.ErrorText();
            EXPECT_TRUE(std::equal(sectors->begin(), sectors->end(), source.begin() + 3 * 2048)) << label;
        }
    }
}

// --- createcd -------------------------------------------------------------------------------------------

// Interleaved 16-bit stereo samples, little-endian as a CD image file holds them: a tone, a silence, a
// noisy part.
FBytes AudioSectors(std::size_t sectors)
{
    // The tone fills the first third of the sectors, silence the second and noise the last. For
    // 160 sectors that is 0 to 52, 53 to 105 and 106 to 159.
    FBytes out(sectors * 2352);
    std::mt19937 random(3);
    for (std::size_t i = 0; i + 3 < out.size(); i += 4)
    {
        const std::size_t sample = i / 4;
        std::int16_t left = 0;
        std::int16_t right = 0;
        const std::size_t sector = i / 2352;
        if (sector < sectors / 3)
        {
            // The channels differ in loudness and pitch, so swapped channels or swapped bytes
            // would not go unnoticed.
            left = static_cast<std::int16_t>(12000 * std::sin(static_cast<double>(sample) / 19.0));
            right = static_cast<std::int16_t>(9000 * std::sin(static_cast<double>(sample) / 27.0));
        }
        else if (sector >= 2 * sectors / 3)
        {
            // The values run from -2000 to 1999. Left is drawn before right in separate
            // statements, which fixes the order and so the bytes.
            left = static_cast<std::int16_t>(static_cast<int>(random() % 4000) - 2000);
            right = static_cast<std::int16_t>(static_cast<int>(random() % 4000) - 2000);
        }
        StoreU16Le(out.data() + i, static_cast<std::uint16_t>(left));
        StoreU16Le(out.data() + i + 2, static_cast<std::uint16_t>(right));
    }
    return out;
}

FBytes VolumeText()
{
    FBytes text;
    // Stops after the line that brings the text to 30,000 bytes or more, so it ends with a whole
    // line. The result is the same on each call, and the createcd test calls it again to check the
    // file read from the disc.
    for (int line = 0; text.size() < 30000; ++line)
    {
        const std::string row = "line " + std::to_string(line) + ": the gear kneels by the river.\n";
        text.insert(text.end(), row.begin(), row.end());
    }
    return text;
}

Support::FIsoBuilder MakeVolume()
{
    Support::FIsoBuilder iso;
    iso.SetXaFields(true);
    const FBytes text = VolumeText();
    const FBytes noise = Support::RandomBytes(50000, 5);
    iso.AddFile("SYSTEM.CNF", Support::ToBytes(Support::MakeSystemCnf("SLUS_000.01")));
    iso.AddFile("DATA/TEXT.TXT", text);
    iso.AddFile("DATA/NOISE.BIN", noise);
    iso.AddFile("DATA/ZERO.BIN", FBytes(40000, 0));
    // Sets a lower limit on the size of the volume, whatever room the files take.
    iso.SetMinimumSectors(120);
    return iso;
}

struct FCdLayout
{
    const char* Name;
    bool AudioFirst;
    bool Mode1;
    std::uint32_t Pregap; // INDEX 00 frames before the data track's INDEX 01
};

struct FBuiltCd
{
    std::filesystem::path Cue;
    FBytes DataTrack; // the data track's file, pregap included
    std::uint32_t Pregap = 0;
    Support::FIsoBuilder Volume;
};

FBuiltCd BuildCd(const Support::FTempFolder& folder, const FCdLayout& layout)
{
    // The members are filled in by position, so this line has to follow the order in FBuiltCd.
    FBuiltCd cd{{}, {}, layout.Pregap, MakeVolume()};
    // Both calls return full 2,352-byte sectors; just the mode of the data sectors differs, and it
    // must agree with the track type put in the cue sheet below.
    const FBytes volume = layout.Mode1 ? cd.Volume.BuildMode1Sectors() : cd.Volume.BuildRawSectors();
    // The pregap as the disc holds it: empty sectors of the track's mode.
    for (std::uint32_t i = 0; i < layout.Pregap; ++i)
    {
        const FBytes sector =
            layout.Mode1 ? Support::MakeMode1Sector(i, FBytes{})
                         : Support::MakeMode2Form2Sector(i, FBytes{}, Support::FSubheader{0, 0, 0x20, 0});
        // The pregap goes in front of the volume in the same file, so sector 0 of the volume lies
        // at Pregap * 2352 in DataTrack.
        cd.DataTrack.insert(cd.DataTrack.end(), sector.begin(), sector.end());
    }
    cd.DataTrack.insert(cd.DataTrack.end(), volume.begin(), volume.end());

    std::vector<Support::FCueFile> files;
    std::uint32_t number = 1;
    // The cue sheet lists tracks in the order in which the files are added, and the running number
    // follows it: audio 1 and data 2, or data 1 and audio 2.
    if (layout.AudioFirst)
    {
        folder.Write(std::string(layout.Name) + "-audio.bin", AudioSectors(160));
        files.push_back({std::string(layout.Name) + "-audio.bin", {{number++, "AUDIO", {{1, 0}}}}});
    }
    folder.Write(std::string(layout.Name) + "-data.bin", cd.DataTrack);
    Support::FCueFile::FTrack data{
        number++, layout.Mode1 ? "MODE1/2352" : "MODE2/2352", {{1, layout.Pregap}}};
    // With a pregap, INDEX 00 marks the start of the file and INDEX 01 the volume, 150 sectors in
    // for the first layout. Without one the single INDEX 01 at 0 is kept.
    if (layout.Pregap > 0)
        data.Indexes = {{0, 0}, {1, layout.Pregap}};
    files.push_back({std::string(layout.Name) + "-data.bin", {data}});
    if (!layout.AudioFirst)
    {
        folder.Write(std::string(layout.Name) + "-audio.bin", AudioSectors(75));
        files.push_back({std::string(layout.Name) + "-audio.bin", {{number++, "AUDIO", {{1, 0}}}}});
    }
    cd.Cue = folder.WriteText(std::string(layout.Name) + ".cue", Support::MakeCueSheet(files));
    return cd;
}

TEST(ChdmanCreateCd, SectorsTracksAndInfoMatchTheSourceImage)
{
    const auto chdman = Chdman();
    if (!chdman)
        GTEST_SKIP() << "chdman is not installed";
    const Support::FTempFolder folder;
    // Between them the layouts put the data track before and after audio, in both modes, with
    // pregaps of two seconds, none and one second at 75 frames a second.
    const std::vector<FCdLayout> layouts = {
        {"mode2-after-audio", true, false, 150},
        {"mode1-after-audio", true, true, 0},
        {"mode2-then-audio", false, false, 75},
    };
    for (const FCdLayout& layout : layouts)
    {
        const FBuiltCd cd = BuildCd(folder, layout);
        const auto fromCue = OpenDiscImage(cd.Cue);
        ASSERT_TRUE(fromCue) << layout.Name << ": " << fromCue.ErrorText();
        // The disc is expected to start at the data track's INDEX 01, so the pregap is left out of
        // the count.
        const std::uint32_t sectors = static_cast<std::uint32_t>(cd.DataTrack.size() / 2352) - cd.Pregap;

        for (const std::string codec : {"cdlz", "cdzl", "cdfl", "default", "cdzs"})
        {
            const std::string label = std::string(layout.Name) + "-" + codec;
            const auto chd = folder / (label + ".chd");
            std::vector<std::string> arguments = {"createcd",      "-f", "-i",
                                                  cd.Cue.string(), "-o", chd.string()};
            if (codec != "default")
            {
                arguments.push_back("-c");
                arguments.push_back(codec);
            }
            const Support::FToolRun created = Support::RunTool(*chdman, arguments);
            // Of these codecs cdzs alone may be missing. The failure of another one ends the test.
            if (created.ExitCode != 0 && codec == "cdzs")
                continue; // this chdman does not offer cdzs; the test writer makes such hunks
            ASSERT_EQ(created.ExitCode, 0) << label << ": " << created.Errors;

            // Every sector of the disc equals the source image's sector, read one by one and in one go.
            const auto disc = OpenDiscImage(chd);
            ASSERT_TRUE(disc) << label << ": " << disc.ErrorText();
            EXPECT_EQ(disc->GetSectorSize(), 2352u) << label;
            EXPECT_EQ(disc->GetSectorCount(), sectors) << label;
            for (std::uint32_t s = 0; s < sectors; ++s)
            {
                const auto sector = disc->ReadStoredSector(s);
                ASSERT_TRUE(sector) << label << " " << s << ": " << sector.ErrorText();
                const auto fromSheet = fromCue->ReadStoredSector(s);
                ASSERT_TRUE(fromSheet) << label << " " << s;
                // The source sector is found behind the pregap. This form of std::equal does not
                // look at the lengths, so it is the comparison with the cue sheet's sector below
                // that catches one of the wrong size.
                ASSERT_TRUE(
                    std::equal(sector->begin(), sector->end(),
                               cd.DataTrack.begin() + static_cast<std::ptrdiff_t>((cd.Pregap + s) * 2352)))
                    << label << " sector " << s;
                ASSERT_EQ(*sector, *fromSheet) << label << " sector " << s;
            }
            const auto whole = disc->ReadSectors(0, std::uint64_t{sectors} * 2048);
            ASSERT_TRUE(whole) << label;
            // The length is in user data, 2,048 bytes a sector, although the stored sectors have
            // 2,352. One long read crosses hunk borders that the single-sector reads do not.
            EXPECT_EQ(*whole, *fromCue->ReadSectors(0, std::uint64_t{sectors} * 2048)) << label;
            const auto tree = disc->ReadDirectoryTree();
            ASSERT_TRUE(tree) << label << ": " << tree.ErrorText();
            const auto text = tree->ReadFile("DATA/TEXT.TXT");
            ASSERT_TRUE(text) << label << ": " << text.ErrorText();
            // Goes through the file system on the disc, so volume descriptor, directories and file
            // extents must all have survived.
            EXPECT_EQ(*text, VolumeText()) << label;

            // chdman's own extraction equals our track reads, audio included.
            const auto image = OpenImage(chd);
            ASSERT_TRUE(image) << label;
            const auto tracks = ReadChdTracks(*image);
            ASSERT_TRUE(tracks) << label;
            const auto extractedCue = folder / (label + "-x.cue");
            const auto extractedBin = folder / (label + "-x.bin");
            const Support::FToolRun extracted =
                Support::RunTool(*chdman, {"extractcd", "-f", "-i", chd.string(), "-o", extractedCue.string(),
                                           "-ob", extractedBin.string()});
            ASSERT_EQ(extracted.ExitCode, 0) << label << ": " << extracted.Errors;
            const FBytes bin = Support::ReadFileBytes(extractedBin);
            const auto sheet = ReadTextFile(extractedCue);
            ASSERT_TRUE(sheet) << label;
            const auto cueTracks = ParseCueSheet(*sheet, folder.Path());
            ASSERT_TRUE(cueTracks) << label << ": " << cueTracks.ErrorText();
            // The loop below pairs tracks by position, which needs as many of them in chdman's cue
            // sheet as in our parse.
            ASSERT_EQ(cueTracks->size(), tracks.Value().size()) << label;
            for (std::size_t t = 0; t < tracks.Value().size(); ++t)
            {
                const FChdTrackSource track(image, tracks.Value()[t]);
                FBytes ours(track.Size());
                ASSERT_EQ(track.ReadAt(0, ours).ErrorText(), "") << label << " track " << t;
                // chdman writes the tracks into one bin here, and the cue sheet's start counts
                // sectors of 2,352 bytes.
                const std::uint64_t start = std::uint64_t((*cueTracks)[t].Start) * 2352;
                // Keeps the comparison below from running past the end of the bin if a track were
                // too long or placed too far in.
                ASSERT_LE(start + ours.size(), bin.size()) << label << " track " << t;
                EXPECT_TRUE(
                    std::equal(ours.begin(), ours.end(), bin.begin() + static_cast<std::ptrdiff_t>(start)))
                    << label << " track " << t;
            }
            // And the audio track reads as the source's audio file.
            for (std::size_t t = 0; t < tracks.Value().size(); ++t)
            {
                // The data track was compared sector by sector above. Here the vectors must be
                // equal in length as well, so the track may hold neither padding nor less than the
                // 160 or 75 sectors written.
                if (tracks.Value()[t].Type != EChdTrackType::Audio)
                    continue;
                const FChdTrackSource track(image, tracks.Value()[t]);
                FBytes ours(track.Size());
                ASSERT_EQ(track.ReadAt(0, ours).ErrorText(), "");
                EXPECT_EQ(ours, Support::ReadFileBytes(folder / (std::string(layout.Name) + "-audio.bin")))
                    << label;
            }

            // Comes last because it may return early with a skip when sha1sum is missing; the
            // checks above have run by then.
            ExpectInfoMatches(*chdman, chd, *image, folder, label);
        }
    }
}

} // namespace
} // namespace Varnoth
