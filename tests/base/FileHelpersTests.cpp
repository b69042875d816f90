/*
 * Checks reading, atomic writing, renaming, publishing and copying of files, mostly on real files
 * in temporary folders. Errors that a working disc does not give are injected: a test fills
 * entries of an FFileCalls table, and an FScopedFileCalls guard keeps that table in force until
 * its scope ends, so the guard has to stand before the call under test. Entries left empty go to
 * the system. Many expectations compare whole error texts, so the wording, the path named and the
 * system's reason are all part of the behaviour held here.
 */
#include "core/base/FileHelpers.h"

#include "core/base/FileCalls.h"

#include "tests/support/base/SampleBytes.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using Test::FTempFolder;
using Test::ReadFileBytes;
using Test::ToBytes;

// substr cuts the count to the text's length, so a text shorter than the prefix compares unequal
// instead of being read past its end.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

TEST(ReadWholeFile, GivesTheBytesOfAFile)
{
    const FTempFolder folder;
    const FBytes content = Varnoth::Test::PatternBytes(200000);
    const auto path = folder.Write("save.bin", content);

    // The answer has two layers: the outer result tells whether reading worked, the inner optional
    // whether there was a file. The bytes therefore need two dereferences.
    auto result = ReadWholeFile(path);
    ASSERT_TRUE(result) << result.ErrorText();
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(**result, content);

    // Through a link, the target's bytes.
    fs::create_symlink(path, folder / "link.bin");
    auto linked = ReadWholeFile(folder / "link.bin");
    ASSERT_TRUE(linked && linked->has_value());
    EXPECT_EQ(**linked, content);
}

// Three cases that callers must be able to tell apart: a missing name is a success without a
// value, an empty file a success with zero bytes, and a folder an error.
TEST(ReadWholeFile, MissingEmptyAndUnreadableFiles)
{
    const FTempFolder folder;

    auto missing = ReadWholeFile(folder / "missing.bin");
    ASSERT_TRUE(missing) << missing.ErrorText();
    EXPECT_FALSE(missing->has_value());

    // A link whose target is gone is nothing there, too.
    fs::create_symlink(folder / "gone.bin", folder / "dangling.bin");
    auto dangling = ReadWholeFile(folder / "dangling.bin");
    ASSERT_TRUE(dangling) << dangling.ErrorText();
    EXPECT_FALSE(dangling->has_value());

    auto empty = ReadWholeFile(folder.Write("empty.bin", {}));
    ASSERT_TRUE(empty) << empty.ErrorText();
    ASSERT_TRUE(empty->has_value());
    EXPECT_TRUE((*empty)->empty());

    fs::create_directory(folder / "sub");
    auto directory = ReadWholeFile(folder / "sub");
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.ErrorText(),
              "the file " + (folder / "sub").string() + " cannot be read: Is a directory");
}

TEST(ReadWholeFile, RefusesADeviceThatNeverEnds)
{
    // /dev/zero would fill memory without end if it were read like a file.
    auto result = ReadWholeFile("/dev/zero");
    ASSERT_FALSE(result);
    // The reason is worded by the reader and not by the system, since opening and reading
    // /dev/zero would both succeed.
    EXPECT_EQ(result.ErrorText(), "the file /dev/zero cannot be read: it is not a regular file");
}

// What stood under the name is replaced by a new file, never written through: a hard link and a symbolic
// link to an outside file keep that file as it was, and a FIFO does not make the write wait for a reader.
TEST(WriteNewFile, ReplacesWhatStoodUnderTheNameWithoutWritingThroughIt)
{
    const FTempFolder folder;
    const auto outside = folder.WriteText("outside.txt", "the player's notes");
    fs::create_hard_link(outside, folder / "hard");
    fs::create_symlink(outside, folder / "soft");
    // Opening a FIFO for writing normally blocks until someone reads, so a write through the old
    // name would hang the test here.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0) << std::strerror(errno);
    // The old text is longer than the new one, so a file that was overwritten but not cut would
    // show its old tail.
    folder.WriteText("stale", "an earlier attempt's longer bytes");
    const FBytes content = ToBytes("new");
    for (const char* name : {"hard", "soft", "fifo", "stale", "fresh"})
    {
        // The function returns an optional error code; an empty one means success.
        EXPECT_FALSE(WriteNewFile(folder / name, content)) << name;
        // symlink_status does not follow links. A plain status would accept a surviving "soft"
        // link, because its target is a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / name))) << name;
        EXPECT_EQ(ReadFileBytes(folder / name), content) << name;
    }
    EXPECT_EQ(ReadFileBytes(outside), ToBytes("the player's notes"));
    // The hard link had raised the count to two. One means the name was detached from the outside
    // file, not that both names were rewritten together.
    EXPECT_EQ(fs::hard_link_count(outside), 1u);

    // A folder under the name stays, and the write is an error.
    fs::create_directory(folder / "folder");
    const std::optional<std::error_code> refused = WriteNewFile(folder / "folder", content);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(fs::is_directory(folder / "folder"));
}

TEST(WriteFileAtomically, MakesMissingFoldersAndWritesTheFile)
{
    const FTempFolder folder;
    const auto path = folder / "a" / "b" / "Settings.txt";
    const FBytes content = ToBytes("key = value\n");

    // An FOptionalError is true when there is an error, so success is asserted as false.
    ASSERT_FALSE(WriteFileAtomically(path, content));
    EXPECT_EQ(ReadFileBytes(path), content);
    // The temporary is the target's whole name with ".new" added, beside the target; the final
    // rename uses it up.
    EXPECT_FALSE(fs::exists(folder / "a" / "b" / "Settings.txt.new"));
}

