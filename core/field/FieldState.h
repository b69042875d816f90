#pragma once

// The whole run-time state of the field on one map: what the map's event scripts act on (the script
// machine hands it to every opcode handler), what the field's tick steps and what the field drawing
// reads. One plain record of values, owned sub-records and pointers that borrow from the session, the
// map, the scripts and the console context. Every map entry makes a fresh record with the defaults below
// and moves it over the old one; a map change carries a listed set of members into the fresh record.
//
// The members stand in the order of the console program's record. Where the script machine knows a
// member under another name, the comment gives that name too.

#include "core/base/Result.h"
#include "core/field/FieldActor.h"
#include "core/field/FieldArea.h"
#include "core/field/FieldCamera.h"
#include "core/field/FieldMessageWindow.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldParticles.h"
#include "core/field/FieldScreen.h"
#include "core/field/FieldServices.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "core/formats/TimImage.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Mdl.h"
#include "core/input/StickMovement.h"
#include "core/text/MessageTable.h"
#include "core/text/MessageWindow.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FEventScripts;
class FGameState;
class FSprite;
struct FTextCodeOptions;
struct FFieldRequest;
struct FFieldSnapshot;
struct FFieldTickInput;
struct FPlayTime;

// The map picture that the player calls up with Select: the picture (its number in the system images),
// the compass bits and where the leader's marker stands on it.
struct FMapPictureRecord
{
    std::uint32_t Picture = 0;
    std::uint8_t Compass = 0;
    std::int16_t MarkerX = 0;
    std::int16_t MarkerY = 0;

    // The screen's 16-byte picture record: byte 0 (the picture's on flag) and byte 14 (its brightness)
    // 0, the picture number at 4, the compass at 8, the marker at 10 and 12; the other bytes 0.
    std::array<std::uint8_t, 16> ToBytes() const noexcept;

    friend bool operator==(const FMapPictureRecord&, const FMapPictureRecord&) = default;
};

// The positional sounds' block.
struct FFieldSoundSlot
{
    std::uint16_t Actor = 0xFFFF;
    std::uint16_t Sound = 0xFFFF;

    friend bool operator==(const FFieldSoundSlot&, const FFieldSoundSlot&) = default;
};

struct FFieldScriptWords
{
    std::array<FFieldSoundSlot, 3> Slots{};
    std::int16_t Listener = 0;
    std::int16_t Range = 1023;
    std::int16_t KeepMask = 0;

    friend bool operator==(const FFieldScriptWords&, const FFieldScriptWords&) = default;
};

// The random-encounter schedule.
struct FFieldEncounters
{
    static constexpr std::int32_t MaxCount = 32;

    std::int32_t Period = 0;                    // 0: no encounters
    std::int32_t Count = 0;                     // encounters a period, at most 32
    std::int32_t Countdown = 0;                 // steps left in the period
    std::array<std::int16_t, MaxCount> Ticks{}; // -1: free or spent

    friend bool operator==(const FFieldEncounters&, const FFieldEncounters&) = default;
};

// A sprite whose animation rate was scaled this frame.
struct FSavedAnimationRate
{
    std::int32_t Actor = -1; // -1: a free entry
    std::int32_t Rate = 0;

    friend bool operator==(const FSavedAnimationRate&, const FSavedAnimationRate&) = default;
};

// A copy of the leader's state at one moment, which the followers replay.
struct FTrailEntry
{
    std::uint32_t ControlFlags = 0;
    std::uint32_t StatusFlags = 0;
    FShortVector Position; // integer parts
    std::int16_t GroundHeight = 0;
    std::int16_t Animation = 0;
    std::uint16_t Heading = 0; // low 12 bits
    std::array<std::int16_t, 4> FloorTriangles{};
    FLongVector Velocity; // 16.16
    FLongVector FloorNormal;
    std::uint32_t FloorAttribute = 0;
    std::uint8_t Layer = 0;
    std::int16_t AnimationRateFactor = 0;

    friend bool operator==(const FTrailEntry&, const FTrailEntry&) = default;
};

inline constexpr std::int32_t FollowerTrailEntries = 32;

// A departure that a script asked for.
struct FFieldBattleRequest
{
    std::uint32_t Program = 0; // its low byte is the program byte
    std::uint8_t Arena = 0;
    std::array<std::uint8_t, 6> ArenaBytes{};
    std::uint8_t BattleKindCopy = 0;
    std::uint8_t Pending = 0;
    std::uint8_t ThenMap = 0;

    friend bool operator==(const FFieldBattleRequest&, const FFieldBattleRequest&) = default;
};

// The movie opcodes' parameters, by byte: the fourth 16-bit word is the end frame, byte 26 set means no
// end frame, bit 0x80 of byte 27 lets the player skip.
inline constexpr std::size_t MovieParamBytes = 28;
constexpr std::array<std::uint8_t, MovieParamBytes> DefaultMovieParams() noexcept
{
    std::array<std::uint8_t, MovieParamBytes> bytes{};
    bytes[24] = 255;
    return bytes;
}

// The field timer.
struct FFieldTimer
{
    std::int32_t Time = 0;    // counts variable word 5 while running
    std::uint8_t State = 255; // 255: stopped
    std::array<std::uint8_t, 3> Bytes{};

    friend bool operator==(const FFieldTimer&, const FFieldTimer&) = default;
};

