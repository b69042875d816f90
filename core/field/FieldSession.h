#pragma once

// One running field of the Field program: the session owns the loaded map, its parsed scripts and sprite
// files, the actor model system and the field state, and runs the field's frames. The host (the Field
// program host) enters a map through it, applies the settings, tells it the view, steps a frame through
// the field drawing, answers its requests and captures its state when the game leaves the field.
//
// The session's record, construction and small operations (core/field/FieldSession.cpp), the frame
// step and its phases (core/field/FieldFrameStep.cpp), the map entry (core/field/FieldEntry.cpp). The
// tick itself is the field state's (core/field/FieldTick.cpp, core/field/FieldTalk.cpp).

#include "core/base/Result.h"
#include "core/field/FieldMap.h"
#include "core/field/FieldMapSources.h"
#include "core/field/FieldServices.h"
#include "core/field/FieldSnapshot.h"
#include "core/field/FieldState.h"
#include "core/field/PlayerControl.h"
#include "core/fieldscript/EventScripts.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/SpriteFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FConsoleContext;
class FDiscFileIndex;
class FIso9660;
class FPadQueue;
class IFieldSoundPause;
class IStoryPacks;
struct FDiscFileRecord;
struct FFieldResume;
struct FGameRecord;
struct FMessageContext;
struct FPadSample;
struct FPadVibration;
struct FPlayTime;

// The session's phases. A phase past AwaitHost (a save state may bring one) runs no step.
enum class EFieldPhase : std::uint8_t
{
    EntryFade = 0,
    EntryBlend = 1,
    Running = 2,
    PadMissing = 3,
    Paused = 4,
    MapChangeOut = 5,
    MapChangeIn = 6,
    DissolveOut = 7,
    DissolveHold = 8,
    DissolveIn = 9,
    PictureIn = 10,
    PictureShown = 11,
    PictureOut = 12,
    MovieLeadA = 13,
    MovieLeadB = 14,
    MovieStart = 15,
    MoviePlaying = 16,
    MovieEnd = 17,
    MenuReturn = 18,
    MenuOut = 19,
    AwaitHost = 20,
};

// The request that the host takes after a frame: 0 none, 1-4 leave for another program (a battle and
// the others), 5 the in-game menu, 6 a movie, 7 stop the game.
struct FFieldRequest
{
    std::uint8_t Kind = 0;
    // The departure values of kinds 1-4.
    std::uint8_t Target = 0;
    std::uint8_t Flag2 = 0;
    std::uint8_t Flag3 = 0;
    std::uint8_t Value4 = 0;
    std::uint8_t Value5 = 0;
    std::uint8_t Flag6 = 0;
    std::uint8_t Spare = 0;
    std::uint16_t Word8 = 0;
    std::uint32_t Value10 = 0;
    std::uint16_t Word14 = 0;
    // The menu values of kind 5.
    std::uint8_t MenuMode = 0;
    std::uint8_t MenuArgument = 0;
    std::uint8_t ByPlayerButton = 0;
    std::uint8_t OnFoot = 0;
    // The movie of kind 6: zeros but byte 24, which is 255.
    std::array<std::uint8_t, MovieParamBytes> MovieParams = ClearedMovieParams();

    static constexpr std::array<std::uint8_t, MovieParamBytes> ClearedMovieParams() noexcept
    {
        std::array<std::uint8_t, MovieParamBytes> bytes{};
        bytes[24] = 255;
        return bytes;
    }

    friend bool operator==(const FFieldRequest&, const FFieldRequest&) = default;
};

// The entry's effect: the low byte (1 when the game state's first byte is 1: the entry copies the kept
// picture and blocks the buttons), the high byte (the blend runs down first) and the argument.
struct FFieldEntryEffect
{
    std::uint8_t Low = 0;
    std::uint8_t High = 0;
    std::uint8_t Argument = 1;

    friend bool operator==(const FFieldEntryEffect&, const FFieldEntryEffect&) = default;
};

// The view record the host keeps for the field: three points, then a 64-bit and a 32-bit value.
struct FFieldHostView
{
    std::array<FShortVector, 3> Points{};
    std::uint64_t Value64 = 0;
    std::uint32_t Value32 = 0;

    friend bool operator==(const FFieldHostView&, const FFieldHostView&) = default;
};

