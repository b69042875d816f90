// The settings of the running program and their file: read at start (or the defaults written), kept when
// unreadable, written two seconds after the last change, at once on request, when the application goes
// to the background and at the end.

#include "Private/Shell/PlayerSettingsSubsystem.h"

#include "core/base/FileCalls.h"
#include "core/settings/SettingsFileBytes.h"
#include "core/settings/SettingsText.h"
#include "platform/ApplicationEvents.h"
#include "platform/GameInstance.h"
#include "tests/Private/Shell/ShellTestSupport.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using Platform::UGameInstance;
using Test::FScopedLogCapture;
using Test::FTempFolder;
using Test::FTemporaryHomeEnvironment;
using Test::ReadFileBytes;
using Test::ToBytes;

// NaN is unequal to everything, itself included, so a plain "does it differ" test would take it
// for a change every time.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

std::string TextOf(const FBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A game instance whose settings subsystem keeps its file in a temporary profile folder, with the log
// and the renames that put a settings file in place counted.
struct FSettingsFixture
{
    // The order of the members matters: File is built from Folder, and Subsystem from both
    // Instance and File.
    FTempFolder Folder;
    fs::path File = Folder / "profile" / "Settings.txt";
    FScopedLogCapture Log;
    int Writes = 0;
    std::unique_ptr<FScopedFileCalls> Calls;
    std::unique_ptr<UGameInstance> Instance = std::make_unique<UGameInstance>();
    // The reference points into Instance and is valid only as long as Instance lives. Init is left
    // to the test, which can first put a file in place or break file calls.
    UPlayerSettingsSubsystem& Subsystem = Instance->AddSubsystem<UPlayerSettingsSubsystem>(File);

    // Counts the settings file's renames; `change` may break further calls.
    void CountWrites(const std::function<void(FFileCalls&)>& change = {})
    {
        // A fresh table is filled on each call, so whatever an earlier `change` broke is whole
        // again unless it is passed once more.
        FFileCalls calls;
        calls.Rename = [this](const char* from, const char* to)
        {
            // Only renames onto the settings file count, and they count before the system is
            // asked, so Writes holds attempts. The temporary's own writing is not counted.
            if (fs::path(to) == File)
                ++Writes;
            return SystemFileCalls().Rename(from, to);
        };
        // This runs after Rename is set, so a `change` that replaces Rename also switches the
        // counting off.
        if (change)
            change(calls);
        // The old guard has to end first. Assignment alone would construct the new guard while the
        // old one still stood, and the old one's destructor would then run last.
        Calls.reset();
        Calls = std::make_unique<FScopedFileCalls>(calls);
    }

    FSettingsFixture() { CountWrites(); }
    ~FSettingsFixture()
    {
        // The instance ends while the counting calls are still in place, since they capture this
        // fixture and a last write may pass through them.
        Instance.reset();
        Calls.reset();
    }
};

FFieldCameraSettings FieldCameraOf(const FGameSettings& s)
{
    // The values are matched by position, so their order must follow the order of the members in
    // FFieldCameraSettings.
    return {s.CameraZoom, s.CameraTilt, s.CameraTurn, s.CameraYieldsToScenes, s.CameraSteadyFollow};
}

FWorldMapCameraSettings WorldMapCameraOf(const FGameSettings& s)
{
    return {s.WorldMapZoom, s.WorldMapTilt, s.WorldMapTurn};
}

TEST(PlayerSettings, TheFirstStartWritesTheDefaults)
{
    FSettingsFixture fixture;
    // Neither the file nor its "profile" folder exists yet, so this start also has to create the
    // folder.
    fixture.Instance->Init();
    EXPECT_EQ(fixture.Subsystem.GetSettings(), FGameSettings());
    EXPECT_EQ(TextOf(ReadFileBytes(fixture.File)), WriteSettingsFile(FGameSettings()));
    EXPECT_EQ(ReadFileBytes(fixture.File).front(), '#') << "UTF-8 without a mark";
    // New text goes to ".new" first and is then renamed over the settings file, so after a
    // completed write the temporary name is gone.
    EXPECT_FALSE(fs::exists(fixture.File.string() + ".new"));
    EXPECT_FALSE(fixture.Subsystem.IsWritePending());
    EXPECT_TRUE(fixture.Log.TakeText().empty());
    fixture.Instance->Shutdown();
    // The count is taken after Shutdown, which must not add a second write when nothing is
    // pending.
    EXPECT_EQ(fixture.Writes, 1);
}

TEST(PlayerSettings, AFileThatIsThereIsReadAndLeftAsItIs)
{
    // UTF-16 with the low byte first: the mark FF FE, then each ASCII character followed by a zero
    // byte, so "c" becomes 63 00. The 17 characters give 2 + 34 = 36 bytes.
    FBytes utf16 = {0xFF, 0xFE};
    for (const char c : std::string("camera.zoom = 2\r\n"))
    {
        utf16.push_back(static_cast<std::uint8_t>(c));
        utf16.push_back(0);
    }
    struct FCase
    {
        const char* What;
        FBytes Bytes;
        float Zoom;
    };
    // The literal with the mark is split in two because a hexadecimal escape takes in every hex
    // digit that follows: "\xBF" directly before "camera" would swallow the "ca". The empty file
    // counts as present, so the defaults apply but are not written into it.
    const FCase cases[] = {
        {"UTF-8", ToBytes("camera.zoom = 2\n"), 2.0f},
        {"UTF-8 after an editor's mark",
         ToBytes("\xEF\xBB\xBF"
                 "camera.zoom = 2\n"),
         2.0f},
        {"UTF-16", utf16, 2.0f},
        {"an empty file", {}, FGameSettings().CameraZoom},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        FSettingsFixture fixture;
        fixture.Folder.Write("profile/Settings.txt", c.Bytes);
        fixture.Instance->Init();
        EXPECT_EQ(fixture.Subsystem.GetSettings().CameraZoom, c.Zoom);
        fixture.Instance->Shutdown();
        // The bytes are compared, not the settings, so a rewrite that dropped the mark, the
        // encoding or the "\r\n" would show.
        EXPECT_EQ(ReadFileBytes(fixture.File), c.Bytes);
        EXPECT_EQ(fixture.Writes, 0);
        EXPECT_TRUE(fixture.Log.TakeText().empty());
    }
}

TEST(PlayerSettings, AnUnreadableFileIsKeptAndTheDefaultsAreUsed)
{
    struct FCase
    {
        const char* What;
        std::function<void(FSettingsFixture&)> Make;
        std::string Reason; // after "the file <path> "
        // False only for the folder, which a rename cannot replace with a file.
        bool LaterChangeWrites;
    };
    const FCase cases[] = {
        {"a folder under the name",
         [](FSettingsFixture& f) { f.Folder.WriteText("profile/Settings.txt/mine.txt", "the player's"); },
         "cannot be read: Is a directory", false},
        {"a sparse file past the limit",
         [](FSettingsFixture& f)
         {
             f.Folder.WriteText("profile/Settings.txt", "camera.zoom = 2\n");
             // Growing the file by resizing makes 1048576 + 1 = 1048577 bytes, one past the limit,
             // without writing them. The valid line at its start must not take effect either.
             fs::resize_file(f.File, MaxSettingsFileBytes + 1);
         },
         "is too large: 1048577 bytes, more than 1048576", true},
        {"a read that fails",
         [](FSettingsFixture& f)
         {
             f.Folder.WriteText("profile/Settings.txt", "camera.zoom = 2\n");
             // The renames stay counted; only reading is broken in addition, and the real file
             // remains on disk untouched.
             f.CountWrites(
                 [](FFileCalls& calls)
                 {
                     calls.Read = [](int, void*, std::size_t)
                     {
                         errno = EIO;
                         return -1;
                     };
                 });
         },
         "cannot be read: Input/output error", true},
        {"a link to a file that is not there (a drive not mounted)",
         [](FSettingsFixture& f)
         {
             // The link needs an existing parent folder; its target is deliberately absent.
             fs::create_directories(f.File.parent_path());
             fs::create_symlink("/media/absent/Settings.txt", f.File);
         },
         "cannot be read: it is a link to nothing", true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        FSettingsFixture fixture;
        c.Make(fixture);
        // symlink_status looks at the link itself. A status that follows links would report the
        // dangling link as not found.
        const fs::file_status before = fs::symlink_status(fixture.File);
        // The size is asked only of a regular file, as file_size throws for a folder or a link to
        // nothing.
        const std::uintmax_t sizeBefore = fs::is_regular_file(before) ? fs::file_size(fixture.File) : 0;

        fixture.Instance->Init();
        EXPECT_EQ(fixture.Subsystem.GetSettings(), FGameSettings());
        EXPECT_EQ(fixture.Log.TakeText(),
                  (std::vector<std::string>{
                      "Warning: Settings file unreadable. Using the default settings for this "
                      "run and keeping the file: the file " +
                      fixture.File.string() + " " + c.Reason}));
        // This is the difference from a first start: a file that is absent gets the defaults
        // written, a file that cannot be read is left alone.
        EXPECT_EQ(fixture.Writes, 0);
        EXPECT_EQ(fs::symlink_status(fixture.File).type(), before.type());
        if (fs::is_regular_file(before))
        {
            EXPECT_EQ(fs::file_size(fixture.File), sizeBefore);
        }
        EXPECT_FALSE(fs::exists(fixture.File.string() + ".new"));

        // A later change writes as usual.
        fixture.CountWrites();
        FGameSettings changed = fixture.Subsystem.GetSettings();
        changed.TextSpeed = 2;
        fixture.Subsystem.StoreSettingsNow(changed);
        if (c.LaterChangeWrites)
        {
            // For the dangling link, the rename replaces the link itself, so the settings become
            // an ordinary file in the profile folder.
            EXPECT_EQ(fixture.Writes, 1);
            EXPECT_EQ(TextOf(ReadFileBytes(fixture.File)), WriteSettingsFile(changed));
            EXPECT_TRUE(fixture.Log.TakeText().empty());
        }
        else
        {
            // Nothing replaces a folder: the new text waits beside it.
            EXPECT_TRUE(fs::is_directory(fixture.File));
            EXPECT_EQ(fixture.Log.TakeText(),
                      (std::vector<std::string>{"Error: The settings cannot be put in place at " +
                                                fixture.File.string() + ": Is a directory"}));
            // The text that could not be put in place is not thrown away: ".new" stays and holds
            // the complete changed settings.
            EXPECT_EQ(TextOf(ReadFileBytes(fixture.File.string() + ".new")), WriteSettingsFile(changed));
        }
    }
}

TEST(PlayerSettings, TenCameraChangesWithinASecondAreWrittenOnceTwoSecondsAfterTheLast)
{
    FSettingsFixture fixture;
    fixture.Folder.WriteText("profile/Settings.txt", "camera.zoom = 2\n");
    fixture.Instance->Init();
    // This is a copy that the loop edits, so each report differs from the stored settings only in
    // the zoom.
    FGameSettings reported = fixture.Subsystem.GetSettings();
    int changes = 0;
    fixture.Subsystem.Changed.Add([&changes] { ++changes; });

    for (int i = 0; i < 10; ++i)
    {
        // All durations here are sums of powers of two, which a float holds exactly, so the sum
        // reaches 2 seconds exactly at the expected tick.
        fixture.Instance->Tick(0.0625f);
        // The zoom runs from 0.5 to 0.5 + 0.125 * 9 = 1.625, which is the value looked for in the
        // file. Neighbouring reports differ, so each one restarts the wait.
        reported.CameraZoom = 0.5f + 0.125f * static_cast<float>(i);
        fixture.Subsystem.CameraSettingsChanged(FieldCameraOf(reported), WorldMapCameraOf(reported));
    }
    EXPECT_TRUE(fixture.Subsystem.IsTickable());
    // The steps add up to 1 + 0.5 + 0.25 + 0.1875 = 1.9375 seconds. Had the wait run from the
    // first change, 9 * 0.0625 = 0.5625 seconds earlier, the write would have come after 1.4375
    // seconds and the check below would fail.
    for (const float seconds : {1.0f, 0.5f, 0.25f, 0.1875f})
        fixture.Instance->Tick(seconds);
    EXPECT_EQ(fixture.Writes, 0) << "1.9375 seconds after the last change";
    // 1.9375 + 0.0625 = 2 seconds: reaching the delay is enough, it need not be passed.
    fixture.Instance->Tick(0.0625f);
    EXPECT_EQ(fixture.Writes, 1);
    // The subsystem asks for ticks only while a write is pending.
    EXPECT_FALSE(fixture.Subsystem.IsTickable());
    // The newline in front ties the match to the start of a line, so a longer key ending in
    // "camera.zoom" would not do.
    EXPECT_NE(TextOf(ReadFileBytes(fixture.File)).find("\ncamera.zoom = 1.625\n"), std::string::npos);
    // More time and the shutdown must add nothing, since the one write has cleared the pending
    // change.
    fixture.Instance->Tick(5.0f);
    fixture.Instance->Shutdown();
    EXPECT_EQ(fixture.Writes, 1);
    EXPECT_EQ(changes, 0) << "the game's own reports are not broadcast";
}

TEST(PlayerSettings, ACameraReportChangesWhatDiffersAndNeverTakesANaN)
{
    using FReport = std::pair<FFieldCameraSettings, FWorldMapCameraSettings>;
    struct FCase
    {
        const char* What;
        void (*Change)(FReport&);
        bool Pending;
    };
    // The flags are flipped with ^= 1, so they differ from whatever is stored. The numbers have to
    // differ from the defaults for their case to be pending. The last case shows that a NaN drops
    // only its own field and not the rest of the report.
    const FCase cases[] = {
        {"the stored values", [](FReport&) {}, false},
        {"a NaN zoom", [](FReport& r) { r.first.Zoom = NaN; }, false},
        {"NaNs everywhere",
         [](FReport& r) {
             r.first.Zoom = r.first.Tilt = r.first.Turn = r.second.Zoom = r.second.Tilt = r.second.Turn = NaN;
         },
         false},
        {"the zoom", [](FReport& r) { r.first.Zoom = 2.0f; }, true},
        {"the tilt", [](FReport& r) { r.first.Tilt = 10.0f; }, true},
        {"the turn", [](FReport& r) { r.first.Turn = -30.0f; }, true},
        {"the yield to scenes", [](FReport& r) { r.first.YieldsToScenes ^= 1; }, true},
        {"the steady follow", [](FReport& r) { r.first.SteadyFollow ^= 1; }, true},
        {"the world map's zoom", [](FReport& r) { r.second.Zoom = 1.5f; }, true},
        {"the world map's tilt", [](FReport& r) { r.second.Tilt = 5.0f; }, true},
        {"the world map's turn", [](FReport& r) { r.second.Turn = 90.0f; }, true},
        {"a NaN zoom beside a new tilt",
         [](FReport& r)
         {
             r.first.Zoom = NaN;
             r.first.Tilt = 10.0f;
         },
         true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        FSettingsFixture fixture;
        // With an empty file in place, Init uses the defaults without writing them, so no earlier
        // write can blur the pending check.
        fixture.Folder.WriteText("profile/Settings.txt", "");
        fixture.Instance->Init();
        // A copy is needed: GetSettings gives access to the live settings, which the report below
        // changes.
        const FGameSettings stored = fixture.Subsystem.GetSettings();
        FReport report{FieldCameraOf(stored), WorldMapCameraOf(stored)};
        c.Change(report);
        fixture.Subsystem.CameraSettingsChanged(report.first, report.second);
        EXPECT_EQ(fixture.Subsystem.IsWritePending(), c.Pending);

        const FGameSettings& now = fixture.Subsystem.GetSettings();
        // A NaN must leave the stored value, any other number must replace it. Comparing with the
        // report alone would not work, as NaN never equals NaN.
        const auto expect = [](float stored, float reported)
        { return std::isnan(reported) ? stored : reported; };
        EXPECT_EQ(now.CameraZoom, expect(stored.CameraZoom, report.first.Zoom));
        EXPECT_EQ(now.CameraTilt, expect(stored.CameraTilt, report.first.Tilt));
        EXPECT_EQ(now.CameraTurn, expect(stored.CameraTurn, report.first.Turn));
        // The two flags cannot be NaN, so the reported value always applies.
        EXPECT_EQ(now.CameraYieldsToScenes, report.first.YieldsToScenes);
        EXPECT_EQ(now.CameraSteadyFollow, report.first.SteadyFollow);
        EXPECT_EQ(now.WorldMapZoom, expect(stored.WorldMapZoom, report.second.Zoom));
        EXPECT_EQ(now.WorldMapTilt, expect(stored.WorldMapTilt, report.second.Tilt));
        EXPECT_EQ(now.WorldMapTurn, expect(stored.WorldMapTurn, report.second.Turn));
    }
}

TEST(PlayerSettings, TheBattleSpeedReportChangesOnlyADifferentSpeed)
{
    FSettingsFixture fixture;
    fixture.Folder.WriteText("profile/Settings.txt", "");
    fixture.Instance->Init();
    int changes = 0;
    fixture.Subsystem.Changed.Add([&changes] { ++changes; });
    // The speed is copied before the reports, so both later comparisons use the starting value.
    const std::uint8_t speed = fixture.Subsystem.GetSettings().BattleSpeed;
    // Reporting the speed already stored must not start the wait for a write.
    fixture.Subsystem.BattleSpeedChanged(speed);
    EXPECT_FALSE(fixture.Subsystem.IsWritePending());
    fixture.Subsystem.BattleSpeedChanged(static_cast<std::uint8_t>(speed + 1));
    EXPECT_TRUE(fixture.Subsystem.IsWritePending());
    EXPECT_EQ(fixture.Subsystem.GetSettings().BattleSpeed, speed + 1);
    // A report from the game changes the settings and schedules a write, but does not broadcast
    // Changed.
    EXPECT_EQ(changes, 0);
}

TEST(PlayerSettings, StoringTellsTheSubscribersAndWritesLaterOrNow)
{
    FSettingsFixture fixture;
    fixture.Instance->Init();
    fixture.CountWrites();
    // The first start has just written the defaults; the count restarts so that it covers only the
    // two stores below.
    fixture.Writes = 0;
    std::vector<float> seen;
    // The subscriber reads the settings back during the broadcast. It sees the new zoom only if
    // the settings are replaced before Changed is sent.
    fixture.Subsystem.Changed.Add([&] { seen.push_back(fixture.Subsystem.GetSettings().CameraZoom); });

    FGameSettings later;
    later.CameraZoom = 0.75f;
    fixture.Subsystem.StoreSettings(later);
    EXPECT_EQ(seen, std::vector<float>{0.75f});
    EXPECT_TRUE(fixture.Subsystem.IsWritePending());
    // StoreSettings broadcasts at once but leaves the writing to a later tick, and no tick has
    // run.
    EXPECT_EQ(fixture.Writes, 0);

    FGameSettings now;
    now.CameraZoom = 1.5f;
    fixture.Subsystem.StoreSettingsNow(now);
    EXPECT_EQ(seen, (std::vector<float>{0.75f, 1.5f}));
    EXPECT_FALSE(fixture.Subsystem.IsWritePending()) << "the write at once takes the pending one along";
    // Two stores lead to one write: the immediate one holds the newest settings, so the waiting
    // one has nothing left to do.
    EXPECT_EQ(fixture.Writes, 1);
    // The file is decoded and parsed again, which checks that what was written reads back as the
    // same settings and not just as similar text.
    EXPECT_EQ(ParseSettings(DecodeSettingsFileBytes(ReadFileBytes(fixture.File))), now);
}

TEST(PlayerSettings, AFailedWriteKeepsTheOldFileAndTheNextChangeTriesAgain)
{
    struct FCase
    {
        const char* What;
        void (*Break)(FFileCalls&);
        std::string Line; // {} stands for the settings file's path
    };
    const FCase cases[] = {
        {"the temporary cannot be written",
         [](FFileCalls& c)
         {
             // The disk is reported full while the temporary is being written, so the rename is
             // never reached.
             c.Write = [](int, const void*, std::size_t) -> ssize_t
             {
                 errno = ENOSPC;
                 return -1;
             };
         },
         "Error: The settings cannot be written to {}.new"},
        {"the rename fails",
         [](FFileCalls& c)
         {
             // This replaces the counting Rename from CountWrites, so the failed attempt does not
             // raise Writes.
             c.Rename = [](const char*, const char*)
             {
                 errno = EXDEV;
                 return -1;
             };
         },
         "Error: The settings cannot be put in place at {}: Invalid cross-device link"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        FSettingsFixture fixture;
        fixture.Folder.WriteText("profile/Settings.txt", "camera.zoom = 2\n");
        fixture.Instance->Init();
        // The calls are broken only after Init, so the file is read normally and only the write
        // fails.
        fixture.CountWrites(c.Break);

        FGameSettings changed = fixture.Subsystem.GetSettings();
        changed.TextSpeed = 3;
        fixture.Subsystem.StoreSettings(changed);
        // A single tick of the full delay is enough to make the pending write due.
        fixture.Instance->Tick(2.0f);
        std::string line = c.Line;
        line.replace(line.find("{}"), 2, fixture.File.string());
        EXPECT_EQ(fixture.Log.TakeText(), std::vector<std::string>{line});
        // The old text survives because the settings file is touched only by the rename, which
        // either did not happen or failed.
        EXPECT_EQ(TextOf(ReadFileBytes(fixture.File)), "camera.zoom = 2\n");
        // A failed write also clears the pending state. The change stays in memory and reaches the
        // file only with the next store that succeeds.
        EXPECT_FALSE(fixture.Subsystem.IsWritePending()) << "not retried on every tick";

        fixture.CountWrites();
        changed.TextSpeed = 1;
        fixture.Subsystem.StoreSettings(changed);
        fixture.Instance->Tick(2.0f);
        // Writes was still 0 after the failure in both cases, so this one is the new attempt
        // alone.
        EXPECT_EQ(fixture.Writes, 1);
        EXPECT_EQ(TextOf(ReadFileBytes(fixture.File)), WriteSettingsFile(changed));
        // A ".new" left by the failed rename is written over and then renamed away by the
        // successful write.
        EXPECT_FALSE(fs::exists(fixture.File.string() + ".new"));
    }
}

TEST(PlayerSettings, GoingToTheBackgroundAndTheEndWriteAPendingChange)
{
    FSettingsFixture fixture;
    fixture.Folder.WriteText("profile/Settings.txt", "");
    fixture.Instance->Init();
    FGameSettings changed;

    // The event is global and not sent through the instance; the subsystem subscribes to it
    // itself. Without a pending change it must not touch the file.
    Platform::ApplicationWillEnterBackground().Broadcast();
    EXPECT_EQ(fixture.Writes, 0) << "nothing pending, nothing written";
    changed.TextSpeed = 2;
    fixture.Subsystem.StoreSettings(changed);
    // No tick has run since the store, so the event alone causes this write, without waiting for
    // the two seconds.
    Platform::ApplicationWillEnterBackground().Broadcast();
    EXPECT_EQ(fixture.Writes, 1);
    EXPECT_FALSE(fixture.Subsystem.IsWritePending());

    changed.TextSpeed = 3;
    fixture.Subsystem.StoreSettings(changed);
    // Shutdown writes what is pending, so a change made less than two seconds before the end is
    // not lost.
    fixture.Instance->Shutdown();
    EXPECT_EQ(fixture.Writes, 2);
    EXPECT_EQ(TextOf(ReadFileBytes(fixture.File)), WriteSettingsFile(changed));

    // Deinitialised, the subsystem no longer listens.
    changed.TextSpeed = 1;
    // The instance still owns the subsystem after Shutdown, so the call is valid. The change is
    // accepted, but the broadcast finds no listener and the count stays at 2.
    fixture.Subsystem.StoreSettings(changed);
    Platform::ApplicationWillEnterBackground().Broadcast();
    EXPECT_EQ(fixture.Writes, 2);
}

// A subsystem that reads the settings in its own Initialize.
class FSettingsReader final : public Platform::UGameInstanceSubsystem
{
  public:
    void Initialize(Platform::FSubsystemCollectionBase& collection) override
    {
        // This makes the settings subsystem initialise first, whatever the order of adding, and
        // returns null when the collection has none.
        const UPlayerSettingsSubsystem* settings = DependOnPlayerSettingsSubsystem(collection);
        // -1 stands for "no settings subsystem" and differs from the member's initial 0, which
        // would mean that Initialize never ran.
        Zoom = settings ? settings->GetSettings().CameraZoom : -1.0f;
    }
    float Zoom = 0.0f;
};

TEST(PlayerSettings, SubsystemsThatReadSettingsFindThemReadAndTheDeviceFilesAreEmpty)
{
    FTempFolder folder;
    const fs::path file = folder.WriteText("Settings.txt", "camera.zoom = 0.5\n");
    UGameInstance instance;
    // Added first: the settings subsystem is initialised for it.
    FSettingsReader& reader = instance.AddSubsystem<FSettingsReader>();
    // Adding the settings second is the point of the test: the reader's dependency, not the order
    // here, must get the file read in time.
    UPlayerSettingsSubsystem& settings = instance.AddSubsystem<UPlayerSettingsSubsystem>(file);
    const UDeviceFilesSubsystem& deviceFiles = instance.AddSubsystem<UDeviceFilesSubsystem>();
    instance.Init();
    EXPECT_EQ(reader.Zoom, 0.5f);
    EXPECT_EQ(GetPlayerSettingsSubsystem(instance), &settings);
    EXPECT_EQ(GetDeviceFilesSubsystem(instance), &deviceFiles);
    EXPECT_EQ(deviceFiles.GetDeviceFilesState(), FDeviceFilesState());

    // An instance without the settings subsystem must still initialise; the reader gets null
    // instead of failing.
    UGameInstance bare;
    bare.AddSubsystem<FSettingsReader>();
    bare.Init();
    EXPECT_EQ(bare.GetSubsystem<FSettingsReader>()->Zoom, -1.0f);
    EXPECT_EQ(GetPlayerSettingsSubsystem(bare), nullptr);
}

TEST(PlayerSettings, ByDefaultTheSettingsFileIsThePlayers)
{
    // The test's own XDG_DATA_HOME (the test program's folder has no "Portable").
    const fs::path expected = FTemporaryHomeEnvironment::DataHome() / "Varnoth/Settings.txt";
    UGameInstance instance;
    // No path is given, so the subsystem takes the process-wide settings file path, which lies in
    // the temporary home.
    const UPlayerSettingsSubsystem& settings = instance.AddSubsystem<UPlayerSettingsSubsystem>();
    instance.Init();
    EXPECT_EQ(settings.GetSettingsFile(), expected);
    // The file is not there beforehand, so this is a first start and the defaults are written.
    EXPECT_EQ(TextOf(ReadFileBytes(expected)), WriteSettingsFile(FGameSettings()));
    // The shutdown comes before the removal, so nothing can be written into the folder afterwards.
    // The data home is shared by the whole test program, so the folder must not stay behind for
    // other tests.
    instance.Shutdown();
    fs::remove_all(expected.parent_path());
}

} // namespace
} // namespace Varnoth
