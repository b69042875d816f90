/*
 * Checks how a boot executable's name and bytes are resolved to a disc release. Most fixtures
 * follow one path: build an executable set apart by markers, store its SHA-1 or its layout digest
 * in a row of a copied catalogue, then identify it and compare the release or the exact error
 * text. The built-in rows carry empty digests, so a match needs a row filled in first. Later tests
 * address rows by position, so their row numbers rest on the order that the first test verifies.
 * The last tests go through a whole in-memory disc and through the identity helpers alone.
 */
#include "core/disc/DiscIdentity.h"

#include "core/disc/BootExecutable.h"
#include "core/base/Checksums.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Each of these names belongs to four known rows (plain, undub and the two French ones) and two
// patched rows, so a name narrows the search but the digest has to settle the release.
constexpr std::string_view UsaDisc1Exe = "QZRT_314.15";
constexpr std::string_view UsaDisc2Exe = "QZRT_314.16";

// A fixture executable told apart from others by a marker in its code, and with a file index of its own.
FBytes MakeExecutable(std::uint32_t marker, std::uint32_t indexMarker = 0, std::uint32_t tailMarker = 0,
                      std::uint32_t textBytes = Support::GameTextBytes)
{
    Support::FGameExecutableBuilder exe(Support::GameLoadAddress, textBytes);
    // An index marker of 0x1234 (4660) makes the value of record 31 200 + 4660 = 4860, so the
    // records themselves differ and not just the word written further down.
    exe.SetRecords({{30, 100}, {31, static_cast<std::int32_t>(200 + indexMarker)}});
    exe.SetDirectoryStart(0, 1);
    // 0x80019000 is 0x9000 bytes into a text loaded at 0x80010000: behind the index, which ends at
    // 0x80018004, and ahead of the tail at 0x8004EABC. The marker therefore counts in the layout
    // digest as well as in the whole-file digest. Texts below 0x10000 bytes are built without it.
    if (textBytes >= 0x10000)
        exe.WriteU32(0x80019000, marker);
    if (indexMarker != 0)
        exe.WriteU32(Support::GameRecordsAddress + 0x7FF8, indexMarker); // the records' area's last word
    // The tail is blanked for the layout digest, so this marker changes the SHA-1 of the file and
    // leaves the layout digest alone. Texts shorter than the default get no tail marker.
    if (tailMarker != 0 && textBytes >= Support::GameTextBytes)
        exe.WriteU32(Support::GameTextTailAddress + 0x100, tailMarker);
    return exe.Build();
}

// Gives the hex form in which the catalogue rows hold a whole-file digest and in which the error
// text prints it, so one helper serves both for filling rows and for building expected messages.
std::string Sha1Hex(FByteSpan bytes)
{
    return Sha1ToHex(ComputeSha1(bytes));
}