// The view record as a transform (the gear models' view, the next-program request's camera): the three
// points are the rows, the 64-bit value holds the first two translation words (x low), the 32-bit value
// the third.
FFixedTransform HostViewTransform(const FFieldHostView& view) noexcept;

// What the host hands the session at construction. The session reads the pointers; it owns none.
struct FFieldEnvironment
{
    const FIso9660* DiscSource = nullptr;
    const FDiscFileIndex* FileIndex = nullptr;
    const FArctangentTable* ArctanTable = nullptr;
    // The game record: the field state points at its State; its TickCounter is the pad-event counter and
    // its TextMode (2: a Disc 2 expansion) the expansion byte.
    FGameRecord* GameRecord = nullptr;
    std::uint32_t* RandomSeed = nullptr;
    IFieldMusic* SoundPlayer = nullptr;
    IFieldSoundEffects* SoundDriver = nullptr;
    IFieldInstrumentBanks* SoundDriverPart = nullptr;
    IFieldSoundPause* SoundPause = nullptr;
    FPartySprites* PartySprites = nullptr;
    FPadQueue* PadQueue = nullptr;
    FPlayTime* PlayTime = nullptr;
    FPadVibration* Vibration = nullptr;
    const FMessageContext* TextOptions = nullptr;
    std::array<std::uint8_t, 8> PortOrder{1, 0, 3, 2, 4, 5, 6, 7};
    std::uint8_t TextSpeed = 0;
    std::uint8_t AutoAdvance = 0;
    std::uint64_t ConsoleValue = 0;
    std::array<std::uint8_t, FieldFixFlagCount> FixFlags = AllFixFlagsOn();
    std::uint8_t EncounterSetting = 3;
    const IStoryPacks* MapSources = nullptr;
    IFieldNotices* Notices = nullptr;
    std::uint8_t DiscNumber = 1;
    const FDiscFileRecord* WatchedFile = nullptr;
    FConsoleContext* Console = nullptr;
    // The field drawing's services, the reader of the archives' images and the map sources' additions
    // (null: the built-in fixes only).
    IFieldDrawingServices* Drawing = nullptr;
    const IFieldArchiveImages* ArchiveImages = nullptr;
    const IFieldMapSources* MapAdditions = nullptr;

    static constexpr std::array<std::uint8_t, FieldFixFlagCount> AllFixFlagsOn() noexcept
    {
        std::array<std::uint8_t, FieldFixFlagCount> flags{};
        flags.fill(1);
        return flags;
    }
};

// The field's reader of the disc's files: the file's record in the disc's index, read whole from the disc
// source; a read of the record the host watches sets the notice.
class FFieldDiscFileReader final : public IFieldFileReader
{
  public:
    FFieldDiscFileReader(const FIso9660* disc, const FDiscFileIndex* index, const FDiscFileRecord* watched,
                         std::uint8_t* notice) noexcept;
    bool ReadFile(std::int32_t directory, std::int32_t file, std::vector<std::uint8_t>& bytes) override;

  private:
    const FIso9660* Disc;
    const FDiscFileIndex* Index;
    const FDiscFileRecord* Watched;
    std::uint8_t* Notice;
};

class FFieldSession
{
  public:
    explicit FFieldSession(const FFieldEnvironment& environment);
    ~FFieldSession();
    // The field state points into the session (its file reader, scripts and map): it stays in place.
    FFieldSession(const FFieldSession&) = delete;
    FFieldSession& operator=(const FFieldSession&) = delete;

    // --- The host's operations (core/field/FieldSession.cpp) -------------------------------------------
    // A map entry that runs the map's init scripts; a kept return state still gives its kept values and
    // its snapshot.
    FOptionalError Enter(std::uint32_t mapWord, const FFieldResume* returnState, FFieldEntryEffect effect);
    // A map entry that rebuilds the field from the return state's snapshot; without one, "field map " N
    // ": the field comes back to a state it never saved". `saveState` when the snapshot is a save state's:
    // the field then comes back exactly as the player left it, where a battle's return places the party
    // anew (the party's gathering would play the leader's last step once more, and the camera's target
    // would stand on the leader's feet, the follow leaving it short of where the player saw it).
    FOptionalError ReturnToSavedState(std::uint32_t mapWord, const FFieldResume& returnState,
                                      FFieldEntryEffect effect, bool saveState = false);
    // The 20 fix flags into the environment and the field state, the last into the sprite engine.
    void SetFixFlags(const std::array<std::uint8_t, FieldFixFlagCount>& flags);
    void SetDiscNumber(std::uint8_t number);
    // A view record that differs from the held one clears ViewValid; the gears' return lighting is built
    // again from it.
    void SetHostView(const FFieldHostView& view);
    // What the game keeps of the field while it is away.
    void CaptureState(FFieldResume& out) const;

