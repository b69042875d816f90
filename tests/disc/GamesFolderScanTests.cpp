/*
 * Builds small game discs in temporary folders and checks what a scan of such a folder finds,
 * which copy of a disc it keeps and what it says about every other file. A fixture disc is made by
 * a builder, gets a marker in its executable, and is recognised because a private copy of the
 * identity catalogue holds the digest of that same executable. Most scans go through one helper
 * that passes this catalogue, and the results are compared by path, by identity and by the exact
 * text and order of the notes. Later tests fill the results by hand to check the choice of a
 * playable disc and the merging of two scans, and call the cue sheet and completeness helpers
 * directly. The last ones scan images made by external tools and are skipped where a tool is not
 * installed.
 */
#include "core/disc/GamesFolderScan.h"

#include "core/base/ByteSource.h"
#include "core/base/Checksums.h"
#include "core/base/Path.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscImage.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace Varnoth
{

// GoogleTest finds this overload by the argument's namespace, so it stands outside the unnamed
// namespace below. With it a failed comparison of note lists prints paths and texts in place of
// raw bytes.
void PrintTo(const FDiscNote& note, std::ostream* out)
{
    *out << "{" << note.Path << ", \"" << note.Text << "\", " << (note.Plays ? "plays" : "not used") << "}";
}

namespace
{

namespace fs = std::filesystem;
namespace Support = Varnoth::Test;
using Support::FTempFolder;

// The names under which the fixture executables lie on their discs. The plain, undub, French and
// patched fixtures of disc 1 share this first name, so the name alone cannot tell them apart and
// only the marker in the executable does.
constexpr const char* UsaDisc1Exe = "QZRT_314.15";
constexpr const char* UsaDisc2Exe = "QZRT_314.16";
constexpr const char* JpnDisc1Exe = "QZPJ_271.82";

// A fixture game disc: its executable carries a marker, so that each release has its own digest, and
// its index names two files, the second of them the last thing on the disc.
Support::FGameDiscBuilder MakeGameDisc(const char* executable, std::uint32_t marker)
{
    Support::FGameDiscBuilder builder(executable);
    // The marker changes one word of the executable and with it the digest of the whole. Two discs
    // made with the same name and marker are identical, which lets Releases() compute digests from
    // discs of its own.
    builder.Executable().WriteU32(0x80030000, marker);
    // In sectors of 2048 bytes the first file takes two (3000 bytes) and the second three (5000
    // bytes, the last sector holding 904 of them). The tests of cut images rely on the second file
    // being added last.
    builder.AddIndexedFile(1, 1, FBytes(3000, 0x11));
    builder.AddIndexedFile(1, 2, FBytes(5000, 0x22));
    return builder;
}

std::string Digest(const FBytes& bytes)
{
    // The catalogue entries are filled with this hexadecimal form, so a fixture is registered by
    // hashing its executable in the same way.
    return Sha1ToHex(ComputeSha1(bytes));
}

// Releases of the fixture discs: a catalogue that knows the markers' executables.
struct FFixtureReleases
{
    // A copy of its own, so that writing fixture digests into it leaves the built-in catalogue as
    // it is. Catalogues() hands out a pointer to this member, so the object has to outlive each
    // scan that uses the result.
    FDiscIdentityCatalogue Identities = BuiltInDiscIdentityCatalogue();
    FDiscCatalogues Catalogues() const { return FDiscCatalogues{&Identities, &BuiltInFileIndexCatalogue()}; }
};

// Marker values for MakeGameDisc. They need only differ from each other; Unknown is left out of
// Releases(), so a disc that carries it has a known program name and a digest that no entry holds.
enum EMarker : std::uint32_t
{
    UsaOne = 1,
    UsaTwo = 2,
    UndubOne = 3,
    JapanOne = 5,
    FrenchOne = 7,
    PatchedOne = 11,
    Unknown = 99,
};

const FFixtureReleases& Releases()
{
    // Built once, on the first call, and kept until the program ends. That keeps the pointers from
    // Catalogues() valid for every test, and the builders do not run again for each scan.
    static const FFixtureReleases releases = []
    {
        FFixtureReleases r;
        // Only the digest of each entry is replaced; what the entry identifies stays as the
        // built-in catalogue has it. The indices therefore depend on that catalogue's order: the
        // tests expect entry 0 to be USA disc 1, entry 1 USA disc 2, entry 4 Japanese disc 1 and
        // entry 6 a patched copy of USA disc 1. Reordering the built-in list means changing these
        // numbers too.
        r.Identities.KnownReleases[0].Digest = Digest(MakeGameDisc(UsaDisc1Exe, UsaOne).BuildExecutable());
        r.Identities.KnownReleases[1].Digest = Digest(MakeGameDisc(UsaDisc2Exe, UsaTwo).BuildExecutable());
        r.Identities.KnownReleases[2].Digest = Digest(MakeGameDisc(UsaDisc1Exe, UndubOne).BuildExecutable());
        r.Identities.KnownReleases[4].Digest = Digest(MakeGameDisc(JpnDisc1Exe, JapanOne).BuildExecutable());
        r.Identities.KnownReleases[6].Digest = Digest(MakeGameDisc(UsaDisc1Exe, FrenchOne).BuildExecutable());
        // A patched build of the first disc: recognised by its layout, whatever its index holds.
        r.Identities.PatchedBuilds[0].Digest =
            ComputeLayoutDigest(MakeGameDisc(UsaDisc1Exe, PatchedOne).BuildExecutable());
        return r;
    }();
    return releases;
}

FFoundDiscs Scan(const fs::path& folder)
{
    return ScanGamesFolder(folder, Releases().Catalogues());
}

// Writes the disc as a raw image with its cue sheet ("<name>.bin", "<name>.cue") below the folder.
fs::path WriteBinCue(const FTempFolder& folder, const std::string& name, const FBytes& raw)
{
    const fs::path bin = folder.Write(name + ".bin", raw);
    Support::FCueFile file;
    // The sheet names its data file without a folder, so the name is resolved beside the sheet.
    // For "a/b/c/d/disc 2" the sheet holds just "disc 2.bin", although both files lie four folders
    // down.
    file.FileName = PathToText(bin.filename());
    file.Tracks.push_back({});
    return folder.WriteText(name + ".cue", Support::MakeCueSheet({file}));
}

std::vector<FDiscNote> NotesOf(const FFoundDiscs& found)
{
    return found.Notes;
}

// These texts are compared to the letter with what the scan writes, so a change of wording there
// has to be made here as well.
constexpr const char* NotPlayed =
    "Not played: a patched copy of this disc is in the folder and plays instead.";
constexpr const char* Silent =
    "Plays, but the movies are silent: an image of the data alone keeps no sound for them. "
    "A whole rip (BIN/CUE, or a CHD made from one) has it.";
constexpr const char* CutShort = "Ends too soon: still being copied, or a rip cut short.";
constexpr const char* Japanese =
    "A Japanese disc: available for asset extraction. Playing requires a USA or supported undub disc.";
constexpr const char* PatchedDisc1 =
    "A patched copy of disc 1 (a fan translation, for example). It plays in place of the original.";

TEST(GamesFolderScan, ACueSheetClaimsItsBin)
{
    const FTempFolder folder;
    const fs::path sheet = WriteBinCue(folder, "game", MakeGameDisc(UsaDisc1Exe, UsaOne).BuildRawSectors());
    const FFoundDiscs found = Scan(folder.Path());
    // Two files lie in the folder, but one disc comes out and its path is the sheet's: the .bin
    // belongs to the sheet and is not taken as a second, loose image.
    ASSERT_EQ(found.ListIdentities(), std::vector<EDiscIdentity>{EDiscIdentity::UsaDisc1});
    EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), sheet);
    EXPECT_FALSE(found.Discs.at(EDiscIdentity::UsaDisc1).Patched);
    EXPECT_TRUE(found.Notes.empty());
    // Both calls give the same object, so the playable disc is the stored one and not a second
    // opening of the image.
    EXPECT_EQ(found.FindPlayable(1), found.Find(EDiscIdentity::UsaDisc1));
    EXPECT_NE(found.FindPlayable(1), nullptr);
    EXPECT_EQ(found.FindPlayable(1)->GetSectorSize(), 2352u);
    EXPECT_FALSE(found.FindPlayable(1)->GetEntries().empty()); // opened with its tree
    EXPECT_EQ(found.FindPlayable(2), nullptr);
}