TEST(WriteFileAtomically, ReplacesAnExistingFileAndLeavesNoTemporary)
{
    const FTempFolder folder;
    const auto path = folder.WriteText("Settings.txt", "old content that is longer than the new one");
    // A leftover temporary from an earlier failed write is truncated, not appended to.
    folder.WriteText("Settings.txt.new", "leftover leftover leftover leftover leftover");

    ASSERT_FALSE(WriteFileAtomically(path, ToBytes("new")));
    EXPECT_EQ(ReadFileBytes(path), ToBytes("new"));
    EXPECT_FALSE(fs::exists(folder / "Settings.txt.new"));

    // Empty content is a valid write: it leaves a file of zero bytes and does not delete or skip
    // the file.
    ASSERT_FALSE(WriteFileAtomically(path, {}));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(WriteFileAtomically, FailuresNameTheirStepAndKeepTheOldFile)
{
    const FTempFolder folder;

    // The parent cannot be made: a file stands where a folder is needed.
    const auto blocker = folder.WriteText("blocker", "a file");
    const auto underFile = blocker / "sub" / "x.txt";
    const FOptionalError folderError = WriteFileAtomically(underFile, ToBytes("x"));
    ASSERT_TRUE(folderError);
    // Only the beginning is compared, so the system's reason after the colon stays open.
    EXPECT_TRUE(
        StartsWith(folderError->What(), "the folder " + (blocker / "sub").string() + " cannot be made: "))
        << folderError->What();

    // The temporary cannot be written: a folder stands under its name.
    const auto path = folder.WriteText("State.bin", "old");
    fs::create_directory(folder / "State.bin.new");
    const FOptionalError tempError = WriteFileAtomically(path, ToBytes("new"));
    ASSERT_TRUE(tempError);
    // For this step the text ends without the system's reason, unlike the texts for the folder and
    // the rename.
    EXPECT_EQ(tempError->What(), "the file " + path.string() + ".new cannot be written");
    EXPECT_EQ(ReadFileBytes(path), ToBytes("old"));

    // The rename cannot replace a non-empty folder: the temporary is left, nothing else changes.
    const auto folderPath = folder / "Taken";
    fs::create_directories(folderPath / "inside");
    const FOptionalError renameError = WriteFileAtomically(folderPath, ToBytes("new"));
    ASSERT_TRUE(renameError);
    EXPECT_TRUE(
        StartsWith(renameError->What(), "the file " + folderPath.string() + " cannot be put in place: "))
        << renameError->What();
    EXPECT_TRUE(fs::is_directory(folderPath / "inside"));
    // The temporary was complete before the rename was tried, so the new content can still be
    // found there.
    EXPECT_EQ(ReadFileBytes(folder / "Taken.new"), ToBytes("new"));
}

TEST(RenameWithoutReplacing, MovesOntoAFreeName)
{
    const FTempFolder folder;
    const auto from = folder.WriteText("from.tmp", "content");
    const auto to = folder / "to.bin";
    // The outer result is false for an error. Inside it, true means the file was moved and false
    // that the name was taken.
    auto result = RenameWithoutReplacing(from, to);
    ASSERT_TRUE(result) << result.ErrorText();
    EXPECT_TRUE(*result);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(ReadFileBytes(to), ToBytes("content"));
}

TEST(RenameWithoutReplacing, NeverReplacesWhatIsThere)
{
    const FTempFolder folder;
    const auto from = folder.WriteText("from.tmp", "new");
    const auto to = folder.WriteText("to.bin", "old");
    auto result = RenameWithoutReplacing(from, to);
    ASSERT_TRUE(result) << result.ErrorText();
    // A taken name is an ordinary answer and not an error, and both files stay as they were.
    EXPECT_FALSE(*result);
    EXPECT_EQ(ReadFileBytes(from), ToBytes("new"));
    EXPECT_EQ(ReadFileBytes(to), ToBytes("old"));

    // A dangling link under the name is something there as well: it is not followed or replaced.
    const auto link = folder / "link.bin";
    // fs::exists follows links and would call this name free, so a check of that kind before the
    // rename would not be enough.
    fs::create_symlink(folder / "nowhere", link);
    auto onLink = RenameWithoutReplacing(from, link);
    ASSERT_TRUE(onLink) << onLink.ErrorText();
    EXPECT_FALSE(*onLink);
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST(RenameWithoutReplacing, MissingSourceIsAnError)
{
    const FTempFolder folder;
    const auto to = folder / "to.bin";
    auto result = RenameWithoutReplacing(folder / "missing.tmp", to);
    ASSERT_FALSE(result);
    // The text names the target, although it is the source that is missing.
    EXPECT_EQ(result.ErrorText(), "cannot publish " + to.string() + ": No such file or directory");
}

TEST(PublishFile, PutsTheContentUnderAFreeName)
{
    const FTempFolder folder;
    const auto temporary = folder.WriteText("export.partial", "finished");
    const auto finalPath = folder / "export.png";
    auto result = PublishFile(temporary, finalPath);
    ASSERT_TRUE(result) << result.ErrorText();
    EXPECT_TRUE(*result);
    EXPECT_EQ(ReadFileBytes(finalPath), ToBytes("finished"));
    EXPECT_FALSE(fs::exists(temporary));
}

// This is where publishing differs from RenameWithoutReplacing, which leaves the source alone when
// the name is taken. Here the temporary is removed as well, so after either true or false the
// caller has nothing to clear away.
TEST(PublishFile, ATakenNameKeepsItsFileAndTheTemporaryGoes)
{
    const FTempFolder folder;
    const auto temporary = folder.WriteText("export.partial", "second");
    const auto finalPath = folder.WriteText("export.png", "first");
    auto result = PublishFile(temporary, finalPath);
    ASSERT_TRUE(result) << result.ErrorText();
    EXPECT_FALSE(*result);
    EXPECT_EQ(ReadFileBytes(finalPath), ToBytes("first"));
    EXPECT_FALSE(fs::exists(temporary));
}

TEST(PublishFile, MissingTemporaryIsAnError)
{
    const FTempFolder folder;
    const auto finalPath = folder / "export.png";
    auto result = PublishFile(folder / "missing.partial", finalPath);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.ErrorText(), "cannot publish " + finalPath.string() + ": No such file or directory");
    EXPECT_FALSE(fs::exists(finalPath));
}

// Sixteen threads, each with its own temporary, aim at one final name. Looking first and renaming
// afterwards would let two of them see a free name, so this holds only if the system decides the
// winner in one step.
TEST(PublishFile, RacingJobsPublishExactlyOnce)
{
    constexpr int Jobs = 16;
    const FTempFolder folder;
    const auto finalPath = folder / "song-01-title.wav";
    std::vector<fs::path> temporaries;
    for (int i = 0; i < Jobs; ++i)
        temporaries.push_back(
            folder.WriteText("job" + std::to_string(i) + ".partial", "job " + std::to_string(i)));

    // The threads only count, and the expectations on the counts run in the main thread after the
    // joins. The counters are atomic because several threads may raise them at once.
    std::atomic<int> winners{0};
    std::atomic<int> errors{0};
    std::atomic<int> winner{-1};
    std::vector<std::thread> threads;
    for (int i = 0; i < Jobs; ++i)
        threads.emplace_back(
            [&, i]
            {
                // The vector is filled before the first thread starts and is only read from then
                // on, so sharing it by reference needs no lock.
                auto result = PublishFile(temporaries[i], finalPath);
                if (!result)
                    ++errors;
                else if (*result)
                {
                    ++winners;
                    winner = i;
                }
            });
    // All threads must have ended before the counters are compared and before the locals they
    // refer to go away.
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(errors.load(), 0);
    ASSERT_EQ(winners.load(), 1);
    // The content has to be that of the job that was told it won; a count of one alone would not
    // show a mix-up.
    EXPECT_EQ(ReadFileBytes(finalPath), ToBytes("job " + std::to_string(winner.load())));
    for (const fs::path& temporary : temporaries)
        EXPECT_FALSE(fs::exists(temporary)) << temporary;
}

// A replacement call that fails with the error number every time.
auto FailWith(int error)
{
    // The generic parameter pack lets one replacement stand in for calls with different arguments,
    // such as Link, Open, Read and Sync. It sets errno and returns -1, as the system calls do, and
    // touches no file.
    return [error](auto...)
    {
        errno = error;
        return -1;
    };
}

// The same for calls that name a path first: fails for that path only, and does what the system does
// for any other.
auto FailFor(const fs::path& path, int error, const std::function<int(const char*)>& system)
{
    // The path is kept as a string of its own, so the replacement does not depend on the caller's
    // path object staying alive.
    return [path = path.string(), error, system](const char* name)
    {
        // The comparison is by exact text: the same file spelled in another way goes to the system
        // call.
        if (path != name)
            return system(name);
        errno = error;
        return -1;
    };
}

TEST(FileCalls, AGuardInstallsItsTableAndPutsTheEarlierOneBack)
{
    // Tables are compared by address, which shows which one is in force without calling anything.
    EXPECT_EQ(&CurrentFileCalls(), &SystemFileCalls());
    {
        FFileCalls outer;
        outer.Link = FailWith(EPERM);
        const FScopedFileCalls outerGuard(outer);
        const FFileCalls* installed = &CurrentFileCalls();
        EXPECT_NE(installed, &SystemFileCalls());
        EXPECT_TRUE(CurrentFileCalls().Unlink) << "calls left empty are the system's";
        {
            // Even an empty table counts as installed: the inner guard gets a table of its own and
            // does not share the outer one.
            const FScopedFileCalls innerGuard(FFileCalls{});
            EXPECT_NE(&CurrentFileCalls(), installed);
        }
        // The inner guard brings back the table it found, which is the outer guard's and not the
        // system's. Nested guards therefore have to end in reverse order, as scopes do.
        EXPECT_EQ(&CurrentFileCalls(), installed);
        // errno is cleared first, so the EPERM below can only come from the replaced call.
        errno = 0;
        EXPECT_EQ(CurrentFileCalls().Link("a", "b"), -1);
        EXPECT_EQ(errno, EPERM);
    }
    EXPECT_EQ(&CurrentFileCalls(), &SystemFileCalls());
}

TEST(RenameWithoutReplacing, WithoutTheNoReplaceRenameAHardLinkMovesTheFile)
{
    // The errors of a file system (or kernel) that does not know the flag.
    for (const int missing : {EINVAL, ENOSYS, EOPNOTSUPP})
    {
        SCOPED_TRACE(missing);
        const FTempFolder folder;
        const auto from = folder.WriteText("from.tmp", "content");
        const auto to = folder / "to.bin";
        FFileCalls calls;
        // The flagged rename fails without touching anything, so the move has to be made in two
        // steps: a hard link under the new name, then removal of the old one.
        calls.RenameNoReplace = FailWith(missing);
        const FScopedFileCalls guard(calls);

        auto moved = RenameWithoutReplacing(from, to);
        ASSERT_TRUE(moved) << moved.ErrorText();
        EXPECT_TRUE(*moved);
        EXPECT_FALSE(fs::exists(from));
        EXPECT_EQ(ReadFileBytes(to), ToBytes("content"));

        // The link never replaces either: a taken name keeps its file, and the source stays.
        const auto again = folder.WriteText("again.tmp", "newer");
        auto taken = RenameWithoutReplacing(again, to);
        ASSERT_TRUE(taken) << taken.ErrorText();
        // A hard link cannot be made over an existing name, so the fallback keeps the promise not
        // to replace, and a taken name is still reported as false.
        EXPECT_FALSE(*taken);
        EXPECT_EQ(ReadFileBytes(to), ToBytes("content"));
        EXPECT_EQ(ReadFileBytes(again), ToBytes("newer"));
    }
}

TEST(RenameWithoutReplacing, AnUnlinkThatFailsUndoesTheLink)
{
    const FTempFolder folder;
    const auto from = folder.WriteText("from.tmp", "content");
    const auto to = folder / "to.bin";
    FFileCalls calls;
    calls.RenameNoReplace = FailWith(EINVAL);
    // Only removal of the source fails. Undoing the link needs Unlink for the target, which
    // therefore has to reach the system; if every Unlink failed, the undo could not be seen.
    calls.Unlink = FailFor(from, EACCES, SystemFileCalls().Unlink);
    const FScopedFileCalls guard(calls);

    auto moved = RenameWithoutReplacing(from, to);
    ASSERT_FALSE(moved);
    // The reason reported is that of the failed removal, not the EINVAL that led to the fallback.
    EXPECT_EQ(moved.ErrorText(), "cannot publish " + to.string() + ": Permission denied");
    EXPECT_FALSE(fs::exists(to)) << "the content is not left under both names";
    EXPECT_EQ(ReadFileBytes(from), ToBytes("content"));
}

TEST(RenameWithoutReplacing, OtherRenameErrorsTakeNoFallback)
{
    const FTempFolder folder;
    const auto from = folder.WriteText("from.tmp", "content");
    const auto to = folder / "to.bin";
    int links = 0;
    FFileCalls calls;
    // EXDEV means the names lie on different file systems. That is not a sign of an unknown flag,
    // and a hard link could not cross either.
    calls.RenameNoReplace = FailWith(EXDEV);
    // The replacement counts and still makes the link, so a fallback taken by mistake would show
    // both in the count and in the files.
    calls.Link = [&links](const char* a, const char* b)
    {
        ++links;
        return SystemFileCalls().Link(a, b);
    };
    const FScopedFileCalls guard(calls);

    auto moved = RenameWithoutReplacing(from, to);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.ErrorText(), "cannot publish " + to.string() + ": Invalid cross-device link");
    EXPECT_EQ(links, 0);
    EXPECT_EQ(ReadFileBytes(from), ToBytes("content"));
    EXPECT_FALSE(fs::exists(to));
}