    // --- The frame step (core/field/FieldFrameStep.cpp) ------------------------------------------------
    // One frame with the frame's pad samples (one per vertical blank) and the drawing's sink.
    FOptionalError StepFrame(std::span<const FPadSample> samples, IFieldDrawSink* frameContext);
    // The vertical blanks the next frame lasts (1 for a length the field's frame rate puts below 1 or
    // past a 32-bit count; the step then fails).
    std::int32_t FrameLengthInVblanks() const;
    // The rest of a running frame from a step: 0 to 3 the running frame's, 4 the program requests,
    // others the requests after a picture, a movie or the menu.
    FOptionalError ContinueFrame(std::uint8_t step);
    FOptionalError RunFieldTick(std::int32_t spriteValue, bool finish);
    FFieldTickInput TakeFrameInput();
    void FeedPadSamples(std::span<const FPadSample> samples);
    // Exactly L1, R1, Select and Start held posts the stop request.
    bool CheckSoftReset();
    void PostRequest(const FFieldRequest& request, std::uint16_t extra, std::uint8_t reason);
    void SetSoundPaused(bool paused);
    static std::string DescribeWaitingRequest(std::uint8_t kind);
    // The entry's phases and the pause phases.
    FOptionalError FinishEntry();
    void StartRunning();
    FOptionalError StepEntryFade();
    FOptionalError StepEntryBlend();
    FOptionalError StepPadMissing();
    FOptionalError StepPaused();
    // What the field saves of itself for save states: the battle snapshot of the current field.
    FOptionalError SaveSnapshot(FFieldSnapshot& out);

    // --- Requests after a frame (core/field/FieldRequests.cpp) -----------------------------------------
    // The running frame's close: a battle, a map change, then the program requests.
    FOptionalError HandleFieldRequests();
    // Program requests, the gear buttons, then the rest from reason 5.
    FOptionalError HandleProgramRequests();
    // The rest of the decisions from a reason: 5 the map picture, 6 a movie, 7 the menu, 8 the menu
    // button; then the tick's close.
    FOptionalError ContinueRequests(std::uint8_t reason);

    // --- The map change (core/field/FieldMapChange.cpp) ------------------------------------------------
    // Starts the requested change; `waiting` is true when a phase now carries it on.
    FOptionalError RequestMapChange(bool& waiting);
    FOptionalError ChangeMap();
    FOptionalError StepMapChangeOut();
    FOptionalError StepMapChangeIn();
    // Ends a change that needed no phase.
    FOptionalError FinishMapChange();

    // --- Battle departure (core/field/FieldDeparture.cpp) -------------------------------------------------
    // Saves the field for a battle that comes back here (or an arena bout), prepares the departure and
    // posts the request to the host.
    FOptionalError PostDepartureRequest(FFieldRequest request);

    // --- Dissolves, the map picture, movies and the menu fade (core/field/FieldTransitions.cpp) ------
    // Starts the dissolve of the field's DissolveKind: true when the frame must end.
    bool StartDissolve();
    // True when the dissolve-in phase was entered.
    bool StartDissolveIn(bool newCapture);
    FOptionalError StepDissolve();
    FOptionalError StepMapPicture();
    FOptionalError StepMovieLead();
    FOptionalError StepMovie();
    FOptionalError StepMoviePlaying();
    FOptionalError StepMenuFade();
    void ShowMapPicture(const FMapPictureRecord& picture);
    void StartMenuFade();
    FOptionalError FinishMovie();
    FOptionalError RefreshPartyAfterMenu();
    // The host's call once the in-game menu has ended with its result; refused outside the menu's wait.
    FOptionalError ResumeAfterMenu(std::uint32_t result);

