// SYSTEM.CNF's BOOT line, the PS-X EXE header, reads by console address, and finding the executable on a
// disc.

#include "core/disc/BootExecutable.h"
#include "core/disc/Iso9660.h"
#include "tests/support/base/SparseByteSource.h"
#include "tests/support/disc/DiscImageBuilder.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

// Inside a test body "Test" names GoogleTest's class, so the fixture builders go by another name.
namespace Fixture = Varnoth::Test;

// Checks how a boot program is found on a disc and exposed as readable memory. SYSTEM.CNF text is
// reduced to a path, the file at that path is parsed into an FBootExecutable, and its text is then
// read by console address. The early tests feed hand-written strings and bytes to each parser
// alone. The later ones build a disc image, read its directory tree first, and run the whole chain
// on the result. Failures are compared by their exact error text, so rewording a message breaks
// these tests.
FBytes Text(std::string_view text)
{
    return FBytes(text.begin(), text.end());
}

TEST(ParseSystemCnf, FindsTheProgramThatTheBootLineNames)
{
    // The device up to the first ":" goes, as do the ";1" suffix and leading separators, and each
    // remaining run of "\" or "/" becomes one "/". Thus cdrom:\\DIR\\GAME.EXE;1 gives
    // DIR/GAME.EXE, while a trailing separator survives, as in "DIR/".
    const std::pair<const char*, const char*> cases[] = {
        {"BOOT = cdrom:\\QZRT_314.15;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n", "QZRT_314.15"},
        {"BOOT=cdrom:\\\\DIR\\\\GAME.EXE;1", "DIR/GAME.EXE"}, // runs of separators become one
        {"BOOT=\\GAME.EXE;1", "GAME.EXE"},                    // no device
        {"BOOT=GAME.EXE", "GAME.EXE"},
        {"BOOT = cdrom:\nBOOT = cdrom:\\LATER.EXE;1\n", "LATER.EXE"},  // an empty name lets the search go on
        {"BOOT = cdrom:\\;1\nBOOT=cdrom0:/A/B\\c.exe;2", "A/B/c.exe"}, // case is kept
        {" \tBOOT\t = \t cdrom:\\X.EXE;1 \t\r", "X.EXE"},
        {"TCB = 4\nBOOT = cdrom:\\FIRST.EXE;1\nBOOT = cdrom:\\SECOND.EXE;1\n", "FIRST.EXE"},
        {"BOOT = cdrom:\\DIR\\;1", "DIR/"},
        {"BOOT = a:b:\\C.EXE", "b:/C.EXE"}, // only the first ":" ends the device
        {"BOOT==cdrom:\\E.EXE", "E.EXE"},   // the value is everything after the first "="
    };
    for (const auto& [text, expected] : cases)
    {
        const TResult<std::string> name = ParseSystemCnf(text);
        // An ASSERT rather than an EXPECT, because the next line dereferences the result, which
        // holds no name after a failure.
        ASSERT_TRUE(name) << text << ": " << name.ErrorText();
        EXPECT_EQ(*name, expected) << text;
    }
}

TEST(ParseSystemCnf, ReportsTextThatNamesNoProgram)
{
    const char* cases[] = {
        "",
        "boot = cdrom:\\X;1\nBoot = cdrom:\\Y;1\n", // the key is upper case only
        "BOOT cdrom:\\X.EXE;1",                     // no "="
        "BOOTX = cdrom:\\X.EXE;1",
        "BOOT = cdrom:",
        "BOOT = cdrom:\\\\//;1",
        "BOOT\v= cdrom:\\X.EXE;1", // only blanks, tabs and carriage returns are trimmed
    };
    for (const char* text : cases)
        EXPECT_EQ(ParseSystemCnf(text).ErrorText(), "SYSTEM.CNF names no boot executable") << text;
    // Bytes that are not text at all.
    const std::string binary("\0\xff\n=\n\0BOOT\0=\0", 13);
    // The explicit length of 13 keeps the embedded zero bytes; built from the literal alone, the
    // string would end at its first byte and be empty. The key here is BOOT with a zero byte on
    // each side, and zero bytes are not trimmed, so it does not match.
    EXPECT_EQ(ParseSystemCnf(binary).ErrorText(), "SYSTEM.CNF names no boot executable");
}

TEST(TrimCnfText, TrimsBlanksTabsAndCarriageReturnsOnly)
{
    EXPECT_EQ(TrimCnfText(" \t\rBOOT\r\t "), "BOOT");
    // A newline or vertical tab at either end stops the trimming and stays in the result.
    EXPECT_EQ(TrimCnfText("\nBOOT\v"), "\nBOOT\v");
    EXPECT_EQ(TrimCnfText(" \t "), "");
    EXPECT_EQ(TrimCnfText("A B"), "A B");
}