inline constexpr std::int32_t FieldVariableWords = 1024;
inline constexpr std::int32_t FieldFixFlagCount = 20;
// The field's fix switches (FixFlags) are the settings' fix flags 0 to 19 in their numbering
// (FFixSettings; the keys in core/settings/SettingsKeys.cpp): 1 is the corrected behaviour. The ones the
// field's own steps read:
inline constexpr std::size_t FieldFixZeroFrameFadesSnap = 1;         // "fix.zero_frame_fades_snap"
inline constexpr std::size_t FieldFixSlowFadesRiseFromBlack = 2;     // "fix.slow_fades_rise_from_black"
inline constexpr std::size_t FieldFixMapChangeAtMovies = 4;         // "fix.map_change_waits_whole"
inline constexpr std::size_t FieldFixScrollersWrapWithinWidth = 5;   // "fix.scrollers_wrap_within_width"
inline constexpr std::size_t FieldFixInitTurnTurnsWhole = 6;         // "fix.init_turn_turns_whole"
inline constexpr std::size_t FieldFixShakeDepthFromItsOwn = 7;       // "fix.shake_depth_from_its_own"
inline constexpr std::size_t FieldFixLadderOnlyWithItsAnimation = 8; // "fix.ladder_only_with_its_animation"
inline constexpr std::size_t FieldFixActorsRunInWideView = 12;       // "fix.actors_run_in_wide_view"
inline constexpr std::size_t FieldFixPartySpritesFollowTheirFile = 13; // "fix.party_sprites_follow_their_file"
inline constexpr std::size_t FieldFixSpriteFrames = 19;               // "fix.sprite_frames"
inline constexpr std::int32_t FieldGearSlots = 4;
inline constexpr std::int32_t FieldGearModelSlots = 8;
inline constexpr std::uint8_t NoPartyMember = 255;

struct FFieldState
{
    FFieldState() = default;
    FFieldState(const FFieldState&) = delete;
    FFieldState& operator=(const FFieldState&) = delete;
    FFieldState(FFieldState&&) noexcept = default;
    FFieldState& operator=(FFieldState&&) noexcept = default;
    ~FFieldState() = default;

    // --- The map ---------------------------------------------------------------------------------------
    FEventScripts* EventScripts = nullptr; // the map's scripts with their additions, owned by the session
    std::uint32_t MapChecksum = 0;         // CRC-32 of the map's unparsed event-script bytes
    std::uint32_t MapWord = 0;             // map number in bits 0-11; bits 14-15 while riding the gears
    std::span<const FFieldArea> Areas;     // the script machine's zones; their count is its zone count
    FWalkmesh* Walkmesh = nullptr;
    std::span<const FMdlModel> Models;
    const FArctangentTable* ArctanTable = nullptr;
    std::uint32_t* RandomSeed = nullptr; // the console's seed, stepped as seed x 1103515245 + 12345
    IActorModelSystem* ActorModels = nullptr;
    IFieldDrawingServices* Drawing = nullptr; // the field drawing's services (gear actors, model poses)
    IFieldMusic* SoundPlayer = nullptr;               // the script machine's Music
    IFieldSoundEffects* SoundDriver = nullptr;        // the script machine's Sounds
    IFieldInstrumentBanks* SoundDriverPart = nullptr; // the script machine's SoundBanks
    FFieldScriptWords ScriptWords;                    // the positional sounds
    FGameState* GameState = nullptr;
    const FTextCodeOptions* TextCodeOptions = nullptr; // the game record's, beside its game state
    std::array<std::uint8_t, FieldFixFlagCount> FixFlags = MakeFixFlags(); // the script machine's FixOptions
    std::uint8_t EncounterSetting = 3; // "balance.encounters"; the script machine's EncounterRateOption
    IFieldNotices* Notices = nullptr;
    std::uint8_t DiscNumber = 1;

    // --- Scripts and actors ----------------------------------------------------------------------------
    std::array<std::uint16_t, FieldVariableWords> Variables{};
    std::vector<FFieldActor> Actors;             // one per actor definition
    std::vector<FFieldActorScript> ActorScripts; // one per script actor
    std::array<std::uint8_t, 3> PartyActors{NoPartyMember, NoPartyMember, NoPartyMember};
    std::array<std::uint8_t, 3> PartyCharacters{NoPartyMember, NoPartyMember, NoPartyMember};
    std::uint8_t LeaderActor = 0;
    FFieldCamera Camera;
    FFieldEncounters Encounter; // the script machine's Encounters
    std::array<std::uint8_t, 16> EncounterWeights{};
    std::uint8_t BattleNumber = 0;
    std::uint8_t BattleIsRandom = 0;
    std::uint8_t MapChangePending = 0;
    std::int16_t PlayerLock = 0; // -1 after DisablePlayer; the script machine's ControlsDisabled
    std::uint8_t MenuDisabled = 0;
    std::uint8_t MenuParam = 0;
    std::uint32_t PendingMenu = 255; // 255 none; the menu in bits 0-6, bit 7 the player's own button
    std::uint8_t HudHidden = 0;
    FFieldScreen Screen;
    FFieldParticles Particles;
    std::uint8_t BattleKind = 0;
    std::uint8_t BattleKind2 = 5;
    std::uint16_t GearModeOverride = 255; // 255 none
    std::uint8_t OnFoot = 0;
    std::uint8_t BattleResult = 0; // the script machine's BattlingResult
    std::uint16_t ModelTurnSpeed = 128;
    std::uint16_t PadButtons = 0;  // held after the masks; the script machine's ButtonsHeld
    std::uint16_t ButtonLatch = 0; // held since a script cleared it; the script machine's ButtonsLatched
    std::uint16_t PadExtra = 0;
    std::int16_t ViewAngle = 0; // the host's 12-bit view angle
    std::uint8_t AlwaysRun = 0;
    std::uint8_t AnalogMove = 0;
    std::uint8_t WalkIntoDoors = 0;
    FFixedTransform SpriteActorView; // the host's view for the sprite actors' off-screen test
    std::uint8_t SpriteActorViewOn = 0;
    bool InitScriptsDone = false; // the script machine's InitDone
    bool Entered = false;
    bool Resumed = false;
    std::uint8_t MovieMode = 0; // 0 PlayMovieEx, 1 PlayMovie, 2 PlayMovieInScene
    bool PartyGathered = false;
    std::int32_t ModelChangeCount = 0; // the script machine's ModelsSet