TEST(DiscIdentityCatalogue, BuiltInHoldsTheKnownRowsWithoutDigests)
{
    // The expected content of one catalogue row, matched to the real row by its position in the
    // table.
    struct FRowCase
    {
        EDiscIdentity Identity;
        std::uint8_t Disc;
        std::string_view Title;
        bool Patched;
        bool JapaneseCommands;
        bool TakesTranslationPatch;
        std::string_view Executable;
    };
    using E = EDiscIdentity;
    // The order matters: other tests pick rows by number, such as 4 for the first Japanese disc or
    // 8 for the French disc 1 with Japanese voices. The French rows reuse the USA identities, so
    // it is the Patched flag and the title that tell them from rows 0 to 3.
    const FRowCase known[] = {
        {E::UsaDisc1, 1, "Calderune (USA) Disc 1", false, false, true, UsaDisc1Exe},
        {E::UsaDisc2, 2, "Calderune (USA) Disc 2", false, false, true, UsaDisc2Exe},
        {E::UsaUndubDisc1, 1, "Calderune (USA undub) Disc 1", false, false, false, UsaDisc1Exe},
        {E::UsaUndubDisc2, 2, "Calderune (USA undub) Disc 2", false, false, false, UsaDisc2Exe},
        {E::JpnDisc1, 1, "Calderune (Japan) Disc 1", false, false, false, "QZPJ_271.82"},
        {E::JpnDisc2, 2, "Calderune (Japan) Disc 2", false, false, false, "QZPJ_271.83"},
        {E::UsaDisc1, 1, "Calderune (French translation) Disc 1", true, false, false, UsaDisc1Exe},
        {E::UsaDisc2, 2, "Calderune (French translation) Disc 2", true, false, false, UsaDisc2Exe},
        {E::UsaUndubDisc1, 1, "Calderune (French translation, Japanese voices) Disc 1", true, false, false,
         UsaDisc1Exe},
        {E::UsaUndubDisc2, 2, "Calderune (French translation, Japanese voices) Disc 2", true, false, false,
         UsaDisc2Exe},
    };
    // The two rows for each executable name share the identity and the patch flags, and differ in
    // JapaneseCommands and the title.
    const FRowCase patched[] = {
        {E::UsaDisc1, 1, "Calderune (USA, patched) Disc 1", true, false, true, UsaDisc1Exe},
        {E::UsaDisc2, 2, "Calderune (USA, patched) Disc 2", true, false, true, UsaDisc2Exe},
        {E::UsaDisc1, 1, "Calderune (USA, patched, Japanese commands) Disc 1", true, true, true, UsaDisc1Exe},
        {E::UsaDisc2, 2, "Calderune (USA, patched, Japanese commands) Disc 2", true, true, true, UsaDisc2Exe},
    };
    const auto check = [](const std::vector<FReleaseRow>& rows, std::span<const FRowCase> cases)
    {
        // Stops before the loop when the sizes differ, as the loop indexes both tables by the same
        // number. The assertion leaves just this lambda, so the other table is still checked.
        ASSERT_EQ(rows.size(), cases.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            SCOPED_TRACE(cases[i].Title);
            const FDiscRelease& release = rows[i].Release;
            EXPECT_EQ(release.Identity, cases[i].Identity);
            EXPECT_EQ(release.DiscNumber, cases[i].Disc);
            // The view makes this a comparison of the characters, not of two pointers.
            EXPECT_EQ(std::string_view(release.Title), cases[i].Title);
            EXPECT_EQ(release.Patched, cases[i].Patched);
            EXPECT_EQ(release.JapaneseCommands, cases[i].JapaneseCommands);
            EXPECT_EQ(release.TakesTranslationPatch, cases[i].TakesTranslationPatch);
            EXPECT_EQ(rows[i].ExecutableName, cases[i].Executable);
            // The digests of the real discs are not part of the program.
            EXPECT_TRUE(rows[i].Digest.empty());
        }
    };
    check(BuiltInDiscIdentityCatalogue().KnownReleases, known);
    check(BuiltInDiscIdentityCatalogue().PatchedBuilds, patched);
}

TEST(IdentifyRelease, BuiltInCatalogueRecognisesNoContent)
{
    const FBytes exe = MakeExecutable(1);
    const TResult<FDiscRelease> result = IdentifyRelease(UsaDisc1Exe, exe);
    ASSERT_TRUE(result.HasError());
    EXPECT_EQ(result.Error().What(),
              "QZRT_314.15 is a supported disc, but this release of it is not (executable " + Sha1Hex(exe) +
                  ")");

    // Neither does an executable whose layout digest is empty match the empty digests of the patched rows.
    const FBytes shortExe = MakeExecutable(1, 0, 0, 0x20000);
    // A text of 0x20000 bytes ends at 0x80030000, well ahead of the tail at 0x8004EABC, so there
    // is no layout digest to compute. The assertion keeps this premise true if the fixture
    // changes.
    ASSERT_TRUE(ComputeLayoutDigest(shortExe).empty());
    EXPECT_EQ(IdentifyRelease(UsaDisc1Exe, shortExe).ErrorText(),
              "QZRT_314.15 is a supported disc, but this release of it is not (executable " +
                  Sha1Hex(shortExe) + ")");
}

