// The assets subsystem's disc assets over temporary games and Assets folders: every found disc gets the
// external assets of its folder, a folder that cannot be opened is reported and tried again, and the
// font sheet, the text overrides and the music follow the switch "assets.external".

#include "Private/Shell/GameAssetsSubsystem.h"

#include "Private/Shell/GameDiscsSubsystem.h"
#include "Private/Shell/PlayerSettingsSubsystem.h"
#include "core/disc/DiscIdentity.h"
#include "core/text/MesFontSheet.h"
#include "core/text/MessageOverrides.h"
#include "platform/GameInstance.h"
#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/disc/RecognisedDiscs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using namespace Test;
using Platform::UGameInstance;

// The disc assets map is keyed by the plain number of a disc identity; a test casts the key back
// to EDiscIdentity to find the same disc among the found ones.
constexpr std::uint8_t UsaDisc1Key = 0;
constexpr std::uint8_t JpnDisc1Key = 4;

// Makes the contents of an override file with a single message. The last part of the key is the
// message number, so the text is looked up later as message 1 of "field/1".
std::string OverrideFile(const std::string& text)
{
    std::string file;
    WriteOverrideMessage(file, "field/1/1", text, "");
    return file;
}

// A root folder with "Games" and "Assets" beside each other and the settings file in "profile", and a
// game instance with the settings, discs and assets subsystems over them.
struct FAssetsFixture
{
    // Declared first, so it is made before the members whose paths lie under it and removed after
    // them.
    FTempFolder Root;
    fs::path Assets = Root / "Assets";
    // In place before the instance is made, so the lines logged while the subsystems start are
    // captured too.
    FScopedLogCapture Log;
    std::unique_ptr<UGameInstance> Instance = std::make_unique<UGameInstance>();
    // Refers to an object the instance owns. Member order matters here: the instance has to be
    // made before this line runs.
    UPlayerSettingsSubsystem& Settings =
        Instance->AddSubsystem<UPlayerSettingsSubsystem>(Root / "profile" / "Settings.txt");
    // Both subsystems belong to the instance. The pointers stay usable after its Shutdown, until
    // the instance itself is destroyed.
    UGameDiscsSubsystem* Discs = nullptr;
    UGameAssetsSubsystem* AssetsSubsystem = nullptr;

    // Only adds the subsystems and does not start them. A test first writes its discs, mods and
    // settings file and then calls Init, since what is there at that moment is what the start
    // finds.
    FAssetsFixture()
    {
        // Only "Games" is made. "Assets" does not exist until a test writes into it, so the tests
        // also cover a start without that folder.
        fs::create_directories(Root / "Games");
        FGameFolderSource source;
        source.BaseFolder = source.RootFolder = Root.Path();
        source.Catalogues = FixtureCatalogues();
        // Added before the subsystems it depends on: they start first all the same.
        AssetsSubsystem = &Instance->AddSubsystem<UGameAssetsSubsystem>();
        Discs = &Instance->AddSubsystem<UGameDiscsSubsystem>(std::move(source));
    }
    // Takes the subsystems down while the log capture and the temporary folder are both still
    // there.
    ~FAssetsFixture() { Instance.reset(); }

    void WriteUsaDisc() const { WriteBinCue(Root, "Games/usa/disc1", MakeGameDisc(UsaDisc1Exe, UsaOne)); }
    void WriteJapaneseDisc() const
    {
        WriteBinCue(Root, "Games/jp/disc1", MakeGameDisc(JpnDisc1Exe, JapanOne));
    }
    // To be called before Init: the switch is then already on at the start, instead of being
    // turned on later through SwitchExternalAssets.
    void StartWithExternalAssets() const
    {
        Root.WriteText("profile/Settings.txt", "assets.external = true\n");
    }