    // --- Gears -----------------------------------------------------------------------------------------
    std::int32_t GearCount = 0;                                 // at most 4
    std::array<std::uint16_t, FieldGearSlots> GearModelWords{}; // model number x 2
    std::array<std::int16_t, FieldGearSlots> GearLastAnimations{};
    std::array<std::int32_t, FieldGearSlots> GearBaseScales{};
    std::array<std::uint8_t, FieldGearSlots> GearTexturePageOffsets{};
    std::int16_t GearChannelCount = 64;
    std::uint32_t ActorStepWord = 0;
    std::unique_ptr<IFieldGearModels> GearModels;
    std::int32_t GearTextureGeneration = 0;
    std::array<std::unique_ptr<IFieldGearModel>, FieldGearModelSlots> GearModelSlots{};
    FGearSlotLightingBlock GearReturnLighting;
    IFieldGearSource* GearSource = nullptr; // the script machine's GearLoader

    // --- Player control --------------------------------------------------------------------------------
    bool ControlActive = false;    // the script machine's PlayerControlRan
    bool ControlWasActive = false; // the script machine's PlayerControlRanBefore
    bool LeaderSpriteHalted = false;
    std::int32_t WindowsOpenedThisFrame = 0; // the script machine's MessagesOpened
    std::uint16_t PadPressed = 0;
    std::uint16_t PadRepeat = 0;
    std::uint16_t PadMask = 0xFFFF;
    std::uint16_t PadMask2 = 0xFFFF;
    bool RunButtonAllowed = false;
    std::int16_t StillFrames = 0;
    bool ReverseControls = false;
    FStickMovement Stick;
    std::int32_t AnimationRateFactor = 256;
    std::array<FSavedAnimationRate, 3> SavedAnimationRates{};
    bool FollowMode = false;
    bool TalkReady = false;
    std::array<std::int32_t, 2> LeaderFramePosition{}; // x and z before the leader moves in a tick
    std::int16_t TalkCandidate = -1;
    std::int16_t TalkCandidateFrames = 0;
    std::int16_t TalkTarget = -1;
    std::int16_t TalkFacing = 0;
    std::array<FTrailEntry, FollowerTrailEntries> FollowerTrail{};
    std::int32_t TrailHead = 0;
    std::array<std::int32_t, 2> TrailCursors{}; // of party slots 1 and 2
    bool TrailValid = false;
    bool FollowTight = false;
    bool LeaderChanged = false;

    // --- Message windows -------------------------------------------------------------------------------
    std::array<FFieldMessageWindow, FieldMessageWindowCount> MessageWindows{};
    std::int16_t MessageSpeed = 8; // frames a window takes to open; the script machine's WindowOpenFrames
    std::uint16_t OpenWindowMask = 0;
    std::array<FFacePortrait, 3> FacePortraits{};
    std::int32_t FaceSlotNext = 0;
    std::int32_t FaceStamp = 0;
    std::int32_t WindowBlinkCounter = 0;
    std::int32_t WindowBlinkPhase = 0;
    bool Entering = false; // no window opens from a map entry until the field runs
    std::optional<FMessageTable> Messages;
    const FFieldMessageOverrides* MessageOverrides = nullptr;
    // The console's text options, copied from the environment at entry; the host rewrites TextSpeed and
    // AutoAdvance.
    FMessageContext TextOptions;
    std::uint32_t TextOptionsWord = 0;
    FFixedTransform ViewVectors = FFixedTransform::Identity(); // the camera's view 0 of the last tick
    std::int16_t ProjectionDistance = 512;

    // --- Requests --------------------------------------------------------------------------------------
    std::int32_t ExtraVblanks = 0; // a running frame lasts ExtraVblanks + 2 vertical blanks
    // Set while the field is left: the script machine's BattleRequested, WorldMapRequested and
    // MapChangeRequested.
    std::array<std::uint8_t, 3> StopScripts{};
    std::uint32_t TransitionKind = 2;   // the script machine's MapTransitionKind
    std::int32_t TransitionFrames = 32; // the script machine's MapTransitionFrames
    std::uint8_t ProgramRequested = 0;
    FFieldBattleRequest BattleRequest;
    bool MoviePending = false;
    std::array<std::uint8_t, MovieParamBytes> MovieParams = DefaultMovieParams();
    std::uint8_t DissolveKind = 0;
    std::int32_t DissolveFrames = 0;
    FFieldTimer Timer;                                     // the script machine's TimerTicks and TimerMode
    std::array<std::uint16_t, 4> MoveSettings{3, 0, 0, 0}; // the script machine's PlayerAction
    std::uint32_t ConstantWord = 0x10000000;
    std::uint8_t TickRan = 0;
    std::uint8_t TickByte = 0;              // kept by the snapshot beside TickRan
    IFieldFileReader* FileReader = nullptr; // the script machine's Files
    std::optional<FTimImage> LoadedImage;   // the script machine's HeldImage
    std::int32_t InputFreeze = 0;           // pad input is ignored while positive
    std::uint8_t PartySpritesChanged = 0;
    FPartySprites* PartySprites = nullptr;
    std::uint8_t GearMode = 0;
    std::array<std::uint8_t, 3> GearActorOf{NoPartyMember, NoPartyMember, NoPartyMember};
    std::uint8_t PartyJoinWait = 0;
    std::uint8_t PartyAddPending = 0;
    std::uint8_t PartyAddCharacter = 0;
    std::uint8_t PartyAddSlot = 0;
    std::uint8_t PartyAddFileByte = 0;
    std::int32_t PartyAddFile = 0;
    std::uint8_t ExtAnimWait = 0;                          // the script machine's ExtAnimLoading
    std::vector<std::vector<FShortVector>> MimeAnimations; // per map model, its morphed vertices
    std::int16_t PartyGatherCount = 0;
    std::uint32_t LeaderWalk = 0;
    std::int32_t MapNumber = 0; // bits 0-11 of MapWord
    std::uint8_t FrameParity = 0;
    std::int32_t SeenDestination = -1;
    std::int32_t MenuKind = 0;  // the menu argument
    std::int32_t MenuCount = 0; // the script machine's MenusRequested
    std::uint8_t MovieWaiting = 0;
    std::int32_t MovieStops = 0; // the script machine's MovieStopRequests
    std::int32_t MovieFrame = 0;
    std::uint8_t ReturnFade = 0;
    std::uint8_t PauseDisabled = 0;
    std::uint8_t KeepStoredLocation = 0; // the script machine's LocationStored
    std::uint8_t RunningAfterMenu = 0;
    std::uint32_t ClockWord = 0;
    std::uint8_t ClockByte = 0;