// One lookup by whole-file digest: which row's executable is passed in, under which name, and
// which release has to come back.
struct FWholeFileCase
{
    const char* Name;
    std::size_t Row; // of the known releases
    std::string_view Executable;
    EDiscIdentity Identity;
    std::uint8_t Disc;
    bool Patched;
    bool TakesTranslationPatch;
};

TEST(IdentifyRelease, MatchesTheWholeFileDigestOfAKnownRelease)
{
    using E = EDiscIdentity;
    const FWholeFileCase cases[] = {
        {"usa disc 1", 0, UsaDisc1Exe, E::UsaDisc1, 1, false, true},
        {"usa disc 2", 1, UsaDisc2Exe, E::UsaDisc2, 2, false, true},
        {"undub disc 1", 2, UsaDisc1Exe, E::UsaUndubDisc1, 1, false, false},
        {"undub disc 2", 3, UsaDisc2Exe, E::UsaUndubDisc2, 2, false, false},
        {"japan disc 1", 4, "QZPJ_271.82", E::JpnDisc1, 1, false, false},
        {"japan disc 2", 5, "QZPJ_271.83", E::JpnDisc2, 2, false, false},
        {"french disc 1", 6, UsaDisc1Exe, E::UsaDisc1, 1, true, false},
        {"french undub disc 2", 9, UsaDisc2Exe, E::UsaUndubDisc2, 2, true, false},
    };
    // A copy is edited, so the built-in catalogue keeps its empty digests for the other tests.
    FDiscIdentityCatalogue catalogue = BuiltInDiscIdentityCatalogue();
    std::vector<FBytes> executables;
    for (std::size_t row = 0; row < catalogue.KnownReleases.size(); ++row)
    {
        // Row 0 gets marker 0x100, row 9 gets 0x109. Every row thus has its own digest, and rows
        // that share a name, such as 0, 2, 6 and 8, can be matched by content alone.
        executables.push_back(MakeExecutable(static_cast<std::uint32_t>(0x100 + row)));
        catalogue.KnownReleases[row].Digest = Sha1Hex(executables.back());
    }
    for (const FWholeFileCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TResult<FDiscRelease> result = IdentifyRelease(c.Executable, executables[c.Row], catalogue);
        ASSERT_TRUE(result.HasValue()) << result.ErrorText();
        EXPECT_EQ(result->Identity, c.Identity);
        EXPECT_EQ(result->DiscNumber, c.Disc);
        EXPECT_EQ(result->Patched, c.Patched);
        EXPECT_FALSE(result->JapaneseCommands);
        EXPECT_EQ(result->TakesTranslationPatch, c.TakesTranslationPatch);
        // The title tells rows apart where the identity does not: rows 0 and 6 are both UsaDisc1.
        EXPECT_STREQ(result->Title, catalogue.KnownReleases[c.Row].Release.Title);
    }

    // The name must be the row's too: the first disc's content under the second disc's name is not a
    // release the catalogue knows.
    const TResult<FDiscRelease> renamed = IdentifyRelease(UsaDisc2Exe, executables[0], catalogue);
    // The second disc's name is in the catalogue, so the error is the one for an unknown release
    // and not the one for an unsupported disc.
    EXPECT_EQ(renamed.ErrorText(),
              "QZRT_314.16 is a supported disc, but this release of it is not (executable " +
                  Sha1Hex(executables[0]) + ")");
}

