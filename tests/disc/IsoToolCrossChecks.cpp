// Our ISO 9660 reader and our disc-image builder, each checked against independent programs: images made
// by genisoimage and xorriso are listed and extracted by libcdio's iso-info and iso-read and by our
// reader, also after the builder wraps them in raw sectors, frames and cue sheets; and the builder's own
// images are read back by iso-info, iso-read, cdrkit's isoinfo and xorriso. The builder's byte layout is
// checked here too, with a small record walker of the test's own.

#include "core/disc/DiscImage.h"
#include "core/disc/Iso9660.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/base/Tools.h"
#include "tests/support/disc/DiscImageBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace Varnoth::Test
{
namespace
{

namespace fs = std::filesystem;

// --- Listings -------------------------------------------------------------------------------------------

// One file or directory as a lister reports it.
struct FListedEntry
{
    // This is the form ListingKey produces, so entries from our reader and from the tools can be
    // compared directly. A directory at the top level is just its name, and the root itself has no
    // entry.
    std::string Path; // upper case, no leading "/", no version
    std::uint32_t StartSector = 0;
    std::uint32_t Size = 0;
    bool IsDirectory = false;

    // Equality takes in all four members, so a test that compares two listings also checks start
    // sectors, sizes and the directory flag.
    friend bool operator==(const FListedEntry&, const FListedEntry&) = default;
    // Sorting looks at the path alone. Two sorted listings therefore line up entry by entry as
    // long as a path occurs once in each, and a wrong sector or size shows up as a difference in
    // that entry rather than as a shifted list.
    friend bool operator<(const FListedEntry& a, const FListedEntry& b) { return a.Path < b.Path; }
    // GoogleTest prints values through this operator when a comparison fails. An entry reads like
    // "file DATA/ONE.BIN @31 1": kind, path, start sector, size.
    friend std::ostream& operator<<(std::ostream& out, const FListedEntry& e)
    {
        return out << (e.IsDirectory ? "dir " : "file ") << e.Path << " @" << e.StartSector << " " << e.Size;
    }
};

// What iso-info says about one entry beyond the listing: its path as the tool spells it (for iso-read)
// and the XA attribute letters and file number when it shows them.
struct FToolEntry
{
    FListedEntry Entry;
    // Kept apart from Entry.Path because iso-read is given the path exactly as iso-info printed
    // it, with its leading "/" and its letter case.
    std::string ToolPath;
    std::string Attributes; // "d---1xrxrxr" with XA, "drwxr-xr-x" with Rock Ridge, "d" or "-" otherwise
    // Stays -1 when the line has no "[fn" part, which keeps "not shown" distinct from file number
    // 0.
    int FileNumber = -1;
};

// Turns a path from any of the listers into one common spelling: leading slashes go, letters
// become upper case and a version is dropped. "/data/one.bin;1" becomes "DATA/ONE.BIN".
std::string ListingKey(std::string_view path)
{
    std::string key;
    std::string_view rest = path;
    while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    // A version runs from ";" to the next "/" or the end of the path. The "/" clears the flag
    // before the character is tested for copying, so the separator itself is kept even after a
    // component that had a version.
    bool inVersion = false;
    for (const char c : rest)
    {
        if (c == '/')
            inVersion = false;
        else if (c == ';')
            inVersion = true;
        if (!inVersion)
            key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    // A path made up of slashes alone comes out as an empty string, the same spelling the builder
    // calls use for the root.
    return key;
}

// A cursor over one line of a tool's output.
class FLineReader
{
  public:
    // The reader holds only a view, so the string behind the line has to outlive it. The parsing
    // loops below meet this by building one reader per line inside the loop body.
    explicit FLineReader(std::string_view line) : Rest(line) {}

    void SkipBlanks()
    {
        // The cast matters: std::isspace is undefined for negative values, and a plain char above
        // 127 can be negative.
        while (!Rest.empty() && std::isspace(static_cast<unsigned char>(Rest.front())))
            Rest.remove_prefix(1);
    }
    // The next run of non-blank characters, after blanks.
    std::string Token()
    {
        SkipBlanks();
        std::size_t n = 0;
        while (n < Rest.size() && !std::isspace(static_cast<unsigned char>(Rest[n])))
            ++n;
        // The token is copied into a string of its own before the view moves on. At the end of the
        // line the result is an empty string, which callers use to notice a missing field.
        std::string token(Rest.substr(0, n));
        Rest.remove_prefix(n);
        return token;
    }
    // A number in the base, after blanks.
    std::optional<std::uint64_t> Number(int base = 10)
    {
        SkipBlanks();
        std::uint64_t value = 0;
        std::size_t n = 0;
        // The scan admits hexadecimal digits for every base, and the comparison with the base
        // below ends it earlier when needed. A word such as "data" read in base 10 thus stops at
        // its first letter with n still 0.
        while (n < Rest.size() && std::isxdigit(static_cast<unsigned char>(Rest[n])))
        {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(Rest[n])));
            // The character is already lower case here and known to be a hexadecimal digit, so
            // anything above '9' is 'a' to 'f' and maps to 10 to 15.
            const int digit = c <= '9' ? c - '0' : c - 'a' + 10;
            if (digit >= base)
                break;
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
            ++n;
        }
        if (n == 0)
            return std::nullopt;
        Rest.remove_prefix(n);
        return value;
    }
    // Consumes the text, after blanks, when it comes next.
    bool Accept(std::string_view text)
    {
        SkipBlanks();
        if (Rest.substr(0, text.size()) != text)
            return false;
        Rest.remove_prefix(text.size());
        return true;
    }
    // Moves past the next occurrence of the text.
    bool SkipPast(std::string_view text)
    {
        const auto at = Rest.find(text);
        if (at == std::string_view::npos)
            return false;
        Rest.remove_prefix(at + text.size());
        return true;
    }
    // Looks only at what has not been consumed yet, and moves nothing.
    bool Contains(std::string_view text) const { return Rest.find(text) != std::string_view::npos; }
    // What is left, without blanks at either end.
    std::string Remainder()
    {
        SkipBlanks();
        std::string_view rest = Rest;
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
            rest.remove_suffix(1);
        return std::string(rest);
    }

  private:
    std::string_view Rest;
};

// Splits a tool's output so that it parses the same whether lines end in "\n" or "\r\n". Blank
// lines are kept as empty strings, and a final newline does not add an extra one.
std::vector<std::string> Lines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Parses "iso-info -l": a "/PATH/:" line opens each directory, then one line per record:
//   "  d [LSN     23]      2048 Dec 26 2026 09:21:29  NAME" (plain), with Rock Ridge permissions or XA
//   attributes and "[fn NN]" before the LSN, and for Form 2 files "2324 (      10)": the stored bytes and
//   the recorded size in brackets.
std::vector<FToolEntry> ParseIsoInfoListing(const std::string& output)
{
    std::vector<FToolEntry> entries;
    // The directory opened by the latest "/PATH/:" line. Record lines hold just a name, so the
    // order of the lines decides which folder an entry belongs to.
    std::string directory;
    for (const std::string& line : Lines(output))
    {
        FLineReader reader(line);
        const std::string whole = reader.Remainder();
        // The header keeps its path without the colon and the closing slash: "/DATA/SUB/:" becomes
        // "/DATA/SUB", and "/:" becomes an empty string. Appending "/" and a name then gives one
        // slash in both cases.
        if (!whole.empty() && whole.front() == '/' && whole.back() == ':')
        {
            directory = whole.substr(0, whole.size() - 1);
            if (!directory.empty() && directory.back() == '/')
                directory.pop_back();
            continue;
        }
        // Record lines are indented, so the first column tells them from the tool's other text.
        // The test uses the line itself because Remainder has already moved the reader past its
        // leading blanks.
        if (line.empty() || !std::isspace(static_cast<unsigned char>(line.front())) ||
            !reader.Contains("[LSN"))
            continue;
        FToolEntry tool;
        tool.Attributes = reader.Token();
        // The file number comes before "[LSN" on the line, so it has to be read first; the
        // SkipPast for the LSN would otherwise drop it.
        if (reader.Contains("[fn"))
        {
            reader.SkipPast("[fn");
            const auto fileNumber = reader.Number();
            if (!fileNumber)
                ADD_FAILURE() << "unexpected iso-info line: " << line;
            tool.FileNumber = static_cast<int>(fileNumber.value_or(0));
        }
        reader.SkipPast("[LSN");
        const auto lsn = reader.Number();
        const bool closed = reader.Accept("]");
        // For an ordinary file this is the size itself. When a bracket follows, as in "2324 (
        // 10)", it was the stored byte count and is replaced by the 10 inside the brackets, the
        // figure that matches the directory record.
        auto size = reader.Number();
        if (reader.Accept("("))
        {
            size = reader.Number(); // the recorded size of a Form 2 file
            reader.Accept(")");
        }
        // The date: month, day, year, time.
        for (int i = 0; i < 4; ++i)
            reader.Token();
        const std::string name = reader.Remainder();
        // A line that looked like a record but did not parse is reported and left out, so a change
        // in the tool's output format fails the test instead of quietly shortening the listing.
        // The check also protects the dereferences and the front() call below.
        if (!lsn || !closed || !size || name.empty() || tool.Attributes.empty())
        {
            ADD_FAILURE() << "unexpected iso-info line: " << line;
            continue;
        }
        // The records for a directory itself and its parent are not part of the listings the tests
        // compare, and the expected source tree has no such names either.
        if (name == "." || name == "..")
            continue;
        tool.ToolPath = directory + "/" + name;
        tool.Entry.Path = ListingKey(tool.ToolPath);
        tool.Entry.StartSector = static_cast<std::uint32_t>(*lsn);
        tool.Entry.Size = static_cast<std::uint32_t>(*size);
        // The first letter is "d" for a directory in all three spellings of the attributes, so one
        // test covers plain, Rock Ridge and XA lines.
        tool.Entry.IsDirectory = tool.Attributes.front() == 'd';
        entries.push_back(std::move(tool));
    }
    return entries;
}

// Reduces the tool's entries to the part both sides can supply. Sorting removes the difference
// between the tool's directory-by-directory order and the order of our reader.
std::vector<FListedEntry> Listing(const std::vector<FToolEntry>& tool)
{
    std::vector<FListedEntry> entries;
    for (const FToolEntry& t : tool)
        entries.push_back(t.Entry);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The counterpart for our reader. Paths go through the same ListingKey and the same sort, so the
// two Listing results can be compared with ==.
std::vector<FListedEntry> Listing(const FIso9660& disc)
{
    std::vector<FListedEntry> entries;
    for (const FIsoEntry& e : disc.GetEntries())
        entries.push_back({ListingKey(e.Path), e.StartSector, e.Size, e.IsDirectory});
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The tools are looked up when the object is constructed. A missing one leaves an empty optional,
// which each test checks with REQUIRE_TOOL before it dereferences it.
struct FTools
{
    std::optional<fs::path> IsoInfo = FindTool("iso-info");
    std::optional<fs::path> IsoRead = FindTool("iso-read");
};

// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in a test body
// or another function that returns void. In a helper it would leave the helper only. A missing
// tool thus counts as skipped, not failed.
#define REQUIRE_TOOL(tool, name)                                                                             \
    if (!(tool))                                                                                             \
    GTEST_SKIP() << name " is not installed"

// Runs iso-info on an image and parses its listing; fails the test when it rejects the image.
std::vector<FToolEntry> ListWithIsoInfo(const fs::path& isoInfo, const fs::path& image)
{
    // Joliet adds a second directory tree with its own directory extents. Turning it off keeps the
    // listing on the primary tree, so that the start sectors of folders can be compared with those
    // our reader reports.
    const FToolRun run = RunTool(isoInfo, {"--no-header", "--no-joliet", "-l", "-i", image.string()});
    // EXPECT rather than ASSERT, because the fatal form needs a function that returns void.
    // Parsing goes on after a failure, and the caller then compares whatever output there was.
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    return ParseIsoInfoListing(run.Output);
}

// Extracts one file by the path iso-info printed and returns its bytes. Callers pass the same
// output name for one file after another, so the result has to be read back before the next call.
FBytes ExtractWithIsoRead(const fs::path& isoRead, const fs::path& image, const std::string& toolPath,
                          const fs::path& output)
{
    const FToolRun run = RunTool(isoRead, {"-i", image.string(), "-e", toolPath, "-o", output.string()});
    EXPECT_EQ(run.ExitCode, 0) << toolPath << ": " << run.Errors;
    return ReadFileBytes(output);
}

// Opens an image through OpenDiscImage and reads its tree; fails the test on an error.
std::optional<FIso9660> OpenTree(const fs::path& image)
{
    auto opened = OpenDiscImage(image);
    if (!opened)
    {
        ADD_FAILURE() << "OpenDiscImage " << image << ": " << opened.ErrorText();
        return std::nullopt;
    }
    auto tree = opened->ReadDirectoryTree();
    if (!tree)
    {
        ADD_FAILURE() << "ReadDirectoryTree " << image << ": " << tree.ErrorText();
        return std::nullopt;
    }
    // Moving the result first hands the tree out of it rather than copying it.
    return std::move(tree).Value();
}

// Gives the bytes directly so that they can stand inside EXPECT_EQ. An error also yields an empty
// result, but it is recorded as a failure of its own, so it cannot pass for a file of 0 bytes.
FBytes ReadOrFail(const FIso9660& disc, const std::string& path)
{
    auto bytes = disc.ReadFile(path);
    if (!bytes)
    {
        ADD_FAILURE() << "ReadFile " << path << ": " << bytes.ErrorText();
        return {};
    }
    return std::move(bytes).Value();
}

// --- Source trees and the programs that make images of them ---------------------------------------------

// A tree of 8.3 names: nested folders, an empty folder, files of 0 bytes, of exactly one sector, of more
// than one sector, and a folder with enough files that its directory takes more than one sector.
std::map<std::string, FBytes> SourceTreeFiles()
{
    std::map<std::string, FBytes> files;
    // The sizes sit around the 2,048-byte sector: 0, 1, exactly 2048, 2049, and 3 * 2048 + 17 =
    // 6161, which needs four sectors with 17 bytes in the last. Reading too much or too little at
    // the end of a file changes the result.
    const std::vector<std::pair<std::string, std::size_t>> sizes = {
        {"README.TXT", 100},        {"EMPTY.DAT", 0},
        {"BIG.BIN", 3 * 2048 + 17}, {"EXACT.BIN", 2048},
        {"DATA/ONE.BIN", 1},        {"DATA/TWO.DAT", 5000},
        {"DATA/SUB/Z.Z", 4096},     {"DATA/SUB/NULL.BIN", 0},
        {"DATA/SUB/DEEP/X.Y", 77},  {"DATA/SUB/DEEP/LAST.BIN", 2049},
    };
    // Every file gets its own seed, so swapped files are noticed. Tests call this function again
    // to get the expected contents, which depends on RandomBytes giving the same bytes for the
    // same size and seed.
    std::uint32_t seed = 1;
    for (const auto& [path, size] : sizes)
        files[path] = RandomBytes(size, seed++);
    // A record for "F00.BIN;1" takes 33 + 9 = 42 bytes. After the two 34-byte records for the
    // folder and its parent, 47 of them fit in the first sector (68 + 47 * 42 = 2042), so 70 files
    // need a second one. The sizes run from 0 to 69 * 37 = 2553 bytes.
    for (int i = 0; i < 70; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "MANY/F%02d.BIN", i);
        files[name] = RandomBytes(static_cast<std::size_t>(i) * 37, seed++);
    }
    return files;
}

// Folders without files do not appear in the map of files, so they are listed here for both
// WriteSourceTree and SourceTreePaths. "DATA/SUB/VOID" puts one below the top level.
const std::vector<std::string> SourceTreeEmptyFolders = {"HOLLOW", "DATA/SUB/VOID"};

fs::path WriteSourceTree(const FTempFolder& folder)
{
    for (const auto& [path, bytes] : SourceTreeFiles())
        folder.Write("tree/" + path, bytes);
    // Writing the files cannot bring these folders about, so they are created separately. Without
    // this step the set from SourceTreePaths would name folders that no image contains.
    for (const std::string& empty : SourceTreeEmptyFolders)
        fs::create_directories(folder / ("tree/" + empty));
    return folder / "tree";
}

// Every file and folder of the source tree, upper case, as listers name them.
std::set<std::string> SourceTreePaths()
{
    std::set<std::string> paths;
    // Inserts a path and then each folder above it by cutting at the last slash: "DATA/SUB/Z.Z"
    // adds itself, "DATA/SUB" and "DATA". The set absorbs the folders that many files share.
    auto addWithParents = [&](std::string path)
    {
        while (!path.empty())
        {
            paths.insert(path);
            const auto slash = path.rfind('/');
            path = slash == std::string::npos ? std::string() : path.substr(0, slash);
        }
    };
    for (const auto& [path, bytes] : SourceTreeFiles())
        addWithParents(path);
    for (const std::string& empty : SourceTreeEmptyFolders)
        addWithParents(empty);
    return paths;
}

// One way to turn the source tree into an image. The arguments come from a function because the
// output and tree paths are known only once a test has its temporary folder.
struct FImageMaker
{
    // Becomes part of the test's name, where GoogleTest accepts letters and digits but no blanks.
    const char* Name;
    const char* Program;
    std::function<std::vector<std::string>(const fs::path& output, const fs::path& tree)> Arguments;
};

// GoogleTest finds this function through the parameter's namespace and uses it to describe the
// parameter. Without it the structure would be printed as raw bytes.
void PrintTo(const FImageMaker& maker, std::ostream* out)
{
    *out << maker.Name;
}

// Two programs with two settings each, so the reader meets plain ISO 9660 as well as images with
// Rock Ridge and Joliet data beside it. Each entry becomes one instance of every TEST_P below.
const FImageMaker ImageMakers[] = {
    {"GenisoimagePlain", "genisoimage",
     [](const fs::path& out, const fs::path& tree) {
         return std::vector<std::string>{"-quiet", "-o", out.string(), tree.string()};
     }},
    {"GenisoimageRockRidgeJoliet", "genisoimage",
     [](const fs::path& out, const fs::path& tree)
     { return std::vector<std::string>{"-quiet", "-R", "-J", "-o", out.string(), tree.string()}; }},
    {"XorrisoAsMkisofs", "xorriso",
     [](const fs::path& out, const fs::path& tree)
     { return std::vector<std::string>{"-as", "mkisofs", "-quiet", "-o", out.string(), tree.string()}; }},
    {"XorrisoNative", "xorriso",
     [](const fs::path& out, const fs::path& tree)
     {
         return std::vector<std::string>{"-report_about", "SORRY",       "-outdev", "stdio:" + out.string(),
                                         "-map",          tree.string(), "/",       "-commit"};
     }},
};

// Gives each test its own folder, source tree and image made by the program under its parameter.
// The tests only read the image, so they do not depend on each other or on their order.
class IsoToolCrossCheck : public ::testing::TestWithParam<FImageMaker>
{
  protected:
    void SetUp() override
    {
        const auto program = FindTool(GetParam().Program);
        // Skipping or failing in SetUp keeps the test body from running, so the bodies can take it
        // for granted that Image exists.
        if (!program)
            GTEST_SKIP() << GetParam().Program << " is not installed";
        Tree = WriteSourceTree(Folder);
        Image = Folder / "made.iso";
        const FToolRun run = RunTool(*program, GetParam().Arguments(Image, Tree));
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        // The exit code alone does not show that a file was written, so its presence is checked
        // before any test opens it.
        ASSERT_TRUE(fs::exists(Image));
    }

    FTempFolder Folder;
    FTools Tools;
    fs::path Tree;
    fs::path Image;
};

// Compares three views of one image: our reader, iso-info and the tree it was made from. The last
// comparison catches an entry that both readers miss, which the first would let pass.
TEST_P(IsoToolCrossCheck, ReaderListsWhatIsoInfoLists)
{
    REQUIRE_TOOL(Tools.IsoInfo, "iso-info");
    const auto disc = OpenTree(Image);
    ASSERT_TRUE(disc);
    // These images hold user data only, so the reported sector size must be 2048 and not the 2352
    // of the raw forms tested further down.
    EXPECT_EQ(disc->GetSectorSize(), 2048u);
    const std::vector<FListedEntry> ours = Listing(*disc);
    const std::vector<FListedEntry> theirs = Listing(ListWithIsoInfo(*Tools.IsoInfo, Image));
    EXPECT_EQ(ours, theirs);

    std::set<std::string> listed;
    for (const FListedEntry& e : ours)
        listed.insert(e.Path);
    EXPECT_EQ(listed, SourceTreePaths());
    for (const FIsoEntry& e : disc->GetEntries())
        EXPECT_EQ(e.XaAttributes, 0) << e.Path;
}

// Each file is compared twice: with what iso-read extracts and with the bytes the image was made
// from. Agreement with the tool alone would not show an error that both share.
TEST_P(IsoToolCrossCheck, ReaderReadsWhatIsoReadExtracts)
{
    REQUIRE_TOOL(Tools.IsoInfo, "iso-info");
    REQUIRE_TOOL(Tools.IsoRead, "iso-read");
    const auto disc = OpenTree(Image);
    ASSERT_TRUE(disc);
    const auto source = SourceTreeFiles();
    int files = 0;
    for (const FToolEntry& tool : ListWithIsoInfo(*Tools.IsoInfo, Image))
    {
        if (tool.Entry.IsDirectory)
            continue;
        SCOPED_TRACE(tool.ToolPath);
        const FBytes extracted =
            ExtractWithIsoRead(*Tools.IsoRead, Image, tool.ToolPath, Folder / "extracted.bin");
        const FBytes ours = ReadOrFail(*disc, tool.Entry.Path);
        EXPECT_EQ(ours, extracted);
        // Has to be fatal, because at() on the next line throws for a path the source tree does
        // not have.
        ASSERT_TRUE(source.count(tool.Entry.Path));
        EXPECT_EQ(ours, source.at(tool.Entry.Path));
        // Lower case, a leading slash and the version find the same file.
        EXPECT_EQ(ReadOrFail(*disc, tool.ToolPath + ";1"), ours);
        ++files;
    }
    // Without the count, an empty or shortened listing would let the loop pass with little or
    // nothing compared. The tree has 10 named files and 70 in MANY, so 80 are expected.
    EXPECT_EQ(files, static_cast<int>(source.size()));
}

// The same 2,048-byte image stored the other ways a player's disc image comes.
struct FContainer
{
    // Used for traces only, not for test names, so it may contain blanks and punctuation.
    const char* Name;
    // Frames of 2,448 bytes count as 2352 here too: the extra 96 bytes per frame are not part of
    // the sector size the disc reports.
    std::uint32_t SectorSize;      // what the opened disc reports
    std::uint64_t FirstSectorByte; // where sector 0 lies in its file
    // Writes everything the container needs into the folder and returns the path to open, which is
    // the cue sheet where there is one and the image file otherwise.
    std::function<fs::path(const FTempFolder&, FByteSpan userData)> Write;
};

// The list is built on the first call and kept for the rest of the run, so returning a reference
// is fine.
const std::vector<FContainer>& Containers()
{
    static const std::vector<FContainer> containers = {
        {"raw Mode 2 sectors", 2352, 0,
         [](const FTempFolder& folder, FByteSpan user)
         { return folder.Write("raw2.bin", WrapUserDataAsRawSectors(user)); }},
        {"raw Mode 1 sectors", 2352, 0,
         [](const FTempFolder& folder, FByteSpan user)
         { return folder.Write("raw1.bin", WrapUserDataAsMode1Sectors(user)); }},
        {"2,448-byte frames", 2352, 0,
         [](const FTempFolder& folder, FByteSpan user)
         { return folder.Write("frames.img", RawSectorsToFrames(WrapUserDataAsRawSectors(user))); }},
        {"cue sheet and one bin", 2352, 0,
         [](const FTempFolder& folder, FByteSpan user)
         {
             // The cue sheet names its bin without a folder, so both files are written to the same
             // one.
             folder.Write("single.bin", WrapUserDataAsRawSectors(user));
             return folder.WriteText("single.cue",
                                     MakeCueSheet({{"single.bin", {{1, "MODE2/2352", {{1, 0}}}}}}));
         }},
        {"cue sheet naming Mode 1", 2352, 0,
         [](const FTempFolder& folder, FByteSpan user)
         {
             folder.Write("mode1.bin", WrapUserDataAsMode1Sectors(user));
             return folder.WriteText("MODE1.CUE",
                                     MakeCueSheet({{"mode1.bin", {{1, "MODE1/2352", {{1, 0}}}}}}));
         }},
        {"cue sheet with an audio track first and a pregap", 2352, 150 * 2352,
         [](const FTempFolder& folder, FByteSpan user)
         {
             // The audio track lies in a file of its own. Its 300 sectors therefore do not count
             // towards the offset of the data track, which is measured within "data track.bin".
             folder.Write("audio.bin", RandomBytes(300 * 2352, 42));
             // INDEX 00 is at frame 0 and INDEX 01 at frame 150, and a cue sheet counts 75 frames
             // to the second. Sector 0 of the volume follows the pregap, at byte 150 * 2352 =
             // 352800, the FirstSectorByte given above.
             FBytes data(150 * 2352, 0); // two seconds of pregap before INDEX 01
             const FBytes raw = WrapUserDataAsRawSectors(user);
             data.insert(data.end(), raw.begin(), raw.end());
             folder.Write("data track.bin", data);
             return folder.WriteText(
                 "two.cue", MakeCueSheet({{"audio.bin", {{1, "AUDIO", {{1, 0}}}}},
                                          {"data track.bin", {{2, "MODE2/2352", {{0, 0}, {1, 150}}}}}}));
         }},
    };
    return containers;
}

// Repackages one image in each container and requires our reader to give the same sector count,
// entries and file contents as it does for the plain image. No outside tool reads the wrapped
// forms here; the two tests above tie the plain image to iso-info and iso-read.
TEST_P(IsoToolCrossCheck, WrappedImagesGiveTheSameFiles)
{
    const auto plain = OpenTree(Image);
    ASSERT_TRUE(plain);
    const FBytes userData = ReadFileBytes(Image);
    // The wrappers turn 2,048-byte blocks into raw sectors, so the image has to consist of
    // complete blocks.
    ASSERT_EQ(userData.size() % 2048, 0u);
    for (const FContainer& container : Containers())
    {
        SCOPED_TRACE(container.Name);
        // A new folder for each container keeps their files apart. It is declared before the disc
        // and so outlives it, which keeps the files in place while the disc reads them.
        FTempFolder folder;
        const fs::path path = container.Write(folder, userData);
        const auto disc = OpenTree(path);
        ASSERT_TRUE(disc);
        EXPECT_EQ(disc->GetSectorSize(), container.SectorSize);
        EXPECT_EQ(disc->GetFirstSectorOffset(), container.FirstSectorByte);
        // Neither the 150 pregap sectors nor the audio track may be counted; the disc has as many
        // sectors as the plain volume.
        EXPECT_EQ(disc->GetSectorCount(), plain->GetSectorCount());
        // The entries must be equal without any correction: sector numbers count from the start of
        // the volume, wherever the container puts it.
        EXPECT_EQ(disc->GetEntries(), plain->GetEntries());
        for (const FIsoEntry& entry : plain->GetEntries())
        {
            if (!entry.IsDirectory)
            {
                EXPECT_EQ(ReadOrFail(*disc, entry.Path), ReadOrFail(*plain, entry.Path)) << entry.Path;
            }
        }
    }
}

// The generator names instances after the maker, which makes a failing program visible in the test
// name and not just as an index.
INSTANTIATE_TEST_SUITE_P(Makers, IsoToolCrossCheck, ::testing::ValuesIn(ImageMakers),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- The builder's own images read by the tools ---------------------------------------------------------

// A volume with what the game's discs have: SYSTEM.CNF, a boot executable, nested folders, an empty
// folder, a 0-byte file, a folder whose directory takes two sectors, and a file at a chosen sector.
FIsoBuilder MakeSampleVolume(bool xa, std::map<std::string, FBytes>& contents)
{
    FIsoBuilder builder("SAMPLE_DISC");
    builder.SetXaFields(xa);
    auto add = [&](const std::string& path, FBytes bytes, FIsoFileOptions options = {})
    {
        // The copy has to be made before the next line moves the bytes into the builder.
        contents[path] = bytes;
        builder.AddFile(path, std::move(bytes), options);
    };
    const std::string cnf = MakeSystemCnf("QZRT_314.15");
    add("SYSTEM.CNF", FBytes(cnf.begin(), cnf.end()));
    add("QZRT_314.15", MakePsxExe(0x80010000, RandomBytes(6000, 1)));
    add("DATA/EMPTY.BIN", {});
    add("DATA/SUB/DEEP.BIN", RandomBytes(2048, 2));
    add("DATA/SUB/MORE.DAT", RandomBytes(2049, 3));
    // A start sector well beyond the other files leaves a gap in the volume. Readers can then find
    // this file only through the extent in its record.
    add("DATA/SUB/FAR.BIN", RandomBytes(5000, 4), {.StartSector = 400});
    builder.AddDirectory("HOLLOW");
    // A record for "ENTRY00.BIN;1" takes 33 + 13 = 46 bytes, or 60 with the 14 bytes of XA fields.
    // With the records for the folder and its parent, 64 files make 3012 or 3936 bytes, so the
    // directory takes two sectors either way.
    for (int i = 0; i < 64; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "MANY/ENTRY%02d.BIN", i);
        add(name, RandomBytes(static_cast<std::size_t>(i) * 61, 100 + static_cast<std::uint32_t>(i)));
    }
    return builder;
}

// Checks the builder from outside: iso-info has to list what our reader lists, at the sectors the
// builder says it chose, and iso-read has to extract the bytes that went in. Both record forms,
// with and without XA fields, go through the same checks.
TEST(BuilderImageByTools, IsoInfoListsWhatOurReaderReads)
{
    FTools tools;
    REQUIRE_TOOL(tools.IsoInfo, "iso-info");
    REQUIRE_TOOL(tools.IsoRead, "iso-read");
    for (const bool xa : {false, true})
    {
        SCOPED_TRACE(xa ? "with XA fields" : "without XA fields");
        std::map<std::string, FBytes> contents;
        const FIsoBuilder builder = MakeSampleVolume(xa, contents);
        // Guards the sample itself. If names or counts changed so that the directory fitted in one
        // sector, the step from one directory sector to the next would no longer be tested.
        ASSERT_EQ(builder.RecordedSizeOf("MANY"), 2u * 2048)
            << "the folder's directory should span two sectors";
        FTempFolder folder;
        const fs::path image = folder.Write("sample.iso", builder.BuildUserData());
        const auto disc = OpenTree(image);
        ASSERT_TRUE(disc);
        const std::vector<FToolEntry> tool = ListWithIsoInfo(*tools.IsoInfo, image);
        EXPECT_EQ(Listing(*disc), Listing(tool));
        // The map holds 6 named files and 64 in MANY, so 74 entries are expected with the four
        // folders.
        EXPECT_EQ(disc->GetEntries().size(),
                  contents.size() + 4); // DATA, DATA/SUB, HOLLOW, MANY and the files
        for (const FToolEntry& t : tool)
        {
            // Checked for folders as well as files. It ties the sector the tool read from the
            // image to the builder's own answer, on which the later layout tests rely.
            EXPECT_EQ(t.Entry.StartSector, builder.StartSectorOf(t.Entry.Path)) << t.Entry.Path;
            if (t.Entry.IsDirectory)
                continue;
            const FBytes extracted =
                ExtractWithIsoRead(*tools.IsoRead, image, t.ToolPath, folder / "out.bin");
            EXPECT_EQ(extracted, contents.at(t.Entry.Path)) << t.Entry.Path;
            EXPECT_EQ(ReadOrFail(*disc, t.Entry.Path), extracted) << t.Entry.Path;
        }
        EXPECT_EQ(builder.StartSectorOf("DATA/SUB/FAR.BIN"), 400u);
    }
}

// Writes files with different XA attributes and compares three sides: the values given to the
// builder, those our reader returns and the letters iso-info prints.
TEST(BuilderImageByTools, IsoInfoShowsTheXaAttributesOurReaderReads)
{
    FTools tools;
    REQUIRE_TOOL(tools.IsoInfo, "iso-info");
    FIsoBuilder builder;
    builder.SetXaFields(true);
    struct FXaFile
    {
        const char* Path;
        std::uint16_t Attributes;
        std::uint8_t FileNumber;
    };
    // Together the rows cover a plain file, an interleaved Form 2 file, a Form 2 file with a
    // two-digit file number and a file with the 0x4000 bit. The file number also serves as the
    // seed for the contents.
    const FXaFile xaFiles[] = {
        {"PLAIN.BIN", XaAttributeFile, 0},
        {"MOVIE/OPENING.STR", 0x0555 | XaAttributeInterleaved | XaAttributeForm2, 1},
        {"SOUND/VOICE.XA", 0x0555 | XaAttributeForm2, 18},
        {"SOUND/TRACK.DA", 0x4555, 0},
    };
    for (const FXaFile& file : xaFiles)
        builder.AddFile(file.Path, RandomBytes(3000, file.FileNumber),
                        {.XaAttributes = file.Attributes, .XaFileNumber = file.FileNumber});
    FTempFolder folder;
    const fs::path image = folder.Write("xa.iso", builder.BuildUserData());
    const auto disc = OpenTree(image);
    ASSERT_TRUE(disc);
    const std::vector<FToolEntry> tool = ListWithIsoInfo(*tools.IsoInfo, image);
    EXPECT_EQ(Listing(*disc), Listing(tool));

    std::map<std::string, std::uint16_t> ours;
    // Keyed by ListingKey so that the paths iso-info prints can be looked up in it.
    for (const FIsoEntry& e : disc->GetEntries())
        ours[ListingKey(e.Path)] = e.XaAttributes;
    // MOVIE was never added by itself; it exists because a file lies in it. The builder has to
    // give such a folder the directory attributes too.
    EXPECT_EQ(ours.at("MOVIE"), XaAttributeDirectory);
    for (const FXaFile& file : xaFiles)
        EXPECT_EQ(ours.at(file.Path), file.Attributes) << file.Path;
    for (const FToolEntry& t : tool)
    {
        SCOPED_TRACE(t.ToolPath);
        // The loop below indexes the first five characters, so a shorter attribute text has to
        // stop the test here.
        ASSERT_GE(t.Attributes.size(), 5u);
        const std::uint16_t attributes = ours.at(t.Entry.Path);
        // libcdio spells the kind bits d (0x8000), a (0x4000), i (0x2000), 2 (0x1000), 1 (0x0800).
        const char letters[] = "dai21";
        for (int bit = 0; bit < 5; ++bit)
        {
            // The mask starts at the top bit and moves right in step with the letters. For 0x4555
            // only the 0x4000 bit among the five is set, so the text has to begin with "-a---".
            const bool set = (attributes & (0x8000 >> bit)) != 0;
            EXPECT_EQ(t.Attributes[static_cast<std::size_t>(bit)], set ? letters[bit] : '-') << "bit " << bit;
        }
        // The table of expected values holds files only. Folders were already compared through
        // their attribute letters.
        if (!t.Entry.IsDirectory)
        {
            const auto file = std::find_if(std::begin(xaFiles), std::end(xaFiles),
                                           [&](const FXaFile& f) { return t.Entry.Path == f.Path; });
            ASSERT_NE(file, std::end(xaFiles));
            EXPECT_EQ(t.FileNumber, file->FileNumber);
        }
    }
    // The reader refuses the Form 2 and interleaved files and reads the plain one.
    EXPECT_EQ(disc->ReadFile("MOVIE/OPENING.STR").ErrorText(), "MOVIE/OPENING.STR is not a Form 1 data file");
    EXPECT_EQ(disc->ReadFile("SOUND/VOICE.XA").ErrorText(), "SOUND/VOICE.XA is not a Form 1 data file");
    // The plain file was made with its file number, 0, as the seed, so the same call gives the
    // expected bytes.
    EXPECT_EQ(ReadOrFail(*disc, "PLAIN.BIN"), RandomBytes(3000, 0));
}

// Reads one "Name: value" line of isoinfo's report.
std::string ReportValue(const std::string& report, const std::string& label)
{
    const auto at = report.find(label);
    if (at == std::string::npos)
        return "(missing " + label + ")";
    const auto end = report.find('\n', at);
    // On a last line without a newline, end is npos. The count is then still larger than what is
    // left of the report, and substr stops at its end.
    std::string value = report.substr(at + label.size(), end - at - label.size());
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
        value.pop_back();
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front())))
        value.erase(value.begin());
    return value;
}