    // --- The running script ----------------------------------------------------------------------------
    std::int32_t CurrentActor = 0;
    FFieldActorScript* CurrentScript = nullptr;
    bool Yield = false;         // ends the actor's run for the frame; the script machine's YieldRequested
    bool InInitPass = false;    // the script machine's RunToEnd
    std::int32_t RunBudget = 0; // 0xFFFF runs to the end; the script machine's Budget
    FFieldScriptFault Fault;    // the script machine's FaultKind and FaultArgument
    std::int32_t NestedRuns = 0; // runs of another actor's script that a handler started and has not ended

    // The number of the map's areas, which the area tests' faults name.
    std::size_t ZoneCount() const noexcept { return Areas.size(); }

    // --- The script machine's runs (core/fieldscript/FieldScriptRun.cpp) ------------------------------
    // Runs CurrentScript under the budget; the pc of the instruction that faulted, or none when the run
    // stopped without a fault.
    std::optional<std::uint16_t> RunCurrentActorScript(std::int32_t budget);
    // Makes the actor current and runs its script to the end (RunToEnd, budget 0xFFFF); an actor without
    // a script state is fault 3 and runs nothing.
    std::optional<std::uint16_t> RunActorScript(std::int32_t actor);
    // The init pass at a map's start: every actor's entry 0 to its end.
    FOptionalError RunInitScripts();
    // Entry e of actor 0 to its end on a scratch copy of its state.
    FOptionalError RunFirstActorScript(std::int32_t entry);
    // The step after an actor's entry 0 has run to its end: an actor whose run set no model gets the default
    // body (drawn from no file, not started) and the default-model mark. False when that body fails (its
    // fault recorded). Count models from 0 (ModelChangeCount) before the run.
    bool PrepareActorScriptEntry(std::int32_t actor);
    // The frame pass: each actor once, at the priority of its most urgent slot.
    FOptionalError RunScriptsForFrame();
    // Starts the actor's entry at the level in its first free slot; false when the actor has no script
    // state, a slot already holds the entry, or no slot is free.
    bool StartActorScript(std::int32_t actor, std::int32_t entry, std::int32_t level);
    // Variable word 8 = 0, words 31 to 33 = the party's characters.
    void ResetPartyVariables();
    // Loads the running slot's idle wait counter from the v operand at Pc + offset.
    void LatchWaitCounter(std::uint32_t operandOffset);

    // --- The tick (core/field/FieldTick.cpp, core/field/FieldTalk.cpp) ----------------------------------
    // One tick of the field's game logic with the frame's input; the first failing step's fault ends it.
    FOptionalError Tick(const FFieldTickInput& input);
    // The scripts-and-actors half of the tick.
    FOptionalError StepActors();
    // The layer step of every walking actor other than the leader that may change layers.
    FOptionalError CheckLayerSteps();
    // The leader's talks and touches; false when there is no leader (or no arctangent table) to check.
    bool CheckTalkAndTouch();
    // The script state of the actor that the leader walks into (with WalkIntoDoors), or none.
    FFieldActorScript* FindTalkTarget(FFieldActorScript& leader);
    // The tick's close: the seed's step, a pending field song's load, the input freeze's count.
    FOptionalError CloseTick();
    // "the field's tick stopped: " and the text.
    static FError DescribeTickFault(std::string_view text);
    // Start was pressed (auto-repeat included) without Cross held while pausing is allowed (the frame
    // step's, core/field/FieldFrameStep.cpp).
    bool WantsPause() const noexcept;

    // --- Actor bodies and floors (core/fieldscript/FieldActorBodies.cpp) ------------------------------
    // The actor's sprite, or null without an actor model system or sprite.
    FSprite* ActorSprite(std::int32_t actor) const;
    // The current actor's sprite; null is fault 23.
    FSprite* CurrentActorSprite();
    // Gives actor a a body of kind b from file or party slot c (palette d, body value v, no-start flag
    // e); faults 3, 13 and 14.
    bool SetActorModel(std::int32_t actor, std::uint8_t kind, std::int32_t fileOrSlot, std::int32_t palette,
                       std::uint8_t value, std::uint8_t noStart);
    // The default body for the current actor, with its position copied to its record and sprite.
    bool GiveDefaultModel();
    // The current actor's record takes the flags of an actor with a body.
    void PrepareActorBody();
    // Copies the current actor's script position into its record and sprite.
    void SyncCurrentActorPosition();
    // The first party slot holding the character before an empty one, else -1.
    std::int32_t PartySlotOfCharacter(std::uint8_t character) const noexcept;
    // Puts the actor on the walkmesh at (x, z); faults 3, 7 and 29.
    bool PlaceActorAt(std::int32_t actor, std::int16_t x, std::int16_t z, bool anyLayer);
    bool PlaceCurrentActorAt(std::int16_t x, std::int16_t z, bool anyLayer);
    // The actor record's Matrix made again from its Rotation, its columns scaled by the script state's
    // Scale; the translation is left alone. Nothing for an actor without both records.
    void RebuildActorRotation(std::int32_t actor);

