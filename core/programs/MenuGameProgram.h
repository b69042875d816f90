#pragma once

// The in-game Menu as a game program (code 5). The Field and world-map programs run it as their
// sub-program and make it through the game screen's menu program factory, which the console context
// holds. The program loads the menu's data from the disc, hands the menus one services record with all
// they may touch (the game, the pad, the clocks, the font, the request, the settings and the shell's
// services through FMenuConsoleServices, the sounds through FMenuSound, the disc check through
// FMenuDiscCheck) and steps the menu host once a frame; its status follows the host: 0 while the menu
// runs, then the menu's result + 1 (1 the caller resumes, 2 the reset combination stops the game).
//
// While a program exists the factory's current menu host is its host, so that the game screen can draw
// the menu's draw list and video memory; only that program clears it again. Game thread only, but for
// the sounds, which take the sound driver's lock for every call.

#include "core/base/Result.h"
#include "core/kernel/ConsoleServices.h"
#include "core/kernel/GameProgram.h"
#include "core/menu/MenuData.h"
#include "core/menu/MenuHost.h"
#include "core/menu/MenuServices.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FSoundDriverHost;
struct FSoundSequence;
class FMenuGameProgram;

// The game screen's factory of the Menu program. The game screen sets its callbacks and values; each
// callback may be empty, and the menus then behave as the shell gave nothing (see FMenuConsoleServices).
class FMenuProgramFactory final : public IMenuProgramFactory
{
  public:
    // Over the boot executable the menu data is read with; it must outlive the factory.
    explicit FMenuProgramFactory(const FBootExecutable& executable) noexcept : Executable(&executable) {}
    FMenuProgramFactory(const FMenuProgramFactory&) = delete;
    FMenuProgramFactory& operator=(const FMenuProgramFactory&) = delete;

    // The menu data loaded from the console's boot disc (its error as it is, nothing made), the host's
    // request made from the caller's, and the program built; the factory's current host is then its.
    TResult<std::unique_ptr<IGameProgram>> Create(FConsoleContext& context,
                                                  const FMenuProgramRequest& request) override;

    // The host of the Menu program that lives now; none between programs.
    FMenuHost* GetCurrentHost() const noexcept { return CurrentHost; }

    // --- Set by the game screen -------------------------------------------------------------------------
    // The shell's settings store: given the settings the game runs with and the caller's two values. The
    // menus get the settings-and-shell interface (and the key listener) only while it is set.
    std::function<void(const FGameSettings&, std::int32_t, std::int32_t)> StoreSettings;
    // Told every settings record the menus apply, after the console took it.
    std::function<void(const FGameSettings&)> SettingsChanged;
    // The shell's own expansions list, ahead of the story packs' expansions.
    std::function<std::vector<FMenuExpansion>()> ListExpansions;
    // Puts the example mods into the "Mods" folder (the byte asks to replace what is there); set only
    // when the games folder's "Examples" folder holds a "mod.txt".
    std::function<std::uint8_t(std::uint8_t)> RunExampleMods;
    std::function<FMenuAssetProgress()> AssetProgress;
    // The main Menu's command 10, copied into the services record.
    std::function<void()> MenuHook;
    // The values handed out: the key listener in the record (with the settings store), the asset jobs
    // and the disc import job by the settings-and-shell interface.
    IKeyListener* KeyListener = nullptr;
    IMenuAssetJobs* AssetJobs = nullptr;
    IDiscImportJob* DiscImportJob = nullptr;
    // What the record further carries of the shell: the save store of the Save and Load screens and the
    // gear light record the gear shop writes.
    FSaveStore* SaveStore = nullptr;
    FFixedTransform* GearLight = nullptr;
    // The menus by kind: the game's own unless a test gives its own.
    FMenuKindTable Kinds = BuiltInMenuKinds();

  private:
    friend class FMenuGameProgram;

    const FBootExecutable* Executable = nullptr;
    FMenuHost* CurrentHost = nullptr;
};

// The settings-and-shell interface the menus reach as their Options host: the console's settings and the
// factory's callbacks and values.
class FMenuConsoleServices final : public IOptionsHost
{
  public:
    FMenuConsoleServices(FMenuProgramFactory& factory, FConsoleContext& context) noexcept
        : Factory(&factory), Context(&context)
    {
    }