// Lets isoinfo read two structures that a plain listing does not show: the volume descriptor and
// the path table.
TEST(BuilderImageByTools, IsoinfoReportsTheDescriptorAndPathTable)
{
    const auto isoinfo = FindTool("isoinfo");
    REQUIRE_TOOL(isoinfo, "isoinfo (genisoimage)");
    std::map<std::string, FBytes> contents;
    const FIsoBuilder builder = MakeSampleVolume(false, contents);
    FTempFolder folder;
    const fs::path image = folder.Write("sample.iso", builder.BuildUserData());

    const FToolRun descriptor = RunTool(*isoinfo, {"-d", "-i", image.string()});
    ASSERT_EQ(descriptor.ExitCode, 0) << descriptor.Errors;
    EXPECT_EQ(ReportValue(descriptor.Output, "System id:"), "PLAYSTATION");
    EXPECT_EQ(ReportValue(descriptor.Output, "Volume id:"), "SAMPLE_DISC");
    EXPECT_EQ(ReportValue(descriptor.Output, "Volume set size is:"), "1");
    EXPECT_EQ(ReportValue(descriptor.Output, "Volume set sequence number is:"), "1");
    EXPECT_EQ(ReportValue(descriptor.Output, "Logical block size is:"), "2048");
    EXPECT_EQ(ReportValue(descriptor.Output, "Volume size is:"), std::to_string(builder.SectorCount()));

    // "   N:    PARENT EXTENT(hex) NAME" for each path-table record, in table order.
    const FToolRun table = RunTool(*isoinfo, {"-p", "-i", image.string()});
    ASSERT_EQ(table.ExitCode, 0) << table.Errors;
    std::vector<std::tuple<int, int, std::uint32_t, std::string>> records;
    for (const std::string& line : Lines(table.Output))
    {
        FLineReader reader(line);
        const auto number = reader.Number();
        // The report's other lines do not begin with a number and a colon, and are passed over
        // here. A table row that does begin that way has to parse completely, or the test fails.
        if (!number || !reader.Accept(":"))
            continue;
        const auto parent = reader.Number();
        // The parent is printed in decimal but the extent in hexadecimal, hence the different
        // base.
        const auto extent = reader.Number(16);
        ASSERT_TRUE(parent && extent) << line;
        // The root's name is expected as an empty string. The other names carry no path, so SUB is
        // placed under DATA only by its parent number, 2.
        records.emplace_back(static_cast<int>(*number), static_cast<int>(*parent),
                             static_cast<std::uint32_t>(*extent), reader.Remainder());
    }
    // Level by level, each level by parent number and name.
    const std::vector<std::tuple<int, int, std::uint32_t, std::string>> expected = {
        {1, 1, builder.StartSectorOf(""), ""},
        {2, 1, builder.StartSectorOf("DATA"), "DATA"},
        {3, 1, builder.StartSectorOf("HOLLOW"), "HOLLOW"},
        {4, 1, builder.StartSectorOf("MANY"), "MANY"},
        {5, 2, builder.StartSectorOf("DATA/SUB"), "SUB"},
    };
    EXPECT_EQ(records, expected);
    // Root (10 bytes), DATA (12), HOLLOW (14), MANY (12), SUB (12).
    EXPECT_EQ(ReportValue(table.Output, "Path table starts at block"), "18, size 60");
}