TEST(IdentifyRelease, FirstMatchingRowWins)
{
    FDiscIdentityCatalogue catalogue = BuiltInDiscIdentityCatalogue();
    const FBytes exe = MakeExecutable(7);
    // Rows 2 and 8 share the executable name and now the digest too, so nothing but their order
    // can decide between them.
    catalogue.KnownReleases[2].Digest = Sha1Hex(exe); // undub
    catalogue.KnownReleases[8].Digest = Sha1Hex(exe); // French, Japanese voices
    const TResult<FDiscRelease> result = IdentifyRelease(UsaDisc1Exe, exe, catalogue);
    ASSERT_TRUE(result.HasValue());
    EXPECT_EQ(result->Identity, EDiscIdentity::UsaUndubDisc1);
    // Both rows have the identity UsaUndubDisc1, so this flag is what shows that row 2 was taken
    // and not row 8.
    EXPECT_FALSE(result->Patched);
}

TEST(IdentifyRelease, RecognisesPatchedBuildsByTheirLayoutDigest)
{
    const FBytes plain = MakeExecutable(0x55);
    // A patch that moved the files (other index records) and changed the data at the end of the text.
    const FBytes patchedFiles = MakeExecutable(0x55, 0x1234, 0x9999);
    // The two assertions set the scene: the files differ as a whole but agree once the index and
    // the tail are blanked. Without the first, the whole-file row would match the patched file
    // too.
    ASSERT_NE(Sha1Hex(plain), Sha1Hex(patchedFiles));
    ASSERT_EQ(ComputeLayoutDigest(plain), ComputeLayoutDigest(patchedFiles));

    FDiscIdentityCatalogue catalogue = BuiltInDiscIdentityCatalogue();
    catalogue.KnownReleases[0].Digest = Sha1Hex(plain);
    // The digest comes from the plain file, yet it has to recognise the patched one. The plain
    // file now fits this row as well as known row 0, which is what puts the order of the two
    // lookups to the test below.
    catalogue.PatchedBuilds[2].Digest = ComputeLayoutDigest(plain); // Japanese commands, disc 1

    const TResult<FDiscRelease> result = IdentifyRelease(UsaDisc1Exe, patchedFiles, catalogue);
    ASSERT_TRUE(result.HasValue()) << result.ErrorText();
    EXPECT_EQ(result->Identity, EDiscIdentity::UsaDisc1);
    EXPECT_EQ(result->DiscNumber, 1);
    EXPECT_TRUE(result->Patched);
    EXPECT_TRUE(result->JapaneseCommands);
    EXPECT_TRUE(result->TakesTranslationPatch);

    // The whole-file match comes first: the plain executable stays the plain release.
    EXPECT_FALSE(IdentifyRelease(UsaDisc1Exe, plain, catalogue)->Patched);

    // A patched row answers only for its own executable name.
    const TResult<FDiscRelease> otherName = IdentifyRelease(UsaDisc2Exe, patchedFiles, catalogue);
    EXPECT_TRUE(otherName.HasError());

    // A change of the code outside the blanked stretches is another layout.
    const FBytes otherCode = MakeExecutable(0x56, 0x1234, 0x9999);
    // Marker 0x56 instead of 0x55 sits at 0x80019000, between the blanked stretches, so neither
    // digest matches and the name's own error comes back.
    EXPECT_EQ(IdentifyRelease(UsaDisc1Exe, otherCode, catalogue).ErrorText(),
              "QZRT_314.15 is a supported disc, but this release of it is not (executable " +
                  Sha1Hex(otherCode) + ")");
}

TEST(IdentifyRelease, UnknownNamesAreNotSupportedDiscs)
{
    FDiscIdentityCatalogue catalogue = BuiltInDiscIdentityCatalogue();
    const FBytes exe = MakeExecutable(3);
    // The content is made a match for row 0, so the name is the sole reason for the failures
    // below.
    catalogue.KnownReleases[0].Digest = Sha1Hex(exe);
    // Names are compared exactly: lower case or a trailing space is enough to miss the row for
    // QZRT_314.15.
    for (const std::string_view name : {"SLUS_000.01", "qzrt_314.15", "QZRT_314.15 ", ""})
    {
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(IdentifyRelease(name, exe, catalogue).ErrorText(),
                  "not a supported disc (boot executable " + std::string(name) + ")");
    }
}

