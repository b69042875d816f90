/*
 * Runs a menu as one of the console's programs. The factory loads the menu files, turns the
 * console's request into the menu host's own form and builds the program, whose constructor hands
 * the host a bundle of services over the console's state, sound, disc and settings. Each frame
 * then brings copied settings up to date, feeds the pad samples to the console and steps the host
 * once, and the status is worked out from the host's result. Those services hold addresses inside
 * the program, the factory and the console, so the program has to stay where it was made, and the
 * factory and the console have to outlive it.
 */
#include "core/programs/MenuGameProgram.h"

#include "core/kernel/ConsoleContext.h"
#include "core/settings/GameSettings.h"
#include "core/sound/GameSoundSession.h"
#include "core/sound/ResidentSoundBanks.h"
#include "core/sound/SoundDriver.h"
#include "core/sound/SoundDriverHost.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Varnoth
{

namespace
{

// The Member Change is the one menu whose request tells whether the player's button opened it.
constexpr std::uint8_t PlayersButtonMenuMode = 1;
constexpr std::int32_t PartyFlagBytes = 3;
constexpr std::uint8_t NoExampleMods = 2;

std::uint8_t TruthByte(bool value) noexcept
{
    return value ? 1 : 0;
}

// The menus' fix switches: flags 23 to 36 of the settings.
std::array<std::uint8_t, MenuFixFlags::Count> MenuFixFlagsOf(const FGameSettings& settings) noexcept
{
    std::array<std::uint8_t, MenuFixFlags::Count> flags{};
    // Slot n of the result is settings flag First + n, so with the range above slot 0 is flag 23
    // and slot 13 is flag 36.
    std::copy_n(settings.Fix.Flags.begin() + MenuFixFlags::First, flags.size(), flags.begin());
    return flags;
}

// The message text source, when the story packs are there to ask about it.
const IStoryContent* StoryTextSource(const FConsoleContext& context)
{
    // An answer other than null also proves that StoryPacks is set; the callers rely on this and
    // use StoryPacks without a test of their own.
    return context.StoryPacks != nullptr ? context.GetDiscText() : nullptr;
}

} // namespace

// --- The factory
// --------------------------------------------------------------------------------------------

FMenuRequest MakeMenuHostRequest(const FMenuProgramRequest& request, const FGameState& state) noexcept
{
    FMenuRequest menu;
    menu.Kind = request.Mode;
    menu.ArgumentA = request.Parameter;
    menu.ArgumentB = request.WorldMap;
    menu.RequestFlag = TruthByte(request.Mode == PlayersButtonMenuMode && request.ByPlayerButton != 0);
    // The party flag is looked at only when the player's button opened the Member Change; any
    // other request keeps the default. One non-zero byte among the first three is enough: 0, 0, 4
    // gives 1.
    if (menu.RequestFlag != 0)
        for (std::int32_t n = 0; n < PartyFlagBytes; ++n)
            if (GetStateFlagByte(state, n) != 0)
                menu.PartyFlag = 1;
    return menu;
}

TResult<std::unique_ptr<IGameProgram>> FMenuProgramFactory::Create(FConsoleContext& context,
                                                                   const FMenuProgramRequest& request)
{
    // This test has to come before the load, which dereferences the boot disc and its index.
    if (!context.Boot.Given())
        return MakeError("the Menu program has no disc to read its files from");
    TResult<FMenuData> data = LoadMenuData(*context.Boot.Disc, *context.Boot.Index, *Executable);
    if (!data)
        return std::move(data).Error();
    const FMenuRequest hostRequest = MakeMenuHostRequest(request, context.Record.State);
    return std::unique_ptr<IGameProgram>(
        std::make_unique<FMenuGameProgram>(*this, context, std::move(*data), hostRequest));
}

// --- The settings-and-shell interface
// -------------------------------------------------------------------------

const FGameSettings& FMenuConsoleServices::GetSettings()
{
    return Context->Settings;
}

void FMenuConsoleServices::ApplySettings(const FGameSettings& settings)
{
    Context->ApplySettings(settings);
    if (Factory->SettingsChanged)
        Factory->SettingsChanged(settings);
}

// What is stored is the console's current settings and not a value from the caller, so a change
// has to reach the console through ApplySettings first. Without a store callback the call does
// nothing.
void FMenuConsoleServices::StoreSettings(std::int32_t first, std::int32_t second)
{
    if (Factory->StoreSettings)
        Factory->StoreSettings(Context->Settings, first, second);
}

FMenuAssetProgress FMenuConsoleServices::GetAssetProgress()
{
    return Factory->AssetProgress ? Factory->AssetProgress() : FMenuAssetProgress{};
}

IMenuAssetJobs* FMenuConsoleServices::GetAssetJobs()
{
    return Factory->AssetJobs;
}

IDiscImportJob* FMenuConsoleServices::GetDiscImportJob()
{
    return Factory->DiscImportJob;
}

// The factory's entries come first and the story packs' follow in their own order. Null packs are
// skipped, but duplicates are not removed, so an expansion known to both sources is listed twice.
std::vector<FMenuExpansion> FMenuConsoleServices::ListExpansions()
{
    std::vector<FMenuExpansion> list;
    if (Factory->ListExpansions)
        list = Factory->ListExpansions();
    if (const IStoryPacks* packs = Context->StoryPacks)
        for (const IStoryContent* pack : packs->ListExpansions())
            if (pack != nullptr)
                list.push_back(pack->DescribeExpansion());
    return list;
}

bool FMenuConsoleServices::HasExampleMods()
{
    return static_cast<bool>(Factory->RunExampleMods);
}

// The answer is 2 when the factory has no runner, the same case in which HasExampleMods answers
// false.
std::uint8_t FMenuConsoleServices::RunExampleMods(std::uint8_t replace)
{
    return Factory->RunExampleMods ? Factory->RunExampleMods(replace) : NoExampleMods;
}

std::array<std::uint8_t, 5> FMenuConsoleServices::GetDiscState()
{
    const FSourceDescription sources = Context->DescribeSources();
    // The menu tells these five apart by position alone, so the order must stay. With only the USA
    // voices and the fan subtitles present the answer is 1, 0, 1, 0, 0.
    return {TruthByte(sources.UsaVoices), TruthByte(sources.UndubVoices), TruthByte(sources.FanSubtitles),
            TruthByte(sources.FanSubtitlesChosen), TruthByte(sources.UsaSubtitles)};
}

// --- The sounds
// -------------------------------------------------------------------------------------------------

void FMenuSound::PlayEffect(std::uint32_t effect)
{
    if (Host == nullptr)
        return;
    // The set's id is cut to 16 bits so that a negative one cannot spread its sign over the upper
    // half. The set goes in the high half and the effect's low byte in the low half: set 3 with
    // effect 0x105 gives 0x00030005. Without an effect set the high half is 0.
    const std::uint32_t set = EffectSet != nullptr ? static_cast<std::uint16_t>(EffectSet->SetId) : 0;
    const std::uint32_t id = set << 16 | (effect & 0xFF);
    // The lock lasts until the function returns, so the driver is touched only while it is held;
    // the other calls below follow the same pattern.
    FSoundDriverLock lock = Host->Lock();
    lock.Driver().PlaySystemEffect(static_cast<std::int32_t>(id));
}

void FMenuSound::Pause()
{
    if (Host == nullptr)
        return;
    FSoundDriverLock lock = Host->Lock();
    lock.Driver().Pause();
}

void FMenuSound::Resume()
{
    if (Host == nullptr)
        return;
    FSoundDriverLock lock = Host->Lock();
    lock.Driver().Resume();
}

std::uint8_t FMenuSound::GetOutputMode()
{
    // Without a sound host the answer is 0, which a caller cannot tell from a driver whose mode is
    // 0.
    if (Host == nullptr)
        return 0;
    FSoundDriverLock lock = Host->Lock();
    return static_cast<std::uint8_t>(lock.Driver().GetOutputMode());
}

void FMenuSound::SetOutputMode(std::uint8_t mode)
{
    if (Host == nullptr)
        return;
    FSoundDriverLock lock = Host->Lock();
    lock.Driver().SetOutputMode(mode);
}

// --- The disc check
// -------------------------------------------------------------------------------------------

bool FMenuDiscCheck::IsDiscAvailable(std::int32_t disc)
{
    return Context->HasDisc(disc);
}

// --- The program
// ----------------------------------------------------------------------------------------------

namespace
{

FSoundDriverHost* SoundHostOf(const FConsoleContext& context) noexcept
{
    // The pointer is borrowed from the sound session, which must outlive the menu's sound object.
    return context.SoundSession != nullptr ? context.SoundSession->Host().get() : nullptr;
}

const FSoundSequence* EffectSetOf(const FConsoleContext& context) noexcept
{
    return context.SoundSession != nullptr ? &context.SoundSession->ResidentBanks().EffectSet : nullptr;
}

} // namespace

// Services() runs while MenuHost is being initialised and already reads Factory and Context, so
// the class must declare those two before MenuHost; members are initialised in the order of their
// declaration.
FMenuGameProgram::FMenuGameProgram(FMenuProgramFactory& factory, FConsoleContext& context, FMenuData data,
                                   const FMenuRequest& request)
    : Factory(&factory), Context(&context), MenuData(std::move(data)), ConsoleServices(factory, context),
      Sound(SoundHostOf(context), EffectSetOf(context)), DiscCheck(context),
      SettingsChangesSeen(context.SettingsChanges), MenuHost(Services(), request, factory.Kinds)
{
    factory.CurrentHost = &MenuHost;
}

FMenuGameProgram::~FMenuGameProgram()
{
    // A program made later by the same factory may have put its own host here, and that entry must
    // survive this one's end, so it is cleared only when it is still ours.
    if (Factory->CurrentHost == &MenuHost)
        Factory->CurrentHost = nullptr;
}

// Most entries are borrowed addresses through which the menu sees live console state. The text
// speed and the fix flags are copies, which is why RefreshMenuSettings writes them again after a
// change.
FMenuServices FMenuGameProgram::Services()
{
    FConsoleContext& context = *Context;
    const FGameSettings& settings = context.Settings;
    FMenuServices services;
    services.Disc = context.Boot.Disc;
    services.FileIndex = context.Boot.Index;
    services.MenuData = &MenuData;
    services.GameState = &context.Record;
    services.RandomSeed = &context.RandomState;
    services.PadQueue = &context.PadQueue;
    services.PlayTime = &context.PlayTime;
    services.SoundService = &Sound;
    services.Font = &context.Font;
    services.MessageTables = &context.Font.NameTables();
    services.TextState = &context.TextView;
    services.TextSpeed = settings.TextSpeed;
    // The request counts discs from 0 and the menu from 1, so index 0 becomes disc 1.
    services.DiscNumber = context.Request.DiscIndex + 1;
    services.ProgramRequest = &context.Request;
    services.ShellService = context.Services[1];
    services.FixFlags = MenuFixFlagsOf(settings);
    // Without a way to store settings the menu gets neither the options service nor the key
    // listener, even when the factory has a listener.
    const bool settingsStore = static_cast<bool>(Factory->StoreSettings);
    services.OptionsService = settingsStore ? &ConsoleServices : nullptr;
    services.KeyListener = settingsStore ? Factory->KeyListener : nullptr;
    services.DiscChecker = &DiscCheck;
    services.Hook = Factory->MenuHook;
    services.PartyOrderOption = 1;
    services.ProgramFlag = 1;
    const IStoryContent* source = StoryTextSource(context);
    services.StoryChanges = TruthByte(source != nullptr && context.StoryPacks->HasChanges(*source));
    // The three callbacks capture the console's pointer and look things up when called, so they
    // answer for the state at that moment and not for the one at creation.
    services.ExpansionInfo = [console = Context] { return ChosenExpansion(*console); };
    services.HasExpansion = [console = Context](std::string_view name)
    { return ExpansionHasChanges(*console, name); };
    services.PostNotice = [console = Context](std::string_view first, std::string_view second)
    { StoreExpansionTexts(*console, first, second); };
    services.SaveStore = Factory->SaveStore;
    services.GearLight = Factory->GearLight;
    return services;
}

std::optional<FMenuExpansion> FMenuGameProgram::ChosenExpansion(const FConsoleContext& context)
{
    const IStoryContent* source = StoryTextSource(context);
    if (source == nullptr || !context.StoryPacks->HasChanges(*source))
        return std::nullopt;
    // Changes can be present with no expansion found in the settings. The entry is then still
    // returned, with its four descriptive fields left at their defaults.
    FMenuExpansion chosen;
    if (const IStoryContent* expansion = context.FindSettingsExpansion())
    {
        const FMenuExpansion listed = expansion->DescribeExpansion();
        chosen.Folder = listed.Folder;
        chosen.Name = listed.Name;
        chosen.Author = listed.Author;
        chosen.Version = listed.Version;
    }
    chosen.Playable = 1;
    chosen.Unchanged = 0;
    chosen.OtherDiscFiles = 0;
    return chosen;
}

bool FMenuGameProgram::ExpansionHasChanges(const FConsoleContext& context, std::string_view name)
{
    return context.HasStoryChanges(name);
}

void FMenuGameProgram::StoreExpansionTexts(FConsoleContext& context, std::string_view first,
                                           std::string_view second)
{
    // The views are copied into strings because the text they point at need not last beyond this
    // call.
    context.MenuTexts = {std::string(first), std::string(second)};
}

void FMenuGameProgram::RefreshMenuSettings()
{
    SettingsChangesSeen = Context->SettingsChanges;
    // This is the running menu's own bundle, so the new values take effect without making the host
    // again.
    FMenuServices& services = MenuHost.GetMenu().Services;
    services.TextSpeed = Context->Settings.TextSpeed;
    services.FixFlags = MenuFixFlagsOf(Context->Settings);
}

FOptionalError FMenuGameProgram::Frame(std::span<const FPadSample> samples)
{
    if (Status() != ProgramRunning)
        return MakeError("the Menu program has ended");
    if (Context->SettingsChanges != SettingsChangesSeen)
        RefreshMenuSettings();
    // Every sample goes to the console before the single step below. Two samples mean two pad
    // frames but one menu step, and with none the menu still steps.
    for (const FPadSample& sample : samples)
        Context->StepPadFrame(sample);
    // Only a failure is passed on; the step's bool is not used here, because the end of the menu
    // is read through Status.
    TResult<bool> stepped = MenuHost.Step();
    if (!stepped)
        return std::move(stepped).Error();
    return std::nullopt;
}

std::uint8_t FMenuGameProgram::Status()
{
    if (!MenuHost.IsFinished())
        return ProgramRunning;
    // Adding 1 keeps a menu that finished with result 0 apart from one still running: result 0 is
    // reported as status 1, result 1 as status 2.
    return static_cast<std::uint8_t>(MenuHost.GetResult() + 1);
}

} // namespace Varnoth