TEST(ParsePsxExecutable, ReadsTheHeaderAndCutsTheTextToTheFile)
{
    const FBytes text(1000, 0x5A);
    Fixture::FPsxExeOptions options;
    // This entry point lies past the loaded text, which ends at 0x80010000 + 1000 = 0x800103E8, so
    // the test also pins that parsing accepts such a header.
    options.EntryPoint = 0x80012345;
    options.GlobalPointer = 0x8009FFF0;
    const TResult<FBootExecutable> exe = ParsePsxExecutable(Fixture::MakePsxExe(0x80010000, text, options));
    ASSERT_TRUE(exe) << exe.ErrorText();
    EXPECT_EQ(exe->EntryPoint, 0x80012345u);
    EXPECT_EQ(exe->GlobalPointer, 0x8009FFF0u);
    EXPECT_EQ(exe->LoadAddress, 0x80010000u);
    EXPECT_EQ(exe->LoadedLength, 1000u);
    // Bytes keeps the whole file: 2048 of header plus 1000 of text. LoadedLength counts the text
    // alone.
    EXPECT_EQ(exe->Bytes.size(), 3048u);

    struct FCase
    {
        std::uint32_t RecordedTextSize;
        std::uint32_t Loaded;
    };
    // LoadedLength is the smaller of the recorded size and the text present in the file. With 1000
    // bytes present, a record of 5000 gives 1000 and a record of 600 gives 600.
    for (const FCase& c : {FCase{0xFFFFFFFFu, 1000}, FCase{5000, 1000}, FCase{600, 600}, FCase{0, 0}})
    {
        options.RecordedTextSize = c.RecordedTextSize;
        const TResult<FBootExecutable> cut =
            ParsePsxExecutable(Fixture::MakePsxExe(0x80010000, text, options));
        ASSERT_TRUE(cut) << cut.ErrorText();
        EXPECT_EQ(cut->LoadedLength, c.Loaded) << c.RecordedTextSize;
    }
}

TEST(ParsePsxExecutable, RejectsWhatIsNoPsxExe)
{
    FBytes wrongMagic = Fixture::MakePsxExe(0x80010000, FBytes(16, 1));
    // Index 7 is the last letter of the eight-byte magic, so a comparison that stops one byte
    // early would accept this file.
    wrongMagic[7] = 'X';
    FBytes shortFile = Fixture::MakePsxExe(0x80010000, {});
    // A file of only the header is valid at 2048 bytes; without its last byte it is 2047 and must
    // be refused although its magic is intact.
    shortFile.pop_back();
    const FBytes cases[] = {FBytes(), Text("PS-X EXE"), shortFile, wrongMagic, FBytes(4096, 0)};
    for (const FBytes& bytes : cases)
        EXPECT_EQ(ParsePsxExecutable(bytes).ErrorText(), "not a PS-X EXE") << bytes.size() << " bytes";
}

TEST(BootExecutableView, GivesOnlyRangesInsideTheLoadedText)
{
    FBytes text(64);
    // Each byte holds its own offset, so a view that starts at the wrong place shows a wrong
    // value.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<std::uint8_t>(i);
    const TResult<FBootExecutable> parsed = ParsePsxExecutable(Fixture::MakePsxExe(0x80010000, text));
    ASSERT_TRUE(parsed) << parsed.ErrorText();
    const FBootExecutable& exe = *parsed;
    const std::uint32_t load = exe.LoadAddress;
    const std::uint32_t end = load + exe.LoadedLength;

    struct FCase
    {
        std::uint32_t Address;
        std::uint32_t Length;
        bool Inside;
    };
    // An empty range is inside even at the very end, but not at an address outside the text such
    // as 0. The length 0xFFFFFFFF at load + 10 would wrap in 32 bits to load + 9, which is below
    // the end, so a plain address + length comparison would wrongly accept it.
    const FCase cases[] = {
        {load, 64, true},        {end - 4, 4, true}, {end - 3, 4, false},
        {end, 0, true},          {end, 1, false},    {load - 1, 1, false},
        {load - 1, 2, false},    {load, 65, false},  {load + 10, 0xFFFFFFFFu, false},
        {0xFFFFFFFFu, 1, false}, {0, 0, false},      {load + 63, 1, true},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(exe.Contains(c.Address, c.Length), c.Inside) << std::hex << c.Address << " " << c.Length;
        const FByteSpan view = exe.View(c.Address, c.Length);
        if (!c.Inside)
        {
            EXPECT_TRUE(view.empty());
            EXPECT_EQ(view.data(), nullptr);
        }
        else
        {
            ASSERT_EQ(view.size(), c.Length);
            // The empty view at the end of the text has no first byte to compare.
            if (c.Length > 0)
            {
                EXPECT_EQ(view[0], text[c.Address - load]);
            }
        }
    }
    const FByteSpan last = exe.View(end - 4, 4);
    EXPECT_EQ(FBytes(last.begin(), last.end()), (FBytes{60, 61, 62, 63}));
}