    // Goes through StoreSettings, so the assets subsystem learns of the change in the same way as
    // of any other stored setting. The setting is a number, not a bool.
    void SwitchExternalAssets(bool on)
    {
        FGameSettings settings = Settings.GetSettings();
        settings.ExternalAssets = on ? 1 : 0;
        Settings.StoreSettings(settings);
    }
    // A change of another setting: the settings are applied again.
    void ChangeAnotherSetting()
    {
        // Added to and not set to a fixed value, so that calling this again is a change again.
        FGameSettings settings = Settings.GetSettings();
        settings.CameraZoom += 1.0f;
        Settings.StoreSettings(settings);
    }

    // The lookup throws if the disc has no assets in the map. The reference is to the shared
    // object itself, so a test can keep it and watch its state change with the switch.
    const FExternalAssets& AssetsOf(std::uint8_t identity) const
    {
        return *AssetsSubsystem->GetDiscAssets().at(identity);
    }

    // The logged lines that begin with the text, taken; the others are dropped.
    std::vector<std::string> TakeLinesStartingWith(const std::string& start)
    {
        // TakeText empties the capture, so each call sees only what was logged since the last one.
        // Asking for one kind of line also discards the other kinds, so two kinds cannot be asked
        // for one after the other.
        std::vector<std::string> lines = Log.TakeText();
        std::erase_if(lines, [&](const std::string& line) { return line.rfind(start, 0) != 0; });
        return lines;
    }
};

TEST(GameAssetsSubsystem, EveryFoundDiscGetsTheAssetsOfItsFolder)
{
    FAssetsFixture fixture;
    fixture.WriteUsaDisc();
    fixture.WriteJapaneseDisc(); // not played, but its assets are opened all the same
    fixture.Instance->Init();

    EXPECT_EQ(fixture.AssetsSubsystem->GetAssetFolders().Assets, fixture.Assets);
    // A reference, so the checks after a later LoadDiscAssets see the map as it then is.
    const auto& map = fixture.AssetsSubsystem->GetDiscAssets();
    ASSERT_EQ(map.size(), 2u);
    const FFoundDiscs& found = fixture.Discs->GetFoundDiscs();
    for (const auto& [key, name] : {std::pair{UsaDisc1Key, "usa.disc1"}, std::pair{JpnDisc1Key, "jpn.disc1"}})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(map.contains(key));
        // The disc and the subsystem must share one object; otherwise a change the subsystem makes
        // to the assets would not reach the disc.
        EXPECT_EQ(found.Find(static_cast<EDiscIdentity>(key))->GetExternalAssets(), map.at(key));
        // Neither disc's assets folder exists here. weakly_canonical accepts a path whose end is
        // missing, and opening such a folder is not an error.
        EXPECT_EQ(map.at(key)->GetRoot(), fs::weakly_canonical(fixture.Assets / name));
        EXPECT_FALSE(map.at(key)->IsInUse());
    }
    EXPECT_FALSE(fixture.AssetsSubsystem->DidAssetOpenFail());
    EXPECT_EQ(fixture.AssetsSubsystem->GetErrorCount(), 0);
    EXPECT_TRUE(fixture.TakeLinesStartingWith("Error").empty());

    // A disc found again keeps its assets.
    const std::shared_ptr<FExternalAssets> first = map.at(UsaDisc1Key);
    fixture.AssetsSubsystem->LoadDiscAssets();
    EXPECT_EQ(map.at(UsaDisc1Key), first);
}