// Has xorriso load the image and report where each file's data lies, then compares start and size
// with the builder. The volume has XA fields, so their presence must not keep xorriso from reading
// the records.
TEST(BuilderImageByTools, XorrisoLoadsItWithTheSameExtents)
{
    const auto xorriso = FindTool("xorriso");
    REQUIRE_TOOL(xorriso, "xorriso");
    std::map<std::string, FBytes> contents;
    const FIsoBuilder builder = MakeSampleVolume(true, contents);
    FTempFolder folder;
    const fs::path image = folder.Write("sample.iso", builder.BuildUserData());
    const FToolRun run =
        RunTool(*xorriso, {"-indev", image.string(), "-find", "/", "-exec", "report_lba", "--"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    // "File data lba:  0 ,  START ,  BLOCKS ,  SIZE , '/PATH'" for each file.
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> reported;
    for (const std::string& line : Lines(run.Output))
    {
        FLineReader reader(line);
        if (!reader.Accept("File data lba:"))
            continue;
        reader.Number(); // extent number of a multi-extent file
        // Holds start, block count and byte size in that order. The block count is read only to
        // get past it; the comparison uses the first and the last.
        std::uint64_t fields[3] = {};
        for (auto& field : fields)
        {
            // Each number is preceded by a comma, and the fatal checks stop the test at the first
            // line with a different form instead of storing wrong fields.
            ASSERT_TRUE(reader.Accept(",")) << line;
            const auto value = reader.Number();
            ASSERT_TRUE(value) << line;
            field = *value;
        }
        ASSERT_TRUE(reader.Accept(",")) << line;
        std::string path = reader.Remainder();
        ASSERT_TRUE(path.size() >= 2 && path.front() == '\'' && path.back() == '\'') << line;
        // The quotes around the path are cut off, and ListingKey then gives it the spelling used
        // as the key in contents.
        reported[ListingKey(path.substr(1, path.size() - 2))] = {static_cast<std::uint32_t>(fields[0]),
                                                                 static_cast<std::uint32_t>(fields[2])};
    }
    for (const auto& [path, bytes] : contents)
    {
        // Checked first because operator[] below would create an entry of zeros for a missing
        // path.
        ASSERT_TRUE(reported.count(path)) << path << " not reported by xorriso:\n"
                                          << run.Output << run.Errors;
        EXPECT_EQ(reported[path].second, bytes.size()) << path;
        // A file of 0 bytes occupies no sector, so the start reported for it is not compared. Its
        // size still is.
        if (!bytes.empty())
        {
            EXPECT_EQ(reported[path].first, builder.StartSectorOf(path)) << path;
        }
    }
    // The loop shows that every expected file was reported; the equal count shows that nothing
    // else was.
    EXPECT_EQ(reported.size(), contents.size());
}

// Writes one volume in each raw form the builder offers and compares it with the 2,048-byte image.
// It also checks Form 2 sectors, which carry 2,324 bytes and so exist in full only in the raw
// forms.
TEST(BuilderImageByTools, RawFramesAndCueOutputsReadLikeTheUserDataImage)
{
    std::map<std::string, FBytes> contents;
    FIsoBuilder builder = MakeSampleVolume(true, contents);
    // Added directly and not through contents, because the loop below reads every file in that map
    // and ReadFile refuses Form 2 files. The record claims 2 * 2048 bytes, and two sectors from
    // 500 on are reserved for the ones placed there next.
    builder.AddFile("MOVIE.STR", {},
                    {.StartSector = 500,
                     .XaAttributes = 0x0555 | XaAttributeInterleaved | XaAttributeForm2,
                     .XaFileNumber = 1,
                     .RecordedSize = 2 * 2048,
                     .ReservedSectors = 2});
    builder.AddForm2Sector(500, RandomBytes(2324, 9), {1, 1, CdSubmodeVideo, 0});
    // The second and last sector of the movie also carries the end-of-file bit. Its different seed
    // lets the check below tell it from sector 500.
    builder.AddForm2Sector(501, RandomBytes(2324, 10), {1, 1, CdSubmodeAudio | CdSubmodeEndOfFile, 0});
    FTempFolder folder;
    const auto plain = OpenTree(folder.Write("plain.iso", builder.BuildUserData()));
    ASSERT_TRUE(plain);
    // Written before the list is built because two of its entries use it: the bin opened by itself
    // and the cue sheet that names it.
    folder.Write("raw.bin", builder.BuildRawSectors());
    const std::vector<fs::path> images = {
        folder / "raw.bin",
        folder.Write("frames.bin", builder.BuildFrames()),
        folder.Write("mode1.bin", builder.BuildMode1Sectors()),
        folder.WriteText("raw.cue", MakeCueSheet({{"raw.bin", {{1, "MODE2/2352", {{1, 0}}}}}})),
    };
    for (const fs::path& path : images)
    {
        SCOPED_TRACE(path.filename().string());
        const auto disc = OpenTree(path);
        ASSERT_TRUE(disc);
        EXPECT_EQ(disc->GetSectorSize(), 2352u);
        EXPECT_EQ(disc->GetEntries(), plain->GetEntries());
        for (const auto& [name, bytes] : contents)
            EXPECT_EQ(ReadOrFail(*disc, name), bytes) << name;
        // The movie's sectors come through as the Form 2 sectors they were given.
        auto header = disc->ReadSectorHeader(500);
        ASSERT_TRUE(header) << header.ErrorText();
        // The Form 2 bit was not among the bits passed to AddForm2Sector, so this shows that the
        // builder adds it to the submode.
        EXPECT_EQ(header->Submode, CdSubmodeVideo | CdSubmodeForm2);
        auto user = disc->ReadSectorUserData(501);
        ASSERT_TRUE(user) << user.ErrorText();
        // All 2,324 bytes have to come back. Comparing the complete vector also catches a read
        // that stops after 2048.
        EXPECT_EQ(*user, RandomBytes(2324, 10));
    }
}

// --- The builder's byte layout --------------------------------------------------------------------------

// One directory record as the test reads it, with the checks ISO 9660 asks of it.
struct FWalkedRecord
{
    std::size_t Position = 0; // in the directory's data
    // The bytes as stored, including a version such as ";1". The records for the directory itself
    // and its parent have the one-byte names 0 and 1.
    std::string Identifier;
    std::uint32_t Extent = 0;
    std::uint32_t Size = 0;
    std::uint8_t Flags = 0;
    // Whatever follows the name and its padding byte up to the end of the record. It is empty on a
    // volume without XA fields and 14 bytes long with them.
    FBytes SystemUse;
};

// Reads a directory straight from the image's bytes without using our reader, so a mistake made by
// both builder and reader is not hidden. The image must be in the 2,048-byte form. Failed checks
// are recorded and the walk goes on, so one run shows every faulty record.
std::vector<FWalkedRecord> WalkDirectory(const FBytes& image, std::uint32_t extent, std::uint32_t size)
{
    std::vector<FWalkedRecord> records;
    const std::uint8_t* data = image.data() + std::size_t{extent} * 2048;
    std::size_t position = 0;
    while (position < size)
    {
        const std::uint8_t length = data[position];
        // A length of 0 means that the rest of the sector is padding. The walk goes on at the next
        // multiple of 2048: from position 2000 it moves to 2048, from 2048 itself to 4096.
        if (length == 0)
        {
            position = (position / 2048 + 1) * 2048;
            continue;
        }
        const std::uint8_t* r = data + position;
        // Records may not be split between sectors. One at position 2000 can be at most 48 bytes
        // long.
        EXPECT_LE(position % 2048 + length, 2048u)
            << "record at " << position << " crosses a sector boundary";
        EXPECT_EQ(length % 2, 0) << "record at " << position << " has an odd length";
        // ISO 9660 stores these numbers twice, first in little-endian and then in big-endian
        // order. Both copies have to agree, since a reader may use either.
        EXPECT_EQ(LoadU32Le(r + 2), LoadU32Be(r + 6)) << "extent at " << position;
        EXPECT_EQ(LoadU32Le(r + 10), LoadU32Be(r + 14)) << "size at " << position;
        EXPECT_EQ(LoadU16Le(r + 28), 1);
        EXPECT_EQ(LoadU16Be(r + 30), 1);
        // The year counts from 1900, so 100 stands for 2000. A fixed date keeps the image's bytes
        // from depending on when it was built.
        EXPECT_EQ(r[18], 100) << "recording year";
        EXPECT_EQ(r[19], 1) << "recording month";
        FWalkedRecord record;
        record.Position = position;
        record.Identifier.assign(reinterpret_cast<const char*>(r + 33), r[32]);
        record.Extent = LoadU32Le(r + 2);
        record.Size = LoadU32Le(r + 10);
        record.Flags = r[25];
        // The name starts at byte 33 and is followed by a padding byte when its length is even, so
        // that what comes next starts at an even offset. "ODD.BIN;1" has 9 characters and ends at
        // 42; "EVEN.BIN;1" has 10 and is padded to 44.
        const std::size_t systemUse = 33 + r[32] + (r[32] % 2 == 0 ? 1 : 0);
        record.SystemUse.assign(r + systemUse, r + length);
        records.push_back(std::move(record));
        position += length;
    }
    return records;
}

// Checks the first descriptors byte by byte at their fixed offsets, including fields such as dates
// and second byte orders that a lenient reader may ignore.
TEST(IsoBuilderLayout, PrimaryDescriptorCarriesTheFieldsOutsideReadersNeed)
{
    std::map<std::string, FBytes> contents;
    const FIsoBuilder builder = MakeSampleVolume(true, contents);
    const FBytes image = builder.BuildUserData();
    // The size has to match the sector count before the offsets below are used. The first 16
    // sectors are the system area, which the builder leaves zero.
    ASSERT_EQ(image.size(), std::size_t{builder.SectorCount()} * 2048);
    EXPECT_TRUE(std::all_of(image.begin(), image.begin() + 16 * 2048, [](auto b) { return b == 0; }));
    const std::uint8_t* pvd = image.data() + 16 * 2048;
    EXPECT_EQ(pvd[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 1), 5), "CD001");
    EXPECT_EQ(pvd[6], 1);
    // Identifier fields have a fixed width and are filled with blanks: 11 characters and 21 blanks
    // make 32.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 8), 32), "PLAYSTATION" + std::string(21, ' '));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 40), 32), "SAMPLE_DISC" + std::string(21, ' '));
    EXPECT_EQ(LoadU32Le(pvd + 80), builder.SectorCount());
    EXPECT_EQ(LoadU32Be(pvd + 84), builder.SectorCount());
    EXPECT_EQ(LoadU16Le(pvd + 120), 1);
    EXPECT_EQ(LoadU16Be(pvd + 122), 1);
    EXPECT_EQ(LoadU16Le(pvd + 124), 1);
    EXPECT_EQ(LoadU16Be(pvd + 126), 1);
    EXPECT_EQ(LoadU16Le(pvd + 128), 2048);
    EXPECT_EQ(LoadU16Be(pvd + 130), 2048);
    const std::uint32_t tableBytes = LoadU32Le(pvd + 132);
    EXPECT_EQ(LoadU32Be(pvd + 136), tableBytes);
    // Five directories: root (10 bytes), DATA (12), HOLLOW (14), MANY (12), SUB (12).
    EXPECT_EQ(tableBytes, 60u);
    // The little-endian table comes right after the terminator in sector 17, and the big-endian
    // one follows in sector 19. Each position is stored only in the byte order of its table.
    EXPECT_EQ(LoadU32Le(pvd + 140), 18u);
    EXPECT_EQ(LoadU32Be(pvd + 148), 19u);
    const std::uint8_t* root = pvd + 156;
    // The copy of the root record in the descriptor has 33 bytes and a one-byte name, so 34. It
    // stays that long on this volume too, although the records inside directories carry XA fields.
    EXPECT_EQ(root[0], 34);
    EXPECT_EQ(LoadU32Le(root + 2), builder.StartSectorOf(""));
    EXPECT_EQ(LoadU32Be(root + 6), builder.StartSectorOf(""));
    EXPECT_EQ(LoadU32Le(root + 10), 2048u);
    EXPECT_EQ(root[25], 0x02);
    EXPECT_EQ(root[32], 1);
    EXPECT_EQ(root[33], 0);
    // Each date is 16 digits, from the year down to hundredths of a second, followed by a time
    // zone byte. That makes 17 bytes, which is why the next date starts at 830.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 813), 16), "2000010100000000");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 830), 16), "2000010100000000");
    EXPECT_EQ(pvd[881], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 1024), 8), "CD-XA001");

    const std::uint8_t* terminator = image.data() + 17 * 2048;
    EXPECT_EQ(terminator[0], 255);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(terminator + 1), 5), "CD001");
    EXPECT_EQ(terminator[6], 1);
}