TEST(BootExecutableView, AnExecutableOfOnlyItsHeaderHoldsNoText)
{
    const TResult<FBootExecutable> exe = ParsePsxExecutable(Fixture::MakePsxExe(0x80010000, {}));
    ASSERT_TRUE(exe) << exe.ErrorText();
    EXPECT_EQ(exe->LoadedLength, 0u);
    EXPECT_TRUE(exe->Contains(exe->LoadAddress, 0));
    EXPECT_TRUE(exe->View(exe->LoadAddress, 1).empty());
    EXPECT_TRUE(exe->View(exe->LoadAddress, 0x100).empty());
}

TEST(BootExecutableView, ARecordWhoseLengthPassesItsBytesReadsNothingPastThem)
{
    FBootExecutable exe;
    exe.Bytes = FBytes(2048 + 16, 1);
    exe.LoadAddress = 0x1000;
    exe.LoadedLength = 4096; // claims more text than the bytes hold
    // The view must fit both LoadedLength and the bytes held. Text starts at file offset 2048 and
    // 2064 bytes exist, so 16 fit and 17 do not. Address 0x1800 maps to offset 4096, already past
    // the end, where an unsigned "bytes left" subtraction would wrap.
    EXPECT_TRUE(exe.View(0x1000, 16).size() == 16);
    EXPECT_TRUE(exe.View(0x1000, 17).empty());
    EXPECT_TRUE(exe.View(0x1800, 4).empty());
}

// One path goes into both SYSTEM.CNF and the directory, so the two agree. The contents need not be
// a real executable, which lets a test place junk there.
Fixture::FIsoBuilder BootableDisc(std::string_view exePath, const FBytes& exe)
{
    Fixture::FIsoBuilder builder;
    builder.AddFile("SYSTEM.CNF", Text(Fixture::MakeSystemCnf(exePath)));
    builder.AddFile(exePath, exe);
    return builder;
}

TResult<FIso9660> TreeOf(const Fixture::FIsoBuilder& builder)
{
    // The sector size of 2352 has to match the raw layout that BuildRawSectors produces.
    return FIso9660(std::make_shared<FMemoryByteSource>(builder.BuildRawSectors()), 2352, 0)
        .ReadDirectoryTree();
}

TEST(ReadBootExecutable, LoadsTheProgramThatSystemCnfNames)
{
    // Header and text make 7048 bytes, which spread over four sectors of 2048 data bytes. The last
    // four text bytes are in the fourth, so reading them back correctly needs the raw framing
    // between sectors left out.
    const FBytes text(5000, 0x42);
    const TResult<FIso9660> disc =
        TreeOf(BootableDisc("GAME/SLUS_123.45", Fixture::MakePsxExe(0x80010000, text)));
    ASSERT_TRUE(disc) << disc.ErrorText();
    const TResult<std::string> name = ReadBootExecutableName(*disc);
    ASSERT_TRUE(name) << name.ErrorText();
    EXPECT_EQ(*name, "GAME/SLUS_123.45");
    const TResult<FBootExecutable> exe = ReadBootExecutable(*disc);
    ASSERT_TRUE(exe) << exe.ErrorText();
    EXPECT_EQ(exe->LoadedLength, 5000u);
    const FByteSpan view = exe->View(0x80010000 + 4996, 4);
    EXPECT_EQ(FBytes(view.begin(), view.end()), FBytes(4, 0x42));
}