// Publishing has two ways to claim the name: a hard link and, where links are not supported, the
// rename that does not replace. The cases cross a free or taken name with that rename being
// present or not.
TEST(PublishFile, WithoutHardLinksTheFileIsRenamedWithoutReplacing)
{
    struct FCase
    {
        const char* What;
        bool FinalTaken;
        bool NoReplaceRename;         // the file system has the no-replace rename
        std::optional<bool> Expected; // none: an error
        bool TemporaryStays;
    };
    // In the third case neither way works and the name is free, so the result is an error and the
    // temporary stays. In the fourth neither replaced call reports the name as taken, yet the
    // answer must still be false and the temporary must go.
    const FCase cases[] = {
        {"a free name", false, true, true, false},
        {"a taken name", true, true, false, false},
        {"a free name, and a rename without the flag", false, false, std::nullopt, true},
        {"a taken name, and a rename without the flag", true, false, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        const FTempFolder folder;
        const auto temporary = folder.WriteText("export.partial", "finished");
        const auto finalPath = folder / "export.png";
        if (c.FinalTaken)
            folder.WriteText("export.png", "first");
        FFileCalls calls;
        calls.Link = FailWith(EPERM); // what Linux answers on a file system without hard links
        if (!c.NoReplaceRename)
            calls.RenameNoReplace = FailWith(EINVAL);
        const FScopedFileCalls guard(calls);

        auto result = PublishFile(temporary, finalPath);
        // This asks whether an answer is expected at all. An expected false still holds a value
        // and takes the other branch.
        if (!c.Expected)
        {
            ASSERT_FALSE(result);
            // "Operation not permitted" is the link's EPERM; the EINVAL of the rename tried after
            // it is not what the caller sees.
            EXPECT_EQ(result.ErrorText(),
                      "cannot publish " + finalPath.string() + ": Operation not permitted");
        }
        else
        {
            ASSERT_TRUE(result) << result.ErrorText();
            EXPECT_EQ(*result, *c.Expected);
        }
        EXPECT_EQ(fs::exists(temporary), c.TemporaryStays);
        if (c.FinalTaken)
            EXPECT_EQ(ReadFileBytes(finalPath), ToBytes("first"));
        else if (result && *result)
            EXPECT_EQ(ReadFileBytes(finalPath), ToBytes("finished"));
        else
            EXPECT_FALSE(fs::exists(finalPath));
    }
}

TEST(PublishFile, ATemporaryThatCannotBeRemovedIsAnError)
{
    const FTempFolder folder;
    const auto temporary = folder.WriteText("export.partial", "second");
    const auto finalPath = folder.WriteText("export.png", "first");
    FFileCalls calls;
    // The name is already taken, so the answer would have been false. The temporary that cannot be
    // removed turns it into an error, with a text that names the temporary and not the target.
    calls.Unlink = FailFor(temporary, EACCES, SystemFileCalls().Unlink);
    const FScopedFileCalls guard(calls);

    auto result = PublishFile(temporary, finalPath);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.ErrorText(), "cannot remove " + temporary.string() + ": Permission denied");
    EXPECT_EQ(ReadFileBytes(finalPath), ToBytes("first"));
}