    // The gears' return lighting from the host's view and the session's light values: zero unless
    // ViewValid and LightsValid are both set. RefreshLightView stores it in the field state's
    // GearReturnLighting.
    [[nodiscard]] FGearSlotLightingBlock BuildLightView() const;
    void RefreshLightView();

    // --- The map entry (core/field/FieldEntry.cpp) -----------------------------------------------------
    FOptionalError EnterMap(std::uint32_t mapWord, const FFieldResume* returnState, bool resume,
                            FFieldEntryEffect effect);
    // The loading half: the map, its scripts, sprite files and messages, a fresh field state (with what a
    // map change carries from the old one), the variables, actors on their floors, the actor model system,
    // the lights.
    FOptionalError LoadMapState(std::uint32_t mapWord, const FFieldState* oldState,
                                const FFieldResume* returnState, bool resume);
    // The placing half: camera, actor records, gear actors, light view, party, fog and facings.
    FOptionalError PlaceParty(std::uint32_t mapWord, bool resume);
    FOptionalError PlacePartyOnLeader(std::uint32_t mapWord);
    // "field map " N ": " and the text.
    static FError DescribeEntryFault(std::uint32_t mapWord, std::string_view text);

    // --- The record --------------------------------------------------------------------------------------
    FFieldEnvironment Environment;
    std::int16_t ViewAngle = 0; // written by the host before every frame
    std::uint8_t AlwaysRun = 0;
    std::uint8_t AnalogMove = 0;
    std::uint8_t WalkIntoDoors = 0;
    std::int32_t DoorPauseFrames = 0; // "controls.door_pause" x 6
    std::uint8_t PartyChangeAnywhere = 0;
    std::int32_t DoorPauseLeft = 0;
    std::uint8_t FileReadNotice = 0; // read and cleared by the host after every frame
    FFieldDiscFileReader FileReader;
    std::unique_ptr<FFieldMap> Map;
    std::unique_ptr<FEventScripts> EventScripts;
    std::vector<FSpriteFile> SpriteFiles;
    std::unique_ptr<IActorModelSystem> ActorModels;
    FFieldState State;
    std::unique_ptr<IFieldGearSource> GearSource;
    FFieldSnapshot Snapshot; // the field kept across a battle or a save state
    bool HasSnapshot = false;
    std::uint32_t EntryCount = 0;
    // The host's view record and the light values that the gears' return lighting is built from: the
    // light rows (the current light transform: the map's light directions through the lit actor's model
    // or the gear joint lit last) and the colour rows (colour matrix and back colour). The map entry sets
    // all three from its lighting geometry state; the tick sets them from the lit actor with the map's
    // built lights, or, on a map with gears, the transform from the gears' light search and the colours
    // from the screen's light setup.
    FFieldHostView LightView;
    FFixedTransform LightTransform = FFixedTransform::Identity();
    FFixedTransform LightColours;
    std::array<std::int32_t, 3> LightBackColour{};
    bool ViewValid = false;
    bool LightsValid = false;
    EFieldPhase Phase = EFieldPhase::EntryFade;
    std::uint8_t PhaseDrawMode = 0;
    std::int32_t PhaseFrames = 0;
    FFieldRequest Request;
    std::uint16_t RequestExtra = 0;
    std::uint8_t RequestReason = 0;
    std::uint32_t SavedPadCount = 0;
    FFieldEntryEffect EntryEffect;
    bool EntryResumed = false;
    bool SaveStateEntry = false; // during an entry that comes back to a save state
    std::int32_t ButtonBlockFrames = 0;
    bool InputBlocked = false;
    std::uint32_t MapChangeTransition = 0;
    std::uint8_t GearButtonLatch = 0; // set while L2 or R2 stays held after the gear buttons acted
    std::int32_t BlendLevel = 0; // 16.16: 0x800000 = 128.0
    std::array<std::uint8_t, 3> MenuFlagBytes{};
    std::array<std::uint8_t, 3> MenuPartySlots{};
    std::uint32_t MovieFrames = 0;
    FFieldRequest MenuRequest;
    std::int32_t MenuFrames = 0;
    IFieldDrawSink* FrameContext = nullptr; // set for the length of a step only
    // The frame's pad samples, which the movie steps feed themselves; set for the length of a step only.
    std::span<const FPadSample> FrameSamples;
};

} // namespace Varnoth