TEST(GamesFolderScan, ASheetWhoseDataFileIsMissing)
{
    const FTempFolder folder;
    Support::FCueFile file;
    file.FileName = "game.bin";
    file.Tracks.push_back({});
    const fs::path sheet = folder.WriteText("disc/game.cue", Support::MakeCueSheet({file}));
    const FFoundDiscs found = Scan(folder.Path());
    // The note names the sheet, since that is the file the user can find in the folder, and its
    // text names the absent one.
    EXPECT_TRUE(found.Discs.empty());
    EXPECT_EQ(NotesOf(found),
              (std::vector<FDiscNote>{{sheet, "The file it names, game.bin, is not beside it.", false}}));
}

TEST(GamesFolderScan, ASheetOfTwoFilesWithOneMissingOpensNeither)
{
    const FTempFolder folder;
    folder.Write("game 1.bin", MakeGameDisc(UsaDisc1Exe, UsaOne).BuildRawSectors());
    Support::FCueFile first;
    first.FileName = "game 1.bin";
    first.Tracks.push_back({});
    Support::FCueFile second;
    second.FileName = "game 2.bin";
    second.Tracks.push_back({2, "AUDIO", {{1, 0}}});
    const fs::path sheet = folder.WriteText("game.cue", Support::MakeCueSheet({first, second}));
    // "game 1.bin" is a whole disc and would be found if it lay there alone. The sheet still
    // claims it when another of its files is absent, so it is not opened as a loose image behind
    // the sheet's back.
    const FFoundDiscs found = Scan(folder.Path());
    EXPECT_TRUE(found.Discs.empty());
    EXPECT_EQ(NotesOf(found),
              (std::vector<FDiscNote>{{sheet, "The file it names, game 2.bin, is not beside it.", false}}));
}

TEST(GamesFolderScan, LooseImagesAreOpenedByContent)
{
    struct FCase
    {
        const char* Name;
        bool Raw;
        bool SilentNote;
    };
    // The extension only makes a file a candidate, in either case of letters; the sector layout is
    // read from the content. "raw.iso" holds 2352-byte sectors and so gets no note about silent
    // movies, while "game.img" holds 2048-byte user data and does.
    const FCase cases[] = {{"game.bin", true, false}, {"game.BIN", true, false}, {"game.img", false, true},
                           {"game.iso", false, true}, {"Game.ISO", false, true}, {"raw.iso", true, false}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FTempFolder folder;
        const Support::FGameDiscBuilder disc = MakeGameDisc(UsaDisc1Exe, UsaOne);
        const fs::path path = folder.Write(c.Name, c.Raw ? disc.BuildRawSectors() : disc.BuildUserData());
        // An image of the data alone is still used. Its note has Plays set to true, which sets it
        // apart from notes on files that are refused.
        const FFoundDiscs found = Scan(folder.Path());
        EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), path);
        if (c.SilentNote)
            EXPECT_EQ(NotesOf(found), (std::vector<FDiscNote>{{path, Silent, true}}));
        else
            EXPECT_TRUE(found.Notes.empty());
    }
}

TEST(GamesFolderScan, HiddenFilesAndFoldersAreSkipped)
{
    const FTempFolder folder;
    const FBytes image = MakeGameDisc(UsaDisc1Exe, UsaOne).BuildRawSectors();
    folder.Write(".hidden/game.bin", image);
    folder.Write(".game.bin", image);
    // One hidden folder anywhere on the way hides all below it, even when the folders above and
    // below it are visible.
    folder.Write("visible/.hidden/deeper/game.bin", image);
    // Without the leading dot this name would get the hint for archives, so the empty notes show
    // that hidden files get no hints either.
    folder.Write(".archive.zip", FBytes(10, 0));
    const FFoundDiscs found = Scan(folder.Path());
    EXPECT_TRUE(found.Discs.empty());
    EXPECT_TRUE(found.Notes.empty());
}

TEST(GamesFolderScan, LinksToFoldersAreNotFollowed)
{
    const FTempFolder folder;
    const FTempFolder elsewhere;
    elsewhere.Write("game.bin", MakeGameDisc(UsaDisc1Exe, UsaOne).BuildRawSectors());
    std::error_code error;
    // The linked folder holds a disc that the scan would accept, so an empty result can only mean
    // that the link was not followed.
    fs::create_directory_symlink(elsewhere.Path(), folder / "linked", error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_TRUE(Scan(folder.Path()).Discs.empty());
    // A link to a file is a file.
    fs::create_symlink(elsewhere / "game.bin", folder / "file-link.bin", error);
    ASSERT_FALSE(error);
    // The path reported is that of the link in the scanned folder, not that of the file it points
    // to.
    EXPECT_EQ(Scan(folder.Path()).GetPath(EDiscIdentity::UsaDisc1), folder / "file-link.bin");
}

TEST(GamesFolderScan, ImagesAtAnyDepth)
{
    const FTempFolder folder;
    const fs::path deep =
        WriteBinCue(folder, "a/b/c/d/disc 2", MakeGameDisc(UsaDisc2Exe, UsaTwo).BuildRawSectors());
    const FFoundDiscs found = Scan(folder.Path());
    EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc2), deep);
    // Disc 2 is playable without disc 1 in the folder; each number is looked up by itself.
    EXPECT_NE(found.FindPlayable(2), nullptr);
    EXPECT_EQ(found.FindPlayable(1), nullptr);
}

