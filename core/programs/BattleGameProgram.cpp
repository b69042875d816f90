// The Battle program host: its creation from the console context, the frame with the battle speed, the
// show's settings and the rules' step, the faults, and the battle's result handed to the request.

#include "core/programs/BattleGameProgram.h"

#include "core/base/Bytes.h"
#include "core/menu/SlotRecords.h"
#include "core/programs/BattleFiles.h"
#include "core/sound/GameSoundSession.h"
#include "core/sound/SoundDriverHost.h"
#include "core/state/GameState.h"

#include <cstddef>
#include <utility>

namespace Varnoth
{

namespace
{

// The settings' fix switches the set-up and the show read, by their place in the settings' flags.
constexpr std::size_t SpriteFramesFlag = 19;
// Start of a run of flags: MakeSetup adds the switch's number, so battle switch i is read from
// flag 37 + i. The ether and event switches work the same way from their own starts.
constexpr std::size_t BattleSwitchesFlag = 37;
constexpr std::size_t EtherSwitchesFlag = 53;
constexpr std::size_t EventSwitchesFlag = 55;
constexpr std::size_t LightingFlags = 57; // four bytes, the lighting word

// The fade of the music that played into a chained battle.
constexpr std::int32_t ChainedFadeVolume = 127;
constexpr std::int32_t ChainedFadeTicks = 60;

// The request's battle origin of a battle the world map asked for.
constexpr std::uint8_t WorldMapOrigin = 1;
// The text mode whose texts come under the context's text name.
constexpr std::uint8_t NamedTextMode = 2;

// The show's fault codes with texts of their own.
constexpr std::uint8_t SpriteActorsStopped = 1;
constexpr std::uint8_t ObjectsStopped = 6;
constexpr std::uint8_t EventMusicStopped = 13;
constexpr std::uint8_t HudStopped = 16;

std::string ProgramName()
{
    return std::string(GetProgramName(BattleProgramCode));
}

// The 16 result bytes' flags and values.
namespace ResultByte
{
// Some bytes are flags that decide whether others are read: Chains covers bytes 1 and 2,
// PlaysMovie covers 4, 5, 6, 8 and 9, and SetsEntry covers 13. TakeResult skips the values whose
// flag is 0.
constexpr std::size_t Code = 0;
constexpr std::size_t NextFormation = 1;
constexpr std::size_t NextKind = 2;
constexpr std::size_t Chains = 3;
constexpr std::size_t MovieRequest = 4;
constexpr std::size_t Movie = 5;
constexpr std::size_t NotSkippable = 6;
// A 16-bit value in bytes 8 and 9, low byte first: 0x2C then 0x01 is frame 300.
constexpr std::size_t EndFrame = 8;
constexpr std::size_t PlaysMovie = 10;
constexpr std::size_t ClearsReturn = 12;
constexpr std::size_t EntryValue = 13;
constexpr std::size_t SetsEntry = 14;
constexpr std::size_t OneShot = 15;
} // namespace ResultByte

// The Japanese releases' battle rules differ in places; every other release plays as the USA release.
std::uint8_t ReleaseByteOf(EDiscIdentity identity) noexcept
{
    return identity == EDiscIdentity::JpnDisc1 || identity == EDiscIdentity::JpnDisc2 ? 1 : 0;
}

// The formation is passed in, not looked up from the request here, because Create has cleared the
// pending battle set by the time it calls this.
FBattleSetup MakeSetup(const FConsoleContext& context, const FEncounterRecord& formation) noexcept
{
    const FProgramRequest& request = context.Request;
    const FGameSettings& settings = context.Settings;
    const auto& flags = settings.Fix.Flags;
    FBattleSetup setup;
    setup.SetFormation(formation);
    setup.SetBattleKind(request.BattleByte);
    setup.SetOpeningByte(request.Resume.WorldMapFlag);
    setup.SetFromHost(1);
    // The setup's own switch counts bound these loops, so raising a count makes its loop read
    // further into the settings' flags.
    for (std::size_t i = 0; i < FBattleSetup::EventSwitchCount; ++i)
        setup.SetEventSwitch(i, flags[EventSwitchesFlag + i]);
    for (std::size_t i = 0; i < FBattleSetup::BattleSwitchCount; ++i)
        setup.SetBattleSwitch(i, flags[BattleSwitchesFlag + i]);
    for (std::size_t i = 0; i < FBattleSetup::EtherSwitchCount; ++i)
        setup.SetEtherSwitch(i, flags[EtherSwitchesFlag + i]);
    setup.SetReleaseByte(ReleaseByteOf(context.Identity));
    setup.SetBalance(0, settings.ExperienceRate);
    setup.SetBalance(1, settings.GoldRate);
    setup.SetBalance(2, settings.Encounters);
    setup.SetBalance(3, settings.ExplorationFastForward);
    setup.SetAutoAdvance(settings.AutoAdvance);
    return setup;
}

// The music that plays into the battle: the world map's song after the world map, else the field's song
// while one is loaded.
FSoundPlayer* BattleMusicOf(const FConsoleContext& context, FGameSoundSession& session)
{
    if (context.Request.BattleOrigin == WorldMapOrigin)
        return session.WorldMapSound().CurrentSong();
    // The lock is held until the return, so Loaded and Playing are read under the same lock. Null
    // means that no field song is loaded.
    const FSoundDriverLock lock = session.Host()->Lock();
    const FFieldSongPlayer& songs = session.FieldSongPlayer();
    return songs.Loaded ? songs.Playing : nullptr;
}

// Most links are addresses inside the context and the battle files, so the rules work on the live
// game state, random seed and pad queue. Both owners, and the show, must outlive the rules.
FBattleRulesLinks MakeRulesLinks(FConsoleContext& context, const FBattleFiles& files,
                                 const FDiscSources& disc, IBattleShow& show)
{
    FBattleRulesLinks links;
    links.Disc = disc.Disc;
    links.FileIndex = disc.Index;
    links.GameState = &context.Record.State;
    links.ScriptWords = &context.Record.ScriptWords;
    links.HostBlock = &context;
    links.RandomSeed = &context.RandomState;
    links.PadButtons = &context.PadQueue.Port1.PreviousHeld;
    links.PadQueue = &context.PadQueue;
    links.PlayTime = &context.PlayTime;
    links.PortOnePresent = &context.PortOnePresent;
    links.Show = &show;
    links.BattleData = &files.BattleData;
    links.ProgramTables = &files.ProgramTables;
    links.GrowthTable = &files.GrowthTable;
    links.EventsArchive = &files.EventsArchive;
    links.ArctangentTable = &context.ArctangentTable;
    // Passed as a value, unlike the pointers around it, so it keeps the text mode the record had
    // when the battle was created.
    links.NamedText = context.Record.TextMode == NamedTextMode ? 1 : 0;
    links.CharacterOptions = &context.Record.TextCodeOptions;
    links.PartyOrder = &context.Record.PartyOrder;
    return links;
}

} // namespace

// Apart from the three pointers passed in, the links point into files, which must therefore stay
// in place while the show uses them. The two optional sources become null when they were not set.
FBattleShowLinks MakeBattleShowLinks(const FBattleFiles& files, const FIso9660* disc,
                                     const FDiscFileIndex* index,
                                     const FArctangentTable* arctangentTable) noexcept
{
    FBattleShowLinks links;
    links.Disc = disc;
    links.FileIndex = index;
    links.ArctangentTable = arctangentTable;
    links.SpriteFiles = files.SpriteFiles ? &*files.SpriteFiles : nullptr;
    links.HudSheet = &files.HudSheet;
    links.GearFiles = files.GearFiles ? &*files.GearFiles : nullptr;
    links.EventProgram = &files.EventProgram;
    links.StartSounds = &files.StartSounds;
    links.MarkerModel = &files.MarkerModel;
    return links;
}

// Builds the text from the show's fault code. A sprite or object fault that left no text of its
// own gets a general word instead, so the sentence stays whole.
std::string DescribeShowFault(const FBattleShowFault& fault)
{
    switch (fault.ShowCode)
    {
    case SpriteActorsStopped:
        return "the battle's show stopped at a " +
               (fault.SpriteStop.empty() ? std::string("sprite") : fault.SpriteStop);
    case ObjectsStopped:
        return "the battle's 3D objects stopped: " +
               (fault.ObjectsFault.empty() ? std::string("no reason kept") : fault.ObjectsFault);
    case EventMusicStopped:
        return "the battle's event plays music of its own, which no script of the game does";
    case HudStopped:
        return JoinText("the battle's HUD stopped (its fault ", std::uint32_t{fault.HudCode}, ")");
    default:
        // The detail is added only when there is one: code 9 with the detail "no model" ends in
        // "(its fault 9: no model)", without it in "(its fault 9)".
        return JoinText("the battle's show stopped (its fault ", std::uint32_t{fault.ShowCode},
                        fault.Detail.empty() ? std::string() : ": " + fault.Detail, ")");
    }
}

// Checks the request and the context first, then builds the sound, the show and the rules in that
// order, since the show is linked to the sound and the rules to the show's listener. When a later
// step fails, the host's destructor takes down what was already built.
TResult<std::unique_ptr<FBattleGameProgram>>
FBattleGameProgram::Create(FConsoleContext& context, const FBattlePresentationCreator& creator)
{
    FProgramRequest& request = context.Request;
    if (request.SceneSelect != 0)
        return FError(ProgramName() + "'s scene select, which the debug menu reaches, is not run");

    // A pending set chains battles; without one the resume record's set is fought.
    const bool chained = request.PendingBattleSet != 0;
    // The pending set counts from one so that 0 can mean none, while the resume record's set is
    // the record number itself: pending 5 and resume set 4 both fight record 4.
    const std::int32_t formationNumber =
        chained ? std::int32_t{request.PendingBattleSet} - 1 : std::int32_t{request.Resume.BattleSet};
    // Cleared as soon as it is read. Left in place, it would make ChooseProgramAfterBattle start
    // the Battle program again after a battle that chains to nothing.
    request.PendingBattleSet = 0;
    const FSlotRecordLookup formation = GetSlotRecord(request.Encounters, formationNumber);
    if (!formation.Found)
        return MakeError("the battle's formation ", formationNumber, " is past the kernel's table");
    request.EntryByte = 0;

    // The cast gives null both when no files are loaded and when they are of another kind, so one
    // test covers both cases. The context keeps ownership.
    const auto* files = dynamic_cast<const FBattleFiles*>(context.BattleFiles.get());
    if (files == nullptr)
        return FError(ProgramName() + " needs the game's battle files, which were not loaded");
    if (context.SoundSession == nullptr || context.SoundSession->Host() == nullptr)
        return FError(ProgramName() + " needs the game's sound session, which is not running");
    TResult<FDiscSources> disc = context.GetRequestDiscSources();
    if (!disc)
        return std::move(disc).Error();

    const FBattleSetup setup = MakeSetup(context, formation.Record);
    // From here on an early return runs the destructor, which has to cope with a host whose show
    // or rules are still unset.
    std::unique_ptr<FBattleGameProgram> host(new FBattleGameProgram(context));
    FGameSoundSession& session = *context.SoundSession;
    host->Sound = std::make_unique<FBattleSound>(*session.Host(), session.ResidentBanks(),
                                                 BattleMusicOf(context, session));
    // TakeResult sets this flag at the end of the battle before. Clearing it here makes the fade
    // happen for one chained battle and not for those after it.
    if (chained && request.OneShotBattle != 0)
    {
        request.OneShotBattle = 0;
        host->Sound->FadeSequenceVolume(ChainedFadeVolume, ChainedFadeTicks);
    }

    // The links live in the host because the presentation is given their address, and a local
    // would be gone once Create returns.
    FBattleHudLinks& hud = host->HudLinks;
    hud.Font = &context.Font;
    hud.PadQueue = &context.PadQueue;
    hud.TextSpeed = context.Settings.TextSpeed;

    if (!creator)
        return FError(ProgramName() + " has no show to play the battle with");
    FBattlePresentationLinks links;
    links.Show = MakeBattleShowLinks(*files, disc->Disc, disc->Index, &context.ArctangentTable);
    links.Sound = host->Sound.get();
    links.Hud = &hud;
    links.HudData = &files->HudData;
    // The HUD's start record: the request's battle start word and bytes, 1, the pad's first byte.
    links.HudStart = {request.BattleStart[0],
                      request.BattleStart[1],
                      request.BattleStart[2],
                      request.BattleStart[3],
                      1,
                      static_cast<std::uint8_t>(context.PadQueue.Port1.PreviousHeld)};
    links.HostBlock = &context;
    TResult<std::unique_ptr<IBattlePresentation>> presentation = creator(links);
    if (!presentation)
        return std::move(presentation).Error();
    // A creator can succeed and still return null; that is reported like a missing creator, before
    // anything uses the pointer.
    if (*presentation == nullptr)
        return FError(ProgramName() + " has no show to play the battle with");
    host->Presentation = std::move(*presentation);
    // The frame settings and the camera reach the show before the rules are created with its
    // listener.
    host->WriteFrameSettings();
    // The camera passes between programs through the request: it is taken from there here, and
    // Frame writes it back after each step.
    host->Presentation->SetSharedCamera(request.Camera);

    TResult<std::unique_ptr<FBattleRules>> rules =
        FBattleRules::Create(setup, MakeRulesLinks(context, *files, *disc, host->Presentation->Listener()));
    if (!rules)
        return std::move(rules).Error();
    host->Rules = std::move(*rules);

    // Creating the rules can succeed and still leave an error kept by the sound or a fault code in
    // the rules' state. Both are checked here, so the creation fails instead of the first frame.
    if (std::optional<std::string> error = host->Sound->TakeError())
        return FError(std::move(*error));
    if (host->Rules->State.FaultCode != 0)
        return FError(host->DescribeRulesFault());
    return host;
}

// Takes down in the reverse order of creation: the rules hold the show's listener, and the show
// holds links to the sound and the HUD links. The show may be missing if Create failed early.
FBattleGameProgram::~FBattleGameProgram()
{
    Rules.reset();
    if (Presentation)
    {
        Presentation->ReleaseHud();
        Presentation.reset();
    }
    Sound.reset();
}

// Answers one vertical blank while there are no rules to ask.
std::int32_t FBattleGameProgram::GetFrameVBlanks()
{
    return Rules ? static_cast<std::int32_t>(Rules->GetFrameVBlanks()) : 1;
}

bool FBattleGameProgram::AreBattleRulesRunning() const
{
    return Rules && Rules->IsRunning();
}

FBattleHudDrawList FBattleGameProgram::GetHudDrawList() const
{
    return Presentation ? Presentation->HudDrawList() : FBattleHudDrawList{};
}

// When the rules stopped because the show did, their own code says little, so the text comes from
// the show's fault. Other codes are given as a number.
std::string FBattleGameProgram::DescribeRulesFault() const
{
    const std::uint8_t code = Rules ? Rules->State.FaultCode : 0;
    if (code == static_cast<std::uint8_t>(EBattleFault::ShowStopped) && Presentation)
        return DescribeShowFault(Presentation->Fault());
    return JoinText("the battle's rules stopped (their fault ", std::uint32_t{code}, ")");
}

// Called at creation and again in each running frame, so a setting changed during the battle
// reaches the show with the next frame. The presentation must exist.
void FBattleGameProgram::WriteFrameSettings()
{
    const FGameSettings& settings = Context->Settings;
    // Joins flags 57 to 60 into one word, lowest byte first: 1, 2, 0, 0 gives 0x201.
    const std::uint32_t lighting = LoadU32Le(&settings.Fix.Flags[LightingFlags]);
    Presentation->SetFrameSettings(settings.Culling, lighting, settings.Fix.Flags[SpriteFramesFlag]);
}

// Feeds in the pad samples, steps the rules once however many samples there were, and then looks
// at how the step ended. Once the status has left ProgramRunning, a further call is an error.
FOptionalError FBattleGameProgram::Frame(std::span<const FPadSample> samples)
{
    if (StatusValue != ProgramRunning)
        return FError(ProgramName() + " has ended");

    FConsoleContext& context = *Context;
    for (const FPadSample& sample : samples)
    {
        context.StepPadFrame(sample);
        // The old buttons must be kept before the sample replaces them, or the comparison below
        // would find no new press.
        const std::uint16_t previous = PreviousSample.Buttons;
        PreviousSample = sample;
        // Samples are remembered even while the rules are not running, so a button already held
        // when they start does not count as a press.
        if (Rules->IsRunning())
        {
            // Keeps the buttons that are down now and were up before: 0x0010 followed by 0x0030
            // gives 0x0020. Holding a button therefore changes the battle speed once, not with
            // each sample.
            const auto pressed = static_cast<std::uint16_t>(sample.Buttons & ~previous);
            context.Settings.BattleSpeed = StepChoiceIndex(context.Settings.BattleSpeed, pressed);
        }
    }

    WriteFrameSettings();
    Rules->Step();
    context.Request.Camera = Presentation->SharedCamera();

    // The order of these checks decides what is reported when several apply: a sound error comes
    // before a stop request, and a stop request before a rules fault. A stop ends the program
    // without handing over a result.
    if (std::optional<std::string> error = Sound->TakeError())
        return FError(std::move(*error));
    if (Rules->StopRequested != 0)
    {
        StatusValue = ProgramStop;
        return std::nullopt;
    }
    if (Rules->State.FaultCode != 0)
        return FError(DescribeRulesFault());
    // The result is taken only in the final phase, and only once, since the finished status turns
    // later calls away.
    if (Rules->Phase == FBattleRules::FinalPhase)
    {
        TakeResult();
        StatusValue = ProgramFinished;
    }
    return std::nullopt;
}

// Copies the rules' result into the request one flagged group at a time; fields whose flag is 0
// keep their earlier values. The program choice comes last because it reads the pending set stored
// here.
void FBattleGameProgram::TakeResult()
{
    namespace R = ResultByte;
    FProgramRequest& request = Context->Request;
    const std::array<std::uint8_t, 16>& result = Rules->Result;
    if (result[R::Chains] != 0)
    {
        // Stored as it comes, counting from one: 5 makes the next Create fight record 4, while 0
        // would read as no pending set.
        request.PendingBattleSet = result[R::NextFormation];
        request.BattleByte = result[R::NextKind];
    }
    if (result[R::PlaysMovie] != 0)
    {
        request.Movie.Request = result[R::MovieRequest];
        request.Movie.Movie = result[R::Movie];
        request.Movie.FollowingProgram = 1;
        request.Movie.NotSkippable = result[R::NotSkippable];
        request.Movie.EndFrame = LoadU16Le(&result[R::EndFrame]);
    }
    if (result[R::ClearsReturn] != 0)
        request.FirstFieldReturn = 0;
    // Only the value 1 sets the entry byte; any other, such as 2, writes 0. Without the flag it
    // keeps the 0 that Create gave it.
    if (result[R::SetsEntry] != 0)
        request.EntryByte = result[R::EntryValue] == 1 ? 1 : 0;
    if (result[R::OneShot] != 0)
        request.OneShotBattle = 1;

    // The choice takes just the code and the movie flag. A won battle (1) with a set pending and
    // no movie goes to program 2; with a movie it goes to program 6, and the set stays pending.
    const std::array<std::uint8_t, 2> choice{result[R::Code], result[R::PlaysMovie]};
    FGameState& state = Context->Record.State;
    ChooseProgramAfterBattle(request, choice, state);
}

FProgramCreator MakeBattleProgramCreator(FBattlePresentationCreator creator)
{
    // The presentation creator is moved into the lambda and lent to Create by reference, so the
    // same one serves each battle the returned creator starts.
    return [creator = std::move(creator)](FConsoleContext& context) -> TResult<std::unique_ptr<IGameProgram>>
    {
        TResult<std::unique_ptr<FBattleGameProgram>> program = FBattleGameProgram::Create(context, creator);
        if (!program)
            return std::move(program).Error();
        return std::unique_ptr<IGameProgram>(std::move(*program));
    };
}

} // namespace Varnoth