TEST(ReadWholeFile, AReadThatBreaksOffIsAnErrorAndAnInterruptedOneIsRepeated)
{
    const FTempFolder folder;
    const FBytes content(200000, 7);
    const auto path = folder.Write("save.bin", content);
    for (const int error : {EIO, EINTR})
    {
        SCOPED_TRACE(error);
        // The first piece arrives, the second read fails once, the rest arrive.
        int reads = 0;
        FFileCalls calls;
        calls.Read = [&reads, error](int descriptor, void* buffer, std::size_t length) -> ssize_t
        {
            // Only the second call fails. After EINTR the third call has to carry on where the
            // first one stopped; the full comparison below would show a piece lost or read twice.
            if (++reads != 2)
                return SystemFileCalls().Read(descriptor, buffer, length);
            errno = error;
            return -1;
        };
        const FScopedFileCalls guard(calls);
        auto read = ReadWholeFile(path);
        if (error == EINTR)
        {
            ASSERT_TRUE(read) << read.ErrorText();
            ASSERT_TRUE(read->has_value());
            EXPECT_EQ(**read, content);
        }
        else
        {
            // What arrived before the error is not handed out as if it were the file.
            ASSERT_FALSE(read);
            EXPECT_EQ(read.ErrorText(), "the file " + path.string() + " cannot be read: Input/output error");
        }
    }
}

