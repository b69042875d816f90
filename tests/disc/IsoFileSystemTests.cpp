// The ISO 9660 tree: directory records, name keys, the order and bounds of the tree walk, files by name
// and by range, mod replacements, and a cross-check against an image made by genisoimage.

#include "core/disc/Iso9660.h"
#include "tests/support/base/FaultyByteSource.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/SparseByteSource.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/disc/DiscImageBuilder.h"
#include "tests/support/disc/FakeAttachments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Varnoth
{
namespace
{

// Inside a test body "Test" names GoogleTest's class, so the fixture builders go by another name.
namespace Fixture = Varnoth::Test;

// Bytes without a terminator, so a result compared with this must match in length as well as in
// content.
FBytes Text(std::string_view text)
{
    return FBytes(text.begin(), text.end());
}

using Varnoth::Test::PatternBytes;

// The disc owns its bytes through a shared source and has no entries yet. A test must call
// ReadDirectoryTree and use the disc that call returns.
FIso9660 DiscOf(FBytes image, std::uint32_t sectorSize)
{
    return FIso9660(std::make_shared<FMemoryByteSource>(std::move(image)), sectorSize, 0);
}

// Builds the same tree in one of two sector layouts: 2352-byte raw sectors, or 2048-byte sectors
// of user data alone. The disc read from is a temporary. The returned one stays usable because it
// shares ownership of the byte source.
TResult<FIso9660> ReadTree(const Fixture::FIsoBuilder& builder, bool raw = false)
{
    return raw ? DiscOf(builder.BuildRawSectors(), 2352).ReadDirectoryTree()
               : DiscOf(builder.BuildUserData(), 2048).ReadDirectoryTree();
}

std::vector<std::string> PathsOf(const FIso9660& disc)
{
    std::vector<std::string> paths;
    for (const FIsoEntry& entry : disc.GetEntries())
        paths.push_back(entry.Path);
    return paths;
}

// Makes a record through the fixture builder. The extent and size are taken as given and need not
// match a file placed in the image, which is how the tests below forge overlapping, cyclic and
// oversized directories. File identifiers carry their ";1" here, because the parser is expected to
// strip it.
FBytes Record(std::string identifier, std::uint32_t start, std::uint32_t size, bool directory = false,
              std::optional<std::uint16_t> xa = std::nullopt)
{
    Fixture::FDirectoryRecordFields fields;
    fields.Identifier = std::move(identifier);
    fields.StartSector = start;
    fields.Size = size;
    fields.IsDirectory = directory;
    fields.XaAttributes = xa;
    return Fixture::MakeDirectoryRecord(fields);
}

FBytes Concat(std::initializer_list<FBytes> parts)
{
    FBytes out;
    for (const FBytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A record laid out by hand, byte for byte: length, extent, size, flags, name, padding, system use.
FBytes HandRecord(std::string_view name, std::uint32_t start, std::uint32_t size, std::uint8_t flags,
                  FBytes systemUse)
{
    // The fixed part of a record is 33 bytes and the name starts right after it. Start and size
    // are written in their little-endian copies alone. The big-endian copies at offsets 6 and 14
    // stay zero, so the expected entries come out right just when the parser reads the
    // little-endian ones.
    FBytes record(33, 0);
    StoreU32Le(record.data() + 2, start);
    StoreU32Le(record.data() + 10, size);
    record[25] = flags;
    record[32] = static_cast<std::uint8_t>(name.size());
    record.insert(record.end(), name.begin(), name.end());
    // A pad byte after an even-length name keeps the system-use field at an even offset. "X.STR;1"
    // has 7 characters, so 33 + 7 = 40 and no pad is needed. "XA.STR;1" has 8, so a pad moves the
    // field from 41 to 42. A parser that ignored the pad would miss the XA letters in the second
    // case.
    if (name.size() % 2 == 0)
        record.push_back(0);
    record.insert(record.end(), systemUse.begin(), systemUse.end());
    // Set last, since the length covers name, pad and system use. It is a single byte, so a record
    // built here must not pass 255 bytes.
    record[0] = static_cast<std::uint8_t>(record.size());
    return record;
}

// The 14-byte XA system-use entry: attributes big-endian at offset 4, then the two signature
// letters at 6 and 7. The letters are parameters so that a case can spoil one of them and expect
// the attributes to be ignored.
FBytes XaField(std::uint16_t attributes, char x = 'X', char a = 'A')
{
    FBytes field(14, 0);
    StoreU16Be(field.data() + 4, attributes);
    field[6] = static_cast<std::uint8_t>(x);
    field[7] = static_cast<std::uint8_t>(a);
    return field;
}

TEST(ParseDirectoryRecord, ReadsNameExtentFlagsAndXaAttributes)
{
    struct FCase
    {
        const char* What;
        FBytes Bytes;
        std::string Parent;
        std::optional<FIsoEntry> Expected;
    };
    // The "." and ".." records are named by a single byte, 0 or 1, and yield no entry, which keeps
    // a walk from going back into the same directory or its parent. The 0 needs an explicit length
    // of 1, because a plain literal would end at it and give an empty name. The short XA case has
    // 5 bytes of system use where the field needs 14, and must still yield the file, without
    // attributes.
    const FCase cases[] = {
        {"the \".\" record", HandRecord(std::string_view("\0", 1), 20, 2048, 2, {}), "", std::nullopt},
        {"the \"..\" record", HandRecord("\1", 20, 2048, 2, {}), "DATA", std::nullopt},
        {"a file with its version", HandRecord("SYSTEM.CNF;1", 30, 68, 0, {}), "",
         FIsoEntry{"SYSTEM.CNF", 30, 68}},
        {"a file below a parent", HandRecord("A.BIN;2", 31, 5, 0, {}), "DATA/SUB",
         FIsoEntry{"DATA/SUB/A.BIN", 31, 5}},
        {"a name without a version", HandRecord("NOVER", 32, 6, 0, {}), "", FIsoEntry{"NOVER", 32, 6}},
        {"a directory", HandRecord("MOVIES", 40, 4096, 2, {}), "", FIsoEntry{"MOVIES", 40, 4096, true}},
        {"an odd name length and XA field", HandRecord("X.STR;1", 41, 9, 0, XaField(0x4D55)), "",
         FIsoEntry{"X.STR", 41, 9, false, 0x4D55}},
        {"an even name length and XA field", HandRecord("XA.STR;1", 42, 9, 0, XaField(0x2D55)), "",
         FIsoEntry{"XA.STR", 42, 9, false, 0x2D55}},
        {"a system-use field without the XA letters",
         HandRecord("Y.BIN;1", 43, 9, 0, XaField(0x1234, 'X', 'B')), "", FIsoEntry{"Y.BIN", 43, 9}},
        {"a record too short for its XA field",
         Concat({HandRecord("Z.BIN;1", 44, 9, 0, {}), FBytes{0, 0, 0, 0, 0x12}}), "",
         FIsoEntry{"Z.BIN", 44, 9}},
        {"the builder's record", Record("B.DAT;1", 45, 77, false, 0x0D55), "",
         FIsoEntry{"B.DAT", 45, 77, false, 0x0D55}},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(ParseDirectoryRecord(c.Bytes, c.Parent), c.Expected) << c.What;
    }

    // A record shorter than its name, or than the fixed part, yields nothing.
    const FBytes whole = HandRecord("LONGNAME.BIN;1", 1, 1, 0, {});
    // The name has 14 characters, so 33 + 13 bytes cut off its last one and 32 bytes lack the name
    // length itself. With 33 + 14 bytes the name is whole and just the pad is absent, which is
    // accepted, although the length byte still says 48.
    EXPECT_FALSE(ParseDirectoryRecord(FByteSpan(whole).first(33 + 13), ""));
    EXPECT_FALSE(ParseDirectoryRecord(FByteSpan(whole).first(32), ""));
    EXPECT_FALSE(ParseDirectoryRecord(FByteSpan(), ""));
    EXPECT_TRUE(ParseDirectoryRecord(FByteSpan(whole).first(33 + 14), ""));
}

TEST(NormaliseIsoPath, GivesTheKeyUnderWhichNamesCompare)
{
    // The key is upper case, uses forward slashes, has no leading separators of either kind and no
    // version suffix. A name made of nothing but a version becomes the empty key. Bytes outside
    // ASCII must pass through unchanged, so that the key does not depend on a locale.
    const std::pair<const char*, const char*> cases[] = {
        {"SYSTEM.CNF", "SYSTEM.CNF"},
        {"system.cnf", "SYSTEM.CNF"},
        {"/SYSTEM.CNF", "SYSTEM.CNF"},
        {"SYSTEM.CNF;1", "SYSTEM.CNF"},
        {"\\DATA\\Sub\\x.bin;1", "DATA/SUB/X.BIN"},
        {"//\\/a/b", "A/B"},
        {";1", ""},
        {"", ""},
        {"caf\xc3\xa9", "CAF\xc3\xa9"}, // only ASCII letters change case
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(NormaliseIsoPath(name), key) << name;
}

// Seven entries in the finished tree, three directories and four files, a count that a later test
// relies on. The sizes cover a file over three sectors (5000 bytes), one that fills its sector
// exactly (2048) and two that fill part of one.
Fixture::FIsoBuilder NestedTree()
{
    Fixture::FIsoBuilder builder;
    builder.AddFile("SYSTEM.CNF", Text("BOOT = cdrom:\\DIRA\\X.BIN;1\r\n"));
    builder.AddFile("DIRA/X.BIN", PatternBytes(5000, 1));
    builder.AddFile("DIRA/SUB/Y.BIN", PatternBytes(100, 2));
    builder.AddFile("DIRB/Z.BIN", PatternBytes(2048, 3));
    return builder;
}

TEST(ReadDirectoryTree, ListsEntriesDepthFirstFromTheLastDirectoryFound)
{
    for (bool raw : {false, true})
    {
        SCOPED_TRACE(raw ? "raw sectors" : "user data");
        Fixture::FIsoBuilder builder = NestedTree();
        const FIso9660 disc =
            DiscOf(raw ? builder.BuildRawSectors() : builder.BuildUserData(), raw ? 2352 : 2048);
        const TResult<FIso9660> tree = disc.ReadDirectoryTree();
        ASSERT_TRUE(tree) << tree.ErrorText();
        EXPECT_TRUE(disc.GetEntries().empty()) << "the disc it is called on is not changed";
        // The walk lists a whole directory, then goes on with the directory it found last. The
        // root gives DIRA, DIRB and SYSTEM.CNF. DIRB was found last, so its file comes next, then
        // the contents of DIRA, and DIRA/SUB at the end. A queue in place of a stack would put
        // DIRA's contents before DIRB's.
        EXPECT_EQ(PathsOf(*tree), (std::vector<std::string>{"DIRA", "DIRB", "SYSTEM.CNF", "DIRB/Z.BIN",
                                                            "DIRA/SUB", "DIRA/X.BIN", "DIRA/SUB/Y.BIN"}));
        const auto y = std::find_if(tree->GetEntries().begin(), tree->GetEntries().end(),
                                    [](const FIsoEntry& e) { return e.Path == "DIRA/SUB/Y.BIN"; });
        ASSERT_NE(y, tree->GetEntries().end());
        EXPECT_EQ(y->StartSector, builder.StartSectorOf("DIRA/SUB/Y.BIN"));
        EXPECT_EQ(y->Size, 100u);
        EXPECT_FALSE(y->IsDirectory);
        EXPECT_EQ(tree->GetSectorSize(), disc.GetSectorSize());
        EXPECT_EQ(tree->GetSource(), disc.GetSource());
    }
}

TEST(ReadDirectoryTree, FailsWithoutAPrimaryVolumeDescriptor)
{
    // The primary volume descriptor is in sector 16. Byte 0 is its type, which must be 1, and
    // bytes 1 to 5 are "CD001", so offset 5 is the last digit. The ten-sector and empty images end
    // before sector 16 and must give this same error instead of a read error.
    FBytes noDescriptor = Fixture::FIsoBuilder().BuildUserData();
    noDescriptor[16 * 2048 + 5] = '2'; // "CD002"
    FBytes wrongType = Fixture::FIsoBuilder().BuildUserData();
    wrongType[16 * 2048] = 2;
    const FBytes images[] = {FBytes(20 * 2048, 0), FBytes(10 * 2048, 0), noDescriptor, wrongType, FBytes()};
    for (const FBytes& image : images)
        EXPECT_EQ(DiscOf(image, 2048).ReadDirectoryTree().ErrorText(),
                  "no ISO 9660 primary volume descriptor");
}

TEST(ReadDirectoryTree, ZeroBytesAtASectorsEndContinueInTheNextSector)
{
    // A directory of two sectors laid out by hand: one record, zeros to the end of the first sector, a
    // second record at the start of the next, then zeros to the end.
    FBytes directory = Record(std::string(1, '\0'), 60, 4096, true);
    const FBytes first = Record("FIRST.BIN;1", 70, 3);
    directory.insert(directory.end(), first.begin(), first.end());
    // A record may not cross a sector boundary, so a writer fills the rest of the sector with
    // zeros. A length byte of 0 therefore means "go on at the next multiple of 2048", not "end of
    // directory". Stopping there would lose SECOND.BIN.
    directory.resize(2048, 0);
    const FBytes second = Record("SECOND.BIN;1", 71, 4);
    directory.insert(directory.end(), second.begin(), second.end());
    directory.resize(4096, 0);

    Fixture::FIsoBuilder builder;
    // The builder places the directory's bytes as the contents of an ordinary file at a fixed
    // sector. The extra root record then names the same extent as a directory, and that makes the
    // reader parse those bytes as records.
    builder.AddFile("DIRDATA.BIN", directory, {.StartSector = 60});
    builder.AddFile("F.BIN", Text("abc"), {.StartSector = 70});
    builder.AddFile("S.BIN", Text("defg"), {.StartSector = 71});
    builder.AddDirectoryRecord("", Record("GAPPY", 60, 4096, true));
    const TResult<FIso9660> tree = ReadTree(builder);
    ASSERT_TRUE(tree) << tree.ErrorText();
    const std::vector<std::string> paths = PathsOf(*tree);
    EXPECT_NE(std::find(paths.begin(), paths.end(), "GAPPY/FIRST.BIN"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "GAPPY/SECOND.BIN"), paths.end());
    const TResult<FBytes> second2 = tree->ReadFile("gappy/second.bin");
    ASSERT_TRUE(second2) << second2.ErrorText();
    EXPECT_EQ(*second2, Text("defg"));
}

TEST(ReadDirectoryTree, ARecordPastTheDataEndsOnlyItsOwnDirectory)
{
    // A directory whose second record claims more bytes than its data holds.
    FBytes directory = Record("GOOD.BIN;1", 70, 3);
    FBytes cut = Record("LOST.BIN;1", 71, 3);
    // The length byte now claims 200 bytes. The next record is found by adding this length, so
    // once it is wrong nothing behind it can be located, and AFTER.BIN is lost along with
    // LOST.BIN.
    cut[0] = 200;
    directory.insert(directory.end(), cut.begin(), cut.end());
    const FBytes after = Record("AFTER.BIN;1", 72, 3);
    directory.insert(directory.end(), after.begin(), after.end());
    // The exact length of the three records, not rounded up to a sector. With a size of 2048 the
    // 200 claimed bytes would fit inside the directory and the case would not arise.
    const std::uint32_t dataLength = static_cast<std::uint32_t>(directory.size());

    Fixture::FIsoBuilder builder = NestedTree();
    builder.AddFile("ODDDATA.BIN", directory, {.StartSector = 60});
    builder.AddFile("G.BIN", Text("abc"), {.StartSector = 70});
    builder.AddDirectoryRecord("", Record("ODD", 60, dataLength, true));
    const TResult<FIso9660> tree = ReadTree(builder);
    ASSERT_TRUE(tree) << tree.ErrorText();
    const std::vector<std::string> paths = PathsOf(*tree);
    EXPECT_NE(std::find(paths.begin(), paths.end(), "ODD/GOOD.BIN"), paths.end());
    EXPECT_EQ(std::find(paths.begin(), paths.end(), "ODD/LOST.BIN"), paths.end());
    EXPECT_EQ(std::find(paths.begin(), paths.end(), "ODD/AFTER.BIN"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "DIRA/SUB/Y.BIN"), paths.end()) << "the rest of the tree";
}

TEST(ReadDirectoryTree, ACyclicTreeEndsAfter4096Directories)
{
    // A directory that lists itself as its own subdirectory "L". The image is large enough that the
    // directory count, not the byte bound, ends the walk.
    Fixture::FIsoBuilder builder;
    FBytes loop = Record("L", 60, 2048, true);
    loop.resize(2048, 0);
    builder.AddFile("LOOPDATA.BIN", loop, {.StartSector = 60});
    builder.AddDirectoryRecord("", Record("L", 60, 2048, true));
    // At one sector a directory, 4,096 of them claim 4,096 sectors, or 8 MiB. That is less than
    // the 4,200 sectors of this image and less than the fixed bound of 16 MiB, so neither byte
    // limit is reached first.
    builder.SetMinimumSectors(4200);
    EXPECT_EQ(ReadTree(builder).ErrorText(), "directory tree is too deep or cyclic");
}

TEST(ReadDirectoryTree, DirectoriesThatClaimMoreBytesThanTheImageHoldsEndTheWalk)
{
    // Thirty directory records name the same extent of 64 sectors in an image of about 100: read once it
    // is accepted, but all of them together would read far more than the image holds.
    Fixture::FIsoBuilder builder;
    // Sectors 30 to 93, inside the image, so each record is valid taken alone. The zeros hold no
    // records, so these directories add no further entries or levels.
    builder.AddFile("BIG.BIN", FBytes(64 * 2048, 0), {.StartSector = 30});
    for (int i = 0; i < 30; ++i)
    {
        char name[4] = {'D', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
        builder.AddDirectoryRecord("", Record(name, 30, 64 * 2048, true));
    }
    builder.SetMinimumSectors(100);
    const FBytes image = builder.BuildUserData();
    auto source = std::make_shared<Fixture::FFaultyByteSource>(image);
    const FIso9660 disc(source, 2048, 0);
    EXPECT_EQ(disc.ReadDirectoryTree().ErrorText(), "directory tree is too deep or cyclic");
    // Two of the directories already claim 128 sectors, more than the image has. The low count of
    // reads shows that the claims are added up as the walk goes on and not after thirty reads.
    EXPECT_LT(source->Reads(), 10u);
}

TEST(ReadDirectoryTree, AnExtentPastTheImageFailsWithoutReadingIt)
{
    Fixture::FIsoBuilder builder = NestedTree();
    builder.AddDirectoryRecord("", Record("HUGE", 20, 0xFFFFFFFFu, true));
    const FBytes image = builder.BuildUserData();
    // The extent starts inside the image and runs out of it, so the error names the first sector
    // after the end. Its size is also far beyond the 16 MiB bound, yet this error is the one
    // expected: the check against the image comes before the check against the bound.
    const std::uint32_t sectors = static_cast<std::uint32_t>(image.size() / 2048);
    EXPECT_EQ(DiscOf(image, 2048).ReadDirectoryTree().ErrorText(),
              "cannot read directory HUGE: cannot read sector " + std::to_string(sectors));

    // Here the extent's first sector is already outside, so that sector is the one named:
    // 0xFFFFFFF0 is 4294967280. The message gives the directory's full path, not its bare name.
    Fixture::FIsoBuilder far = NestedTree();
    far.AddDirectoryRecord("DIRA", Record("FAR", 0xFFFFFFF0u, 2048, true));
    EXPECT_EQ(ReadTree(far).ErrorText(), "cannot read directory DIRA/FAR: cannot read sector 4294967280");
}

TEST(ReadDirectoryTree, AHostileTreeOfLongNestedNamesEndsBeforeFillingMemory)
{
    // A directory that lists itself eight times under a name of 200 characters: each level adds eight
    // entries whose paths are 201 characters longer, and the path text outgrows its bound long before
    // 4,096 directories are read.
    Fixture::FIsoBuilder builder;
    FBytes loop;
    const std::string name(200, 'N');
    // With a name of 200 characters a record takes 33 + 200 + 1 = 234 bytes. Eight take 1872 and
    // fit the 2048-byte sector, while a ninth would cross its end.
    for (int i = 0; i < 8; ++i)
    {
        const FBytes record = Record(name, 60, 2048, true);
        loop.insert(loop.end(), record.begin(), record.end());
    }
    loop.resize(2048, 0);
    builder.AddFile("LOOPDATA.BIN", loop, {.StartSector = 60});
    builder.AddDirectoryRecord("", Record(name, 60, 2048, true));
    // Large enough that the image's size does not end the walk first. Each directory read goes one
    // level deeper and adds eight paths, so after n directories the path text is about 804 times n
    // squared: some 800 million characters at n = 1,000.
    builder.SetMinimumSectors(4200);
    const TResult<FIso9660> tree = ReadTree(builder);
    ASSERT_TRUE(tree.HasError());
    // The 27 characters are the part of the message shared by the "too large" errors. What follows
    // the colon depends on which bound was passed and is left out of the comparison.
    EXPECT_EQ(tree.ErrorText().substr(0, 27), "directory tree is too large");
}

// 6 GiB: an image far larger than any claim below, so that only the tree's own bounds can stop them.
constexpr std::uint64_t SparseImageBytes = std::uint64_t{6} << 30;
// The bound on the bytes of all directories of a tree together, 16777216, the number that the
// error text below must show.
constexpr std::uint64_t MaxDirectoryBytes = std::uint64_t{16} << 20;

TEST(ReadDirectoryTree, DirectoriesThatALargeImageClaimsAreRefusedBeforeTheyAreRead)
{
    struct FCase
    {
        const char* What;
        std::uint32_t RootSize; // 0 keeps the root's own
        std::uint32_t DirectorySize;
        int Directories;
    };
    // The root's size is the largest multiple of 2048 that fits 32 bits. The third case passes the
    // bound by a single byte. In the last one no directory is too large alone, but nine times 2
    // MiB make 18 MiB, so the sizes must be summed.
    const FCase cases[] = {
        {"a root of almost 4 GiB", 0xFFFFF800u, 0, 0},
        {"a subdirectory of 64 MiB", 0, 64u << 20, 1},
        {"a subdirectory one byte past the bound", 0, (16u << 20) + 1, 1},
        {"nine subdirectories of 2 MiB each", 0, 2u << 20, 9},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        Fixture::FIsoBuilder builder = NestedTree();
        // The directories all name sector 4000, beyond the bytes the builder wrote but inside the
        // 6 GiB that the source claims to hold. Sharing one extent does not help them: each claim
        // counts in full.
        for (int i = 0; i < c.Directories; ++i)
            builder.AddDirectoryRecord("", Record("BIG" + std::to_string(i), 4000, c.DirectorySize, true));
        FBytes image = builder.BuildUserData();
        if (c.RootSize != 0)
            StoreU32Le(image.data() + 16 * 2048 + 156 + 10, c.RootSize);
        auto source = std::make_shared<Fixture::FSparseByteSource>(std::move(image), SparseImageBytes);
        const FIso9660 disc(source, 2048, 0);
        EXPECT_EQ(disc.ReadDirectoryTree().ErrorText(),
                  "directory tree is too large: its directories pass 16777216 bytes");
        // Had a claim been read before it was weighed, a single read of 64 MiB or more could show
        // up here.
        EXPECT_LE(source->LargestRead(), MaxDirectoryBytes);
    }
}

TEST(ReadDirectoryTree, DirectoriesUpToTheBoundAreRead)
{
    // Eight directories of 2 MiB of zeros (no records) and the small ones of the tree: below 16 MiB in all.
    Fixture::FIsoBuilder builder = NestedTree();
    // Seven times 2 MiB is 14 MiB, and the small directories of the tree add a few sectors, so the
    // sum stays under 16 MiB.
    for (int i = 0; i < 7; ++i)
        builder.AddDirectoryRecord("", Record("BIG" + std::to_string(i), 4000, 2u << 20, true));
    const FIso9660 disc(
        std::make_shared<Fixture::FSparseByteSource>(builder.BuildUserData(), SparseImageBytes), 2048, 0);
    const TResult<FIso9660> tree = disc.ReadDirectoryTree();
    ASSERT_TRUE(tree) << tree.ErrorText();
    // The seven entries of the nested tree and the seven added directories, which contribute
    // nothing of their own.
    EXPECT_EQ(tree->GetEntries().size(), 7u + 7u);
}

TEST(ReadFile, AFileLargerThanTheCallersBoundIsNotRead)
{
    Fixture::FIsoBuilder builder = NestedTree();
    // The record claims almost 4 GiB for a file of 10 bytes. The tree must still be read, because
    // file sizes do not count towards the directory bound.
    builder.AddFile("HUGE.BIN", FBytes(10, 1), {.RecordedSize = 0xFFFFF800u});
    auto source = std::make_shared<Fixture::FSparseByteSource>(builder.BuildUserData(), SparseImageBytes);
    const TResult<FIso9660> tree = FIso9660(source, 2048, 0).ReadDirectoryTree();
    ASSERT_TRUE(tree) << tree.ErrorText();

    EXPECT_EQ(tree->ReadFile("huge.bin", 1 << 20).ErrorText(),
              "huge.bin is too large: 4294965248 bytes, more than 1048576");
    // The largest read so far is one sector, from reading the tree, so the refusal came from the
    // recorded size before file data was fetched.
    EXPECT_LE(source->LargestRead(), 2048u);
    // At the bound exactly the file is read; directories keep their own error.
    const TResult<FBytes> y = tree->ReadFile("DIRA/SUB/Y.BIN", 100);
    ASSERT_TRUE(y) << y.ErrorText();
    EXPECT_EQ(y->size(), 100u);
    EXPECT_EQ(tree->ReadFile("DIRA/SUB/Y.BIN", 99).ErrorText(),
              "DIRA/SUB/Y.BIN is too large: 100 bytes, more than 99");
    // The directory exceeds a bound of 1 byte too, so this shows that the kind of entry is checked
    // before its size.
    EXPECT_EQ(tree->ReadFile("DIRA", 1).ErrorText(), "DIRA is not a Form 1 data file");

    // A mod's replacement is weighed by the size it delivers.
    FIso9660 modded = *tree;
    auto mods = std::make_shared<Fixture::FFakeModFiles>();
    // Four bytes of content under a declared size of 2^40. The declared size is the one compared
    // with the caller's 4096, and it needs 64 bits.
    mods->Replace(builder.StartSectorOf("SYSTEM.CNF"), Text("BOOT"), std::uint64_t{1} << 40);
    modded.SetModFiles(mods);
    EXPECT_EQ(modded.ReadFile("SYSTEM.CNF", 4096).ErrorText(),
              "SYSTEM.CNF is too large: 1099511627776 bytes, more than 4096");
}

TEST(ReadFile, FindsAFileHoweverItsNameIsWritten)
{
    const TResult<FIso9660> tree = ReadTree(NestedTree());
    ASSERT_TRUE(tree) << tree.ErrorText();
    for (const char* name : {"SYSTEM.CNF", "system.cnf", "/SYSTEM.CNF", "SYSTEM.CNF;1", "\\System.Cnf;1"})
    {
        const TResult<FBytes> cnf = tree->ReadFile(name);
        ASSERT_TRUE(cnf) << name << ": " << cnf.ErrorText();
        EXPECT_EQ(*cnf, Text("BOOT = cdrom:\\DIRA\\X.BIN;1\r\n")) << name;
    }
    for (const char* name : {"DIRA/SUB/Y.BIN", "\\DIRA\\SUB\\Y.BIN", "dira\\sub/y.bin;1"})
    {
        const TResult<FBytes> y = tree->ReadFile(name);
        ASSERT_TRUE(y) << name << ": " << y.ErrorText();
        EXPECT_EQ(*y, PatternBytes(100, 2)) << name;
    }
    const TResult<FBytes> x = tree->ReadFile("DIRA/X.BIN");
    ASSERT_TRUE(x) << x.ErrorText();
    EXPECT_EQ(*x, PatternBytes(5000, 1));
    // The error repeats the name as the caller wrote it. The next line shows that a path must be
    // complete from the root: a matching tail such as SUB/Y.BIN is not enough.
    EXPECT_EQ(tree->ReadFile("dira/nope.bin").ErrorText(), "dira/nope.bin is not on the disc");
    EXPECT_EQ(tree->ReadFile("SUB/Y.BIN").ErrorText(), "SUB/Y.BIN is not on the disc");
}

TEST(ReadFile, TheFirstOfTwoVersionsInRecordOrderIsRead)
{
    Fixture::FIsoBuilder builder;
    builder.AddFile("ONE.BIN", Text("version one"), {.StartSector = 40});
    builder.AddFile("TWO.BIN", Text("version two"), {.StartSector = 41});
    // Both records parse to the path DUP.BIN because the version is dropped, so the lookup meets
    // two equal keys and must settle on one. The two texts have the same length, 11 bytes, so the
    // content alone tells which extent was read.
    builder.AddDirectoryRecord("", Record("DUP.BIN;2", 41, 11));
    builder.AddDirectoryRecord("", Record("DUP.BIN;1", 40, 11));
    const TResult<FIso9660> tree = ReadTree(builder);
    ASSERT_TRUE(tree) << tree.ErrorText();
    const TResult<FBytes> dup = tree->ReadFile("DUP.BIN");
    ASSERT_TRUE(dup) << dup.ErrorText();
    EXPECT_EQ(*dup, Text("version two"));
}

TEST(ReadFile, DirectoriesAndXaStreamsAreNotForm1DataFiles)
{
    Fixture::FIsoBuilder builder = NestedTree();
    builder.AddFile("MOVIE/M.STR", FBytes(4096, 1),
                    {.XaAttributes = 0x0D55 | Fixture::XaAttributeInterleaved});
    builder.AddFile("SOUND/S.XA", FBytes(2048, 2), {.XaAttributes = 0x0555 | Fixture::XaAttributeForm2});
    builder.AddFile("PLAIN.BIN", FBytes(10, 3), {.XaAttributes = Fixture::XaAttributeFile});
    // Raw sectors, because sectors of 2048 bytes of user data have no room for the subheaders and
    // longer payloads of XA streams.
    const TResult<FIso9660> tree = ReadTree(builder, true);
    ASSERT_TRUE(tree) << tree.ErrorText();
    // Asked for as "dira" but reported as "DIRA": once an entry is found, this error uses the
    // disc's spelling.
    EXPECT_EQ(tree->ReadFile("dira").ErrorText(), "DIRA is not a Form 1 data file");
    EXPECT_EQ(tree->ReadFile("MOVIE/M.STR").ErrorText(), "MOVIE/M.STR is not a Form 1 data file");
    EXPECT_EQ(tree->ReadFile("SOUND/S.XA").ErrorText(), "SOUND/S.XA is not a Form 1 data file");
    // Having XA attributes is not a reason to refuse a file. The two above fail for their
    // interleaved and Form 2 bits, which this one lacks.
    const TResult<FBytes> plain = tree->ReadFile("PLAIN.BIN");
    ASSERT_TRUE(plain) << plain.ErrorText();
    EXPECT_EQ(*plain, FBytes(10, 3));
}

TEST(ReadFile, AModReplacementIsReadWithItsOwnSize)
{
    Fixture::FIsoBuilder builder = NestedTree();
    const TResult<FIso9660> read = ReadTree(builder);
    ASSERT_TRUE(read) << read.ErrorText();
    FIso9660 tree = *read;
    auto mods = std::make_shared<Fixture::FFakeModFiles>();
    mods->ReplacePadded(builder.StartSectorOf("SYSTEM.CNF"), Text("BOOT=cdrom:\\NEW.EXE;1"));
    mods->Replace(builder.StartSectorOf("DIRB/Z.BIN"), Text("short"), 8); // fewer bytes than its size
    mods->Fail(builder.StartSectorOf("DIRA/X.BIN"), "cannot read a mod's file: /mods/x.bin");
    tree.SetModFiles(mods);

    const TResult<FBytes> cnf = tree.ReadFile("SYSTEM.CNF");
    ASSERT_TRUE(cnf) << cnf.ErrorText();
    // The result has the replacement's 21 bytes, not the 28 of the disc's file, so neither the
    // recorded size nor padding leaks into it.
    EXPECT_EQ(*cnf, Text("BOOT=cdrom:\\NEW.EXE;1"));
    const TResult<FBytes> z = tree.ReadFile("DIRB/Z.BIN");
    ASSERT_TRUE(z) << z.ErrorText();
    EXPECT_EQ(*z, Concat({Text("short"), FBytes(3, 0)})) << "the bytes past the mod's own read as zeros";
    // The mod's own error comes back word for word, and the read does not fall back to the disc's
    // data.
    EXPECT_EQ(tree.ReadFile("DIRA/X.BIN").ErrorText(), "cannot read a mod's file: /mods/x.bin");

    // The mods are asked once a file, and not at all for a directory.
    const std::uint64_t before = mods->Queries();
    EXPECT_TRUE(tree.ReadFile("DIRA/SUB/Y.BIN"));
    EXPECT_EQ(mods->Queries(), before + 1);
    EXPECT_TRUE(tree.ReadFile("DIRA").HasError());
    EXPECT_EQ(mods->Queries(), before + 1);

    // The tree read of a disc with mods attached shares them.
    FIso9660 withMods = DiscOf(builder.BuildUserData(), 2048);
    withMods.SetModFiles(mods);
    const TResult<FIso9660> shared = withMods.ReadDirectoryTree();
    ASSERT_TRUE(shared) << shared.ErrorText();
    EXPECT_EQ(shared->GetModFiles(), mods);
}

TEST(ReadFileRange, ReadsAnyRangeInsideTheFile)
{
    Fixture::FIsoBuilder builder = NestedTree();
    for (bool raw : {false, true})
    {
        SCOPED_TRACE(raw ? "raw sectors" : "user data");
        const TResult<FIso9660> tree = ReadTree(builder, raw);
        ASSERT_TRUE(tree) << tree.ErrorText();
        const auto x = std::find_if(tree->GetEntries().begin(), tree->GetEntries().end(),
                                    [](const FIsoEntry& e) { return e.Path == "DIRA/X.BIN"; });
        ASSERT_NE(x, tree->GetEntries().end());
        const FBytes content = PatternBytes(5000, 1);

        struct FCase
        {
            std::uint64_t Position;
            std::uint64_t Length;
            bool Inside;
        };
        // 2000+2100 touches three sectors and 4095+2 straddles the boundary at 4096. An empty
        // range is allowed at the very end, 5000, but not past it. In the last case position plus
        // length wraps round to 0 in 64 bits, so a check on the sum would accept it; the length
        // has to be compared with the size minus the position.
        const FCase cases[] = {
            {0, 5000, true},  {2000, 2100, true},     {4095, 2, true},   {4999, 1, true},
            {5000, 0, true},  {0, 0, true},           {4999, 2, false},  {5001, 0, false},
            {0, 5001, false}, {1ull << 40, 1, false}, {1, ~0ull, false},
        };
        for (const FCase& c : cases)
        {
            const TResult<FBytes> range = tree->ReadFileRange(*x, c.Position, c.Length);
            if (c.Inside)
            {
                ASSERT_TRUE(range) << c.Position << "+" << c.Length << ": " << range.ErrorText();
                EXPECT_EQ(*range,
                          FBytes(content.begin() + static_cast<std::ptrdiff_t>(c.Position),
                                 content.begin() + static_cast<std::ptrdiff_t>(c.Position + c.Length)));
            }
            else
            {
                EXPECT_EQ(range.ErrorText(), "range outside DIRA/X.BIN") << c.Position << "+" << c.Length;
            }
        }

        // A replacement's own size bounds the range.
        FIso9660 modded = *tree;
        auto mods = std::make_shared<Fixture::FFakeModFiles>();
        // Ten bytes now stand in for 5000. The range 8+3 ends at 11 and must fail, although the
        // entry passed in still records the disc's larger size.
        mods->ReplacePadded(x->StartSector, Text("0123456789"));
        modded.SetModFiles(mods);
        const TResult<FBytes> part = modded.ReadFileRange(*x, 3, 4);
        ASSERT_TRUE(part) << part.ErrorText();
        EXPECT_EQ(*part, Text("3456"));
        EXPECT_EQ(modded.ReadFileRange(*x, 8, 3).ErrorText(), "range outside DIRA/X.BIN");
    }
}

TEST(ReadFileRange, AFileWhoseExtentLeavesTheImageFails)
{
    Fixture::FIsoBuilder builder = NestedTree();
    // Files with impossible extents do not stop the tree from being read, unlike directories,
    // whose data the walk needs. The error appears when the file itself is read.
    builder.AddDirectoryRecord("", Record("GIANT.BIN;1", 30, 0xFFFFFFFFu));
    builder.AddDirectoryRecord("", Record("FAR.BIN;1", 0xFFFFFFFFu, 4096));
    const FBytes image = builder.BuildUserData();
    const TResult<FIso9660> tree = DiscOf(image, 2048).ReadDirectoryTree();
    ASSERT_TRUE(tree) << tree.ErrorText();
    EXPECT_EQ(tree->ReadFile("GIANT.BIN").ErrorText(),
              "cannot read sector " + std::to_string(image.size() / 2048));
    EXPECT_EQ(tree->ReadFile("FAR.BIN").ErrorText(), "cannot read sector 4294967295");
    const FIsoEntry far{"FAR.BIN", 0xFFFFFFFFu, 4096};
    // Byte 4095 is in the file's second sector, 0xFFFFFFFF + 1 = 4294967296. In 32 bits the sum
    // would wrap to sector 0, which exists, and the read would return unrelated data instead of
    // failing.
    EXPECT_EQ(tree->ReadFileRange(far, 4095, 1).ErrorText(), "cannot read sector 4294967296");
}

// The other tests read images from the project's own builder, so a misunderstanding shared by
// builder and reader would go unnoticed. An image from an independent tool guards against that.
// The test is skipped where the tool is absent.
TEST(IsoPeer, ReadsTheTreeOfAnImageMadeByGenisoimage)
{
    const auto genisoimage = Fixture::FindTool("genisoimage");
    if (!genisoimage)
        GTEST_SKIP() << "genisoimage is not installed";
    Fixture::FTempFolder folder;
    folder.Write("tree/SYSTEM.CNF", Text("BOOT = cdrom:\\GAME\\MAIN.EXE;1\r\n"));
    folder.Write("tree/GAME/MAIN.EXE", PatternBytes(70000, 4));
    folder.Write("tree/GAME/DATA/LEVEL1.BIN", PatternBytes(2048, 5));
    // An empty file must read as success with no bytes, whatever extent the tool records for it.
    folder.Write("tree/GAME/DATA/EMPTY.BIN", FBytes());
    const std::string image = (folder / "peer.iso").string();
    const Fixture::FToolRun run =
        Fixture::RunTool(*genisoimage, {"-quiet", "-o", image, (folder / "tree").string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;

    const TResult<FIso9660> tree = DiscOf(Fixture::ReadFileBytes(image), 2048).ReadDirectoryTree();
    ASSERT_TRUE(tree) << tree.ErrorText();
    const std::pair<const char*, FBytes> files[] = {
        {"system.cnf", Text("BOOT = cdrom:\\GAME\\MAIN.EXE;1\r\n")},
        {"GAME/MAIN.EXE", PatternBytes(70000, 4)},
        {"\\GAME\\DATA\\LEVEL1.BIN;1", PatternBytes(2048, 5)},
        {"GAME/DATA/EMPTY.BIN", FBytes()},
    };
    for (const auto& [name, content] : files)
    {
        const TResult<FBytes> read = tree->ReadFile(name);
        ASSERT_TRUE(read) << name << ": " << read.ErrorText();
        EXPECT_EQ(*read, content) << name;
    }
}

} // namespace
} // namespace Varnoth
