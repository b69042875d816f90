// The Field program host: its creation, the frame with its notice, sub-program and field steps, the
// frame records, the session's requests, the movies, the clear-save watch and the hand-over to the next
// program.

#include "core/programs/FieldGameProgram.h"

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/disc/DiscFileIndex.h"
#include "core/field/FieldDrawingTables.h"
#include "core/fielddraw/FieldImages.h"
#include "core/kernel/ChapterTitles.h"
#include "core/menu/MemberJoin.h"
#include "core/menu/SlotRecords.h"
#include "core/programs/FieldCapture.h"
#include "core/sound/GameSoundSession.h"
#include "core/state/ClearSaveState.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace Varnoth
{

namespace
{

// The session's request kinds the host takes.
constexpr std::uint8_t BattleRequestKind = 1;
constexpr std::uint8_t ReloadRequestKind = 2;
constexpr std::uint8_t ArenaRequestKind = 3;
constexpr std::uint8_t ProgramRequestKind = 4;
constexpr std::uint8_t MenuRequestKind = 5;
constexpr std::uint8_t MovieRequestKind = 6;
constexpr std::uint8_t StopRequestKind = 7;

// The game state's words the entry sets: the location's angle (shifted down by 9), its parameter, and the
// word every field sets to 1.
constexpr std::int32_t LocationAngleWord = 4;
constexpr std::int32_t LocationParamWord = 1;
constexpr std::int32_t FieldRunningWord = 40;
constexpr std::int32_t StoryProgressWord = 0;
constexpr std::uint16_t LocationAngleShift = 9;

// The resume kinds of the game state: 1 the field comes back from a battle that copies the kept picture;
// 2 the Menu has loaded a game.
constexpr std::uint8_t ResumeFromBattle = 1;
constexpr std::uint8_t ResumeLoadedGame = 2;
// The menu mode after which a loaded game goes on in this field.
constexpr std::uint8_t LoadGameMenuMode = 2;

// A battle's encounter record whose second byte has any of these bits keeps the normal battle speed.
constexpr std::uint8_t NormalSpeedEncounterBits = 0xA0;
constexpr std::uint8_t NormalBattleSpeed = 0;

// The door pause setting is multiplied by this in ApplySettings, so a setting of 3 gives a pause
// of 18 frames.
constexpr std::int64_t DoorPauseFramesPerStep = 6;

// The movie mode whose pictures the host writes into the field's video memory.
constexpr std::uint8_t SceneMovieMode = FieldMovieUploadMode;

// The fresh frame record's values.
constexpr std::int16_t FreshAreaWidth = 320;
constexpr std::int16_t FreshAreaHeight = 224;
constexpr std::int32_t FreshDistance = 320 << 16;
constexpr std::int32_t FreshBlendZoom = 4096;

// The camera's turn limits while the field camera has not given its own.
constexpr float FullTurnMin = -180.0f;
constexpr float FullTurnMax = 180.0f;

// The field's twenty fix switches: the settings' fix flags 0 to 19.
std::array<std::uint8_t, FieldFixFlagCount> FieldFixFlagsOf(const FGameSettings& settings) noexcept
{
    // The settings must hold at least FieldFixFlagCount flags, because the copy's length comes
    // from this array and not from the source.
    std::array<std::uint8_t, FieldFixFlagCount> flags{};
    std::copy_n(settings.Fix.Flags.begin(), flags.size(), flags.begin());
    return flags;
}

std::uint8_t TruthByte(bool value) noexcept
{
    return value ? 1 : 0;
}

// The camera's values in the settings, which a frame that fails after the camera's update gives back.
struct FCameraSettings
{
    float Zoom = 0.0f;
    float Tilt = 0.0f;
    float Turn = 0.0f;
    std::uint8_t YieldsToScenes = 0;
    std::uint8_t SteadyFollow = 0;
};

// The list below fills FCameraSettings by position, so its order must follow the order of the
// struct's fields. PutCameraSettings is the reverse step, and a value added to one has to be added
// to the other or a failed frame would not give it back.
FCameraSettings TakeCameraSettings(const FGameSettings& settings) noexcept
{
    return {settings.CameraZoom, settings.CameraTilt, settings.CameraTurn, settings.CameraYieldsToScenes,
            settings.CameraSteadyFollow};
}

void PutCameraSettings(FGameSettings& settings, const FCameraSettings& camera) noexcept
{
    settings.CameraZoom = camera.Zoom;
    settings.CameraTilt = camera.Tilt;
    settings.CameraTurn = camera.Turn;
    settings.CameraYieldsToScenes = camera.YieldsToScenes;
    settings.CameraSteadyFollow = camera.SteadyFollow;
}

// OpenMenu gives this error in two cases: the context has no menu factory, or the factory succeeds
// but hands back no program.
FError MenuNotRun(const FFieldRequest& request)
{
    return MakeError("the Menu program", " (mode ", std::int32_t{request.MenuMode}, ", parameter ",
                     std::int32_t{request.MenuArgument},
                     request.ByPlayerButton != 0 ? ", the player's button" : "", ") is not run yet");
}

} // namespace

// --- Free functions -------------------------------------------------------------------------------------

FFieldFrameBuffer InitFieldFrameBuffer()
{
    FFieldFrameBuffer frame;
    frame.FrameId = 0;
    frame.Continuous = 0;
    frame.AreaWidth = FreshAreaWidth;
    frame.AreaHeight = FreshAreaHeight;
    frame.Zoom = 1.0f;
    frame.Distance = FreshDistance;
    frame.BlendZoom = FreshBlendZoom;
    return frame;
}

// The matrix is read row by row, three values to a point, and the translation is packed behind it:
// X in the low half of Value64, Y in the high half, Z in Value32.
FFieldHostView HostViewOf(const FFixedTransform& camera) noexcept
{
    FFieldHostView view;
    for (std::size_t row = 0; row < view.Points.size(); ++row)
        view.Points[row] = {camera.Matrix[row * 3], camera.Matrix[row * 3 + 1], camera.Matrix[row * 3 + 2]};
    // Each coordinate becomes unsigned at 32 bits before it is widened. Otherwise a negative X
    // would spread its sign over Y's half: X = -1 with Y = 2 has to give 0x00000002FFFFFFFF.
    view.Value64 = std::uint64_t{static_cast<std::uint32_t>(camera.Translation.X)} |
                   std::uint64_t{static_cast<std::uint32_t>(camera.Translation.Y)} << 32;
    view.Value32 = static_cast<std::uint32_t>(camera.Translation.Z);
    return view;
}

FFieldMoviePlacement FieldMoviePlacementOf(const FFieldMovieRequest& request) noexcept
{
    // The further bytes start at the request's byte 8 (the layout word): the rectangle's four words follow
    // at 10, the size's two at 18.
    const std::uint8_t* bytes = request.FurtherBytes.data();
    FFieldMoviePlacement placement;
    placement.Buffers[0] = {LoadI16Le(bytes + 2), LoadI16Le(bytes + 4)};
    placement.Buffers[1] = {LoadI16Le(bytes + 6), LoadI16Le(bytes + 8)};
    // Further byte 12 is the request's byte 20, the second of the two size words. The first one,
    // at 18, plays no part in the placement.
    placement.HeightLimit = LoadI16Le(bytes + 12);
    return placement;
}

bool FFieldGameProgram::FFrameTexts::AddUniqueString(std::string_view text)
{
    return Console != nullptr && Console->AddUniqueString(text);
}

// --- Creation and destruction ---------------------------------------------------------------------------

FFieldGameProgram::FFieldGameProgram(FConsoleContext& context, const FDiscSources& sources)
    : Context(&context), Sources(sources), PartySprites(*sources.Disc, *sources.Index)
{
    // The camera, the frame texts and the text options keep addresses inside the context, so the
    // context has to outlive this host.
    Camera.Settings = &context.Settings;
    Camera.YawMin = FullTurnMin;
    Camera.YawMax = FullTurnMax;
    Camera.FullCircle = 1;
    FrameTexts.Console = &context;
    TextOptions.Font = &context.Font;
    TextOptions.Tables = &context.Font.NameTables();
    // Looked up here because MakeEnvironment later hands the session the address of this record,
    // or null when the index has none.
    TranslationRecord = GetTranslationFileRecord(*sources.Index);
}

// The order of the steps matters. The drawing comes first, since the session's environment takes
// its raw pointer; the session comes next, since ApplySettings writes into both; and the settings
// go in before EnterField, so that the first map is already entered with them.
TResult<std::unique_ptr<FFieldGameProgram>> FFieldGameProgram::Create(FConsoleContext& context)
{
    TResult<FDiscSources> sources = context.GetRequestDiscSources();
    if (!sources)
        return std::move(sources).Error();
    std::unique_ptr<FFieldGameProgram> program(new FFieldGameProgram(context, *sources));

    // An empty pointer and tables of another type both end as null here and give the same error.
    const auto* tables = dynamic_cast<const FFieldDrawingTables*>(context.FieldDrawingTables.get());
    if (tables == nullptr)
        return MakeError("the Field program has no field drawing tables");
    TResult<std::unique_ptr<FFieldDrawing>> drawing =
        LoadFieldSystemImages(*tables, *sources->Disc, *sources->Index);
    if (!drawing)
        return std::move(drawing).Error();
    // From here on this object must stay the same one: the environment made below keeps its
    // address for the session's whole life.
    program->Drawing = std::move(*drawing);

    program->RegisterEffectSet();
    program->Session = std::make_unique<FFieldSession>(program->MakeEnvironment());

    // A failure from here on destroys the half-made host, which removes the effect set again.
    program->ApplySettings();
    if (FOptionalError error = program->EnterField())
        return std::move(*error);
    // Fills the slots from the scripts of the map just entered, so the roam facts are already
    // right before the first frame.
    program->RefreshActorSlots();
    return program;
}

// The parts are released in a stated order instead of the reverse order of the members. The movie
// and the sub-program go while the session and the drawing still stand. Releasing the effect set
// does nothing when LeaveField has already done it.
FFieldGameProgram::~FFieldGameProgram()
{
    Movie.reset();
    UploadedPicture.reset();
    SubProgram.reset();
    ReleaseEffectSet();
    FrameBuffers = {InitFieldFrameBuffer(), InitFieldFrameBuffer()};
    Notice.reset();
    Drawing.reset();
    Session.reset();
}

// Most of what goes in is an address, either in the context or in this host (party sprites, text
// options, frame texts, archive images), so neither may move or go away before the session. The
// settings are plain copies, which is why ApplySettings writes them again after a change.
FFieldEnvironment FFieldGameProgram::MakeEnvironment()
{
    FConsoleContext& context = *Context;
    const FGameSettings& settings = context.Settings;
    FFieldEnvironment environment;
    environment.DiscSource = Sources.Disc;
    environment.FileIndex = Sources.Index;
    environment.ArctanTable = &context.ArctangentTable;
    environment.GameRecord = &context.Record;
    environment.RandomSeed = &context.RandomState;
    // Without a sound session the four sound links keep the environment's defaults.
    if (FGameSoundSession* sound = context.SoundSession)
    {
        environment.SoundPlayer = &sound->FieldMusic();
        environment.SoundDriver = &sound->FieldSoundLink();
        environment.SoundDriverPart = &sound->FieldSoundLink();
        environment.SoundPause = &sound->FieldSoundLink();
    }
    environment.PartySprites = &PartySprites;
    environment.PadQueue = &context.PadQueue;
    environment.PlayTime = &context.PlayTime;
    environment.Vibration = &context.Vibration;
    environment.TextOptions = &TextOptions;
    environment.PortOrder = {1, 0, 3, 2, 4, 5, 6, 7};
    environment.TextSpeed = settings.TextSpeed;
    environment.AutoAdvance = settings.AutoAdvance;
    environment.FixFlags = FieldFixFlagsOf(settings);
    environment.EncounterSetting = settings.Encounters;
    environment.MapSources = context.StoryPacks;
    environment.Notices = &FrameTexts;
    // The request counts discs from 0 and the session from 1, so index 0 becomes disc 1.
    // SubProgramFrame applies the same rule after a Menu.
    environment.DiscNumber = static_cast<std::uint8_t>(context.Request.DiscIndex + 1);
    environment.WatchedFile = TranslationRecord ? &*TranslationRecord : nullptr;
    environment.Console = &context;
    environment.Drawing = Drawing.get();
    environment.ArchiveImages = &ArchiveImages;
    return environment;
}

void FFieldGameProgram::RegisterEffectSet()
{
    FGameSoundSession* sound = Context->SoundSession;
    if (sound == nullptr)
        return;
    // Marked only when the driver took it: a refused set (another owner's registration of the same id)
    // is never removed by this host.
    FSoundDriverLock lock = sound->Host()->Lock();
    EffectSetRegistered = TruthByte(lock.Driver().AddSequence(sound->ResidentBanks().EffectSet));
}

// May be called more than once. LeaveField calls it at the hand-over and the destructor calls it
// again; the cleared flag makes the second call do nothing, so a set that another owner has
// registered since then is left alone.
void FFieldGameProgram::ReleaseEffectSet()
{
    if (EffectSetRegistered == 0)
        return;
    if (FGameSoundSession* sound = Context->SoundSession)
    {
        FSoundDriverLock lock = sound->Host()->Lock();
        lock.Driver().RemoveSequence(sound->ResidentBanks().EffectSet);
    }
    EffectSetRegistered = 0;
}

// Null when the console runs without a sound session, so each caller tests it and goes on
// silently.
FFieldSongPlayer* FFieldGameProgram::SongPlayer() const noexcept
{
    return Context->SoundSession != nullptr ? &Context->SoundSession->FieldSongPlayer() : nullptr;
}

// --- Settings and entry ---------------------------------------------------------------------------------

void FFieldGameProgram::ApplySettings()
{
    // Runs at creation, and again in the first frame after the context's change counter has moved.
    // It needs both the session and the drawing.
    const FGameSettings& settings = Context->Settings;
    FFieldSession& session = *Session;
    FFieldState& state = session.State;
    session.SetFixFlags(FieldFixFlagsOf(settings));

    // The session keeps them for its next map entry, the running field takes them at once.
    session.AlwaysRun = TruthByte(settings.Controls.AlwaysRun);
    session.AnalogMove = TruthByte(settings.Controls.AnalogMovement);
    session.WalkIntoDoors = TruthByte(settings.Controls.WalkIntoDoors);
    session.PartyChangeAnywhere = settings.PartyChangeAnywhere;
    // The product is formed in 64 bits and then clamped, so an extreme setting ends at the limit
    // of the 32-bit field instead of wrapping round.
    session.DoorPauseFrames = static_cast<std::int32_t>(Clamp<std::int64_t>(
        std::int64_t{settings.Controls.DoorPause} * DoorPauseFramesPerStep,
        std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    session.Environment.TextSpeed = settings.TextSpeed;
    session.Environment.AutoAdvance = settings.AutoAdvance;
    session.Environment.EncounterSetting = settings.Encounters;
    // The session sees these options through the address in its environment, while the field state
    // has a copy of its own that is set further down. Both have to change, or text would follow
    // the old speed in one of the two places.
    TextOptions.TextSpeed = settings.TextSpeed;
    TextOptions.AutoAdvance = settings.AutoAdvance;
    state.AlwaysRun = session.AlwaysRun;
    state.AnalogMove = session.AnalogMove;
    state.WalkIntoDoors = session.WalkIntoDoors;
    state.TextOptions.TextSpeed = settings.TextSpeed;
    state.TextOptions.AutoAdvance = settings.AutoAdvance;
    state.EncounterSetting = settings.Encounters;

    Culling = settings.Culling;
    Drawing->EnableSpriteSlots(settings.DetailedPilots);
    Drawing->EnableGearPerformers(settings.GearModels);
    // Noted last, when everything has been applied. FrameSteps compares for inequality, so several
    // changes between two frames lead to one pass.
    SettingsChangesSeen = Context->SettingsChanges;
}

// Enters the map that the game state names, either afresh or back into the request's resume state.
// The request's return marks are cleared once the session has entered, so an entry that fails
// leaves them as they were.
FOptionalError FFieldGameProgram::EnterField()
{
    FProgramRequest& request = Context->Request;
    FGameState& game = Context->Record.State;
    // The stored word is the angle without its low nine bits: an angle of 1024 becomes 2.
    SetStateWord(game, LocationAngleWord,
                 static_cast<std::uint16_t>(GetLocationAngle(game) >> LocationAngleShift));
    SetStateWord(game, LocationParamWord, GetLocationParam(game));

    std::int32_t song = FieldSongNone;
    // A field that follows an earlier one goes on with the song kept in the location's extra word.
    // A first entry starts with no song and drops any resume kind left in the record, which has to
    // happen before the entry effect below reads it.
    if (request.FieldEntered != 0)
        song = GetLocationExtra(game);
    else
        SetResumeKind(game, 0);
    if (FFieldSongPlayer* player = SongPlayer())
        player->SetSongNumber(song);
    SetStateWord(game, FieldRunningWord, 1);

    const FFieldEntryEffect effect{TruthByte(GetResumeKind(game) == ResumeFromBattle), request.EntryByte, 1};
    const std::uint32_t map = GetLocationMap(game);
    // Any count other than 0 means a return. LeaveField raises it for an arena visit and for a
    // battle with Flag3 set, and clears it when another program takes over, so after that the map
    // is entered afresh.
    FOptionalError entered =
        request.FirstFieldReturn != 0
            ? Session->ReturnToSavedState(map, request.Resume, effect, request.FromSaveState != 0)
            : Session->Enter(map, &request.Resume, effect);
    if (entered)
        return entered;
    request.FromSaveState = 0;

    // Cleared so that the next entry does not go back to the same saved state again.
    request.FirstFieldReturn = 0;
    request.SecondFieldReturn = 0;
    // Needs the session's map, so it cannot come before the entry.
    if (FOptionalError error = BuildFieldScenery(*Drawing, *Session))
        return error;
    // Set after every step that can fail. From now on an entry takes its song from the location.
    request.FieldEntered = 1;
    // Marks this entry as seen, so the first StepField does not take it for a change of map.
    EntryCountSeen = Session->EntryCount;
    StoreEncounterTable();
    return std::nullopt;
}

void FFieldGameProgram::StoreEncounterTable()
{
    // LeaveField later looks up a battle's record in this table, so it has to belong to the map in
    // use. It is emptied first: data shorter than the table leaves zeros behind it, longer data is
    // cut, and without a map the whole table stays zero.
    FEncounterTable& table = Context->Request.Encounters;
    table = {};
    if (Session->Map == nullptr)
        return;
    const FBytes& data = Session->Map->EncounterData;
    const std::size_t bytes = std::min(data.size(), EncounterRecordCount * EncounterRecordBytes);
    // The division picks the record and the remainder the place in it: byte EncounterRecordBytes +
    // 2 of the data goes to record 1, place 2.
    for (std::size_t at = 0; at < bytes; ++at)
        table[at / EncounterRecordBytes][at % EncounterRecordBytes] = data[at];
}

// --- The frame ------------------------------------------------------------------------------------------

std::int32_t FFieldGameProgram::GetFrameVBlanks()
{
    // The order of these tests is that of FrameSteps (notice, sub-program, field), so the frame's
    // length belongs to the part that will run in it.
    if (Notice)
        return 1;
    if (SubProgram)
        return SubProgram->GetFrameVBlanks();
    return Session->FrameLengthInVblanks();
}

FOptionalError FFieldGameProgram::Frame(std::span<const FPadSample> samples)
{
    if (StatusValue != ProgramRunning)
        return MakeError("the Field program", " has ended");
    // The result is held back while the slots are refreshed, so the roam facts fit the session's
    // scripts after a failed frame as well.
    FOptionalError result = FrameSteps(samples);
    RefreshActorSlots();
    return result;
}

// One of three things runs in a frame: the notice, the sub-program or the field. The field stands
// still under the first two, and its requests are looked at after the part that ran has finished
// with the frame.
FOptionalError FFieldGameProgram::FrameSteps(std::span<const FPadSample> samples)
{
    // Comes before the branches, so a change made while a notice or the Menu is up reaches the
    // session at once.
    if (Context->SettingsChanges != SettingsChangesSeen)
        ApplySettings();

    if (Notice)
    {
        // One sample is enough for the notice, and the others of this frame are dropped. With no
        // samples the pad queue is not stepped and the notice sees the buttons held before.
        if (!samples.empty())
            Context->StepPadFrame(samples.front());
        Notice->Step(Context->PadQueue.Port1.PreviousHeld);
        if (std::int64_t{Notice->Count} < std::int64_t{Notice->FadeStart} + NoticeEndAfterFadeStart)
            return std::nullopt;
        // The frame that raised the notice returned before it looked at the field's request, so
        // that request is taken now.
        Notice.reset();
        return TakeFieldRequest();
    }

    if (SubProgram)
        return SubProgramFrame(samples);

    if (FOptionalError error = StepField(samples))
        return error;

    if (Session->FileReadNotice != 0)
    {
        // Cleared before the notice is made, so one mark from the session shows it once.
        Session->FileReadNotice = 0;
        return ShowTranslationNotice();
    }

    // While the clear-save countdown runs (the screen fading out), the field's requests wait: the frame
    // ends here, and at 0 the Menu opens on the clear save.
    if (ClearSaveCountdown >= 0)
    {
        // WatchClearSave sets the countdown at the end of a frame, so counting starts with the
        // next one. A countdown of 2 goes to 1 in the first frame and to 0 in the second, where
        // the Menu opens.
        ClearSaveCountdown -= 1;
        if (ClearSaveCountdown != 0)
            return std::nullopt;
        PrepareClearSaveState(Context->Record);
        // SubProgramFrame reads this when the Menu finishes and stops the program instead of going
        // back to the field.
        StopWhenSubProgramEnds = 1;
        FFieldRequest menu;
        menu.Kind = MenuRequestKind;
        menu.MenuMode = ClearSaveMenuMode;
        menu.MenuArgument = 0;
        menu.ByPlayerButton = 0;
        return OpenMenu(menu);
    }
    // A request already waiting in the frame that starts the fade is still taken below; the
    // requests wait from the next frame on.
    WatchClearSave(samples);
    return TakeFieldRequest();
}

FOptionalError FFieldGameProgram::SubProgramFrame(std::span<const FPadSample> samples)
{
    if (FOptionalError error = SubProgram->Frame(samples))
        return error;
    // A stop is passed on as this program's own, a finish goes on below the switch, and any other
    // status leaves the sub-program to run again next frame.
    switch (SubProgram->Status())
    {
    case ProgramStop:
        StatusValue = ProgramStop;
        return std::nullopt;
    case ProgramFinished:
        break;
    default:
        return std::nullopt;
    }

    // Released before the field resumes, because FrameSteps, GetFrameVBlanks and AddCameraInput
    // all take a set pointer to mean that the field is still covered.
    SubProgram.reset();
    // Nothing follows a stop.
    if (StopWhenSubProgramEnds != 0)
    {
        StatusValue = ProgramStop;
        return std::nullopt;
    }
    FProgramRequest& request = Context->Request;
    FGameState& game = Context->Record.State;
    // The sub-program was given the context and the menu request and nothing of the session, so
    // what it leaves behind is read from the shared request and record.
    Session->SetDiscNumber(static_cast<std::uint8_t>(request.DiscIndex + 1));
    Session->SetHostView(HostViewOf(request.Camera));
    // The story point may have jumped with the load, so the chapter card is set to the loaded
    // chapter before UpdateChapterCard next compares it.
    if (GetResumeKind(game) == ResumeLoadedGame)
        Context->ChapterCard.SetSeen(Context->GetCurrentChapter(), Context->GetWayBackValue());
    if (FOptionalError error = Session->ResumeAfterMenu(GetResumeKind(game)))
        return error;
    if (GetResumeKind(game) == ResumeLoadedGame && request.MenuMode != LoadGameMenuMode)
    {
        // The loaded game goes on where it was saved: on the world map or in a field of its own.
        FFieldRequest leave;
        // Going out as a program request makes LeaveField stop the music and clear both return
        // counters, so a field of its own is entered afresh and not through this field's resume
        // state.
        leave.Kind = ProgramRequestKind;
        leave.Target = static_cast<std::uint8_t>(GetLocationKind(game));
        return LeaveField(leave);
    }
    return TakeFieldRequest();
}

// One step of the running field: the movie, the session with its drawing, then the bookkeeping on
// the result. The record is filled in the buffer that is not current, and the two change places
// once drawing has succeeded, so after an error the last good frame is still the current one.
FOptionalError FFieldGameProgram::StepField(std::span<const FPadSample> samples)
{
    // The movie goes first, so the session's frame count and the picture in video memory are up to
    // date when the field steps and draws.
    if (Movie)
        if (FOptionalError error = StepMovie(static_cast<std::int32_t>(samples.size())))
            return error;

    // The index starts below 0, then alternates: the first frame fills buffer 0, the second buffer
    // 1, the third buffer 0 again.
    const std::int32_t next = CurrentFrame < 0 ? 0 : 1 - CurrentFrame;
    FFieldSession& session = *Session;
    // Set before the session runs, so the field works with the camera's direction as it stood at
    // the end of the last frame.
    session.ViewAngle = Camera.YawAngle12();
    // A frame that fills no record leaves the camera's settings as they were before it.
    const FCameraSettings cameraBefore = TakeCameraSettings(Context->Settings);
    if (FOptionalError error = Drawing->DrawFrame(session, samples, Culling,
                                                  FrameBuffers[static_cast<std::size_t>(next)], &Camera))
    {
        PutCameraSettings(Context->Settings, cameraBefore);
        return error;
    }

    // The member who joins a New Game+ game past its story point, checked at the end of every frame.
    JoinMemberAfterPoint(Context->Record);
    FFieldState& state = session.State;
    state.SpriteActorView = Camera.FrameView.DerivedViews[0];
    state.SpriteActorViewOn = 1;

    // Both facts are read before CurrentFrame changes below; after that the first frame could no
    // longer be told from the later ones.
    const bool hadFrame = CurrentFrame >= 0;
    const bool sameEntry = session.EntryCount == EntryCountSeen;
    // Three cases. On the same map both marks are 1. On the first frame after a map change the
    // other buffer holds an earlier frame that this one does not continue, so the marks are 0 and
    // 1. On the very first frame there is nothing earlier and both are 0.
    if (hadFrame && sameEntry)
    {
        OtherContinues = 1;
        OtherIsEarlier = 1;
    }
    else
    {
        OtherContinues = 0;
        OtherIsEarlier = TruthByte(hadFrame);
        if (!sameEntry)
        {
            EntryCountSeen = session.EntryCount;
            // The new map's encounters have to be in place before this frame's request is taken,
            // as a battle request may already point into them.
            StoreEncounterTable();
        }
    }
    CurrentFrame = next;

    // UpdateChapterCard reads these slots, so they must be fresh here. Frame fills them again at
    // its end, because taking a request can still change the session.
    RefreshActorSlots();
    UpdateChapterCard(static_cast<std::int32_t>(samples.size()));

    // Stopping does not remove the movie. It stays until the session's request is no longer a
    // movie request, which the next test checks.
    if (Movie && session.Phase == EFieldPhase::MovieEnd)
        Movie->Stop();
    if (Movie && session.Request.Kind != MovieRequestKind)
    {
        Movie.reset();
        UploadedPicture.reset();
    }
    return std::nullopt;
}

// Works in two parts: the highest chapter reached is raised whenever the map is entered and no
// movie is about, while the permission to show a card also asks for an idle field without a
// request.
void FFieldGameProgram::UpdateChapterCard(std::int32_t frames)
{
    FConsoleContext& context = *Context;
    const FFieldSession& session = *Session;
    const FFieldState& state = session.State;
    const std::uint16_t progress = GetStateWord(context.Record.State, StoryProgressWord);
    const FChapterTitle* title = context.Chapters.Find(progress);
    const std::int32_t chapter = title != nullptr ? title->Number : 0;

    const bool cards = context.Settings.ChapterCards != 0;
    const bool ready = state.Entered;
    // A movie counts from the moment it is asked for or pending, not just while it plays, so no
    // card slips in before its first picture.
    const bool movie = Movie != nullptr || session.Request.Kind == MovieRequestKind || state.MoviePending;
    FChapterCard& card = context.ChapterCard;
    if (cards && ready && !movie)
    {
        const std::int32_t spot = FindChapterAtScriptSpot(state.MapNumber, ready, ScriptBytes(), ActorSlots);
        // The maximum keeps the mark from falling: with chapter 4 reached, a spot of chapter 2
        // leaves it at 4.
        if (spot != 0)
            card.ReachedChapter = std::max(card.ReachedChapter, spot);
        if (IsProgressChapter(chapter))
            card.ReachedChapter = std::max(card.ReachedChapter, chapter);
    }
    const bool allowed = cards && ready && state.IsIdle() && !movie && session.Request.Kind == 0;
    // Called with the frame count even when no card is allowed, so the card is told about every
    // field frame.
    card.Update(chapter, context.GetWayBackValueAt(progress), allowed, frames);
}

// Waits for a fresh press of the trigger once the field is parked at its end, then starts the fade
// and the countdown that FrameSteps carries on.
void FFieldGameProgram::WatchClearSave(std::span<const FPadSample> samples)
{
    const FFieldState& state = Session->State;
    if (!IsFieldParkedAtEnd(static_cast<std::int32_t>(state.MapWord), ScriptBytes(), ActorSlots))
    {
        // The button counts as held until the field is parked, so a press carried over from before
        // must be let go first. The wait also starts again from 0.
        ClearSaveTriggerHeld = 1;
        ClearSaveSamples = 0;
        return;
    }
    const bool swapped = Context->PadQueue.FaceButtonsSwapped != 0;
    for (const FPadSample& sample : samples)
    {
        // The sample's first two bytes, the high byte first.
        std::uint16_t word = ExchangeBytes(sample.Buttons);
        // The swap works on the word after its bytes have been exchanged, so the trigger bit below
        // is tested in that same order.
        if (swapped)
            word = SwapFaceButtons(word);
        const bool trigger = (word & ClearSaveTriggerBit) != 0;
        const bool fires = trigger && ClearSaveTriggerHeld == 0 && ClearSaveCountdown < 0 &&
                           ClearSaveSamples >= ClearSaveSamplesNeeded;
        // Counted after the test, so the sample itself is not part of its own wait: with 3 samples
        // needed, the first three see 0, 1 and 2 and cannot fire, and the fourth can. The limit
        // keeps the count from growing while the field stays parked.
        ClearSaveSamples = std::min(ClearSaveSamples + 1, ClearSaveSamplesNeeded);
        ClearSaveTriggerHeld = TruthByte(trigger);
        if (fires)
        {
            // The fade and the countdown get the same length, so the Menu opens as the fade ends.
            // The countdown also blocks a second start from later samples of this frame.
            Session->State.Screen.StartFadeOut(ClearSaveFadeFrames);
            ClearSaveCountdown = ClearSaveFadeFrames;
        }
    }
}

// --- The session's requests -----------------------------------------------------------------------------

FOptionalError FFieldGameProgram::TakeFieldRequest()
{
    // Taken as a copy, because the handlers work on the session while they still read the request.
    const FFieldRequest request = Session->Request;
    switch (request.Kind)
    {
    case BattleRequestKind:
    case ReloadRequestKind:
    case ArenaRequestKind:
    case ProgramRequestKind:
        return LeaveField(request);
    case MenuRequestKind:
        return OpenMenu(request);
    case MovieRequestKind:
        // The session keeps asking for the movie while it plays, so this is reached in each of
        // those frames and starts it just once.
        return Movie ? std::nullopt : StartMovie();
    case StopRequestKind:
        StatusValue = ProgramStop;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Writes what the next program needs into the shared request, then marks this one finished. The
// status changes last, so an error on the way returns with the program still running and the
// effect set still registered.
FOptionalError FFieldGameProgram::LeaveField(const FFieldRequest& field)
{
    FConsoleContext& context = *Context;
    FProgramRequest& request = context.Request;
    // The resume state and the camera are taken for every kind of request, before the song or the
    // game record is touched below.
    Session->CaptureState(request.Resume);
    request.Camera = HostViewTransform(Session->LightView);
    request.EntryByte = 0;
    request.ProgramCode = field.Target;

    FFieldSongPlayer* player = SongPlayer();
    switch (field.Kind)
    {
    case BattleRequestKind:
    {
        request.BattleByte = field.Value5;
        request.SceneSelect = 0;
        request.BattleOrigin = 0;
        const FSlotRecordLookup encounter = GetSlotRecord(request.Encounters, field.Value4);
        // Only the record's second byte is tested: 0x20 shares a bit with 0xA0 and sets the normal
        // speed, while 0x40 shares none and keeps the player's. A number without a record, or a
        // request with Flag6 set, leaves the speed alone.
        if (field.Flag6 == 0 && encounter.Found && (encounter.Record[1] & NormalSpeedEncounterBits) != 0)
            context.Settings.BattleSpeed = NormalBattleSpeed;
        if (field.Flag3 != 0)
            request.FirstFieldReturn += 1;
        if (field.Flag6 != 0 && player != nullptr)
        {
            // The battle's song plays now; the field's own is chosen again after the battle.
            const std::int32_t previous = player->CurrentSong;
            // The number of the song is read before this call, since the switch replaces it.
            TResult<bool> switched = player->SwitchSong(field.Word8);
            if (!switched)
                return std::move(switched).Error();
            player->SetSongNumber(previous);
        }
        break;
    }
    case ReloadRequestKind:
        if (player != nullptr)
        {
            TResult<bool> reloaded = player->ReloadBanks();
            if (!reloaded)
                return std::move(reloaded).Error();
        }
        break;
    case ArenaRequestKind:
        request.ArenaRequest = field.Value10;
        request.ArenaValue = field.Word14;
        // An arena visit raises both counters, a battle at most the first. EnterField clears the
        // two together after the return.
        request.FirstFieldReturn += 1;
        request.SecondFieldReturn += 1;
        request.ArenaByte = 0;
        break;
    case ProgramRequestKind:
        if (player != nullptr)
            player->Stop();
        request.FirstFieldReturn = 0;
        request.SecondFieldReturn = 0;
        if (field.Flag2 != 0)
            if (FOptionalError error = context.LoadNewGame())
                return error;
        break;
    default:
        break;
    }

    // Done here and not left to the destructor, so the set's id is free from the hand-over on,
    // however long this object is still kept.
    ReleaseEffectSet();
    StatusValue = ProgramFinished;
    return std::nullopt;
}

FOptionalError FFieldGameProgram::OpenMenu(const FFieldRequest& field)
{
    FConsoleContext& context = *Context;
    FProgramRequest& request = context.Request;
    // Cleared first, so that a resume kind of a loaded game found after the Menu can only have
    // been set while it was open.
    SetResumeKind(context.Record.State, 0);
    request.MenuByte = 0;
    request.MenuMode = field.MenuMode;
    request.Camera = HostViewTransform(Session->LightView);
    request.Resume.MenuParameter = field.MenuArgument;

    if (context.MenuFactory == nullptr)
        return MenuNotRun(field);
    const FMenuProgramRequest menuRequest{field.MenuMode, field.MenuArgument, field.OnFoot,
                                          field.ByPlayerButton};
    // The request and the record are filled in before this call, so the Menu finds its mode and
    // parameter in the context as soon as it is made.
    TResult<std::unique_ptr<IGameProgram>> menu = context.MenuFactory->Create(context, menuRequest);
    if (!menu)
        return std::move(menu).Error();
    if (*menu == nullptr)
        return MenuNotRun(field);
    // From the next frame on FrameSteps goes to SubProgramFrame, and the field is not stepped
    // until the Menu has finished.
    SubProgram = std::move(*menu);
    return std::nullopt;
}

FOptionalError FFieldGameProgram::ShowTranslationNotice()
{
    TResult<std::unique_ptr<FBootNotice>> notice =
        CreateTranslationCreditsNotice(*Sources.Disc, *Sources.Index);
    if (!notice)
        return std::move(notice).Error();
    if (FFieldSongPlayer* player = SongPlayer())
    {
        TResult<bool> played = player->PlaySong(TranslationCreditsSong);
        if (!played)
            return std::move(played).Error();
    }
    // Kept once the song has started, so an error above leaves no notice behind to hold up the
    // field.
    Notice = std::move(*notice);
    return std::nullopt;
}

// --- Field movies ---------------------------------------------------------------------------------------

FOptionalError FFieldGameProgram::StartMovie()
{
    const FFieldSession& session = *Session;
    const FFieldMovieRequest request = ReadFieldMovieRequest(
        std::span<const std::uint8_t, FieldMovieRequestBytes>(session.Request.MovieParams),
        static_cast<std::uint8_t>(session.RequestExtra));
    TResult<std::unique_ptr<FFieldMovie>> movie = FFieldMovie::Create(*Context, request);
    if (!movie)
        return std::move(movie).Error();
    Movie = std::move(*movie);
    // Forgets the last movie's picture, so the new movie's first one counts as not yet written.
    UploadedPicture.reset();
    // A scene movie's first picture goes into video memory at once instead of waiting for the
    // first StepMovie.
    if (Movie->Request().Mode == SceneMovieMode)
        UploadMoviePicture();
    return std::nullopt;
}

FOptionalError FFieldGameProgram::StepMovie(std::int32_t count)
{
    // The movie moves on by the number of pad samples in this frame, and the count it returns is
    // handed to the session.
    TResult<std::uint32_t> frame = Movie->Step(count);
    if (!frame)
        return std::move(frame).Error();
    Session->MovieFrames = *frame;
    if (Movie->Request().Mode == SceneMovieMode)
        UploadMoviePicture();
    return std::nullopt;
}

void FFieldGameProgram::UploadMoviePicture()
{
    const FMoviePlayer& player = Movie->Player();
    const std::shared_ptr<const FMovieFrame>& picture = player.CurrentPicture();
    // Pictures are told apart by address. That works because UploadedPicture shares ownership: the
    // picture written last stays alive, so a new one cannot appear at its address and be skipped.
    if (picture == nullptr || picture == UploadedPicture)
        return;
    const FVramRect rect = UploadFieldMovieFrame(*Drawing, *picture, FieldMoviePlacementOf(Movie->Request()),
                                                 player.CurrentFrameNumber());
    // The screen is told which rectangle has changed, since this write does not come from the
    // field's own drawing.
    Session->State.Screen.NoteVramWrite(rect);
    UploadedPicture = picture;
}

// --- Queries --------------------------------------------------------------------------------------------

void FFieldGameProgram::AddCameraInput(float yaw, float pitch, float zoom, std::uint8_t reset,
                                       float extra) noexcept
{
    // Input given while something else covers the field is dropped, not saved up, so the camera
    // does not jump when the field returns.
    if (SubProgram || Movie || Notice)
        return;
    // Calls between two frames add up: yaw inputs of 2 and 3 leave 5 pending. The reset bits are
    // joined instead, so a later call with 0 does not take back a reset already asked for.
    Camera.PendingYaw += yaw;
    Camera.PendingPitch += pitch;
    Camera.PendingZoom += zoom;
    Camera.ResetPending = static_cast<std::uint8_t>(Camera.ResetPending | reset);
    Camera.PendingExtra += extra;
}

const FFieldFrameBuffer* FFieldGameProgram::GetCurrentFrameBuffer() const noexcept
{
    // The buffer outlives one further frame, which fills the other one; the frame after that
    // writes over it.
    return CurrentFrame < 0 ? nullptr : &FrameBuffers[static_cast<std::size_t>(CurrentFrame)];
}

const FFieldFrameBuffer* FFieldGameProgram::GetOtherFrameBuffer() const noexcept
{
    // Null after a change of map, so the caller gets this buffer just when it belongs to the same
    // map entry as the current one.
    return CurrentFrame < 0 || OtherContinues == 0
               ? nullptr
               : &FrameBuffers[static_cast<std::size_t>(1 - CurrentFrame)];
}

const FFieldFrameBuffer* FFieldGameProgram::GetPreviousFrameBuffer() const noexcept
{
    // Unlike GetOtherFrameBuffer, this still gives the last frame of the old map on the first
    // frame of a new one.
    return CurrentFrame < 0 || OtherIsEarlier == 0
               ? nullptr
               : &FrameBuffers[static_cast<std::size_t>(1 - CurrentFrame)];
}

const FVram* FFieldGameProgram::GetFieldVram() const
{
    return Drawing ? &Drawing->Vram : nullptr;
}

const FSceneryModel* FFieldGameProgram::GetFieldScenery() const
{
    return Drawing && Drawing->Scenery ? &*Drawing->Scenery : nullptr;
}

const FVram* FFieldGameProgram::GetCaptureVram() const
{
    if (!Drawing)
        return nullptr;
    // The snapshot is preferred once it has been taken; until then the live video memory stands in
    // for it.
    return Drawing->SnapshotTaken ? &Drawing->VramSnapshot : &Drawing->Vram;
}

const FSceneryModel* FFieldGameProgram::GetCaptureScenery() const
{
    // The earlier scenery comes first for the same reason as the snapshot in GetCaptureVram, and
    // the present one is the fallback.
    if (Drawing && Drawing->PreviousScenery)
        return &*Drawing->PreviousScenery;
    return GetFieldScenery();
}

std::span<const FTextureRegion> FFieldGameProgram::GetTextureRegions() const
{
    // The span points into the drawing's own list, so it holds no longer than that list stays
    // unchanged.
    return Drawing ? std::span<const FTextureRegion>(Drawing->SheetRegions)
                   : std::span<const FTextureRegion>();
}

std::uint32_t FFieldGameProgram::GetMapCounter() const
{
    return Session ? Session->EntryCount : 0;
}

std::uint32_t FFieldGameProgram::GetGearsHash() const
{
    return Drawing && Session ? FieldGearsHash(*Drawing, Session->State) : 0;
}

void FFieldGameProgram::CollectGearPieces(std::vector<FModelPiece>& pieces) const
{
    // Emptied before the test, so a caller that reuses its vector gets no pieces of an earlier
    // call when there is nothing to collect.
    pieces.clear();
    if (Drawing && Session)
        CollectFieldGearPieces(*Drawing, Session->State, pieces);
}

std::optional<FPlayerCameraAngles> FFieldGameProgram::GetPlayerCameraView() const
{
    return Camera.View();
}

std::array<float, 12> FFieldGameProgram::ApplyPlayerCamera(const FPlayerCameraAngles& angles) const
{
    return Camera.Apply(angles.Zoom, angles.Pitch, angles.Yaw);
}

FByteSpan FFieldGameProgram::ScriptBytes() const noexcept
{
    // A view into the session's scripts, empty when there are none. It should be asked for again
    // after a change of map and not kept.
    return Session->EventScripts != nullptr ? Session->EventScripts->Code() : FByteSpan();
}

void FFieldGameProgram::RefreshActorSlots()
{
    const std::vector<FFieldActorScript>& scripts = Session->State.ActorScripts;
    // One entry for each actor script at the same index, so the list also shrinks when a new map
    // has fewer actors.
    ActorSlots.resize(scripts.size());
    for (std::size_t actor = 0; actor < scripts.size(); ++actor)
        for (std::size_t slot = 0; slot < ActorScriptSlotCount; ++slot)
        {
            const auto s = static_cast<std::int32_t>(slot);
            ActorSlots[actor][slot] = {scripts[actor].SlotPc(s), scripts[actor].SlotWord(s)};
        }
}

FFieldRoamFacts FFieldGameProgram::GetFieldRoamFacts() const
{
    // The state is read through the session without a test, so the facts can be asked for only
    // while the session exists.
    const FFieldState& state = Session->State;
    FFieldRoamFacts facts;
    facts.Ended = StatusValue != ProgramRunning;
    facts.RunsSubProgram = SubProgram != nullptr;
    facts.PlaysMovie = Movie != nullptr;
    facts.ShowsNotice = Notice != nullptr;
    facts.ClearSaveCountdown = ClearSaveCountdown;
    facts.Map = static_cast<std::uint16_t>(state.MapNumber);
    facts.SessionMode = Session->PhaseDrawMode;
    facts.Location = static_cast<std::int32_t>(state.MapWord);
    facts.Script = ScriptBytes();
    facts.Actors = ActorSlots;
    return facts;
}

TResult<std::optional<FSaveState>> FFieldGameProgram::CaptureSaveState(const FConsoleContext& context)
{
    // The host's own facts go along, so the capture is refused with an empty result while a
    // notice, a movie, a sub-program or the clear-save countdown is on.
    return CaptureFieldSaveState(context, *Session, GetFieldRoamFacts());
}

FProgramCreator MakeFieldProgramCreator()
{
    // The creator holds nothing itself; each call builds a new host over the context it is given
    // and passes on Create's error unchanged.
    return [](FConsoleContext& context) -> TResult<std::unique_ptr<IGameProgram>>
    {
        TResult<std::unique_ptr<FFieldGameProgram>> program = FFieldGameProgram::Create(context);
        if (!program)
            return std::move(program).Error();
        return std::unique_ptr<IGameProgram>(std::move(*program));
    };
}

} // namespace Varnoth