    // --- Walking on the walkmesh (core/field/WalkmeshWalk.cpp) --------------------------------------
    // Field names of the actor's script state, as this file's comments use them: the first flag word is
    // ControlFlags, the second StatusFlags, this frame's move MoveStep, the pending move GlideVelocity,
    // the walk direction Heading (bit 15 set: none asked), the heading Facing, the facing ShownFacing,
    // the fixed height Height, the model word TextureBits.
    //
    // Steps the actor's move (16.16) across the triangles of its layer: true when the target lies on
    // ground it may enter. `withHeights` tests raised ground against the feet; `probeOnly` leaves the
    // result's height alone on success. The result takes the target, its floor, the blocking edge and
    // the attribute word of the last triangle tested.
    bool WalkmeshStep(const FFieldActorScript& script, const FLongVector& move, bool withHeights,
                      bool probeOnly, FWalkStepResult& result) const;
    // Turns the move (16.16) along the edge, or stops it when it runs into the edge nearly square on.
    void SlideAlongEdge(std::int32_t angle, const FWalkEdge& edge, FLongVector& move) const;
    // The two walking modes: true when the actor may move by `move`, which they rewrite (probes, slides,
    // the slope correction, the height); `edge` carries the last blocking edge in and out.
    bool WalkFree(FFieldActorScript& script, FLongVector& move, std::int32_t angle, FWalkEdge& edge) const;
    bool WalkAlong(FFieldActorScript& script, FLongVector& move, std::int32_t angle, FWalkEdge& edge) const;

    // --- Actors and their movement (core/field/FieldActors.cpp, core/field/ActorMovement.cpp) --------
    // One frame's move of actor a: its floor push, then its walking step. A fault latched on the way is
    // taken out of the slot and returned as "field map M, moving actor a: " and its sentence.
    FOptionalError MoveActor(std::int32_t actor);
    // The steps of MoveActor: ground that moves actors, sliding ground and platforms; the walking step;
    // and the step itself in the actor's walking mode (false: the actor may not move).
    void ApplyFloorPush(std::int32_t actor);
    void StepWalkingActor(std::int32_t actor);
    bool TryStep(std::int32_t actor, FFieldActorScript& script, FLongVector& move, std::int32_t direction);
    // Turns every turning actor toward its heading, once a frame.
    void TurnActors();
    // Actor a's animation n (sprites and gears; faults 15 and 16), and its sprite's velocity from a
    // direction word (bit 15 set: none).
    void SetActorAnimation(std::int32_t actor, std::int32_t animation);
    void SetActorHeading(std::int32_t actor, std::uint16_t direction);
    // Length2D of the integer x and z from actor a to actor b (0 when either has no script state).
    std::int32_t ActorDistance(std::int32_t a, std::int32_t b) const noexcept;
    // Scales the actor sprite's 12-bit animation rate by a factor in 1/256 units for this frame, keeping
    // its rate to give back in SavedAnimationRates (three entries); and gives every saved rate back.
    void ScaleSpriteAnimationRate(std::int32_t actor, FSprite& sprite, std::int32_t factor);
    void RestoreSpriteAnimationRates();

    // --- Layers (core/field/LayerStep.cpp) -----------------------------------------------------------
    // Layer l's floor under the actor's moved point into `floors`, walking from the actor's triangle of
    // that layer.
    ELayerFloor FindLayerFloor(const FFieldActorScript& script, std::int32_t layer, FLayerFloors& floors) const;
    // Actor a's layer step: its layer, its move taken or refused, falling, landing and head room; with a
    // height, the floor of the platform it stands on. False when a record the step needs is missing or
    // the walkmesh does not hold the actor.
    bool LayerStep(std::int32_t actor, std::optional<std::int32_t> height = std::nullopt);

    // --- Followers and the party trail (core/field/PartyTrail.cpp) -----------------------------------
    // Records the leader's present state at the trail's head (nothing unless `actor` is the leader and the
    // party is not gathering); false when the leader's script state or sprite is missing.
    bool RecordLeaderTrail(std::int32_t actor);
    // The trail refilled with 32 copies of the leader's present state.
    bool ResetPartyTrail();
    // Every follower replays the trail; false when a follower's sprite is missing.
    bool StepFollowers();
    bool StepFollower(std::int32_t actor, FFieldActorScript& script);
    void FollowTrailEntry(std::int32_t actor, FFieldActorScript& script, FSprite& sprite, std::int32_t& cursor,
                          bool fromMoveSettings);
    // Places the leader and the two party members on the floor at the leader and refills the trail: the
    // actor that failed, or none on success.
    struct FGatherResult
    {
        std::int32_t Actor = 0;
        bool Failed = false;
        friend bool operator==(const FGatherResult&, const FGatherResult&) = default;
    };
    FGatherResult GatherPartyAtLeader(bool atOwnHeights);