TEST(GameAssetsSubsystem, AFolderOfAnotherLayoutIsReportedAndTriedAgain)
{
    FAssetsFixture fixture;
    fixture.WriteUsaDisc();
    fixture.WriteJapaneseDisc();
    const fs::path manifest =
        fixture.Root.WriteText("Assets/usa.disc1/manifest.tsv", "layout-sha1\t0000\nversion\t1\n");
    fixture.Instance->Init();

    const auto& map = fixture.AssetsSubsystem->GetDiscAssets();
    EXPECT_FALSE(map.contains(UsaDisc1Key));
    EXPECT_TRUE(map.contains(JpnDisc1Key)) << "the other disc is not held up";
    EXPECT_EQ(fixture.Discs->GetFoundDiscs().Find(EDiscIdentity::UsaDisc1)->GetExternalAssets(), nullptr);
    EXPECT_TRUE(fixture.AssetsSubsystem->DidAssetOpenFail());
    // The count only grows: 1 after the start, 2 after the second failed try, and still 2 once the
    // folder opens. DidAssetOpenFail speaks of the latest try alone and goes back to false.
    EXPECT_EQ(fixture.AssetsSubsystem->GetErrorCount(), 1);
    EXPECT_EQ(fixture.TakeLinesStartingWith("Error").size(), 1u);

    // Every call tries again, and reports again while the folder stays as it is.
    fixture.AssetsSubsystem->LoadDiscAssets();
    EXPECT_EQ(fixture.AssetsSubsystem->GetErrorCount(), 2);
    const std::vector<std::string> errors = fixture.TakeLinesStartingWith("Error");
    ASSERT_EQ(errors.size(), 1u);
    // A reverse search limited to position 0 finds the text only at the very start, so this checks
    // how the line begins.
    EXPECT_EQ(errors[0].rfind("Error: Disc assets: ", 0), 0u) << errors[0];

    // Without the manifest the folder opens, and the next call fills the gap without a restart.
    fs::remove(manifest);
    fixture.AssetsSubsystem->LoadDiscAssets();
    ASSERT_TRUE(map.contains(UsaDisc1Key));
    EXPECT_EQ(fixture.Discs->GetFoundDiscs().Find(EDiscIdentity::UsaDisc1)->GetExternalAssets(),
              map.at(UsaDisc1Key));
    EXPECT_FALSE(fixture.AssetsSubsystem->DidAssetOpenFail());
    EXPECT_EQ(fixture.AssetsSubsystem->GetErrorCount(), 2);
    EXPECT_TRUE(fixture.TakeLinesStartingWith("Error").empty());
}