// One path-table record.
struct FPathTableRow
{
    std::string Name;
    std::uint32_t Extent = 0;
    std::uint16_t Parent = 0;
    friend bool operator==(const FPathTableRow&, const FPathTableRow&) = default;
};

// Reads both path tables side by side and requires the same rows from them. The added folder gives
// a third level, so a row's parent can itself be a row other than the root or a top-level folder.
TEST(IsoBuilderLayout, PathTablesListDirectoriesLevelByLevelInBothByteOrders)
{
    std::map<std::string, FBytes> contents;
    FIsoBuilder builder = MakeSampleVolume(false, contents);
    builder.AddDirectory("DATA/ALPHA/OMEGA");
    const FBytes image = builder.BuildUserData();
    const std::uint8_t* pvd = image.data() + 16 * 2048;
    const std::uint32_t bytes = LoadU32Le(pvd + 132);
    const std::uint8_t* little = image.data() + std::size_t{LoadU32Le(pvd + 140)} * 2048;
    const std::uint8_t* big = image.data() + std::size_t{LoadU32Be(pvd + 148)} * 2048;
    std::vector<FPathTableRow> fromLittle;
    std::vector<FPathTableRow> fromBig;
    for (std::size_t at = 0; at < bytes;)
    {
        const std::uint8_t length = little[at];
        // A zero length would mean that the walk has left the real rows, so the test stops there
        // instead of taking padding for records.
        ASSERT_GT(length, 0);
        ASSERT_EQ(big[at], length);
        fromLittle.push_back({std::string(reinterpret_cast<const char*>(little + at + 8), length),
                              LoadU32Le(little + at + 2), LoadU16Le(little + at + 6)});
        fromBig.push_back({std::string(reinterpret_cast<const char*>(big + at + 8), length),
                           LoadU32Be(big + at + 2), LoadU16Be(big + at + 6)});
        // A row has 8 fixed bytes, the name and a padding byte when the name's length is odd. The
        // root takes 8 + 1 + 1 = 10 bytes and "DATA" 8 + 4 = 12.
        at += 8 + length + length % 2;
    }
    EXPECT_EQ(fromLittle, fromBig);
    // Parents are given as row numbers starting at 1, and the root is its own parent. ALPHA and
    // SUB belong to row 2, DATA; ALPHA is then row 5, which OMEGA names as its parent.
    const std::vector<FPathTableRow> expected = {
        {std::string(1, '\0'), builder.StartSectorOf(""), 1},
        {"DATA", builder.StartSectorOf("DATA"), 1},
        {"HOLLOW", builder.StartSectorOf("HOLLOW"), 1},
        {"MANY", builder.StartSectorOf("MANY"), 1},
        {"ALPHA", builder.StartSectorOf("DATA/ALPHA"), 2},
        {"SUB", builder.StartSectorOf("DATA/SUB"), 2},
        {"OMEGA", builder.StartSectorOf("DATA/ALPHA/OMEGA"), 5},
    };
    EXPECT_EQ(fromLittle, expected);
    // Directories are laid out in the same order, one after the other, right after the M table.
    for (std::size_t i = 1; i < expected.size(); ++i)
        EXPECT_GT(expected[i].Extent, expected[i - 1].Extent);
    EXPECT_EQ(expected[0].Extent, LoadU32Be(pvd + 148) + 1);
}