TEST(GamesFolderScan, TwoCopiesKeepTheOneThatSortsFirst)
{
    const FTempFolder folder;
    const FBytes raw = MakeGameDisc(UsaDisc1Exe, UsaOne).BuildRawSectors();
    folder.Write("a/game.bin", raw);
    folder.Write("b/game.bin", raw);
    // By path alone "a/game.bin" would come first, but the sheet wins from the folder that sorts
    // last. The two loose copies are then dropped without a note, and "z/game.bin" belongs to the
    // sheet.
    const fs::path sheet = WriteBinCue(folder, "z/game", raw); // a sheet goes before every other image
    const FFoundDiscs found = Scan(folder.Path());
    EXPECT_EQ(found.Discs.size(), 1u);
    EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), sheet);
    EXPECT_TRUE(found.Notes.empty());

    const FTempFolder loose;
    // Written in the reverse of their sorted order, so the result cannot come from the order in
    // which the files were made or listed.
    loose.Write("b/game.bin", raw);
    loose.Write("a/game.bin", raw);
    EXPECT_EQ(Scan(loose.Path()).GetPath(EDiscIdentity::UsaDisc1), loose / "a/game.bin");
}

TEST(GamesFolderScan, APatchedCopyPlaysInsteadOfThePlainDisc)
{
    const FBytes plain = MakeGameDisc(UsaDisc1Exe, UsaOne).BuildRawSectors();
    const FBytes french = MakeGameDisc(UsaDisc1Exe, FrenchOne).BuildRawSectors();

    // The patched copy found after the plain disc replaces it.
    {
        const FTempFolder folder;
        const fs::path a = folder.Write("a.bin", plain);
        const fs::path b = folder.Write("b.bin", french);
        const FFoundDiscs found = Scan(folder.Path());
        EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), b);
        EXPECT_TRUE(found.Discs.at(EDiscIdentity::UsaDisc1).Patched);
        // The lists are compared in order. Here the plain disc was found first and is given up for
        // the later one, so its note says that it is not used.
        EXPECT_EQ(NotesOf(found), (std::vector<FDiscNote>{{a, NotPlayed, false}, {b, PatchedDisc1, true}}));
    }
    // Found before the plain disc, it stays.
    {
        const FTempFolder folder;
        const fs::path a = folder.Write("a.bin", french);
        const fs::path b = folder.Write("b.bin", plain);
        const FFoundDiscs found = Scan(folder.Path());
        EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), a);
        EXPECT_EQ(NotesOf(found), (std::vector<FDiscNote>{{a, PatchedDisc1, true}, {b, NotPlayed, false}}));
    }
    // A second patched copy is dropped without a note; an ISO of it also gets the silent-movies note.
    {
        const FTempFolder folder;
        const fs::path a = folder.Write("a.iso", MakeGameDisc(UsaDisc1Exe, FrenchOne).BuildUserData());
        folder.Write("b.bin", french);
        const FFoundDiscs found = Scan(folder.Path());
        EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), a);
        // "b.bin" is raw and would have sound, yet the ISO stays because it sorts first: among
        // patched copies the first one is kept, whatever the others hold. One file may carry two
        // notes, here the one on the patch and then the one on the movies.
        EXPECT_EQ(NotesOf(found), (std::vector<FDiscNote>{{a, PatchedDisc1, true}, {a, Silent, true}}));
    }
}

TEST(GamesFolderScan, PatchedBuildsByLayoutAreFound)
{
    const FTempFolder folder;
    // The patched build moved its files: its index differs, its layout digest does not.
    Support::FGameDiscBuilder builder = MakeGameDisc(UsaDisc1Exe, PatchedOne);
    // Adding file 2 of directory 1 again, now with 9000 bytes (five sectors in place of three),
    // rewrites its record. The index is part of the executable, so the digest of the whole matches
    // no release and only the layout digest can recognise the disc.
    builder.AddIndexedFile(1, 2, FBytes(9000, 0x33));
    const fs::path path = folder.Write("patched.bin", builder.BuildRawSectors());
    const FFoundDiscs found = Scan(folder.Path());
    EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), path);
    EXPECT_TRUE(found.Discs.at(EDiscIdentity::UsaDisc1).Patched);
    EXPECT_EQ(NotesOf(found), (std::vector<FDiscNote>{{path, PatchedDisc1, true}}));
}

TEST(GamesFolderScan, ARipCutShortOrWithAZeroTailIsNotUsed)
{
    const Support::FGameDiscBuilder disc = MakeGameDisc(UsaDisc1Exe, UsaOne);
    const FBytes raw = disc.BuildRawSectors();
    const FDiscFileRecord last = disc.RecordOf(1, 2);
    // The size is rounded up to whole sectors: for 5000 bytes (5000 + 2047) / 2048 gives 3, so the
    // last sector is the start sector plus 2.
    const std::uint64_t lastSector = last.StartSector + (last.Size + 2047) / 2048 - 1;
    // The cases below damage the final sector only. If the builder placed anything after this
    // file, they would hit something else and prove nothing about the index.
    ASSERT_EQ((lastSector + 1) * 2352, raw.size()); // the last file ends the image

    // Keeps 1000 of the last sector's 2352 bytes, as a copy stopped in the middle of a sector
    // would leave it.
    FBytes cut(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(lastSector * 2352 + 1000));
    FBytes zeroTail = raw;
    // The length stays right and only the content of the last sector is gone, so a check of the
    // image's size alone would let this one pass.
    std::fill(zeroTail.begin() + static_cast<std::ptrdiff_t>(lastSector * 2352), zeroTail.end(), 0);
    FBytes cutInIso = disc.BuildUserData();
    // User data has 2048 bytes to the sector, so this takes off exactly the last one and leaves a
    // length that is still a whole number of sectors.
    cutInIso.resize(cutInIso.size() - 2048);

    for (const auto& [name, bytes] : std::vector<std::pair<std::string, FBytes>>{
             {"cut.bin", cut}, {"zero.bin", zeroTail}, {"cut.iso", cutInIso}})
    {
        SCOPED_TRACE(name);
        const FTempFolder folder;
        const fs::path path = folder.Write(name, bytes);
        const FFoundDiscs found = Scan(folder.Path());
        EXPECT_TRUE(found.Discs.empty());
        EXPECT_EQ(NotesOf(found), (std::vector<FDiscNote>{{path, CutShort, false}}));
    }

    // A patched copy cut short leaves the plain disc in place.
    const FTempFolder folder;
    const fs::path plain = folder.Write("a.bin", raw);
    Support::FGameDiscBuilder french = MakeGameDisc(UsaDisc1Exe, FrenchOne);
    FBytes frenchCut = french.BuildRawSectors();
    // The executable lies before the cut and is intact, so the disc is still recognised as the
    // patched copy; only its last sector is lost.
    frenchCut.resize(frenchCut.size() - 2352);
    const fs::path patched = folder.Write("b.bin", frenchCut);
    const FFoundDiscs found = Scan(folder.Path());
    EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), plain);
    // An incomplete patched copy does not push the plain disc aside, so "a.bin" gets no note that
    // something else plays instead of it.
    EXPECT_EQ(NotesOf(found), (std::vector<FDiscNote>{{patched, CutShort, false}}));
}