    // --- Gears as the movement reaches them (core/field/FieldActors.cpp) ----------------------------
    // The loaded model of gear slot 0 to 9, or none above 9 or without gear models.
    std::optional<FFieldGearSlotModel> GearModelOfSlot(std::int32_t slot) const;
    // The transform of a joint of the gear model in the slot; none without gear models.
    std::optional<FFixedTransform> GearJointPoint(std::int32_t slot, std::int32_t joint) const;

    // --- Player control and pad input (core/field/PlayerControl.cpp) ----------------------------------
    // Latches the frame's pad input (core/field/PlayerControl.h) under both masks: the button words, the
    // run button's permission and the analog stick; while InputFreeze counts, nothing of the pad.
    void SetPadInput(const FFieldTickInput& input);
    // The held buttons as the scripts see them: bit 0x40 flipped while the controlled leader runs without
    // it, so that the run button reads as whether the leader runs.
    std::uint16_t ScriptButtons() const noexcept;
    // Whether the actor runs without the run button: the always-run setting, unless the actor is under
    // player control and walks by a stick pushed less than two thirds.
    bool RunsByDefault(const FFieldActorScript& script) const noexcept;
    // Whether the actor is under player control and the stick drives it this frame.
    bool UsesStickMovement(const FFieldActorScript& script) const noexcept;
    // The player's control of the current actor for one frame: its walk direction from the d-pad or the
    // stick, its action request, the still counter and the random encounters while it walks. False only
    // when the encounter schedule could not be drawn.
    bool StepPlayerControl(FFieldActorScript& script);

    // --- The camera (core/field/FieldCameraUpdate.cpp) ------------------------------------------------
    // The camera's frame: the scene rotation's matrix, the view directions, the wanted points (from the
    // followed actor, or the paths in mode 1), the approach and shake, the view and the derived views
    // (made from the previous frame's view, or the new one while InputFreeze is set). False in follow and
    // catch-up modes when the followed actor has no script state, the field has no walkmesh or the
    // walkmesh's last layer has no triangles: then only the scene rotation's matrix has changed.
    bool UpdateCamera();

    // --- Meetings and random encounters (core/field/FieldMeetings.cpp) -------------------------------
    // The leader against every other actor, once a frame after the actors have moved: whom it touches,
    // the actors and platforms it stands on, the actors it pushes, then its layer step with the height
    // found. A fault comes back as "field map M, actor L meeting the others: " and its sentence, with the
    // fault slot left empty.
    FOptionalError CheckMeetings();
    // Where the platform actor's solid model holds the point (x, z): the highest surface there (the
    // smallest y) and the normal of the last triangle used. A bad platform latches fault 18 (unless a
    // fault is latched) and gives no hit.
    struct FPlatformHit
    {
        std::int32_t Height = 0;
        FLongVector Normal;
        bool Hit = false;
        friend bool operator==(const FPlatformHit&, const FPlatformHit&) = default;
    };
    FPlatformHit TestActorAgainstWalkmeshModel(std::int32_t actor, std::int32_t x, std::int32_t z);
    // The transform of the platform actor's solid model for that test.
    FFixedTransform PlatformModelTransform(std::int32_t actor) const;
    // One step of the player's walk through the encounter period (while a d-pad button is held): a due
    // tick draws an enemy group and requests the battle. False only without a random seed or when the
    // next period cannot be drawn.
    bool StepEncounters(const FFieldActorScript& leader);

    // --- Positional sounds (core/field/PositionalSounds.cpp) ------------------------------------------
    // One of the three sounding actors nearest to the listener, gathered afresh every frame.
    struct FPositionalSound
    {
        std::int32_t Distance = 65535;
        std::int32_t Sound = -1; // -1: no actor gathered
        std::uint8_t Volume = 0;
        std::int32_t Actor = 0;
        std::int32_t Slot = -1; // the slot already playing the actor's sound, -1 none

        friend bool operator==(const FPositionalSound&, const FPositionalSound&) = default;
    };
    // Once a frame: the sounds of the three script actors nearest to the listener play on channels 0, 2
    // and 4 with a volume from their distance and a pan from their place on screen, and the channels of
    // actors that dropped out stop. A listener mode other than 0 to 2 leaves every channel as it was. The
    // error texts: a leader without a script state, and a sum of squares that overflowed.
    FOptionalError UpdatePositionalSounds();
    // Stops and frees the first slot that plays the actor's sound; nothing when none does.
    void ReleaseActorSound(std::int32_t actor);
    // The field's sound n on script channel c (core/fieldscript/FieldSoundOpcodes.cpp): the channel pair
    // 2 x (c AND 7) stops, and sound n (not 0) plays there at full volume in the centre.
    void PlayFieldSound(std::int32_t sound, std::int32_t channel);
    // Frees the three slots, stops channels 0, 2, 4 and 6 but those the keep mask keeps, and shifts the
    // keep mask down by 4.
    void StopPositionalSounds();
    // The x on screen of the actor record's position seen through the camera's derived view 0; 0 for an
    // actor without a record.
    std::int32_t ActorScreenX(std::int32_t actor) const;
    // Sets the volume and pan of the matched sound's slot on its channel.
    void UpdateSlotSound(const FPositionalSound& sound);

    // --- Lights and model poses (core/field/FieldLights.cpp) -----------------------------------------
    // The light matrix taken through the view rotation of the last lit map model among the actors (kind
    // flags without 0x40, draw kind 1), as the scenery drawing lights such a part; none when no actor is
    // one, or without the field drawing's services.
    std::optional<FFixedTransform> FindLitActorTransform(const FFixedTransform& lightMatrix) const;
    // The pose of the actor that the part names for this frame: its transform, turned about the script
    // state's turn axis, or carried by its parent; `neverCulled` stands unless either applies.
    void ComposeActorModelRotation(FSceneryPartPose& part, std::uint8_t neverCulled) const;