// Each case breaks one call and follows the write to the step that reports it. The old file
// survives in all of them because the target's name is not touched before the last rename.
TEST(WriteFileAtomically, EachFailingCallKeepsTheOldFile)
{
    constexpr EAtomicWriteStep Write = EAtomicWriteStep::WriteTemporary;
    struct FCase
    {
        const char* What;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*Break)(FFileCalls&);
        std::string Error; // after the folder's path
        bool TemporaryStays;
        EAtomicWriteStep Step;
        int Code; // the system's reason, where it is known
    };
    // Only a failed open leaves no temporary, because none was made; the later failures leave it
    // behind. A write that returns 0 sets no errno, so that case has -1 as its code, which means
    // that the code is not compared.
    const FCase cases[] = {
        {"the temporary cannot be opened", [](FFileCalls& c) { c.Open = FailWith(EACCES); },
         "/State.bin.new cannot be written", false, Write, EACCES},
        {"a write fails", [](FFileCalls& c) { c.Write = FailWith(ENOSPC); },
         "/State.bin.new cannot be written", true, Write, ENOSPC},
        {"a write delivers nothing",
         [](FFileCalls& c) { c.Write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; },
         "/State.bin.new cannot be written", true, Write, -1},
        {"the sync fails", [](FFileCalls& c) { c.Sync = FailWith(EIO); }, "/State.bin.new cannot be written",
         true, Write, EIO},
        {"the close fails",
         [](FFileCalls& c)
         {
             c.Close = [](int descriptor)
             {
                 // The descriptor is really closed before the error is reported, so the test does
                 // not leak it. A failing close has to count as a failed write, because a system
                 // may report a delayed write error only there.
                 SystemFileCalls().Close(descriptor);
                 errno = EIO;
                 return -1;
             };
         },
         "/State.bin.new cannot be written", true, Write, EIO},
        {"the rename fails", [](FFileCalls& c) { c.Rename = FailWith(EXDEV); },
         "/State.bin cannot be put in place: Invalid cross-device link", true, EAtomicWriteStep::PutInPlace,
         EXDEV},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        const FTempFolder folder;
        const auto path = folder.WriteText("State.bin", "old");
        FFileCalls calls;
        c.Break(calls);
        const FScopedFileCalls guard(calls);

        // The optional third argument receives the step and the system's code. Callers need it to
        // learn why the temporary failed, since that text carries no reason.
        FAtomicWriteFailure failure;
        const FOptionalError error = WriteFileAtomically(path, ToBytes("new"), &failure);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->What(), "the file " + folder.Path().string() + c.Error);
        EXPECT_EQ(failure.Step, c.Step);
        if (c.Code >= 0)
        {
            EXPECT_EQ(failure.Code.value(), c.Code);
        }
        EXPECT_EQ(ReadFileBytes(path), ToBytes("old"));
        EXPECT_EQ(fs::exists(folder / "State.bin.new"), c.TemporaryStays);
    }
}

// The bound itself is still allowed: 100000 bytes are read and 100001 are refused.
TEST(ReadWholeFile, ABoundRefusesALargerFileWithoutReadingIt)
{
    constexpr std::uint64_t Bound = 100000;
    struct FCase
    {
        std::uint64_t Size;
        bool Read;
    };
    const FCase cases[] = {
        {0, true}, {Bound - 1, true}, {Bound, true}, {Bound + 1, false}, {1u << 30, false}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Size);
        const FTempFolder folder;
        const auto path = folder.WriteText("Settings.txt", "x");
        fs::resize_file(path, c.Size); // sparse: a gigabyte costs no disc space
        std::uint64_t asked = 0;
        FFileCalls calls;
        calls.Read = [&asked](int descriptor, void* buffer, std::size_t length)
        {
            // This adds up what is asked for and not what arrives, so even an attempt to read
            // shows.
            asked += length;
            return SystemFileCalls().Read(descriptor, buffer, length);
        };
        const FScopedFileCalls guard(calls);

        auto read = ReadWholeFile(path, Bound);
        if (c.Read)
        {
            ASSERT_TRUE(read) << read.ErrorText();
            ASSERT_TRUE(read->has_value());
            // For size 0 there is a value that holds no bytes, just as without a bound.
            EXPECT_EQ((*read)->size(), c.Size);
        }
        else
        {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.ErrorText(), "the file " + path.string() + " is too large: " +
                                            std::to_string(c.Size) + " bytes, more than 100000");
            EXPECT_EQ(asked, 0u) << "the opened file's size is enough to refuse it";
        }
    }
}