TEST(GamesFolderScan, AJapaneseDiscIsFoundButNotPlayed)
{
    const FTempFolder folder;
    const fs::path path = WriteBinCue(folder, "jp", MakeGameDisc(JpnDisc1Exe, JapanOne).BuildRawSectors());
    const FFoundDiscs found = Scan(folder.Path());
    // The disc is listed and can be fetched by identity, as asset extraction needs, while
    // FindPlayable gives null for both numbers.
    EXPECT_EQ(found.ListIdentities(), std::vector<EDiscIdentity>{EDiscIdentity::JpnDisc1});
    EXPECT_EQ(NotesOf(found), (std::vector<FDiscNote>{{path, Japanese, false}}));
    EXPECT_NE(found.Find(EDiscIdentity::JpnDisc1), nullptr);
    EXPECT_EQ(found.FindPlayable(1), nullptr);
    EXPECT_EQ(found.FindPlayable(2), nullptr);

    // As an ISO: the Japanese note only (its movies do not matter).
    const FTempFolder iso;
    const fs::path isoPath = iso.Write("jp.iso", MakeGameDisc(JpnDisc1Exe, JapanOne).BuildUserData());
    EXPECT_EQ(NotesOf(Scan(iso.Path())), (std::vector<FDiscNote>{{isoPath, Japanese, false}}));
}

TEST(GamesFolderScan, ImagesThatAreNotTheGameGetTheirNotes)
{
    const FTempFolder folder;
    // Not ISO 9660 at all.
    const fs::path noise = folder.Write("noise.img", FBytes(2048 * 40, 0x5A));
    // ISO 9660 without SYSTEM.CNF.
    Support::FIsoBuilder plainIso;
    plainIso.AddFile("README.TXT", Support::ToBytes("hello"));
    const fs::path notPlayStation = folder.Write("data.iso", plainIso.BuildUserData());
    // Another PlayStation game.
    const fs::path other = folder.Write("other.bin", MakeGameDisc("SLUS_000.01", UsaOne).BuildRawSectors());
    // The USA program, changed.
    const fs::path changed =
        folder.Write("changed.bin", MakeGameDisc(UsaDisc2Exe, Unknown).BuildRawSectors());
    // The Japanese program of a release the catalogue does not know.
    const fs::path japanese = folder.Write("jp2.bin", MakeGameDisc(JpnDisc1Exe, Unknown).BuildRawSectors());
    // A sheet that cannot be parsed.
    const fs::path badSheet = folder.WriteText("bad.cue", "TRACK 01 MODE2/2352\n");

    const FFoundDiscs found = Scan(folder.Path());
    EXPECT_TRUE(found.Discs.empty());
    // Keyed by path because the order of these notes does not matter here, save for the sheet,
    // which is checked at the end.
    std::map<fs::path, std::string> notes;
    for (const FDiscNote& note : found.Notes)
    {
        EXPECT_FALSE(note.Plays);
        notes[note.Path] = note.Text;
    }
    // Has to come before the lookups: operator[] adds an empty text for a path that has no note,
    // which would change the count.
    ASSERT_EQ(notes.size(), 6u);
    EXPECT_EQ(notes[noise], "Not a CD's image the game can read.");
    EXPECT_EQ(notes[notPlayStation], "Not a PlayStation disc.");
    EXPECT_EQ(notes[other], "Not a disc of Calderune's USA release (its program is SLUS_000.01).");
    EXPECT_EQ(notes[changed], "A USA disc of Calderune, but changed (patched, or damaged in the rip).");
    EXPECT_EQ(notes[japanese], "A Japanese disc of Calderune: the game plays the USA release.");
    // The reason is taken from opening the sheet again, so this test checks how the note is put
    // together and not the parser's own wording.
    TResult<FIso9660> opened = OpenDiscImage(badSheet);
    ASSERT_TRUE(opened.HasError());
    EXPECT_EQ(notes[badSheet], "Cannot be read: " + opened.Error().What() + ".");
    // The sheet is noted first: sheets go before the other images.
    EXPECT_EQ(found.Notes.front().Path, badSheet);
}