TEST(GameAssetsSubsystem, TheSwitchRereadsTheModsWhenItGoesOnAndHidesThemWhenOff)
{
    FAssetsFixture fixture;
    fixture.WriteUsaDisc();
    // An empty table is enough for a font sheet to be made, so the test can tell a read sheet from
    // none at all.
    fixture.Root.WriteText("Assets/font/font.tsv", "");
    fixture.Root.WriteText("Assets/text/a.txt", OverrideFile("Hello"));
    // The song only has to be found and counted, so its contents need not be playable sound.
    const fs::path song = fixture.Root.Write("Assets/music/theme_00112233445566aa.wav", FBytes(64, 0));
    fixture.Instance->Init();
    UGameAssetsSubsystem& subsystem = *fixture.AssetsSubsystem;
    // The same object is watched through off, on, off and on again; the switch changes its state
    // and does not replace it.
    const FExternalAssets& assets = fixture.AssetsOf(UsaDisc1Key);

    // Off at start: nothing is read, and the assets are not in use.
    EXPECT_FALSE(subsystem.AreExternalAssetsApplied());
    EXPECT_FALSE(assets.IsInUse());
    EXPECT_EQ(subsystem.GetFontSheet(), nullptr);
    EXPECT_EQ(subsystem.GetTextOverrides(), nullptr);
    EXPECT_EQ(subsystem.GetMusicReplacements(), nullptr);
    // Applying the settings while the switch is off must not start a read. The missing log line
    // confirms it, since reading the music reports a count.
    fixture.ChangeAnotherSetting();
    EXPECT_EQ(subsystem.GetFontSheet(), nullptr);
    EXPECT_TRUE(fixture.TakeLinesStartingWith("Display: Music").empty());

    // On: read, handed to the disc's assets and shown.
    fixture.SwitchExternalAssets(true);
    EXPECT_TRUE(subsystem.AreExternalAssetsApplied());
    EXPECT_TRUE(assets.IsInUse());
    // These pointers are held to the end of the test. The old objects thus stay alive, and a fresh
    // one can never turn up at an old address and pass for the same.
    const std::shared_ptr<const FMesFontSheet> sheet = subsystem.GetFontSheet();
    const std::shared_ptr<const FMessageOverrides> overrides = subsystem.GetTextOverrides();
    const std::shared_ptr<const FMusicReplacementMap> music = subsystem.GetMusicReplacements();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(overrides, nullptr);
    ASSERT_NE(music, nullptr);
    // Compared by pointer: the disc's assets hold the very objects the subsystem read, not copies
    // of them.
    EXPECT_EQ(assets.GetFontSheet(), sheet);
    EXPECT_EQ(assets.GetMessageOverrides(), overrides);
    EXPECT_EQ(assets.GetMusicReplacements(), music);
    ASSERT_NE(overrides->Find("field/1", 1), nullptr);
    EXPECT_EQ(*overrides->Find("field/1", 1), "Hello");
    EXPECT_EQ(music->size(), 1u);
    EXPECT_EQ(fixture.TakeLinesStartingWith("Display: Music"),
              std::vector<std::string>{"Display: Music replacements found: 1"});

    // Edits while it stays on wait for the next switch.
    fixture.Root.WriteText("Assets/text/a.txt", OverrideFile("Goodbye"));
    fs::remove(song);
    fixture.ChangeAnotherSetting();
    // Reading happens when the switch goes from off to on. Storing settings while it stays on
    // keeps the same objects, although the files behind them have changed.
    EXPECT_EQ(subsystem.GetFontSheet(), sheet);
    EXPECT_EQ(subsystem.GetTextOverrides(), overrides);
    EXPECT_EQ(subsystem.GetMusicReplacements(), music);
    EXPECT_TRUE(fixture.TakeLinesStartingWith("Display: Music").empty());

    // Off: kept, but hidden.
    fixture.SwitchExternalAssets(false);
    EXPECT_FALSE(subsystem.AreExternalAssetsApplied());
    EXPECT_FALSE(assets.IsInUse());
    // Turning the switch off does not clear the pointers. Whoever uses the assets has to go by
    // IsInUse, because a pointer that is set does not mean the mods are shown.
    EXPECT_EQ(assets.GetMusicReplacements(), music);
    EXPECT_EQ(subsystem.GetTextOverrides(), overrides);

    // On again: read afresh.
    fixture.SwitchExternalAssets(true);
    EXPECT_TRUE(assets.IsInUse());
    ASSERT_NE(subsystem.GetFontSheet(), nullptr);
    EXPECT_NE(subsystem.GetFontSheet(), sheet);
    ASSERT_NE(subsystem.GetTextOverrides(), nullptr);
    ASSERT_NE(subsystem.GetTextOverrides()->Find("field/1", 1), nullptr);
    EXPECT_EQ(*subsystem.GetTextOverrides()->Find("field/1", 1), "Goodbye");
    ASSERT_NE(subsystem.GetMusicReplacements(), nullptr);
    // The song was removed while the switch was on, so the new read gives an empty map. It is
    // still a map and not null, which would mean that nothing was read.
    EXPECT_TRUE(subsystem.GetMusicReplacements()->empty());
    EXPECT_EQ(assets.GetFontSheet(), subsystem.GetFontSheet());
    EXPECT_EQ(assets.GetMessageOverrides(), subsystem.GetTextOverrides());
    EXPECT_EQ(assets.GetMusicReplacements(), subsystem.GetMusicReplacements());
    EXPECT_EQ(fixture.TakeLinesStartingWith("Display: Music"),
              std::vector<std::string>{"Display: Music replacements found: 0"});
}