TEST(ReadBootExecutable, ReportsEachWayADiscFailsToBoot)
{
    Fixture::FIsoBuilder noCnf;
    // The executable itself is valid, so only the absence of SYSTEM.CNF can cause the error.
    noCnf.AddFile("GAME.EXE", Fixture::MakePsxExe(0x80010000, FBytes(16, 0)));
    const TResult<FIso9660> withoutCnf = TreeOf(noCnf);
    ASSERT_TRUE(withoutCnf) << withoutCnf.ErrorText();
    EXPECT_EQ(ReadBootExecutable(*withoutCnf).ErrorText(),
              "not a PlayStation disc: SYSTEM.CNF is not on the disc");
    EXPECT_EQ(ReadBootExecutableName(*withoutCnf).ErrorText(),
              "not a PlayStation disc: SYSTEM.CNF is not on the disc");

    Fixture::FIsoBuilder noBoot;
    // GAME.EXE is not on this disc either, yet the error is about the missing BOOT line, since the
    // name is settled before the file is looked up.
    noBoot.AddFile("SYSTEM.CNF", Text("TCB = 4\r\nboot = cdrom:\\GAME.EXE;1\r\n"));
    const TResult<FIso9660> withoutBoot = TreeOf(noBoot);
    ASSERT_TRUE(withoutBoot) << withoutBoot.ErrorText();
    EXPECT_EQ(ReadBootExecutable(*withoutBoot).ErrorText(), "SYSTEM.CNF names no boot executable");

    Fixture::FIsoBuilder missing;
    missing.AddFile("SYSTEM.CNF", Text(Fixture::MakeSystemCnf("DIR/GAME.EXE")));
    const TResult<FIso9660> withoutExe = TreeOf(missing);
    ASSERT_TRUE(withoutExe) << withoutExe.ErrorText();
    EXPECT_EQ(ReadBootExecutable(*withoutExe).ErrorText(), "DIR/GAME.EXE is not on the disc");

    // Long enough for a header, so it is the magic that fails.
    const TResult<FIso9660> notExe = TreeOf(BootableDisc("GAME.EXE", FBytes(4096, 0x11)));
    ASSERT_TRUE(notExe) << notExe.ErrorText();
    EXPECT_EQ(ReadBootExecutable(*notExe).ErrorText(), "not a PS-X EXE");

    // A disc whose tree was never read has no files at all.
    const FIso9660 unread(std::make_shared<FMemoryByteSource>(FBytes(2048 * 20)), 2048, 0);
    EXPECT_EQ(ReadBootExecutable(unread).ErrorText(),
              "not a PlayStation disc: SYSTEM.CNF is not on the disc");
}

TEST(ReadBootExecutable, FilesLargerThanTheyCanBeAreRefusedBeforeTheyAreRead)
{
    // A large sparse image whose records claim almost 4 GiB inside it: the claim is weighed, not read.
    struct FCase
    {
        const char* What;
        std::uint32_t CnfSize; // 0 keeps the true size
        std::uint32_t ExeSize;
        std::string Error; // empty: the executable loads
    };
    // The bound is 2099200 bytes: 2 MiB of text plus the 2048-byte header. A file of exactly that
    // size loads, and one byte more is refused.
    const std::uint32_t largest = FBootExecutable::MaxFileBytes;
    const FCase cases[] = {
        {"SYSTEM.CNF of almost 4 GiB", 0xFFFFF800u, 0,
         "not a PlayStation disc: SYSTEM.CNF is too large: 4294965248 bytes, more than 65536"},
        {"SYSTEM.CNF a byte past its bound", 65537, 0,
         "not a PlayStation disc: SYSTEM.CNF is too large: 65537 bytes, more than 65536"},
        {"an executable of almost 4 GiB", 0, 0xFFFFF800u,
         "GAME.EXE is too large: 4294965248 bytes, more than 2099200"},
        {"an executable a byte past the console's memory", 0, largest + 1,
         "GAME.EXE is too large: 2099201 bytes, more than 2099200"},
        {"an executable that fills the console's memory", 0, largest, ""},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        Fixture::FIsoBuilder builder;
        const std::string cnf = Fixture::MakeSystemCnf("GAME.EXE");
        builder.AddFile("SYSTEM.CNF", Text(cnf), {.RecordedSize = c.CnfSize != 0 ? c.CnfSize : cnf.size()});
        const FBytes exe = Fixture::MakePsxExe(0x80010000, FBytes(16, 0x42));
        builder.AddFile(
            "GAME.EXE", exe,
            {.RecordedSize = c.ExeSize != 0 ? c.ExeSize : static_cast<std::uint32_t>(exe.size())});
        // At 6 GiB the image is larger than the greatest claim, so the refusal comes from the size
        // bound and not from running off the end of the image. The shift is done in 64 bits
        // because the value does not fit in 32.
        auto source =
            std::make_shared<Fixture::FSparseByteSource>(builder.BuildUserData(), std::uint64_t{6} << 30);
        const TResult<FIso9660> disc = FIso9660(source, 2048, 0).ReadDirectoryTree();
        ASSERT_TRUE(disc) << disc.ErrorText();

        const TResult<FBootExecutable> read = ReadBootExecutable(*disc);
        if (c.Error.empty())
        {
            ASSERT_TRUE(read) << read.ErrorText();
            // Only 2064 bytes were built for the file; the rest of the recorded size is read from
            // the sparse image.
            EXPECT_EQ(read->Bytes.size(), largest);
        }
        else
        {
            EXPECT_EQ(read.ErrorText(), c.Error);
            // No single read went beyond one sector, which shows that the oversized file was
            // turned down from its directory record, before a read of the claimed size.
            EXPECT_LE(source->LargestRead(), 2048u);
        }
    }
}

} // namespace
} // namespace Varnoth