TEST(GamesFolderScan, LargeSparseImagesWhoseRecordsClaimGigabytesAreNoted)
{
    // Images of 6 GiB that hold a few sectors on the disk: records inside them may claim almost 4 GiB
    // and still lie inside the image. Each such claim is refused before it is read, the image gets its
    // note, and the scan goes on to the sound disc beside them.
    constexpr std::uintmax_t SparseBytes = std::uintmax_t{6} << 30;
    // This is 4 GiB less 2048 bytes, or 2,097,151 whole sectors. An image of 6 GiB has 3,145,728
    // sectors, so the claimed range fits inside and a check against the image's end does not
    // refuse it.
    constexpr std::uint32_t Claim = 0xFFFFF800u;
    const FTempFolder folder;
    const auto writeSparse = [&](const std::string& name, const FBytes& image)
    {
        const fs::path path = folder.Write(name, image);
        fs::resize_file(path, SparseBytes); // truncate(2): the new length costs nothing on the disk
        return path;
    };

    FBytes rootImage = MakeGameDisc(UsaDisc1Exe, UsaOne).BuildUserData();
    // The primary volume descriptor is in sector 16, its root directory record at byte 156, and
    // the data length at byte 10 of the record: 32768 + 156 + 10 is byte 32934. ISO 9660 stores
    // the number in both byte orders, and only the little-endian half is changed.
    StoreU32Le(rootImage.data() + 16 * 2048 + 156 + 10, Claim); // the root directory's data length
    const fs::path root = writeSparse("root.iso", rootImage);

    const FBytes exe = MakeGameDisc(UsaDisc1Exe, UsaOne).BuildExecutable();
    const std::string cnfText = Support::MakeSystemCnf(UsaDisc1Exe);
    Support::FIsoBuilder cnfClaim;
    // The file's content stays small; only the size in its directory record is replaced by the
    // claim. The executable beside it is sound, so the refusal comes from SYSTEM.CNF alone.
    cnfClaim.AddFile("SYSTEM.CNF", Support::ToBytes(cnfText), {.RecordedSize = Claim});
    cnfClaim.AddFile(UsaDisc1Exe, exe);
    const fs::path cnf = writeSparse("cnf.iso", cnfClaim.BuildUserData());

    Support::FIsoBuilder exeClaim;
    exeClaim.AddFile("SYSTEM.CNF", Support::ToBytes(cnfText));
    // Here SYSTEM.CNF reads well and names the program, so the scan gets as far as the executable.
    // Its name is known but its content is refused, hence the note of a changed USA disc.
    exeClaim.AddFile(UsaDisc1Exe, exe, {.RecordedSize = Claim});
    const fs::path executable = writeSparse("exe.iso", exeClaim.BuildUserData());

    const fs::path sound = folder.Write("sound.bin", MakeGameDisc(UsaDisc1Exe, UsaOne).BuildRawSectors());

    const FFoundDiscs found = Scan(folder.Path());
    // "sound.bin" sorts after the three sparse images, so finding it shows that none of them
    // stopped the scan.
    EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), sound);
    std::map<fs::path, std::string> notes;
    for (const FDiscNote& note : found.Notes)
        notes[note.Path] = note.Text;
    // Three notes for four files: the sound disc is raw and plain and gets none.
    EXPECT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[root], "Not a CD's image the game can read.");
    EXPECT_EQ(notes[cnf], "Not a PlayStation disc.");
    EXPECT_EQ(notes[executable], "A USA disc of Calderune, but changed (patched, or damaged in the rip).");
}

TEST(GamesFolderScan, ForeignFormatsGetHints)
{
    struct FCase
    {
        const char* Name;
        const char* Note; // null: ignored
    };
    const FCase cases[] = {
        {"game.pbp", "A PSP eboot, which the game cannot read: convert it to BIN/CUE."},
        {"game.ECM", "An ECM-packed image: unpack it to its .bin first (unecm)."},
        {"game.zip", "An archive: take the disc image out of it."},
        {"game.7z", "An archive: take the disc image out of it."},
        {"game.rar", "An archive: take the disc image out of it."},
        {"game.mds", "An Alcohol 120% image, which the game cannot read: convert it to BIN/CUE."},
        {"game.mdf", "An Alcohol 120% image, which the game cannot read: convert it to BIN/CUE."},
        {"game.nrg", "A Nero image, which the game cannot read: convert it to BIN/CUE."},
        {"game.cdi", "A DiscJuggler image, which the game cannot read: convert it to BIN/CUE."},
        {"game.txt", nullptr},
        {"game", nullptr},
        {"game.bin.part", nullptr},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The hint is drawn from the name alone, without a file on the disk. In "game.bin.part"
        // only the last extension counts, so a download in progress is neither an image nor a
        // foreign format.
        EXPECT_EQ(FindForeignImageHint(c.Name), c.Note ? std::optional<std::string>(c.Note) : std::nullopt);
        const FTempFolder folder;
        // The content is a hundred equal bytes and no real archive or image, so the note in the
        // scan also rests on the name.
        const fs::path path = folder.Write(c.Name, FBytes(100, 1));
        const FFoundDiscs found = Scan(folder.Path());
        if (c.Note)
            EXPECT_EQ(NotesOf(found), (std::vector<FDiscNote>{{path, c.Note, false}}));
        else
            EXPECT_TRUE(found.Notes.empty());
    }
}

TEST(GamesFolderScan, AMissingFolderGivesAnEmptyResult)
{
    const FTempFolder folder;
    // A folder that does not exist, an empty path and a path to a plain file all give an empty
    // result rather than an error, so a caller need not check the setting before scanning.
    for (const fs::path& path : {folder / "absent", fs::path(), folder.Write("file.bin", FBytes(10, 0))})
    {
        const FFoundDiscs found = ScanGamesFolder(path);
        EXPECT_TRUE(found.Discs.empty());
        EXPECT_TRUE(found.Notes.empty());
    }
}

TEST(GamesFolderScan, TheBuiltInCatalogueKnowsNoFixture)
{
    const FTempFolder folder;
    const fs::path path = folder.Write("game.bin", MakeGameDisc(UsaDisc1Exe, UsaOne).BuildRawSectors());
    // Called without catalogues, the scan uses the built-in ones. The program's name is that of
    // the USA disc but its digest is unknown there, so the fixture counts as changed; it also
    // shows that Releases() altered only its copy.
    const FFoundDiscs found = ScanGamesFolder(folder.Path());
    EXPECT_TRUE(found.Discs.empty());
    EXPECT_EQ(NotesOf(found),
              (std::vector<FDiscNote>{
                  {path, "A USA disc of Calderune, but changed (patched, or damaged in the rip).", false}}));
}

TEST(GamesFolderScan, ARescanMergesIntoTheFirstResult)
{
    const FTempFolder folder;
    const fs::path first = folder.Write("one.bin", MakeGameDisc(UsaDisc1Exe, UsaOne).BuildRawSectors());
    FFoundDiscs stored = Scan(folder.Path());
    // Stands for a game that is running from this disc: the pointer has to stay valid through the
    // merge below.
    const FIso9660* inUse = stored.Find(EDiscIdentity::UsaDisc1);
    ASSERT_NE(inUse, nullptr);

    // The image goes, a patched copy and a second disc come, and a hint appears.
    fs::remove(first);
    const fs::path patched =
        folder.Write("patched.bin", MakeGameDisc(UsaDisc1Exe, FrenchOne).BuildRawSectors());
    const fs::path two = folder.Write("two.bin", MakeGameDisc(UsaDisc2Exe, UsaTwo).BuildRawSectors());
    const fs::path zip = folder.Write("more.zip", FBytes(5, 0));
    // A fresh scan of the folder would choose the patched copy for disc 1. Merge adds only
    // identities that are not yet stored, so disc 2 comes in and disc 1 keeps its image, path and
    // patched flag.
    stored.Merge(Scan(folder.Path()));

    EXPECT_EQ(stored.Find(EDiscIdentity::UsaDisc1), inUse); // the disc in use stays open
    EXPECT_EQ(stored.GetPath(EDiscIdentity::UsaDisc1), first);
    EXPECT_FALSE(stored.Discs.at(EDiscIdentity::UsaDisc1).Patched);
    EXPECT_EQ(stored.GetPath(EDiscIdentity::UsaDisc2), two);
    // The notes are those of the second scan as a whole; they are replaced, not added to.
    EXPECT_EQ(NotesOf(stored),
              (std::vector<FDiscNote>{{zip, "An archive: take the disc image out of it.", false},
                                      {patched, PatchedDisc1, true}}));
    // The first disc still reads although its file is gone: the opened image holds it.
    EXPECT_TRUE(ReadBootExecutable(*inUse).HasValue());
}