TEST(GameAssetsSubsystem, MissingModFoldersLeaveTheDiscsOwn)
{
    FAssetsFixture fixture;
    fixture.WriteUsaDisc();
    fixture.StartWithExternalAssets();
    fixture.Instance->Init();
    UGameAssetsSubsystem& subsystem = *fixture.AssetsSubsystem;
    EXPECT_TRUE(fixture.AssetsOf(UsaDisc1Key).IsInUse());
    // Without files there is no font sheet at all, while the music gives a map with no entries.
    // Code that uses them has to expect null from the one and an empty result from the other.
    EXPECT_EQ(subsystem.GetFontSheet(), nullptr);
    ASSERT_NE(subsystem.GetMusicReplacements(), nullptr);
    EXPECT_TRUE(subsystem.GetMusicReplacements()->empty());
    EXPECT_EQ(fixture.AssetsOf(UsaDisc1Key).GetFontSheet(), nullptr);
    EXPECT_EQ(fixture.TakeLinesStartingWith("Display: Music"),
              std::vector<std::string>{"Display: Music replacements found: 0"});
}

TEST(GameAssetsSubsystem, ADiscFoundLaterGetsTheCurrentState)
{
    FAssetsFixture fixture;
    fixture.WriteUsaDisc();
    fixture.StartWithExternalAssets();
    fixture.Root.WriteText("Assets/font/font.tsv", "");
    fixture.Root.WriteText("Assets/text/a.txt", OverrideFile("Hello"));
    fixture.Root.Write("Assets/music/theme_00112233445566aa.wav", FBytes(64, 0));
    fixture.Instance->Init();
    UGameAssetsSubsystem& subsystem = *fixture.AssetsSubsystem;
    const std::shared_ptr<const FMesFontSheet> sheet = subsystem.GetFontSheet();
    ASSERT_NE(sheet, nullptr);
    // Drops the lines of the start, among them the music count, so the check further down sees
    // only what finding the second disc logs.
    fixture.Log.TakeText();

    // The running game asks for a disc: the folder is scanned again, then the assets opened.
    fixture.WriteJapaneseDisc();
    // The scan has to come first: LoadDiscAssets opens assets for the discs already found and
    // would not see the new one otherwise.
    ASSERT_TRUE(fixture.Discs->Rescan());
    subsystem.LoadDiscAssets();
    ASSERT_EQ(subsystem.GetDiscAssets().size(), 2u);
    const FExternalAssets& later = fixture.AssetsOf(JpnDisc1Key);
    EXPECT_TRUE(later.IsInUse());
    EXPECT_EQ(later.GetFontSheet(), sheet) << "the switch stayed on: nothing is read again";
    // The later disc is handed the objects already read, so both discs share one set of overrides
    // and one music map.
    EXPECT_EQ(later.GetMessageOverrides(), subsystem.GetTextOverrides());
    EXPECT_EQ(later.GetMusicReplacements(), subsystem.GetMusicReplacements());
    EXPECT_EQ(later.GetMessageOverrides(), fixture.AssetsOf(UsaDisc1Key).GetMessageOverrides());
    EXPECT_TRUE(fixture.TakeLinesStartingWith("Display: Music").empty());

    // The switch reaches the disc found later as it reaches the first.
    fixture.SwitchExternalAssets(false);
    EXPECT_FALSE(later.IsInUse());
}

TEST(GameAssetsSubsystem, TheSettingsAreNoLongerFollowedAfterShutdown)
{
    FAssetsFixture fixture;
    fixture.WriteUsaDisc();
    fixture.Instance->Init();
    EXPECT_EQ(GetGameAssetsSubsystem(fixture.Instance.get()), fixture.AssetsSubsystem);
    // The lookup accepts a missing instance and answers null.
    EXPECT_EQ(GetGameAssetsSubsystem(nullptr), nullptr);
    // Shutdown ends the subsystem's interest in the settings but does not destroy it, so its state
    // and its disc assets can still be read below.
    fixture.Instance->Shutdown();
    // The settings subsystem still takes the new value after the shutdown; the assets subsystem no
    // longer acts on it.
    fixture.SwitchExternalAssets(true);
    EXPECT_FALSE(fixture.AssetsSubsystem->AreExternalAssetsApplied());
    EXPECT_FALSE(fixture.AssetsOf(UsaDisc1Key).IsInUse());
}

} // namespace
} // namespace Varnoth