    // --- Sprite actors (core/field/SpriteActors.cpp) --------------------------------------------------
    // Once a tick: the sprite engine's pending frames, spawned sprites and tick; then every sprite actor
    // placed through the views (the camera's derived views, view 0 first) and handed to the sink (none:
    // nothing is handed over), gear actors through the field drawing, and the animations' waits. The error
    // text stops the field.
    FOptionalError DrawSpriteActors(const std::array<FFixedTransform, 6>& views, IFieldDrawSink* sink);
    // Its steps. One sprite actor seen at `point` (its anchor projected through `camera`, whose transform
    // is the actor's): the fog's tint, the draw record, and its draws (the sprite itself or the extra
    // draws that the script state's draw mode asks for, or the two halves of animations -34 and -33).
    void DrawSpriteActor(std::int32_t actor, FSprite& sprite, const FFieldActorScript& script,
                         const FGeometryState& camera, const FProjectedVertex& point,
                         const std::array<FFixedTransform, 6>& views, IFieldDrawSink* sink);
    // Tint k (0 the script state's TintA, 1 TintB) as the sprite's colour, unless the field's fog is on.
    void SetSpriteTint(FSprite& sprite, const FFieldActorScript& script, std::int32_t tint);
    // The sprite engine's spawned sprites in use: the models among them handed to the sink; one drawn as
    // frames of parts is the error.
    FOptionalError DrawSpawnedSprites(IFieldDrawSink* sink) const;

    // --- The compass (core/field/FieldHud.cpp) ---------------------------------------------------------
    // Once a tick: the compass is shown unless hidden or the input frozen, and its needle turns toward the
    // followed actor's facing seen from the camera, at most 64 a frame (at once while the input is frozen).
    void UpdateCompass() noexcept;

    // --- Message windows: opening and closing (core/field/FieldMessageWindows.cpp) ----------------------
    // Opens a window of the kind (0 at the actor, 1 fixed, 2 box, 3 centred) for the current script's
    // message (the message number and flags byte after the opcode at Pc); true when it opened (the pc then
    // advances by 4), false when the opcode waits or a fault (9, 3, 19) was latched.
    bool OpenMessageWindow(std::int32_t actor, std::int32_t kind);
    // The screen point 64 units above the actor's origin through the view, with the screen centre
    // (160, 112) and the projection distance.
    std::array<std::int16_t, 2> BuildMessageWindowAtActor(std::int32_t actor, const FFixedTransform& view,
                                                          std::int32_t projectionDistance) const;
    // Fills window `index` for the speaker from the placement that OpenMessageWindow found.
    void PrepareMessageWindow(std::int32_t index, const FMessageWindowPlacement& placement, std::int32_t actor);
    void ReleaseMessageWindow(std::int32_t index);
    void CloseAllMessageWindows();
    // At map entry: every window released and reset, the portraits idle, the speed 8.
    void ResetMessageWindows();
    void ResetFacePortraits();
    // Whether the face's portrait is ready to show; takes a slot for it when none holds it.
    bool ClaimFacePortrait(std::int32_t face);

    // --- Message windows: their frames (core/field/FieldMessageWindowTick.cpp) -----------------------
    // Once a tick before the scripts' windows are stepped: ended and closing windows are released.
    void StepMessageWindowClosing();
    // Once a tick, last of the windows' work: the auto-advance, the blink, every open window's frame.
    void TickMessageWindows(std::uint16_t pressed, std::uint16_t repeat, std::int32_t frameLength);
    void UpdateMessageWindow(FFieldMessageWindow& window, bool takesInput, std::uint16_t pressed,
                             std::uint16_t repeat);
    void UpdateMessageWindowGeometry(FFieldMessageWindow& window);

    // --- Variables, location and gear boarding (core/field/FieldLocation.cpp, core/field/GearBoarding.cpp)
    // The location record (MapWord, state word 4 << 9 in 16 bits, state word 1, the current song), the
    // system variables 3, 4, 18 and 30 to 35 refreshed from the leader, the camera, the party and the game
    // state, and variables 0 to 511 stored into the game state; without a game state only the variables
    // that need none are refreshed.
    void SyncSystemVariables(const FFieldActorScript& leader);
    // Once a tick (and at battle departure and ExitToWorldMap), unless the field is being left for the
    // world map: the button latch, the party slots, the refresh and store, the field timer, the words of
    // the party members riding their gears, the play time (variables 6 and 7) and the leader's x, z, y
    // (variables 15 to 17). "the field's leader N has no script state" or "the field's party member N
    // has no script state" ends the tick.
    FOptionalError StoreLocation(const FPlayTime& clock);
    // The play-time clock as the last tick kept it: ClockWord holds its first four bytes (frames,
    // seconds, minutes, hours from the low byte up), ClockByte its fifth.
    FPlayTime KeptClock() const noexcept;
    // Variables 21 + 3i to 23 + 3i: (MapWord AND 0xFFF) OR (layer << 14), x and z of the member in party
    // slot i; nothing for a slot past 2, an empty one or a member without a script state.
    void UpdatePartySlotLocation(std::int32_t slot);
    // A party slot's member and the gear parked for it, with their script states and records.
    struct FGearPair
    {
        std::int32_t Member = 0;
        std::int32_t Gear = 0;
        FFieldActorScript* MemberScript = nullptr;
        FFieldActorScript* GearScript = nullptr;
        FFieldActor* MemberRecord = nullptr;
        FFieldActor* GearRecord = nullptr;
    };
    // The pair of party slot 0 to 2: none after fault 9 (a slot past 2), 3 (an actor without a script
    // state or record) or 23 (an actor without a sprite).
    std::optional<FGearPair> GearPair(std::int32_t slot);
    // The opcodes BoardGear and LeaveGear: the member of the slot boards its gear (sprites swapped, the
    // gear's record hidden, the member moving as a gear, flag byte 1) or leaves it (sprites swapped back,
    // the gear standing where the member stood, the member on foot, flag byte 0). False after fault 12 (no
    // game state) or a fault of GearPair.
    bool BoardGear(std::int32_t slot);
    bool LeaveGear(std::int32_t slot);
    // Brings each selected party slot (selection byte set, a member in the slot) to its boarding: mode 1
    // switches it, mode 0 re-applies what the game state's flag byte records. Nothing while GearMode is
    // 0; the text names the map, and a slot's fault (taken out of the fault slot) ends the loop.
    FOptionalError RestoreGearBoarding(const std::array<std::uint8_t, 3>& selection, std::uint8_t mode);
    // Both actors stop their move-settings animation and fall, and their current animation is their idle
    // one; the gear starts `animation`, the member its idle animation.
    void ResetGearPairMotion(const FGearPair& pair, std::int32_t animation);
    // Before a field movie: with gears on the map and gear models, every slot freed and the models
    // destroyed.
    void ReleaseGearModels();