// A disc that reads nothing: enough to fill the found discs by hand.
std::unique_ptr<FIso9660> EmptyDisc()
{
    // The directory tree is not read, so an empty source is enough. The tests that use it compare
    // identities, paths and pointers and do not touch a sector.
    return std::make_unique<FIso9660>(std::make_shared<FMemoryByteSource>(FBytes{}), 2048, 0);
}

TEST(FoundDiscs, FindPlayablePrefersPatchedDiscsThenTheUsaRelease)
{
    using E = EDiscIdentity;
    struct FCase
    {
        const char* Name;
        // The discs to place in the result, each with its patched flag; the two fields below are
        // the expected identities for numbers 1 and 2, and no value means that nothing can be
        // played.
        std::vector<std::pair<E, bool>> Discs; // identity, patched
        std::optional<E> Disc1;
        std::optional<E> Disc2;
    };
    // Together the cases fix the order for a disc number: patched USA, patched undub, plain USA,
    // plain undub. Japanese discs are not considered even when nothing else is there.
    const FCase cases[] = {
        {"nothing", {}, std::nullopt, std::nullopt},
        {"usa both", {{E::UsaDisc1, false}, {E::UsaDisc2, false}}, E::UsaDisc1, E::UsaDisc2},
        {"usa and undub", {{E::UsaDisc1, false}, {E::UsaUndubDisc1, false}}, E::UsaDisc1, std::nullopt},
        {"patched undub before plain usa",
         {{E::UsaDisc1, false}, {E::UsaUndubDisc1, true}},
         E::UsaUndubDisc1,
         std::nullopt},
        {"patched usa before patched undub",
         {{E::UsaDisc1, true}, {E::UsaUndubDisc1, true}},
         E::UsaDisc1,
         std::nullopt},
        {"undub disc 2 alone", {{E::UsaUndubDisc2, false}}, std::nullopt, E::UsaUndubDisc2},
        {"japanese only", {{E::JpnDisc1, false}, {E::JpnDisc2, false}}, std::nullopt, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FFoundDiscs found;
        for (const auto& [identity, patched] : c.Discs)
            found.Discs[identity] = FFoundDisc{EmptyDisc(), "x", patched};
        EXPECT_EQ(found.FindPlayableIdentity(1), c.Disc1);
        EXPECT_EQ(found.FindPlayableIdentity(2), c.Disc2);
        EXPECT_EQ(found.FindPlayable(1), c.Disc1 ? found.Find(*c.Disc1) : nullptr);
        // The constant result goes through the const overload, which has to make the same choice
        // as the other one.
        EXPECT_EQ(std::as_const(found).FindPlayable(2), c.Disc2 ? found.Find(*c.Disc2) : nullptr);
        // Only 1 and 2 name a disc. Other numbers give null whatever was found, so a caller may
        // pass a number without checking its range.
        for (const int number : {0, 3, -1, 256})
            EXPECT_EQ(found.FindPlayable(number), nullptr);
    }
}

TEST(FoundDiscs, MergeKeepsDiscsAlreadyFoundAndTakesTheNewNotes)
{
    FFoundDiscs stored;
    stored.Discs[EDiscIdentity::UsaDisc1] = FFoundDisc{EmptyDisc(), "old.bin", false};
    stored.Notes = {{"old.zip", "old note", false}};
    const FIso9660* kept = stored.Find(EDiscIdentity::UsaDisc1);

    FFoundDiscs newer;
    // This copy is patched and would be preferred within a single scan. In a merge the flag does
    // not matter: what is stored already wins, since it may be in use.
    newer.Discs[EDiscIdentity::UsaDisc1] = FFoundDisc{EmptyDisc(), "new.bin", true};
    newer.Discs[EDiscIdentity::JpnDisc2] = FFoundDisc{EmptyDisc(), "jp.bin", false};
    // Taken before the merge, because the disc is moved out of this result. The same address in
    // the merged result shows that the opened disc changes owner and is not opened again.
    const FIso9660* moved = newer.Find(EDiscIdentity::JpnDisc2);
    newer.Notes = {{"new.zip", "new note", true}};
    stored.Merge(std::move(newer));

    EXPECT_EQ(stored.ListIdentities(),
              (std::vector<EDiscIdentity>{EDiscIdentity::UsaDisc1, EDiscIdentity::JpnDisc2}));
    EXPECT_EQ(stored.Find(EDiscIdentity::UsaDisc1), kept);
    EXPECT_EQ(stored.GetPath(EDiscIdentity::UsaDisc1), "old.bin");
    EXPECT_EQ(stored.Find(EDiscIdentity::JpnDisc2), moved);
    EXPECT_EQ(stored.GetPath(EDiscIdentity::JpnDisc2), "jp.bin");
    // An identity that was not found gives an empty path and no error.
    EXPECT_EQ(stored.GetPath(EDiscIdentity::UsaDisc2), fs::path());
    EXPECT_EQ(stored.Notes, (std::vector<FDiscNote>{{"new.zip", "new note", true}}));
}

TEST(GamesFolderScanHelpers, KindsAndOrder)
{
    for (const char* name : {"a.cue", "a.CUE", "a.bin", "a.Bin", "a.iso", "a.img", "a.chd", "dir.x/a.chd"})
        EXPECT_TRUE(IsDiscImageFile(name)) << name;
    // A name such as ".cue" is all stem and has no extension, and in "a.cue.txt" only the last
    // extension counts.
    for (const char* name : {"a.txt", "a", ".cue", "a.cue.txt", "a.bin~", "cue"})
        EXPECT_FALSE(IsDiscImageFile(name)) << name;
    EXPECT_TRUE(IsCueSheetPath("x/Game.Cue"));
    // The extension of the last path element decides, not that of a folder on the way.
    EXPECT_FALSE(IsCueSheetPath("x.cue/game.bin"));

    std::vector<fs::path> paths = {"b/a.bin", "z.cue", "a.iso", "B/a.bin", "a/z.cue", "a.bin"};
    // Sheets come first and each group is in path order by character code. The two sheets give
    // "a/z.cue" and "z.cue"; among the rest "B/a.bin" precedes "a.bin", since capital letters have
    // lower codes than small ones.
    std::sort(paths.begin(), paths.end(), ComparePathsCueFirst);
    EXPECT_EQ(paths, (std::vector<fs::path>{"a/z.cue", "z.cue", "B/a.bin", "a.bin", "a.iso", "b/a.bin"}));
}

TEST(ReadCueSheetFiles, ClaimsEveryTrackFileInNormalForm)
{
    const FTempFolder folder;
    folder.Write("disc/data.bin", FBytes(2352, 0));
    // The system resolves "sub/.." only if "sub" exists, so the folder is made for the sheet's
    // roundabout name to lead to the data file.
    fs::create_directories(folder / "disc/sub");
    Support::FCueFile data;
    data.FileName = "./sub/../data.bin";
    data.Tracks.push_back({});
    Support::FCueFile missingOne;
    missingOne.FileName = "missing 1.bin";
    missingOne.Tracks.push_back({2, "AUDIO", {{1, 0}}});
    Support::FCueFile missingTwo;
    missingTwo.FileName = "missing 2.bin";
    missingTwo.Tracks.push_back({3, "AUDIO", {{1, 0}}});
    const fs::path sheet =
        folder.WriteText("disc/game.cue", Support::MakeCueSheet({data, missingOne, missingTwo}));

    std::set<fs::path> claimed;
    // The first absent file is returned, but reading goes on to the end of the sheet: the second
    // absent one is claimed too. The claims are in normal form so that they equal the paths a walk
    // of the folder gives, whatever detours the sheet writes.
    const std::optional<fs::path> missing = ReadCueSheetFiles(sheet, claimed);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->filename(), "missing 1.bin");
    EXPECT_EQ(claimed, (std::set<fs::path>{(folder / "disc/data.bin").lexically_normal(),
                                           (folder / "disc/missing 1.bin").lexically_normal(),
                                           (folder / "disc/missing 2.bin").lexically_normal()}));

    // A sheet that cannot be read or parsed claims nothing and reports nothing.
    std::set<fs::path> none;
    EXPECT_EQ(ReadCueSheetFiles(folder / "absent.cue", none), std::nullopt);
    EXPECT_EQ(ReadCueSheetFiles(folder.WriteText("bad.cue", "nonsense"), none), std::nullopt);
    EXPECT_TRUE(none.empty());
    // A folder under the data file's name is not a file.
    fs::create_directories(folder / "disc/dirdata.bin");
    Support::FCueFile dir;
    dir.FileName = "dirdata.bin";
    dir.Tracks.push_back({});
    // The path returned is the folder's own, reported as if nothing were there. The set was
    // checked to be empty before this call, as the sheet parses and may add its claim.
    EXPECT_EQ(ReadCueSheetFiles(folder.WriteText("disc/dir.cue", Support::MakeCueSheet({dir})), none),
              folder / "disc/dirdata.bin");
}