TEST(ComputeLayoutDigest, BlanksTheIndexAndTheTailOfTheText)
{
    const FBytes exe = MakeExecutable(9, 0x77, 0x88);
    FBytes expected = exe;
    const std::size_t header = 2048;
    // File offsets are the 2,048-byte header plus the distance from the load address. With a load
    // address of 0x80010000 the index starts at 2048 + 4 = 2052 and the tail at 2048 + 0x3EABC =
    // 258748.
    const std::size_t index = header + (0x80010004 - Support::GameLoadAddress);
    const std::size_t tail = header + (0x8004EABC - Support::GameLoadAddress);
    std::fill(expected.begin() + index, expected.begin() + index + 32768, 0);
    // The tail runs to the end of the file. Bytes are zeroed and not cut off, so the length still
    // counts in the digest, and so does the header.
    std::fill(expected.begin() + tail, expected.end(), 0);
    EXPECT_EQ(ComputeLayoutDigest(exe), Sha1Hex(expected));
    EXPECT_EQ(ComputeLayoutDigest(exe).size(), 40u);
}

TEST(ComputeLayoutDigest, IsEmptyWithoutBothStretches)
{
    struct FCase
    {
        const char* Name;
        FBytes Bytes;
    };
    FBytes notExe = MakeExecutable(1);
    // Spoils the first byte of the file's signature and leaves the rest of the executable intact.
    notExe[0] = 'X';
    // Loaded at 0x80010008: the index's first bytes lie before the text.
    Support::FGameExecutableBuilder late(0x80010008, Support::GameTextBytes);
    // The text sizes are chosen around the limits: 0x3EABC ends right at 0x8004EABC, 0x3EABF holds
    // three of that word's four bytes, and 0x8000 ends at 0x80018000, four bytes short of the
    // index's end.
    const FCase cases[] = {
        {"not a PS-X EXE", notExe},
        {"empty", FBytes{}},
        {"text ends before 0x8004EABC", MakeExecutable(1, 0, 0, 0x3EABC)},
        {"text ends inside the word at 0x8004EABC", MakeExecutable(1, 0, 0, 0x3EABF)},
        {"text ends inside the index", MakeExecutable(1, 0, 0, 0x8000)},
        {"text starts after 0x80010004", late.Build()},
    };
    for (const FCase& c : cases)
        EXPECT_TRUE(ComputeLayoutDigest(c.Bytes).empty()) << c.Name;

    // Exactly to the end of the word at 0x8004EABC is enough: nothing is left behind it to blank.
    EXPECT_EQ(ComputeLayoutDigest(MakeExecutable(1, 0, 0, 0x3EAC0)).size(), 40u);
}

TEST(IdentifyDisc, ReadsTheBootExecutableOfTheDisc)
{
    Support::FGameDiscBuilder builder("QZPJ_271.82");
    builder.AddIndexedFile(1, 1, FBytes(100, 1));
    // Taken after the file is added, since the digest must be that of the executable which
    // BuildUserData puts on the disc.
    const FBytes exe = builder.BuildExecutable();
    FDiscIdentityCatalogue catalogue = BuiltInDiscIdentityCatalogue();
    catalogue.KnownReleases[4].Digest = Sha1Hex(exe);

    TResult<FIso9660> disc = Support::OpenMemoryDisc(builder.BuildUserData());
    ASSERT_TRUE(disc.HasValue()) << disc.ErrorText();
    const TResult<FDiscRelease> release = IdentifyDisc(*disc, catalogue);
    ASSERT_TRUE(release.HasValue()) << release.ErrorText();
    EXPECT_EQ(release->Identity, EDiscIdentity::JpnDisc1);
    // Being recognised and being playable are separate: the Japanese disc is identified without an
    // error and still refused here.
    EXPECT_FALSE(IsPlayableIdentity(release->Identity));
    EXPECT_EQ(BaseDiscIdentity(release->Identity), EDiscIdentity::JpnDisc1);

    // The built-in catalogue knows the name but not the content.
    EXPECT_EQ(IdentifyDisc(*disc).ErrorText(),
              "QZPJ_271.82 is a supported disc, but this release of it is not (executable " + Sha1Hex(exe) +
                  ")");
}