TEST(ReadWholeFile, AFileThatGrowsPastTheBoundWhileReadIsRefusedAtTheBound)
{
    constexpr std::uint64_t Bound = 300000;
    const FTempFolder folder;
    // The file has 1000 bytes when it is opened and so passes a check of its size. The bound must
    // therefore be watched again while the bytes come in.
    const auto path = folder.Write("Settings.txt", FBytes(1000, 1));
    // Every read delivers all it was asked for, as a file that another program keeps writing.
    std::uint64_t delivered = 0;
    FFileCalls calls;
    // The replacement never returns 0, the sign for the end of a file, so nothing but the bound
    // can end the reading.
    calls.Read = [&delivered](int, void* buffer, std::size_t length) -> ssize_t
    {
        std::memset(buffer, 'x', length);
        delivered += length;
        return static_cast<ssize_t>(length);
    };
    const FScopedFileCalls guard(calls);

    auto read = ReadWholeFile(path, Bound);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.ErrorText(),
              "the file " + path.string() + " is too large: 300001 bytes, more than 300000");
    // The one extra byte is needed to tell a file that fills the bound exactly from one that goes
    // past it.
    EXPECT_EQ(delivered, Bound + 1) << "reading stops one byte past the bound";
}

TEST(ReadWholeFile, ANameThatCannotBeLookedAtIsNoMissingFile)
{
    const FTempFolder folder;
    // Two links that name each other: the name is there, but nothing can be read through it.
    fs::create_symlink(folder / "b", folder / "a");
    fs::create_symlink(folder / "a", folder / "b");
    auto read = ReadWholeFile(folder / "a");
    // A loop of links is an error, while the dangling link in an earlier test counts as no file.
    // Treating both alike would let a caller take an unreadable name for a free one.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.ErrorText(),
              "the file " + (folder / "a").string() + " cannot be read: Too many levels of symbolic links");
}

TEST(ReadTextFile, KeepsTheBytesAsTheyAre)
{
    const FTempFolder folder;
    using namespace std::string_literals;
    // The s suffix makes a string with its full length. A plain literal turned into a string would
    // end at the zero byte and the test would miss the part after it.
    const std::string text = "FILE \"a.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n\0after a zero\n"s;
    const auto path = folder.WriteText("disc.cue", text);
    auto read = ReadTextFile(path);
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(*read, text);

    auto missing = ReadTextFile(folder / "missing.cue");
    // Unlike ReadWholeFile, which answers a missing file with an empty optional, this function has
    // no such layer and reports an error.
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.ErrorText(), "cannot open " + (folder / "missing.cue").string());
}

TEST(ReadTextFile, RefusesAHugeFileThatCarriesTheName)
{
    const FTempFolder folder;
    const auto path = folder.WriteText("huge.cue", "FILE \"a.bin\" BINARY\n");
    // The limit is 16777216 bytes, or 16 MiB, and one byte more is refused; the same file cut to
    // exactly the limit is read again below.
    fs::resize_file(path, MaxTextFileBytes + 1); // sparse: costs no disc space
    auto read = ReadTextFile(path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.ErrorText(),
              "the file " + path.string() + " is too large: 16777217 bytes, more than 16777216");
    fs::resize_file(path, MaxTextFileBytes);
    EXPECT_TRUE(ReadTextFile(path));
}

// Every file below the folder, relative to it, with "/" separators.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    // A set makes the comparison independent of the order in which the folder is listed.
    std::set<std::string> files;
    // The iterator does not enter links to folders, and is_directory follows links, so neither
    // such links nor empty folders appear in the set. Tests that care about them have to look for
    // them separately.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.insert(entry.path().lexically_relative(folder).string());
    return files;
}

TEST(MakeFileError, JoinsWhatThePathAndTheSystemsMessage)
{
    EXPECT_EQ(MakeFileError("cannot copy", "/home/player/Saves/No01.sav",
                            std::make_error_code(std::errc::permission_denied))
                  .What(),
              "cannot copy /home/player/Saves/No01.sav: Permission denied");
    // The path appears as it was given: a relative one is not made absolute.
    EXPECT_EQ(MakeFileError("cannot inspect", "Portable/.profile-imported",
                            std::error_code(ENAMETOOLONG, std::system_category()))
                  .What(),
              "cannot inspect Portable/.profile-imported: File name too long");
}