    // --- Requests after a frame (core/field/FieldRequests.cpp) ----------------------------------------
    // The field waits for nothing: no song loading, no extra animation set loading, no video-memory
    // backup held and no party member joining.
    bool IsIdle() const noexcept;
    // A battle may start now: a random encounter at once (unless the leader's action waits), a scripted
    // battle on a frame of parity 1.
    bool IsBattleReady() const noexcept;
    // The leader has no script state, or its first flag word has none of the mask's bits.
    bool LeaderLacksFlags(std::uint32_t mask) const noexcept;
    bool IsOnFoot() const noexcept;
    // The party slots whose ride flag in the game state differs from the given bytes (with gears only).
    std::array<bool, 3> RideFlagsChanged(const std::array<std::uint8_t, 3>& flags) const noexcept;
    // The program a script or the field asks to leave for (2 the world map, 3 the arena, 4 a script's
    // program), 0 none; only on frames of parity 1 while idle.
    std::uint8_t ProgramRequestKind() const noexcept;
    bool NothingPending() const noexcept;
    bool WantsMapPicture() const noexcept;
    // The map picture of this map, when it has one and the party holds the item that unlocks it.
    std::optional<FMapPictureRecord> MapPictureFor() const;
    bool IsMovieReady() const noexcept;
    bool IsMenuReady() const noexcept;
    bool IsMenuRefused() const noexcept;
    // Triangle asks for the main menu: true when it set the pending menu.
    bool CheckMenuButton() noexcept;
    // L2 and R2 held together switch the party's gear boarding once: true with the slots to switch.
    bool CheckGearButtons(std::uint8_t& latch, std::array<std::uint8_t, 3>& slots) noexcept;
    // What the in-game menu's result does to the field: a loaded game or a disc change leaves the map.
    void ApplyMenuResult(std::uint8_t mode, std::uint8_t result) noexcept;

    // --- The map change (core/field/FieldMapChange.cpp) -----------------------------------------------
    // Whether the requested map change may start now; a destination seen for the first time waits a frame.
    bool IsMapChangeReady() noexcept;
    // The members a map change carries from this (the old) field into the fresh one.
    void CarryOverInto(FFieldState& fresh) const;

    // --- Battle departure (core/field/FieldDeparture.cpp) ---------------------------------------------
    // Stops what runs on the field and fills the request record with what the next program needs.
    FOptionalError PrepareDeparture(FFieldRequest& request);

    // --- Return from battle (core/field/FieldReturn.cpp) ----------------------------------------------
    // The actors' sprites from the snapshot, during the party's placement (the game state may be none).
    FOptionalError RestoreActorSprites(const FFieldSnapshot& snapshot, const FGameState* game);
    // The end of the entry: the map's return script, the gears' boarding and animations, the leader on
    // its platform, the scenery drift.
    FOptionalError FinishBattleReturn(const FGameState* game);
    // The fault that the fault slot holds, taken out of it and described for the battle return.
    FOptionalError TakeReturnFault();

    // --- Movement the opcodes share (core/fieldscript/FieldMotion.cpp) -------------------------------
    // The field's vector length over the low 16 bits of each difference: the square root of the sum of
    // the squares in 32 bits; a sum past 0x7FFFFFFF is fault 8 with the wrapped sum, and none.
    std::optional<std::int32_t> FieldVectorLength(std::int32_t dx, std::int32_t dy, std::int32_t dz);
    // The 12-bit heading toward (dx, dz): -atan2(dz, dx) AND 0xFFF; 0 without an arctangent table.
    std::uint16_t DirectionTo(std::int32_t dx, std::int32_t dz) const noexcept;
    // The current actor's step speed: 0x4000000 (0x8000000 for a gear actor) / its Speed, unsigned;
    // 0xFFFFFFFF when Speed is 0.
    std::uint32_t WalkStepSpeed() const noexcept;
    // One call of a walk of the running slot (its WalkPhase says toward what): true when the walk is over
    // and the opcode goes on, false while it walks (a yield) or after a fault.
    bool WalkToward(bool turnToTarget);

  private:
    static constexpr std::array<std::uint8_t, FieldFixFlagCount> MakeFixFlags() noexcept
    {
        std::array<std::uint8_t, FieldFixFlagCount> flags{};
        flags.fill(1);
        return flags;
    }
};

// "field actor " N ": " and the text.
FError FieldActorError(std::int32_t actor, std::string_view text);

} // namespace Varnoth