TEST(IdentifyDisc, PassesOnTheErrorsOfTheBootFiles)
{
    // An executable name that no release has is not read at all, so it need not exist.
    Support::FIsoBuilder unknown;
    unknown.AddFile("SYSTEM.CNF", Support::ToBytes(Support::MakeSystemCnf("SLUS_123.45")));
    TResult<FIso9660> unknownDisc = Support::OpenMemoryDisc(unknown.BuildUserData());
    ASSERT_TRUE(unknownDisc.HasValue());
    EXPECT_EQ(IdentifyDisc(*unknownDisc).ErrorText(), "not a supported disc (boot executable SLUS_123.45)");

    Support::FIsoBuilder noCnf;
    noCnf.AddFile("README.TXT", Support::ToBytes("hello"));
    TResult<FIso9660> noCnfDisc = Support::OpenMemoryDisc(noCnf.BuildUserData());
    ASSERT_TRUE(noCnfDisc.HasValue());
    EXPECT_EQ(IdentifyDisc(*noCnfDisc).ErrorText(), ReadBootExecutableName(*noCnfDisc).ErrorText());
    // Equal texts alone would not prove a failure, so the error itself is checked as well.
    EXPECT_TRUE(IdentifyDisc(*noCnfDisc).HasError());

    Support::FIsoBuilder missingExe;
    missingExe.AddFile("SYSTEM.CNF", Support::ToBytes(Support::MakeSystemCnf("QZRT_314.15")));
    TResult<FIso9660> missingDisc = Support::OpenMemoryDisc(missingExe.BuildUserData());
    ASSERT_TRUE(missingDisc.HasValue());
    // This name is in the catalogue, so the file is looked up, and the read error has to arrive
    // unchanged.
    EXPECT_EQ(IdentifyDisc(*missingDisc).ErrorText(), missingDisc->ReadFile("QZRT_314.15").ErrorText());
    EXPECT_FALSE(IdentifyDisc(*missingDisc).ErrorText().empty());
}

TEST(DiscIdentityNames, NamesNumbersAndPlayability)
{
    struct FCase
    {
        std::uint8_t Identity;
        std::string_view Name;
        std::uint8_t Disc;
        std::uint8_t Base;
        bool Playable;
    };
    // The identities are given as raw numbers, so renumbering the enum shows up here. Undub discs
    // have the USA disc of the same number as their base (2 to 0, 3 to 1); the others, unknown
    // values included, are their own base.
    const FCase cases[] = {
        {0, "usa.disc1", 1, 0, true},
        {1, "usa.disc2", 2, 1, true},
        {2, "usa.undub.disc1", 1, 0, true},
        {3, "usa.undub.disc2", 2, 1, true},
        {4, "jpn.disc1", 1, 4, false},
        {5, "jpn.disc2", 2, 5, false},
        {6, "", 1, 6, false},
        {7, "", 1, 7, false},
        {255, "", 1, 255, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.Identity));
        const auto identity = static_cast<EDiscIdentity>(c.Identity);
        EXPECT_EQ(GetIdentityName(identity), c.Name);
        // Unknown values count as disc 1, even odd ones such as 7 and 255, so the number cannot be
        // taken from the lowest bit. The overloads for the number and for the enum have to agree.
        EXPECT_EQ(DiscNumberOfIdentity(c.Identity), c.Disc);
        EXPECT_EQ(DiscNumberOfIdentity(identity), c.Disc);
        EXPECT_EQ(BaseDiscIdentity(c.Identity), c.Base);
        EXPECT_EQ(BaseDiscIdentity(identity), static_cast<EDiscIdentity>(c.Base));
        EXPECT_EQ(IsPlayableIdentity(c.Identity), c.Playable);
    }
}

} // namespace
} // namespace Varnoth
