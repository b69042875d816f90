#pragma once

// The battle's performance machine: it turns the rules' performance records into what the battle shows.
// It works with routines, small resumable procedures that each live in one frame of a routine stack: one
// step of a routine either finishes it (result 0, the frame is popped), asks to wait for the next frame
// (result 3) or asks to be stepped again at once (any other result), mostly after pushing a sub-routine
// that runs first. The turn stack holds the turn watcher and what it starts, run once at every end of
// frame; the command stack holds what the show's interface pushes for the rules, run at once by every
// push and once a frame by the rules. Both stacks have 16 fixed frames: deeper nesting is a fault, not
// growth, and the run loops allocate nothing.
//
// Beside the stacks the machine keeps what the routines share: the playback under way (its performer's
// slot, walk and arrival state), the collapse, the numbers to pop up, and the attack and effect files the
// sprites play from, with the files kept while a sprite still uses them. It reaches the show's parts
// (sprite engine, sprite actors, camera, battle objects, rules state, sound set, HUD, fault report)
// through its show, which sets the link when it is made.
//
// Game thread only. Every fault goes to the show's fault report (the first one kept) and stops every later
// run of both stacks.

#include "core/battledraw/BattleSpriteFile.h"
#include "core/battleshow/BattleSpriteActors.h"
#include "core/graphics/Sprite.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Varnoth
{

class FBattlePerformance;
class FBattleShow;
struct FBattleEventProgram;
struct FPerformanceRecord;

// The routine kinds, as FBattlePerformance::StepRoutine dispatches them.
enum class ERoutineKind : std::uint8_t
{
    WatchTurn = 0,            // the turn stack's per-frame watcher
    StepPlayback = 1,         // one frame of a playback
    PrepareRecord = 2,        // the record's actor chosen and aimed
    PerformRecord = 3,        // the current record on a sprite actor
    PerformModelRecord = 4,   // the current record on a 3D model slot
    AwaitSlotAnimation = 5,   // waits while WaitedSlot's actor shows animation 27
    Collapse = 6,             // the collapse of the fallen
    AwaitLooks = 7,           // waits until every actor shows its look
    EndTurn = 8,              // the closing sequence of a turn
    PrepareNextTurn = 9,      // the next acting slot made ready
    AwaitQuiet = 10,          // common images, sprite tasks, then the current effect kept
    RestoreCommonImages = 11, // the common effect images uploaded again when the hold byte asks
    AwaitSpriteTasks = 12,    // waits while sprite tasks other than the pop-ups' panel run
    LoadAttackFile = 13,      // a slot's attack file into CurrentEffect
    AwaitObjects = 14,        // waits while the battle objects are busy or animate
    BeginPlayback = 15,       // a playback set up
    ShowNumbers = 16,         // NumberValues popped up over a slot's actor
    RestoreLooks = 17,        // the actors sent home and given their looks
    EndBattle = 18,           // victory poses or a white fade, then the enemies freed
    StepRecordEffect = 19,    // record codes 244 and 245
    StepActorCue = 20,        // an actor's cue animation while an effect plays
    StepLoadEffectFile = 21,  // a battle effect file made CurrentEffect
    StepClearParty = 22,      // the other party members off the stage for an effect
    StepRestoreParty = 23,    // the party's gear models back after an effect
    StepPlayEffectFile = 24,  // an effect file loaded and its effect set started
    CallGear = 25,            // a member's sprite replaced by its gear model
    StepReloadSoundBank = 26, // quiet, then the common sound bank
    StepTurnAndAnimate = 27,  // one slot's actor turned toward another and animated
    StepEventEffect = 28,     // a battle event's effect on a slot
    StepVoiceSet = 29,        // a voice set of the battle event program
};
inline constexpr std::uint8_t RoutineKindCount = 30;

// The playback's walk states, kept in FBattlePerformance::WalkState and acted on by StepPlayback.
enum class EWalkState : std::int32_t
{
    None = 0,            // no walk
    Approach = 2,        // the walker heads for the stop point beside its goal
    AwaitArrival = 4,    // wait for Arrived, then prepare the next record
    ReturnHome = 5,      // the performer walks back to its home
    RouteLeg = 6,        // the walker walks one leg of the route
    AwaitTasks = 7,      // wait for the sprite tasks after the pending performer's animation
    ModelActing = 8,     // a 3D model performs: wait for the battle effect and the actors' ended byte
    ModelRecordDone = 9, // perform the next record on the 3D model path
    TurnOver = 10,       // wait for the sprite tasks, then end the turn
};

// A routine step's results: 0 pops its frame, 3 keeps the stack for the next frame, and any other value
// (Again) steps the top frame again at once.
namespace RoutineResult
{
inline constexpr std::uint8_t Finished = 0;
inline constexpr std::uint8_t Again = 2;
inline constexpr std::uint8_t Wait = 3;
} // namespace RoutineResult

struct FRoutineFrame
{
    std::uint8_t Kind = 0; // ERoutineKind
    std::uint8_t Step = 0; // where the routine resumes; 0 when pushed
    std::int32_t A = 0;
    std::int32_t B = 0;

    friend bool operator==(const FRoutineFrame&, const FRoutineFrame&) = default;
};

struct FRoutineStack
{
    static constexpr std::int32_t Capacity = 16;

    std::array<FRoutineFrame, Capacity> Frames{};
    std::int32_t Count = 0; // the top frame is Frames[Count - 1]

    bool IsFull() const noexcept { return Count >= Capacity; }
};

// An end handler the routines give a sprite: told when its sequence ends, holds or restarts.
class FPerformanceNotice final : public ISpriteListener
{
  public:
    enum class EKind : std::uint8_t
    {
        Arrival,      // Arrived set, WalkState copied into ArrivalState
        AnimationEnd, // AnimationEnds counted up
        SlotFlag,     // the rules' slot flag of the sprite's actor slot cleared, and the handler itself
    };

    FPerformanceNotice(FBattlePerformance& owner, EKind kind) noexcept : Owner(&owner), Kind(kind) {}

    void AnimationEvent(FSprite& sprite) override;

    FBattlePerformance* Owner;
    EKind Kind;
};

class FBattlePerformance
{
  public:
    static constexpr std::size_t CollapseSlotCount = 12;

    FBattlePerformance();
    ~FBattlePerformance();
    FBattlePerformance(const FBattlePerformance&) = delete;
    FBattlePerformance& operator=(const FBattlePerformance&) = delete;

    // The show whose parts the routines use; set by the show when it is made.
    FBattleShow* Show = nullptr;

    FPerformanceNotice ArrivalNotice{*this, FPerformanceNotice::EKind::Arrival};
    FPerformanceNotice AnimationEndNotice{*this, FPerformanceNotice::EKind::AnimationEnd};
    FPerformanceNotice SlotFlagNotice{*this, FPerformanceNotice::EKind::SlotFlag};

    FRoutineStack TurnStack;
    FRoutineStack CommandStack;

    // The playback and its walk.
    bool PlaybackActive = false;
    std::int32_t SelectedSlot = 0; // the slot SelectActor chose last
    std::int32_t PlaybackSlot = 0; // the performer's slot
    std::int32_t WalkState = 0;
    std::int32_t RouteIndex = 1; // the route's next waypoint, 1-8
    std::int32_t PendingRecords = 0;
    std::uint8_t PlaybackTail = 0;
    std::int32_t LastDistance = 0;
    bool Arrived = true;
    std::int32_t ArrivalState = 0;
    bool ModelPath = false;
    std::array<std::int32_t, CollapseSlotCount> CollapseSlots{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t CollapseCount = 0;
    FSpriteHandle Walker;
    FSpriteHandle WalkGoal;
    FSpriteHandle RecordActor;
    std::int32_t WaitedSlot = 0;
    std::int32_t DelayFrames = 0; // record steps to skip (record code 247)
    std::array<std::int32_t, 3> NumberValues{};

    // The effect files: each is owned by one of CurrentEffect, SecondEffect and KeptEffects.
    std::unique_ptr<FBattleSpriteFile> CurrentEffect;
    std::unique_ptr<FBattleSpriteFile> SecondEffect;
    std::vector<std::unique_ptr<FBattleSpriteFile>> KeptEffects;
    bool EventSpritePending = false;
    std::int32_t EffectSlot = 0;
    std::int32_t EffectLoads = 0;
    bool EffectBound = false;
    std::uint16_t CollapsedMask = 0;
    std::int32_t AnimationEnds = 0;
    bool ReadyPose19 = false;
    std::uint8_t EffectMode = 0;
    std::uint16_t PendingEffect = 0; // asked for through objects-host slot 10; 0 none
    bool PendingEffectDone = false;
    // The event program of the battle event under way, and whether its effect set is loaded.
    const FBattleEventProgram* EventProgram = nullptr;
    bool EventSetLoaded = false;
    // The event objects' sprites (command 5) and the sprite files they were made from.
    struct FEventObjectFile
    {
        std::int32_t Index = 0;
        std::unique_ptr<FSpriteFile> File;
    };
    std::array<FSpriteHandle, 16> EventObjectSprites{};
    std::vector<FEventObjectFile> EventObjectFiles;
    // The voice routine's set bytes and voice number.
    FBytes VoiceSetBytes;
    std::int32_t VoiceNumber = 0;

    // --- Stacks and runs ----------------------------------------------------------------------------------
    // Sets the caller's Step and pushes (kind, step 0, a, b) onto the stack whose top the caller is (the
    // turn stack's top, else the command stack). A full stack is left as it was: fault 8, false.
    bool PushRoutine(FRoutineFrame& caller, std::uint8_t step, ERoutineKind kind, std::int32_t a = 0,
                     std::int32_t b = 0);
    // One step of the frame's routine; kinds past 29 finish at once.
    std::uint8_t StepRoutine(FRoutineFrame& frame);
    // Steps the top frame until the stack is empty (true) or a routine waits (false); a fault empties it.
    bool RunStack(FRoutineStack& stack);
    // The command stack's run; true once it is empty.
    bool RunRoutines();
    // The turn stack's run, with the watcher pushed first when the stack is empty; true once it is empty.
    bool RunTurnRoutines();
    // Whether the command stack holds a routine.
    bool IsPerforming() const noexcept { return CommandStack.Count != 0; }

    // --- The pushers of the show's interface: each pushes onto the command stack and runs it, and answers
    // the run's result (false, with nothing pushed, when the stack is full)
    // ----------------------------------
    bool StartPlayback(std::uint32_t flags, std::uint8_t slot, std::uint8_t sequence, std::uint8_t tail);
    bool PushCallGear(std::uint8_t slot);
    bool PushNumbers(std::uint8_t slot, const std::array<std::int32_t, 3>& numbers);
    bool PushPrepareNextTurn(std::uint8_t slot);
    bool PushRestoreLooks();
    bool PushAwaitQuiet();
    bool PushEndBattle(std::uint8_t a);
    bool PushRoutineNow(std::uint8_t kind, std::int32_t a, std::int32_t b);
    // Ends a playback: the performer put back at its home (or its model's return sequence started).
    void ReturnMemberToPlace();
    void ReportFault(std::uint8_t code, std::string_view text = {});
    bool HasFault() const noexcept;

    // --- Records and actors -------------------------------------------------------------------------------
    // The record whose index the actors keep; an index outside 0-31 is fault 8 and record 0.
    const FPerformanceRecord& CurrentRecord();
    // Slot n's actor; none past 10.
    FSprite* ActorInSlot(std::int32_t n) const;
    FSprite* SelectActor(std::int32_t n);
    void AimAtTargets(FSprite& actor);
    // The actors of the mask's slots 0-10 in order, each aimed at the owner; the list ends with a null.
    std::int32_t CollectSlotActors(std::uint16_t mask, std::array<FSpriteHandle, ActorTargetCapacity>& list,
                                   FSprite* owner);
    void FaceEachOther(FSprite& a, FSprite& b);
    void FaceHome(std::int32_t slot);
    // The 12-bit direction in which a faces b, and in which the actor faces its target point.
    std::int32_t DirectionBetween(const FSprite& a, const FSprite& b) const;
    std::int32_t HeadingToDestination(const FSprite& actor) const;
    bool HoldsPose(std::int32_t slot) const;
    bool IsModelSlot(std::int32_t slot) const;
    std::uint16_t DownMask() const;
    // EffectBound set and CurrentEffect's entries loaded into the sprite actors; their result (-1 without
    // a current effect).
    std::int32_t BindCurrentEffect();
    // Record codes 243, 246, 247, 248 and 250 on the record's actor; 243 answers the record's value word.
    // The HUD's message-line slot that codes 248 and 250 call takes the line and its flag only, so `extra`
    // goes nowhere.
    std::int32_t DoSpecialCode(FSprite& actor, std::uint8_t code, std::int32_t extra);

    // --- The playback's walk and the routines' helpers (PerformanceRoutines.cpp) ---------------------------
    void WalkToTarget(FSprite& actor, FSprite* goal);
    void WalkRoute(FSprite& actor);
    void StartWalk(FSprite& actor, std::int32_t animation);
    void Arrive(FSprite& walker, FSprite* goal);
    // The look index 0-7 of the slot's combatant record; 8: the slot keeps whatever it shows.
    std::int32_t LookOfSlot(std::int32_t slot) const;
    void UpdateStatusMarkers(FSprite& actor, std::int32_t slot);
    bool UsesReplacementSprite(const FSprite& actor) const;
    bool IsSequenceMarked(const FSprite& actor) const;

    // --- The command processor's helpers (EventRoutines.cpp) ----------------------------------------------
    void BeginEvent(const FBattleEventProgram* program);
    // (set id << 16) | number; 0 with fault 12 (event set) or 15 (the actors' set) when there is no set.
    std::int32_t EffectId(std::int32_t number, bool useEventSet);
    // Slot n's actor; fault 7 when there is none.
    FSprite* ActorInSlotChecked(std::int32_t n);
    void LoadEventObject(std::int32_t index, std::int32_t object);
    void HoldCamera(bool hold);
    void StartActorAnimation(std::int32_t slot, std::int32_t animation);
    // True when the current actor plays the set itself, false when a sprite was spawned or on a fault.
    bool StartEffectSet();

    // --- Effect files -------------------------------------------------------------------------------------
    void KeepCurrentEffect();
    void RegisterEffectSources(FBattleSpriteFile& effect);
    bool IsEffectInUse(const FBattleSpriteFile& effect) const;

    // A new battle: empty stacks, nothing playing or pending, every effect file destroyed.
    void ResetForBattle();
    // The event program's effect set id (bytes 20-21 of its effect set, 0 when shorter) once it is loaded;
    // -1 before.
    std::int32_t EventSetId() const noexcept;

    // --- The routines, one step each, by kind (StepRoutine's table)
    // -----------------------------------------
    std::uint8_t WatchTurn(FRoutineFrame& frame);
    std::uint8_t StepPlayback(FRoutineFrame& frame);
    std::uint8_t PrepareRecord(FRoutineFrame& frame);
    std::uint8_t PerformRecord(FRoutineFrame& frame);
    std::uint8_t PerformModelRecord(FRoutineFrame& frame);
    std::uint8_t AwaitSlotAnimation(FRoutineFrame& frame);
    std::uint8_t Collapse(FRoutineFrame& frame);
    std::uint8_t AwaitLooks(FRoutineFrame& frame);
    std::uint8_t EndTurn(FRoutineFrame& frame);
    std::uint8_t PrepareNextTurn(FRoutineFrame& frame);
    std::uint8_t AwaitQuiet(FRoutineFrame& frame);
    std::uint8_t RestoreCommonImages(FRoutineFrame& frame);
    std::uint8_t AwaitSpriteTasks(FRoutineFrame& frame);
    std::uint8_t LoadAttackFile(FRoutineFrame& frame);
    std::uint8_t AwaitObjects(FRoutineFrame& frame);
    std::uint8_t BeginPlayback(FRoutineFrame& frame);
    std::uint8_t ShowNumbers(FRoutineFrame& frame);
    std::uint8_t RestoreLooks(FRoutineFrame& frame);
    std::uint8_t EndBattle(FRoutineFrame& frame);
    std::uint8_t StepRecordEffect(FRoutineFrame& frame);
    std::uint8_t StepActorCue(FRoutineFrame& frame);
    std::uint8_t StepLoadEffectFile(FRoutineFrame& frame);
    std::uint8_t StepClearParty(FRoutineFrame& frame);
    std::uint8_t StepRestoreParty(FRoutineFrame& frame);
    std::uint8_t StepPlayEffectFile(FRoutineFrame& frame);
    std::uint8_t CallGear(FRoutineFrame& frame);
    std::uint8_t StepReloadSoundBank(FRoutineFrame& frame);
    std::uint8_t StepTurnAndAnimate(FRoutineFrame& frame);
    std::uint8_t StepEventEffect(FRoutineFrame& frame);
    std::uint8_t StepVoiceSet(FRoutineFrame& frame);

  private:
    // Pushes onto the stack when it has room; fault 8 otherwise.
    bool PushFrame(FRoutineStack& stack, ERoutineKind kind, std::int32_t a, std::int32_t b);
    // Pushes onto the command stack and runs it.
    bool PushCommand(ERoutineKind kind, std::int32_t a = 0, std::int32_t b = 0);
    // Takes the effect file and its sub-files in use off the actors' list of sprite sources.
    void ForgetEffectSources(const FBattleSpriteFile& effect);
    // Destroys an effect file, taking it off the sprite sources first.
    void DestroyEffect(std::unique_ptr<FBattleSpriteFile>& effect);

    // The status markers each slot's actor shows (bits 13-15), as UpdateStatusMarkers last set them: an
    // entry counts only for the actor life it names, so a new actor starts without markers.
    struct FStatusMarkers
    {
        FSpriteHandle Actor;
        std::uint16_t Mask = 0;
    };
    std::array<FStatusMarkers, ActorSlotCount> StatusMarkers{};
};

} // namespace Varnoth
