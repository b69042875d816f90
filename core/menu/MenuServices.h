#pragma once

// What a menu may touch of the running game, handed to the menus by the Menu program: the disc and its
// file index, the menu data, the game record the menus read and replace, the console's random state, the
// pad queue and the play-time clock, the sound, the message font and tables, the save store, the next
// program's request, the options host, the disc check, the menus' fix switches and a few callbacks. Every
// menu keeps its own copy of the record (the one the Menu program builds lives only while the host is
// made); the pointers are not owned.

#include "core/base/Result.h"
#include "core/kernel/ConsoleServices.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
struct FMenuData;
struct FGameRecord;
class FPadQueue;
struct FPlayTime;
class FMesFont;
class FMessageTableSet;
class FStateTextView;
class FSaveStore;
struct FProgramRequest;
class IConsoleService;
struct FGameSettings;
struct FFixedTransform;
class IKeyListener;

// The Menu program's sounds, each call under the sound driver's lock. The defaults do nothing, so a
// record without sound (a test's, the text export's) needs no object of its own.
class FMenuSoundService
{
  public:
    virtual ~FMenuSoundService() = default;
    // The driver's system effect n (its low byte) of the program's sound set.
    virtual void PlayEffect(std::uint32_t effect) { static_cast<void>(effect); }
    virtual void Pause() {}
    virtual void Resume() {}
    // 0, 1 or 2.
    virtual std::uint8_t GetOutputMode() { return 0; }
    virtual void SetOutputMode(std::uint8_t mode) { static_cast<void>(mode); }
};

// Whether disc 0 or 1 can be read now.
class IMenuDiscChecker
{
  public:
    virtual ~IMenuDiscChecker() = default;
    virtual bool IsDiscAvailable(std::int32_t disc) = 0;
};

// The asset jobs' progress: whether a job runs, the running job's code and a number that changes with
// the progress.
struct FMenuAssetProgress
{
    std::uint8_t Running = 0;
    std::uint8_t JobCode = 0;
    std::uint64_t ChangeNumber = 0;

    friend bool operator==(const FMenuAssetProgress&, const FMenuAssetProgress&) = default;
};

// The shell's asset jobs (texture capture, pack building) that the Assets page starts and follows.
class IMenuAssetJobs
{
  public:
    virtual ~IMenuAssetJobs() = default;
    virtual FMenuAssetProgress GetProgress() = 0;
    // Whether the job of that code started.
    virtual bool Start(std::uint8_t jobCode) = 0;
    virtual void Cancel() = 0;
};

// The disc import job's state bytes.
namespace DiscImportState
{
inline constexpr std::uint8_t Picking = 1;
inline constexpr std::uint8_t Copying = 2;
inline constexpr std::uint8_t WrongDisc = 3;
inline constexpr std::uint8_t Failed = 5;
} // namespace DiscImportState

struct FDiscImportStatus
{
    std::uint8_t State = 0; // DiscImportState, anything else stopped
    std::uint64_t BytesDone = 0;
    std::uint64_t BytesTotal = 0;
    std::uint64_t ChangeNumber = 0; // moves with the progress
    std::string Title;              // texts the menus do not read
    std::string Detail;
};

// The shell's job that copies a disc image the player picks into the games folder.
class IDiscImportJob
{
  public:
    virtual ~IDiscImportJob() = default;
    // Whether the job started (the player then picks the image).
    virtual bool Start(std::int32_t mode, std::wstring_view path) = 0;
    virtual void GetStatus(FDiscImportStatus& status) = 0;
};

// The Options host: what the menus ask of the console's settings and of the shell.
class IOptionsHost
{
  public:
    virtual ~IOptionsHost() = default;
    // The settings the game runs with.
    virtual const FGameSettings& GetSettings() = 0;
    // Takes the edited settings: they become the ones the game runs with at once.
    virtual void ApplySettings(const FGameSettings& settings) = 0;
    // Hands the settings the game runs with to the shell's settings store, with the caller's two values.
    virtual void StoreSettings(std::int32_t first, std::int32_t second) = 0;
    // The shell's asset-job progress; an empty record when it tells none.
    virtual FMenuAssetProgress GetAssetProgress() = 0;
    // None when the shell runs no asset jobs.
    virtual IMenuAssetJobs* GetAssetJobs() = 0;
    virtual IDiscImportJob* GetDiscImportJob() = 0;
    // The shell's expansions, then one for each Disc 2 expansion pack of the story packs.
    virtual std::vector<FMenuExpansion> ListExpansions() = 0;
    // Whether the example mods can be put into the "Mods" folder, and doing so (the byte asks to replace
    // what is there); the answer 2 when they cannot.
    virtual bool HasExampleMods() = 0;
    virtual std::uint8_t RunExampleMods(std::uint8_t replace) = 0;
    // What the sources give, five flags: the English voices, the undubbed voices, the fan build's
    // subtitles, those subtitles as the automatic choice, the English discs' movie subtitles.
    virtual std::array<std::uint8_t, 5> GetDiscState() = 0;
};