// Checks the order of records, the two link records at the start of each directory and how file
// versions are written and looked up.
TEST(IsoBuilderLayout, DirectoriesLinkTheirParentsAndSortTheirRecords)
{
    FIsoBuilder builder;
    // Added out of order; ISO 9660 wants name, then extension (both padded with blanks), then the highest
    // version first.
    for (const char* path :
         {"DIR/ZED.BIN", "DIR/AB.C", "DIR/A.B", "DIR/A", "DIR/A_B.X", "DIR/A0.X", "TOP.TXT"})
        builder.AddFile(path, FBytes(10, 1));
    // Two versions of one name have different sizes and contents, so the checks below can tell
    // which record is which.
    builder.AddFile("DIR/F.X", FBytes(5, 1), {.Version = 1});
    builder.AddFile("DIR/F.X", FBytes(6, 2), {.Version = 2});
    // Version 0 asks for a name without ";" and a number, as "NOVER.BIN" in the expected list
    // shows.
    builder.AddFile("DIR/NOVER.BIN", FBytes(7, 3), {.Version = 0});
    builder.AddDirectory("DIR/INNER");
    const FBytes image = builder.BuildUserData();

    const std::uint32_t root = builder.StartSectorOf("");
    const std::uint32_t dir = builder.StartSectorOf("DIR");
    const auto rootRecords = WalkDirectory(image, root, builder.RecordedSizeOf(""));
    ASSERT_EQ(rootRecords.size(), 4u);
    EXPECT_EQ(rootRecords[0].Identifier, std::string(1, '\0'));
    EXPECT_EQ(rootRecords[0].Extent, root);
    EXPECT_EQ(rootRecords[1].Identifier, std::string(1, '\1'));
    EXPECT_EQ(rootRecords[1].Extent, root); // the root is its own parent
    EXPECT_EQ(rootRecords[2].Identifier, "DIR");
    EXPECT_EQ(rootRecords[2].Flags, 0x02);
    EXPECT_EQ(rootRecords[2].Extent, dir);
    EXPECT_EQ(rootRecords[3].Identifier, "TOP.TXT;1");
    EXPECT_EQ(rootRecords[3].Flags, 0x00);

    const auto records = WalkDirectory(image, dir, builder.RecordedSizeOf("DIR"));
    std::vector<std::string> names;
    for (const auto& r : records)
        names.push_back(r.Identifier);
    // Comparing the stored strings byte by byte would not give this order: "." sorts before ";",
    // which would put "A.B;1" ahead of "A;1". Compared by name and then extension, "A" with its
    // empty extension comes first.
    const std::vector<std::string> expected = {std::string(1, '\0'),
                                               std::string(1, '\1'),
                                               "A;1",
                                               "A.B;1",
                                               "A0.X;1",
                                               "AB.C;1",
                                               "A_B.X;1",
                                               "F.X;2",
                                               "F.X;1",
                                               "INNER",
                                               "NOVER.BIN",
                                               "ZED.BIN;1"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(records[0].Extent, dir);
    EXPECT_EQ(records[1].Extent, root);
    EXPECT_EQ(records[1].Size, builder.RecordedSizeOf(""));
    EXPECT_EQ(records[7].Size, 6u);
    EXPECT_EQ(records[7].Extent, builder.StartSectorOf("DIR/F.X;2"));
    EXPECT_EQ(records[8].Extent, builder.StartSectorOf("DIR/F.X;1"));
    // A path without a version finds version 1 here, not the highest one.
    EXPECT_EQ(records[8].Extent, builder.StartSectorOf("DIR/F.X"));
    const auto inner = WalkDirectory(image, builder.StartSectorOf("DIR/INNER"), 2048);
    ASSERT_EQ(inner.size(), 2u);
    // The second record of a nested folder has to point to the folder above it, not to the root.
    EXPECT_EQ(inner[1].Extent, dir);
    for (const auto& r : records)
        EXPECT_TRUE(r.SystemUse.empty()) << r.Identifier;
}

// Fills a folder until its directory needs several sectors, then checks that no record was lost,
// split or put out of order at the boundaries.
TEST(IsoBuilderLayout, LargeDirectoriesSpanSectorsWithoutSplittingARecord)
{
    FIsoBuilder builder;
    builder.SetXaFields(true);
    // A record takes 33 + 21 bytes and 14 of XA fields, so 68. After two records of 48 bytes, 28
    // files fit in the first sector and end at byte 2000; the next would end at 2068 and has to
    // move to the second sector.
    for (int i = 0; i < 150; ++i)
    {
        char name[40];
        std::snprintf(name, sizeof name, "BIG/LONGER_NAME_%03d.BIN", i);
        builder.AddFile(name, FBytes(static_cast<std::size_t>(i), 7));
    }
    const FBytes image = builder.BuildUserData();
    const std::uint32_t size = builder.RecordedSizeOf("BIG");
    EXPECT_GE(size, 4u * 2048);
    EXPECT_EQ(size % 2048, 0u);
    const auto records = WalkDirectory(image, builder.StartSectorOf("BIG"), size);
    // The 150 files and the records for the folder and its parent.
    ASSERT_EQ(records.size(), 152u);
    bool sawPadding = false;
    // True once a record is the first in a new sector and starts exactly at its beginning, which
    // shows that the records did cross into further sectors.
    for (std::size_t i = 1; i < records.size(); ++i)
        sawPadding |=
            records[i].Position / 2048 != records[i - 1].Position / 2048 && records[i].Position % 2048 == 0;
    EXPECT_TRUE(sawPadding);
    for (std::size_t i = 2; i < records.size(); ++i)
    {
        char name[40];
        // The files were numbered from 0, and two records come before them, so record i belongs to
        // file i - 2. That number is also the file's size, which ties each name to its own data.
        std::snprintf(name, sizeof name, "LONGER_NAME_%03zu.BIN;1", i - 2);
        EXPECT_EQ(records[i].Identifier, name);
        EXPECT_EQ(records[i].Size, i - 2);
    }
}

// Uses names of odd and even length, because the XA fields must start at an even offset in both
// cases. A missing or extra padding byte would shift them and spoil every check on the 14 bytes.
TEST(IsoBuilderLayout, XaFieldsFollowThePaddedName)
{
    FIsoBuilder builder;
    builder.SetXaFields(true);
    builder.AddFile("ODD.BIN", FBytes(1, 1)); // "ODD.BIN;1": 9 characters, no padding byte
    builder.AddFile("EVEN.BIN", FBytes(1, 1), {.XaAttributes = 0x3D55, .XaFileNumber = 5}); // 10, padded
    builder.AddFile("DIR/X.Y", FBytes(1, 1));
    const FBytes image = builder.BuildUserData();
    const auto records = WalkDirectory(image, builder.StartSectorOf(""), 2048);
    ASSERT_EQ(records.size(), 5u);
    struct FExpected
    {
        std::size_t Record;
        std::uint16_t Attributes;
        std::uint8_t FileNumber;
    };
    // The records are in sorted order: the folder itself, its parent, DIR, EVEN.BIN and ODD.BIN.
    // Files that ask for nothing get the default file attributes.
    for (const FExpected& e :
         {FExpected{0, XaAttributeDirectory, 0}, FExpected{1, XaAttributeDirectory, 0},
          FExpected{2, XaAttributeDirectory, 0}, FExpected{3, 0x3D55, 5}, FExpected{4, XaAttributeFile, 0}})
    {
        const FBytes& use = records[e.Record].SystemUse;
        SCOPED_TRACE(records[e.Record].Identifier);
        ASSERT_EQ(use.size(), 14u);
        EXPECT_EQ(LoadU16Be(use.data()), 0);     // owner group
        EXPECT_EQ(LoadU16Be(use.data() + 2), 0); // owner user
        EXPECT_EQ(LoadU16Be(use.data() + 4), e.Attributes);
        EXPECT_EQ(use[6], 'X');
        EXPECT_EQ(use[7], 'A');
        EXPECT_EQ(use[8], e.FileNumber);
        EXPECT_TRUE(std::all_of(use.begin() + 9, use.end(), [](auto b) { return b == 0; }));
    }
    EXPECT_EQ(records[3].Identifier, "EVEN.BIN;1");
    EXPECT_EQ(records[4].Identifier, "ODD.BIN;1");

    // Without XA fields on the volume, only the file that asks for one carries it.
    FIsoBuilder plain;
    plain.AddFile("A.BIN", FBytes(1, 1));
    plain.AddFile("B.STR", FBytes(1, 1), {.XaAttributes = 0x2555});
    // The image is a temporary that ends with this statement. The records stay usable because
    // WalkDirectory copies names and system use bytes out of it.
    const auto plainRecords = WalkDirectory(plain.BuildUserData(), plain.StartSectorOf(""), 2048);
    ASSERT_EQ(plainRecords.size(), 4u);
    EXPECT_TRUE(plainRecords[0].SystemUse.empty());
    EXPECT_TRUE(plainRecords[2].SystemUse.empty());
    ASSERT_EQ(plainRecords[3].SystemUse.size(), 14u);
    EXPECT_EQ(LoadU16Be(plainRecords[3].SystemUse.data() + 4), 0x2555);
}

// Checks how the builder assigns sectors: a file with a chosen start keeps it, and the others take
// the next free run that is long enough.
TEST(IsoBuilderLayout, PlacedFilesKeepTheirSectorsAndOthersFlowAround)
{
    FIsoBuilder builder;
    builder.AddFile("A.BIN", FBytes(2048 * 3, 1));
    builder.AddFile("PLACED.BIN", FBytes(2048 * 2, 2), {.StartSector = 30});
    builder.AddFile("B.BIN", FBytes(2048 * 5, 3));
    builder.AddFile("C.BIN", FBytes(2048 * 2, 4));
    builder.AddFile("ZERO.BIN", {});
    // The files end well below sector 100, so this minimum decides the volume's sector count.
    builder.SetMinimumSectors(100);
    const std::uint32_t a = builder.StartSectorOf("A.BIN");
    EXPECT_EQ(a, 21u); // after the system area, descriptor, terminator, L and M tables and the root
    EXPECT_EQ(builder.StartSectorOf("PLACED.BIN"), 30u);
    const std::uint32_t b = builder.StartSectorOf("B.BIN");
    const std::uint32_t c = builder.StartSectorOf("C.BIN");
    EXPECT_EQ(b, 24u); // 24..28 fits below the placed file
    EXPECT_EQ(c, 32u); // 29..30 would run into it
    // A file of 0 bytes still gets a start sector, the next free one after C.BIN's 32 and 33.
    EXPECT_EQ(builder.StartSectorOf("ZERO.BIN"), 34u);
    EXPECT_EQ(builder.SectorCount(), 100u);
    const FBytes image = builder.BuildUserData();
    // The files are filled with different values, so one byte at the start of each is enough to
    // show that the data lies where the builder says.
    EXPECT_EQ(image[30 * 2048], 2);
    EXPECT_EQ(image[std::size_t{c} * 2048], 4);

    FIsoBuilder clash;
    // 4096 bytes take sectors 40 and 41, so the second file's start falls inside the first. The
    // builder has to refuse this rather than overwrite data.
    clash.AddFile("ONE.BIN", FBytes(4096, 1), {.StartSector = 40});
    clash.AddFile("TWO.BIN", FBytes(10, 1), {.StartSector = 41});
    EXPECT_THROW(clash.BuildUserData(), std::invalid_argument);
    FIsoBuilder overMetadata;
    // Sector 17 holds the descriptor terminator, which a placed file may not replace either.
    overMetadata.AddFile("ONE.BIN", FBytes(10, 1), {.StartSector = 17});
    EXPECT_THROW(overMetadata.BuildUserData(), std::invalid_argument);
    EXPECT_THROW(builder.StartSectorOf("MISSING.BIN"), std::out_of_range);
}

TEST(IsoBuilderLayout, RecordedSizesAndHandMadeRecordsAreWrittenAsGiven)
{
    FIsoBuilder builder;
    // The record states 5000 bytes although only 100 are supplied. The builder has to write the
    // stated size as it is, so tests can make volumes whose records and data disagree.
    builder.AddFile("SHORT.BIN", FBytes(100, 1), {.RecordedSize = 5000});
    builder.AddDirectory("LOOP");
    // A record in LOOP that names the root as a subdirectory.
    builder.AddDirectoryRecord("LOOP", MakeDirectoryRecord({"BACK", 0, 2048, true, std::nullopt, 0}));
    const std::uint32_t root = builder.StartSectorOf("");
    const FBytes image = builder.BuildUserData();
    const auto rootRecords = WalkDirectory(image, root, 2048);
    ASSERT_EQ(rootRecords.size(), 4u);
    EXPECT_EQ(rootRecords[3].Identifier, "SHORT.BIN;1");
    EXPECT_EQ(rootRecords[3].Size, 5000u);
    const auto loop = WalkDirectory(image, builder.StartSectorOf("LOOP"), 2048);
    // The hand-made record comes after the two the builder writes for the folder itself and its
    // parent.
    ASSERT_EQ(loop.size(), 3u);
    EXPECT_EQ(loop[2].Identifier, "BACK");
    EXPECT_EQ(loop[2].Flags, 0x02);
}

// --- Other fixtures: SYSTEM.CNF, PS-X EXE, cue sheets ---------------------------------------------------

TEST(DiscFixtures, SystemCnfNamesTheBootExecutable)
{
    EXPECT_EQ(MakeSystemCnf("QZRT_314.15"),
              "BOOT = cdrom:\\QZRT_314.15;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n");
    // Slashes in the given path become backslashes in the boot line. The first 26 characters end
    // with the file name, so the version and the other settings stay out of this comparison.
    EXPECT_EQ(MakeSystemCnf("DIR/GAME.EXE").substr(0, 26), "BOOT = cdrom:\\DIR\\GAME.EXE");
}

// Checks the header fields at their byte offsets and that the program text follows unchanged after
// 2,048 bytes. The load address and the entry point differ, so a swap of the two would be seen.
TEST(DiscFixtures, PsxExeHeaderHoldsTheLoadFields)
{
    const FBytes text = RandomBytes(3000, 5);
    const FBytes exe = MakePsxExe(0x80020000, text, {.EntryPoint = 0x80021234, .GlobalPointer = 0x800A0000});
    ASSERT_EQ(exe.size(), 2048u + text.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(exe.data()), 8), "PS-X EXE");
    EXPECT_EQ(LoadU32Le(exe.data() + 16), 0x80021234u);
    EXPECT_EQ(LoadU32Le(exe.data() + 20), 0x800A0000u);
    EXPECT_EQ(LoadU32Le(exe.data() + 24), 0x80020000u);
    EXPECT_EQ(LoadU32Le(exe.data() + 28), 3000u);
    EXPECT_NE(
        std::string(reinterpret_cast<const char*>(exe.data() + 76), 60).find("Sony Computer Entertainment"),
        std::string::npos);
    EXPECT_TRUE(std::equal(text.begin(), text.end(), exe.begin() + 2048));
    // RecordedTextSize replaces only the number in the header: it says 65536 while the text passed
    // in has 3000 bytes.
    const FBytes lying = MakePsxExe(0x80010000, text, {.RecordedTextSize = 0x10000});
    EXPECT_EQ(LoadU32Le(lying.data() + 28), 0x10000u);
}