    // The console context's copy.
    const FGameSettings& GetSettings() override;
    // The console applies the record, then the factory's settings-changed callback is told of it.
    void ApplySettings(const FGameSettings& settings) override;
    // The factory's settings store with the console's settings and the two values.
    void StoreSettings(std::int32_t first, std::int32_t second) override;
    FMenuAssetProgress GetAssetProgress() override;
    IMenuAssetJobs* GetAssetJobs() override;
    IDiscImportJob* GetDiscImportJob() override;
    // The factory's list (none without its callback), then each expansion pack of the story packs.
    std::vector<FMenuExpansion> ListExpansions() override;
    bool HasExampleMods() override;
    // The callback's answer, 2 without it.
    std::uint8_t RunExampleMods(std::uint8_t replace) override;
    // The five flags of the console's source description.
    std::array<std::uint8_t, 5> GetDiscState() override;

  private:
    FMenuProgramFactory* Factory;
    FConsoleContext* Context;
};

// The menus' sounds: the sound driver's system effects of the resident effect set, its pause and resume
// and its output mode, each call under the driver's lock. Without a driver host every call does nothing
// (and the output mode reads 0).
class FMenuSound final : public FMenuSoundService
{
  public:
    FMenuSound(FSoundDriverHost* host, const FSoundSequence* effectSet) noexcept
        : Host(host), EffectSet(effectSet)
    {
    }

    // The system effect of the resident set's number (the high 16 bits) and the effect's low byte.
    void PlayEffect(std::uint32_t effect) override;
    void Pause() override;
    void Resume() override;
    std::uint8_t GetOutputMode() override;
    void SetOutputMode(std::uint8_t mode) override;

  private:
    FSoundDriverHost* Host;
    const FSoundSequence* EffectSet;
};

// Whether disc 0 or 1 is at hand (the console asks the disc provider for a missing one).
class FMenuDiscCheck final : public IMenuDiscChecker
{
  public:
    explicit FMenuDiscCheck(FConsoleContext& context) noexcept : Context(&context) {}
    bool IsDiscAvailable(std::int32_t disc) override;

  private:
    FConsoleContext* Context;
};

// The host's five-byte request from the caller's: the mode, the parameter, the world map's flag, the
// player's button (for the Member Change only) and then whether flag bytes 0 to 2 of the game state are
// set.
FMenuRequest MakeMenuHostRequest(const FMenuProgramRequest& request, const FGameState& state) noexcept;

class FMenuGameProgram final : public IGameProgram
{
  public:
    // The program over the loaded menu data; made once on the heap by the factory, since the services
    // record points at its members and the factory at its host.
    FMenuGameProgram(FMenuProgramFactory& factory, FConsoleContext& context, FMenuData data,
                     const FMenuRequest& request);
    // The factory's current host cleared when it is this program's; then the host and the data go.
    ~FMenuGameProgram() override;
    FMenuGameProgram(const FMenuGameProgram&) = delete;
    FMenuGameProgram& operator=(const FMenuGameProgram&) = delete;
    FMenuGameProgram(FMenuGameProgram&&) = delete;
    FMenuGameProgram& operator=(FMenuGameProgram&&) = delete;

    std::int32_t GetFrameVBlanks() override { return 1; }
    // "the Menu program has ended" after a status other than 0; else the settings the menu was given
    // again when the console's changed, each pad sample into the console, and the host's step, whose
    // error is the frame's.
    FOptionalError Frame(std::span<const FPadSample> samples) override;
    // 0 while the menu runs; then its result + 1.
    std::uint8_t Status() override;

    // The record the host is made with, from the console context, this program's members and the factory.
    FMenuServices Services();

    // The services record's three callbacks, each over the console context.
    // None without a message text source or when its story packs change nothing; else the settings'
    // Disc 2 expansion (its four texts, playable, not as exported, no other disc's files), or that record
    // with empty texts when the settings choose none.
    static std::optional<FMenuExpansion> ChosenExpansion(const FConsoleContext& context);
    static bool ExpansionHasChanges(const FConsoleContext& context, std::string_view name);
    // The two texts become the console's two Menu texts.
    static void StoreExpansionTexts(FConsoleContext& context, std::string_view first,
                                    std::string_view second);

    FMenuHost& Host() noexcept { return MenuHost; }
    const FMenuData& Data() const noexcept { return MenuData; }

  private:
    // The settings the menus were given, from the console's settings.
    void RefreshMenuSettings();

    FMenuProgramFactory* Factory;
    FConsoleContext* Context;
    FMenuData MenuData;
    FMenuConsoleServices ConsoleServices;
    FMenuSound Sound;
    FMenuDiscCheck DiscCheck;
    std::uint32_t SettingsChangesSeen = 0;
    // Last, so that it goes first and is made after everything its record points at.
    FMenuHost MenuHost;
};

} // namespace Varnoth