// The settings flags that the menus copy as their fix switches (flags 23 to 36 of the fix settings).
namespace MenuFixFlags
{
inline constexpr std::int32_t First = 23;
inline constexpr std::int32_t Count = 14;
inline constexpr std::int32_t AgilityShownCapped = 25;  // "fix.menu_agility_shown_capped"
inline constexpr std::int32_t DeathblowBarWhole = 26;   // "fix.menu_deathblow_bar_whole"
inline constexpr std::int32_t AmmunitionKept = 27;      // "fix.menu_ammunition_kept"
inline constexpr std::int32_t EtherHealsAsBattle = 28;  // "fix.menu_ether_heals_as_battle"
inline constexpr std::int32_t GearRepairOwnGear = 29;   // "fix.menu_gear_repair_own_gear"
inline constexpr std::int32_t NamesKeepTrailingS = 30;  // "fix.menu_names_keep_trailing_s"
inline constexpr std::int32_t MemberChangeSaysEp = 31;  // "fix.member_change_says_ep"
inline constexpr std::int32_t ShopPointerBeside = 32;   // "fix.shop_pointer_beside_words"
inline constexpr std::int32_t GearShopPartsAsMenu = 33; // "fix.gear_shop_parts_as_menu"
inline constexpr std::int32_t ShopSaleRecomputes = 34;  // "fix.shop_sale_recomputes_equipment"
inline constexpr std::int32_t GearShopFieldPace = 36;   // "fix.gear_shop_model_field_pace"
} // namespace MenuFixFlags

struct FMenuServices
{
    const FIso9660* Disc = nullptr;
    const FDiscFileIndex* FileIndex = nullptr;
    const FMenuData* MenuData = nullptr;
    // The game-state record the menus read and replace (none: a menu without a game, the text export's).
    FGameRecord* GameState = nullptr;
    std::uint32_t* RandomSeed = nullptr; // the console's random generator
    FPadQueue* PadQueue = nullptr;
    FPlayTime* PlayTime = nullptr; // the clock kept beside the record's tick counter
    FMenuSoundService* SoundService = nullptr;
    const FMesFont* Font = nullptr;
    const FMessageTableSet* MessageTables = nullptr;
    FStateTextView* TextState = nullptr;
    // The pad ports' order, as the field has it too.
    std::array<std::uint8_t, 8> PortOrder{1, 0, 3, 2, 4, 5, 6, 7};
    std::uint8_t TextSpeed = 0;   // "game.text_speed"
    std::uint8_t AutoAdvance = 0; // the menus' text never advances by itself
    std::array<std::uint64_t, 2> ConsoleValues{};
    std::int32_t DiscNumber = 1; // the running disc, 1 or 2
    FProgramRequest* ProgramRequest = nullptr;
    IConsoleService* ShellService = nullptr;
    // The shell's gear light record: the gear shop writes the light matrix of its lit gear into it (none
    // when the shell keeps no such record).
    FFixedTransform* GearLight = nullptr;
    // Fix flags 23 to 36, each a byte (1 on).
    std::array<std::uint8_t, MenuFixFlags::Count> FixFlags = []
    {
        std::array<std::uint8_t, MenuFixFlags::Count> flags{};
        flags.fill(1);
        return flags;
    }();
    IOptionsHost* OptionsService = nullptr; // none when the shell keeps no settings store
    IKeyListener* KeyListener = nullptr;    // the Controls page's key capture; none on the same condition
    IMenuDiscChecker* DiscChecker = nullptr;
    FSaveStore* SaveStore = nullptr;
    // Set to 1 by the Menu program: the Member Change may use the stored party order; the Save/Load
    // choice rows.
    std::uint8_t PartyOrderOption = 0;
    std::uint8_t ProgramFlag = 0;
    std::uint8_t FontMode = 0;     // consulted by the menu text drawing
    std::uint8_t StoryChanges = 0; // the story documents change something
    // Called by the main Menu's command 10.
    std::function<void()> Hook;
    // The enabled Disc 2 expansion; none when the story documents change nothing.
    std::function<std::optional<FMenuExpansion>()> ExpansionInfo;
    // Whether that Disc 2 expansion is there and turned on.
    std::function<bool(std::string_view)> HasExpansion;
    // A notice title and detail for the shell's notice.
    std::function<void(std::string_view, std::string_view)> PostNotice;

    // Fix flag 23 to 36 as a byte; 0 for other flags.
    std::uint8_t Fix(std::int32_t flag) const noexcept
    {
        const std::int32_t at = flag - MenuFixFlags::First;
        return at >= 0 && at < MenuFixFlags::Count ? FixFlags[static_cast<std::size_t>(at)] : 0;
    }
};

} // namespace Varnoth