// Anything but a folder that already stands under the target's name counts as success with nothing
// copied, so a copy can be repeated without overwriting newer files. A folder there, or a file
// where a parent folder is needed, is an error.
TEST(CopyFileSafely, CopiesOntoAFreeNameAndKeepsWhatIsThere)
{
    struct FCase
    {
        const char* What;
        std::function<void(const FTempFolder&)> Prepare;
        const char* Target;
        std::string Error;    // after the folder's path; empty for success
        std::string Expected; // the target's content afterwards; empty when the target is not a file
    };
    const FCase cases[] = {
        {"a free name in folders still to be made", [](const FTempFolder&) {}, "out/a/b/No01.sav", "",
         "card block"},
        {"an existing file is kept", [](const FTempFolder& f) { f.WriteText("out/No01.sav", "older"); },
         "out/No01.sav", "", "older"},
        {"an empty existing file is kept too", [](const FTempFolder& f) { f.WriteText("out/No01.sav", ""); },
         "out/No01.sav", "", ""},
        {"a link under the name, even one to nowhere, is kept",
         [](const FTempFolder& f)
         {
             // The parent folder has to exist before the link can be made in it.
             fs::create_directories(f / "out");
             fs::create_symlink(f / "nowhere", f / "out/No01.sav");
         },
         "out/No01.sav", "", ""},
        {"a folder under the name",
         [](const FTempFolder& f) { fs::create_directories(f / "out/No01.sav/x"); }, "out/No01.sav",
         "cannot copy to {}/out/No01.sav: Is a directory", ""},
        {"a file where a folder is needed", [](const FTempFolder& f) { f.WriteText("out", "a file"); },
         "out/sub/No01.sav", "cannot create {}/out/sub: ", ""},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        const FTempFolder folder;
        const fs::path source = folder.WriteText("in/No01.sav", "card block");
        c.Prepare(folder);
        const fs::path target = folder / c.Target;
        const fs::path temporary = folder / ".copy.tmp";

        const FOptionalError error = CopyFileSafely(source, target, temporary);
        if (c.Error.empty())
        {
            ASSERT_FALSE(error) << error->What();
            // is_regular_file follows links, so it is false for the link to nowhere. The other
            // branch then checks that the link itself still stands.
            if (fs::is_regular_file(target))
                EXPECT_EQ(ReadFileBytes(target), ToBytes(c.Expected));
            else
                EXPECT_TRUE(fs::is_symlink(target));
        }
        else
        {
            ASSERT_TRUE(error);
            std::string expected = c.Error;
            // The folder's path is known only once the loop has made it, so the table carries "{}"
            // in its place.
            expected.replace(expected.find("{}"), 2, folder.Path().string());
            // Comparing only as many characters as expected leaves room for a system reason after
            // the colon, as in the "cannot create" case.
            EXPECT_EQ(error->What().substr(0, expected.size()), expected) << error->What();
        }
        // Success and failure alike leave no temporary and an unchanged source.
        EXPECT_FALSE(fs::exists(temporary));
        EXPECT_EQ(ReadFileBytes(source), ToBytes("card block"));
    }
}

TEST(CopyFileSafely, ATemporaryThatExistsIsNeitherUsedNorRemoved)
{
    const FTempFolder folder;
    const fs::path source = folder.WriteText("in/No01.sav", "card block");
    // A leftover here is handled differently from WriteFileAtomically, which truncates it. This
    // temporary may belong to a copy still at work, so its existence ends the copy with "File
    // exists".
    const fs::path temporary = folder.WriteText(".copy.tmp", "another copy's work");
    const FOptionalError error = CopyFileSafely(source, folder / "out/No01.sav", temporary);
    ASSERT_TRUE(error);
    // The text names the source, although the file that exists is the temporary.
    EXPECT_EQ(error->What(), "cannot copy " + source.string() + ": File exists");
    EXPECT_EQ(ReadFileBytes(temporary), ToBytes("another copy's work"));
    EXPECT_FALSE(fs::exists(folder / "out/No01.sav"));
}

TEST(CopyFileSafely, ACopyThatFailsLeavesNoTargetAndNoTemporary)
{
    // The cases that break a call share this source. It is a function because the folder it writes
    // into is made only inside the loop.
    const auto sourceFile = [](const FTempFolder& f) { return f.Write("in/No01.sav", FBytes(200000, 9)); };
    struct FCase
    {
        const char* What;
        std::function<fs::path(const FTempFolder&)> Source;
        void (*Break)(FFileCalls&);
        const char* Reason;
    };
    // The first three cases fail through the source itself and need no broken call, hence the null
    // pointers. A write that returns 0 sets no errno, so the reason "Input/output error" has to be
    // supplied by the copy.
    const FCase cases[] = {
        {"a missing source", [](const FTempFolder& f) { return f / "missing.sav"; }, nullptr,
         "No such file or directory"},
        {"a folder", [](const FTempFolder& f) { return f.WriteText("in/folder/x", "x").parent_path(); },
         nullptr, "Is a directory"},
        {"a FIFO, which must not stall the copy",
         [](const FTempFolder& f)
         {
             const fs::path fifo = f / "fifo";
             // EXPECT_EQ is used because the fatal ASSERT macros return without a value and cannot
             // stand in a function that returns a path.
             EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
             return fifo;
         },
         nullptr, "Invalid argument"},
        {"a read fails", sourceFile, [](FFileCalls& c) { c.Read = FailWith(EIO); }, "Input/output error"},
        {"a write fails", sourceFile, [](FFileCalls& c) { c.Write = FailWith(ENOSPC); },
         "No space left on device"},
        {"a write delivers nothing", sourceFile,
         [](FFileCalls& c) { c.Write = [](int, const void*, std::size_t) -> ssize_t { return 0; }; },
         "Input/output error"},
        {"the sync fails", sourceFile, [](FFileCalls& c) { c.Sync = FailWith(EIO); }, "Input/output error"},
        {"the close fails", sourceFile,
         [](FFileCalls& c)
         {
             c.Close = [](int descriptor)
             {
                 SystemFileCalls().Close(descriptor);
                 errno = EIO;
                 return -1;
             };
         },
         "Input/output error"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        const FTempFolder folder;
        const fs::path source = c.Source(folder);
        const fs::path target = folder / "out/No01.sav";
        const fs::path temporary = folder / ".copy.tmp";
        FFileCalls calls;
        // Without a break the table stays empty, and the guard then installs nothing but the
        // system's calls.
        if (c.Break)
            c.Break(calls);
        const FScopedFileCalls guard(calls);

        const FOptionalError error = CopyFileSafely(source, target, temporary);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->What(), "cannot copy " + source.string() + ": " + c.Reason);
        // The content goes to the temporary first, so a failure at any of these points comes
        // before the target's name is taken.
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(temporary));
    }
}