TEST(IsImageComplete, NeedsEverySectorThatTheTreeAndTheIndexUse)
{
    Support::FGameDiscBuilder builder = MakeGameDisc(UsaDisc1Exe, UsaOne);
    TResult<FIso9660> whole = Support::OpenMemoryDisc(builder.BuildRawSectors(), 2352);
    ASSERT_TRUE(whole.HasValue());
    EXPECT_TRUE(IsImageComplete(*whole));

    // A record of the index beyond the image (the tree knows nothing of it).
    builder.SetIndexRecord(4, 1, {whole->GetSectorCount(), 1});
    TResult<FIso9660> beyond = Support::OpenMemoryDisc(builder.BuildRawSectors(), 2352);
    ASSERT_TRUE(beyond.HasValue());
    EXPECT_FALSE(IsImageComplete(*beyond));

    // A record that ends exactly at the image's end, and one without a file far away.
    Support::FGameDiscBuilder edge = MakeGameDisc(UsaDisc1Exe, UsaOne);
    // Start N - 1 with 2048 bytes fills the last of N sectors exactly, the largest record that
    // still fits. Setting a record does not move the files, so the count taken from the first
    // image holds for this one too.
    edge.SetIndexRecord(4, 1, {whole->GetSectorCount() - 1, 2048});
    // A record with a size of zero or less names no file, so its start is not weighed against the
    // image, however far out it lies.
    edge.SetIndexRecord(4, 2, {0xFFFFFE, 0});
    edge.SetIndexRecord(4, 3, {0xFFFFFE, -100});
    TResult<FIso9660> edgeDisc = Support::OpenMemoryDisc(edge.BuildRawSectors(), 2352);
    ASSERT_TRUE(edgeDisc.HasValue());
    EXPECT_TRUE(IsImageComplete(*edgeDisc));

    // Without a boot executable, or one without an index, no image is complete.
    Support::FIsoBuilder noExe;
    // SYSTEM.CNF names a program that the disc does not hold, so there is no index from which to
    // learn what the image must contain.
    noExe.AddFile("SYSTEM.CNF", Support::ToBytes(Support::MakeSystemCnf("QZRT_314.15")));
    EXPECT_FALSE(IsImageComplete(*Support::OpenMemoryDisc(noExe.BuildUserData())));
    Support::FIsoBuilder shortExe;
    shortExe.AddFile("SYSTEM.CNF", Support::ToBytes(Support::MakeSystemCnf("QZRT_314.15")));
    // The program is present but holds only 100 bytes, too few for the index to be read from it.
    shortExe.AddFile("QZRT_314.15", Support::MakePsxExe(0x80010000, FBytes(100, 0)));
    EXPECT_FALSE(IsImageComplete(*Support::OpenMemoryDisc(shortExe.BuildUserData())));
}

// Images made by independent programs from a folder holding SYSTEM.CNF and a fixture executable.
class IndependentImages : public testing::Test
{
  protected:
    // The size to which the tools' images are padded, 4,096,000 bytes of user data. It has to be
    // larger than any image they make here, because the last index record points at the final
    // sector.
    static constexpr std::uint32_t PaddedSectors = 2000;

    void SetUp() override
    {
        // This builder supplies only the executable; the disc itself is put together by the
        // external tool, from the Source folder.
        Support::FGameDiscBuilder builder(UsaDisc1Exe);
        builder.Executable().WriteU32(0x80030000, UsaOne);
        // The index names the volume descriptor, which every image has, and a file in the last sector of
        // the padded image.
        builder.SetIndexRecord(1, 1, {16, 2048});
        builder.SetIndexRecord(1, 2, {PaddedSectors - 1, 100});
        // Taken after both records are set: the index lies in the executable, so its digest
        // depends on them. That is also why these tests register a digest of their own instead of
        // using Releases().
        Executable = builder.BuildExecutable();
        Identities.KnownReleases[0].Digest = Digest(Executable);
        Source.Write("SYSTEM.CNF", Support::ToBytes(Support::MakeSystemCnf(UsaDisc1Exe)));
        Source.Write(UsaDisc1Exe, Executable);
        Source.Write("DATA/README.TXT", Support::ToBytes("fixture"));
    }