TEST(DiscFixtures, CueTimesAreMinutesSecondsFrames)
{
    // A second has 75 frames, so the cases lie on both sides of each carry: 74 and 75 for seconds,
    // 4499 and 4500 (60 * 75) for minutes. 333000 is 74 * 60 * 75.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "00:00:00"},    {74, "00:00:74"},   {75, "00:01:00"},     {150, "00:02:00"},
        {4499, "00:59:74"}, {4500, "01:00:00"}, {333000, "74:00:00"},
    };
    for (const auto& [frames, text] : cases)
        EXPECT_EQ(FormatCueTime(frames), text) << frames;
}

TEST(DiscFixtures, CueSheetListsFilesTracksAndIndexes)
{
    // Two tracks share the second file, which must give a single FILE line with both tracks below
    // it. Index positions are in frames: 150 is two seconds and 9000 is two minutes.
    const std::string sheet =
        MakeCueSheet({{"Track 1.bin", {{1, "AUDIO", {{1, 0}}}}},
                      {"Game.bin", {{2, "MODE2/2352", {{0, 0}, {1, 150}}}, {3, "AUDIO", {{1, 9000}}}}}});
    EXPECT_EQ(sheet, "FILE \"Track 1.bin\" BINARY\n"
                     "  TRACK 01 AUDIO\n"
                     "    INDEX 01 00:00:00\n"
                     "FILE \"Game.bin\" BINARY\n"
                     "  TRACK 02 MODE2/2352\n"
                     "    INDEX 00 00:00:00\n"
                     "    INDEX 01 00:02:00\n"
                     "  TRACK 03 AUDIO\n"
                     "    INDEX 01 02:00:00\n");
}

} // namespace
} // namespace Varnoth::Test