TEST(CopyFileSafely, PublishesWithoutHardLinksAndNeverOverAFileThatAppearedMeanwhile)
{
    {
        SCOPED_TRACE("a file system without hard links");
        const FTempFolder folder;
        const fs::path source = folder.Write("in/No01.sav", FBytes(70000, 3));
        FFileCalls calls;
        // The copy publishes with a hard link first; when links are refused, it has to get the
        // file in place another way.
        calls.Link = FailWith(EPERM);
        const FScopedFileCalls guard(calls);
        ASSERT_FALSE(CopyFileSafely(source, folder / "out/No01.sav", folder / ".copy.tmp"));
        EXPECT_EQ(ReadFileBytes(folder / "out/No01.sav"), FBytes(70000, 3));
        EXPECT_FALSE(fs::exists(folder / ".copy.tmp"));
    }
    {
        SCOPED_TRACE("another program writes the target between the look and the publish");
        const FTempFolder folder;
        const fs::path source = folder.WriteText("in/No01.sav", "imported");
        const fs::path target = folder / "out/No01.sav";
        FFileCalls calls;
        // The replacement runs at the moment of publishing, after the copy found the name free. It
        // writes the rival file first, so the real link then meets a taken name.
        calls.Link = [&](const char* from, const char* to)
        {
            folder.WriteText("out/No01.sav", "written meanwhile");
            return SystemFileCalls().Link(from, to);
        };
        const FScopedFileCalls guard(calls);
        // Losing this race is no error: the result is the same as if the file had been there from
        // the start.
        ASSERT_FALSE(CopyFileSafely(source, target, folder / ".copy.tmp"));
        EXPECT_EQ(ReadFileBytes(target), ToBytes("written meanwhile"));
        EXPECT_FALSE(fs::exists(folder / ".copy.tmp"));
    }
}

TEST(CopyFolderTree, CopiesEveryFileButTheLeftoversOfInterruptedWrites)
{
    const FTempFolder folder;
    const fs::path source = folder / "Saves";
    // The tree mixes files to copy with entries to leave out: a leftover of an atomic write, an
    // empty folder and a link to a folder.
    folder.WriteText("Saves/LastSaved.txt", "1 3");
    folder.WriteText("Saves/Card 1/No01.sav", "first");
    folder.WriteText("Saves/Card 1/No01.sav.new", "interrupted");
    folder.WriteText("Saves/Card 2/deep/No15.sav", "fifteenth");
    // A file whose whole name is ".new" counts as a leftover too, as its absence from the expected
    // set shows.
    folder.WriteText("Saves/.new", "a name that is only the ending");
    fs::create_directories(source / "Empty card");
    // A link to a file is followed to what it names; a link to a folder is not entered.
    folder.WriteText("elsewhere/outside.sav", "outside");
    fs::create_symlink(folder / "elsewhere/outside.sav", source / "linked.sav");
    // If this link were entered, "linked folder/outside.sav" would turn up in the target.
    fs::create_directory_symlink(folder / "elsewhere", source / "linked folder");
    // A file already at its target is kept.
    folder.WriteText("Portable/Saves/Card 2/deep/No15.sav", "portable's own");

    const fs::path target = folder / "Portable/Saves";
    // One temporary path serves the whole tree. Three files are copied here and the fourth is kept
    // as it is.
    const FOptionalError error = CopyFolderTree(source, target, folder / "Portable/.copy.tmp");
    ASSERT_FALSE(error) << error->What();
    EXPECT_EQ(FilesBelow(target), (std::set<std::string>{"LastSaved.txt", "Card 1/No01.sav",
                                                         "Card 2/deep/No15.sav", "linked.sav"}));
    EXPECT_EQ(ReadFileBytes(target / "Card 1/No01.sav"), ToBytes("first"));
    EXPECT_EQ(ReadFileBytes(target / "Card 2/deep/No15.sav"), ToBytes("portable's own"));
    // The copy holds the bytes that the link led to, so the target does not depend on the original
    // place any more.
    EXPECT_FALSE(fs::is_symlink(target / "linked.sav"));
    EXPECT_EQ(ReadFileBytes(target / "linked.sav"), ToBytes("outside"));
    EXPECT_FALSE(fs::exists(target / "Empty card")) << "empty folders are not made";
    EXPECT_FALSE(fs::exists(folder / "Portable/.copy.tmp"));
}

TEST(CopyFolderTree, MissingSourcesAndErrors)
{
    const FTempFolder folder;
    const fs::path temporary = folder / ".copy.tmp";

    // A source that does not exist is a success with nothing to do, unlike in CopyFileSafely,
    // where it is an error.
    EXPECT_FALSE(CopyFolderTree(folder / "missing", folder / "out", temporary));
    EXPECT_FALSE(fs::exists(folder / "out")) << "nothing is made for a missing source";

    const fs::path file = folder.WriteText("a file", "x");
    const FOptionalError notAFolder = CopyFolderTree(file, folder / "out", temporary);
    ASSERT_TRUE(notAFolder);
    EXPECT_EQ(notAFolder->What(), "cannot read " + file.string() + ": Not a directory");

    // The first error ends the copy: the folder under one target's name stops it.
    folder.WriteText("States/1.state", "one");
    folder.WriteText("States/2.state", "two");
    // Both names are blocked because the order in which a folder is listed is not fixed. Whichever
    // file comes first, the copy stops at it.
    fs::create_directories(folder / "Portable/States/1.state");
    fs::create_directories(folder / "Portable/States/2.state");
    const FOptionalError blocked = CopyFolderTree(folder / "States", folder / "Portable/States", temporary);
    ASSERT_TRUE(blocked);
    // The prefix is 15 characters long. Which of the two files is named depends on the listing
    // order, so only the beginning and the reason are checked.
    EXPECT_EQ(blocked->What().substr(0, 15), "cannot copy to ");
    EXPECT_NE(blocked->What().find(": Is a directory"), std::string::npos);
}

} // namespace
} // namespace Varnoth