    FFoundDiscs ScanFolder(const fs::path& folder) const
    {
        return ScanGamesFolder(folder, FDiscCatalogues{&Identities, &BuiltInFileIndexCatalogue()});
    }

    // The image the tool made, or none when the tool is missing or failed.
    std::optional<FBytes> MakeImage(const std::string& tool, const fs::path& output)
    {
        // No tool gives no image, and so does a failed run, which is also recorded as a test
        // failure. Callers skip beforehand when the tool is not installed, so for them no image
        // means that the run went wrong.
        const std::optional<fs::path> program = Support::FindTool(tool);
        if (!program)
            return std::nullopt;
        std::vector<std::string> arguments;
        // xorriso takes the same options once "-as mkisofs" has put it into that program's mode,
        // so both tools get the same volume name and source tree.
        if (tool == "genisoimage")
            arguments = {"-quiet", "-o", PathToText(output), "-V", "CALDERUNE", PathToText(Source.Path())};
        else
            arguments = {"-as",
                         "mkisofs",
                         "-quiet",
                         "-o",
                         PathToText(output),
                         "-V",
                         "CALDERUNE",
                         PathToText(Source.Path())};
        const Support::FToolRun run = Support::RunTool(*program, arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors;
        return run.ExitCode == 0 ? std::optional<FBytes>(Support::ReadFileBytes(output)) : std::nullopt;
    }

    FTempFolder Source;
    FDiscIdentityCatalogue Identities = BuiltInDiscIdentityCatalogue();
    FBytes Executable;
};

// The same fixture tree made into an image by each independent program in turn.
class IndependentImagesByTool : public IndependentImages, public testing::WithParamInterface<std::string>
{
};

TEST_P(IndependentImagesByTool, AreFoundAsIsoAndAsRawImages)
{
    const std::string tool = GetParam();
    if (!Support::FindTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    const FTempFolder work;
    const std::optional<FBytes> made = MakeImage(tool, work / "made.iso");
    ASSERT_TRUE(made);
    // Keeps the resize below a padding: a larger image would be cut by it, and the later check for
    // an image that ends too soon would have nothing to find.
    ASSERT_LT(made->size(), std::size_t{PaddedSectors} * 2048);
    // Padded to the sector that the executable's index names last.
    FBytes image = *made;
    image.resize(std::size_t{PaddedSectors} * 2048, 0);

    const FTempFolder games;
    const fs::path iso = games.Write("made.iso", image);
    const FFoundDiscs isoFound = ScanFolder(games.Path());
    EXPECT_EQ(isoFound.GetPath(EDiscIdentity::UsaDisc1), iso);
    EXPECT_EQ(isoFound.Notes, (std::vector<FDiscNote>{{iso, Silent, true}}));

    // The image as the tool made it ends before the index's last file.
    games.Write("made.iso", *made);
    // The tool's image has fewer than 2000 sectors, so the index record at sector 1999 lies past
    // its end, although every file of the directory tree is whole.
    EXPECT_EQ(ScanFolder(games.Path()).Notes, (std::vector<FDiscNote>{{iso, CutShort, false}}));
    // The short ISO would otherwise add its own note to the scans below, which expect none or only
    // the sheet's.
    fs::remove(iso);

    // The same volume wrapped into raw sectors with a cue sheet: no note.
    const FBytes raw = Support::WrapUserDataAsRawSectors(image);
    const fs::path sheet = WriteBinCue(games, "made", raw);
    const FFoundDiscs rawFound = ScanFolder(games.Path());
    EXPECT_EQ(rawFound.GetPath(EDiscIdentity::UsaDisc1), sheet);
    EXPECT_TRUE(rawFound.Notes.empty());

    // Cut short by a sector, or with a zero tail where the last sector should be.
    FBytes cut = raw;
    cut.resize(cut.size() - 2352);
    FBytes zeroTail = raw;
    // The padding is zero too, yet the sound raw image passed: there each sector still has its
    // sync and header bytes. Here all 2352 bytes are zero, which no written raw sector is.
    std::fill(zeroTail.end() - 2352, zeroTail.end(), 0);
    for (const FBytes* broken : {&cut, &zeroTail})
    {
        // Written over the same name, so the sheet now leads to the damaged file. The note is put
        // on the sheet, the path under which the disc is listed, and not on the .bin.
        games.Write("made.bin", *broken);
        const FFoundDiscs found = ScanFolder(games.Path());
        EXPECT_TRUE(found.Discs.empty());
        EXPECT_EQ(found.Notes, (std::vector<FDiscNote>{{sheet, CutShort, false}}));
    }
}

// The tool's name becomes the end of the test's name. GoogleTest allows only letters, digits and
// underscores there, so a tool with a hyphen in its name would need a different function.
INSTANTIATE_TEST_SUITE_P(Programs, IndependentImagesByTool, testing::Values("genisoimage", "xorriso"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_F(IndependentImages, AChdMadeFromARawRipHasSoundForItsMovies)
{
    const std::optional<fs::path> chdman = Support::FindTool("chdman");
    if (!chdman || !Support::FindTool("genisoimage"))
        GTEST_SKIP() << "chdman or genisoimage is not installed";
    const FTempFolder work;
    std::optional<FBytes> image = MakeImage("genisoimage", work / "made.iso");
    ASSERT_TRUE(image);
    image->resize(std::size_t{PaddedSectors} * 2048, 0);
    // The rip lies in the work folder and only the CHD goes into the scanned one; otherwise the
    // sheet would come first and be found in its place.
    const fs::path sheet = WriteBinCue(work, "made", Support::WrapUserDataAsRawSectors(*image));
    const FTempFolder games;
    const fs::path chd = games / "made.chd";
    const Support::FToolRun run =
        Support::RunTool(*chdman, {"createcd", "-i", PathToText(sheet), "-o", PathToText(chd)});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const FFoundDiscs found = ScanFolder(games.Path());
    EXPECT_EQ(found.GetPath(EDiscIdentity::UsaDisc1), chd);
    // The CHD was made from raw sectors and keeps them, so it does not get the note on silent
    // movies that the ISO of the same volume gets.
    EXPECT_TRUE(found.Notes.empty());
}

} // namespace
} // namespace Varnoth
