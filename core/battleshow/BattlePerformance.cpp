// The performance machine's stacks, run loops, pushers, the short routines, the record and actor helpers
// and the effect files' bookkeeping.

#include "core/battleshow/BattlePerformance.h"

#include "core/battle/BattleSlots.h"

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRules.h"
#include "core/battledraw/BattleEventProgram.h"
#include "core/battleshow/BattleShow.h"

#include <algorithm>
#include <utility>

namespace Varnoth
{

namespace
{

using namespace RoutineResult;

// The texts below go with ShowFault::Text through ReportFault, which hands them to the show.
inline constexpr std::string_view NestTooDeep = "the show's routines nest past their room";
inline constexpr std::string_view PlaybackWhilePlaying = "a playback begins while one plays";
inline constexpr std::string_view NoNextTurnSlot = "no slot is ready as the next turn is prepared";
inline constexpr std::string_view RecordPastTable = "a record lies past the performances' table";

// Slots run from 0 to 10. PrepareNextTurn treats slot 3 and above as enemies, so slots 0 to 2 are
// the party's.
inline constexpr std::int32_t LastCombatantSlot = 10;
inline constexpr std::int32_t FirstEnemySlotNumber = 3;
// Animations the routines test: 21 is the collapsed pose (a collapsed target does not turn), 27 the one
// AwaitSlotAnimation waits out.
inline constexpr std::int32_t CollapsedAnimation = 21;
inline constexpr std::int32_t AwaitedAnimation = 27;
// Half of the 4096 direction steps that DirectionMask allows, so a flipped slot faces opposite to
// direction 0.
inline constexpr std::int16_t HomeFacingFlipped = 2048;
inline constexpr std::int16_t FramingPitch = 192;
// Wraps a direction into 0 to 4095, negative ones included: -1 becomes 4095.
inline constexpr std::int32_t DirectionMask = 4095;
// The battle objects' sequence that takes a model back to its place.
inline constexpr std::int32_t ReturnSequence = 31;

// The special record codes.
inline constexpr std::uint8_t CodeDown = 243;
inline constexpr std::uint8_t CodeFrameTargets = 246;
inline constexpr std::uint8_t CodeDelay = 247;
inline constexpr std::uint8_t CodeCloseWindow = 248;
inline constexpr std::uint8_t CodeOpenWindow = 250;

std::uint8_t LowByte(std::uint32_t value) noexcept
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

using FRoutineStep = std::uint8_t (FBattlePerformance::*)(FRoutineFrame&);

// The routines by kind.
constexpr std::array<FRoutineStep, RoutineKindCount> RoutineTable{
    &FBattlePerformance::WatchTurn,
    &FBattlePerformance::StepPlayback,
    &FBattlePerformance::PrepareRecord,
    &FBattlePerformance::PerformRecord,
    &FBattlePerformance::PerformModelRecord,
    &FBattlePerformance::AwaitSlotAnimation,
    &FBattlePerformance::Collapse,
    &FBattlePerformance::AwaitLooks,
    &FBattlePerformance::EndTurn,
    &FBattlePerformance::PrepareNextTurn,
    &FBattlePerformance::AwaitQuiet,
    &FBattlePerformance::RestoreCommonImages,
    &FBattlePerformance::AwaitSpriteTasks,
    &FBattlePerformance::LoadAttackFile,
    &FBattlePerformance::AwaitObjects,
    &FBattlePerformance::BeginPlayback,
    &FBattlePerformance::ShowNumbers,
    &FBattlePerformance::RestoreLooks,
    &FBattlePerformance::EndBattle,
    &FBattlePerformance::StepRecordEffect,
    &FBattlePerformance::StepActorCue,
    &FBattlePerformance::StepLoadEffectFile,
    &FBattlePerformance::StepClearParty,
    &FBattlePerformance::StepRestoreParty,
    &FBattlePerformance::StepPlayEffectFile,
    &FBattlePerformance::CallGear,
    &FBattlePerformance::StepReloadSoundBank,
    &FBattlePerformance::StepTurnAndAnimate,
    &FBattlePerformance::StepEventEffect,
    &FBattlePerformance::StepVoiceSet,
};

// Whether the file is the effect file itself or one of its sub-files in use.
bool IsPartOfEffect(const FSpriteFile* file, const FBattleSpriteFile& effect) noexcept
{
    // A null file belongs to no effect, so callers can pass a sprite's unset file pointers without
    // testing them.
    if (file == nullptr)
        return false;
    // Files are matched by address, not by content: two loads of the same bytes count as different
    // effects.
    if (file == &effect.Sprite)
        return true;
    return std::any_of(effect.NestedSprites.begin(), effect.NestedSprites.end(),
                       [file](const std::optional<FSpriteFile>& nested)
                       { return nested.has_value() && file == &*nested; });
}

// The six sprite files the engine keeps for a sprite, and the file of its sequence record.
bool SpriteUsesEffect(const FSprite& sprite, const FBattleSpriteFile& effect) noexcept
{
    for (const FSpriteFile* file :
         {sprite.File, sprite.OwnFile, sprite.AltFile, sprite.ProgramFile, sprite.TableFile, sprite.Model})
        if (IsPartOfEffect(file, effect))
            return true;
    // A sprite may run a sequence from an effect while none of its own file pointers name it, so
    // the binding's file is tested as well.
    const FSequenceBinding* binding = sprite.Binding.Get();
    return binding != nullptr && IsPartOfEffect(binding->File, effect);
}

// Facing and move direction are set together, so an actor does not keep moving along its old
// heading after it turns.
void SetDirection(FSpriteEngine& engine, FSprite& sprite, std::int32_t direction)
{
    engine.SetFacing(sprite, direction);
    engine.SetMoveDirection(sprite, direction);
}

} // namespace

// --- Notices
// -------------------------------------------------------------------------------------------------

void FPerformanceNotice::AnimationEvent(FSprite& sprite)
{
    FBattlePerformance& performance = *Owner;
    switch (Kind)
    {
    // The walk state is copied at the moment of arrival, so ArrivalState still tells which walk
    // ended after WalkState changes for a later one.
    case EKind::Arrival:
        performance.Arrived = true;
        performance.ArrivalState = performance.WalkState;
        break;
    // Counts ends instead of setting a flag, so two ends between two looks at the counter are both
    // seen. Add32 does the sum in 32 bits.
    case EKind::AnimationEnd:
        performance.AnimationEnds = Add32(performance.AnimationEnds, 1);
        break;
    case EKind::SlotFlag:
        if (performance.Show != nullptr && performance.Show->RulesState != nullptr)
            FBattleRules::ClearSlotFlag(*performance.Show->RulesState,
                                        FBattleSpriteActors::ActorSlotOf(sprite));
        // This notice serves once: with the listener taken off, the sprite's later animation
        // events do not clear the slot's flag again.
        sprite.Listener = nullptr;
        break;
    }
}

// --- Life
// ----------------------------------------------------------------------------------------------------

FBattlePerformance::FBattlePerformance() = default;

FBattlePerformance::~FBattlePerformance() = default;

// Puts the machine into its state before any battle. Both routine stacks are emptied first, so no
// half-run routine resumes on data of the battle before. Files that other lists point into are
// taken off those lists before they are freed.
void FBattlePerformance::ResetForBattle()
{
    TurnStack = {};
    CommandStack = {};
    PlaybackActive = false;
    SelectedSlot = 0;
    PlaybackSlot = 0;
    WalkState = 0;
    RouteIndex = 1;
    PendingRecords = 0;
    PlaybackTail = 0;
    LastDistance = 0;
    // Arrived starts as true because no walk is under way; an Arrival notice or a special record
    // code sets it again later.
    Arrived = true;
    ArrivalState = 0;
    ModelPath = false;
    // Slot numbers start at 0, so -1 marks an unused entry.
    CollapseSlots.fill(-1);
    CollapseCount = 0;
    Walker.Reset();
    WalkGoal.Reset();
    RecordActor.Reset();
    WaitedSlot = 0;
    DelayFrames = 0;
    NumberValues = {};
    // The effects go through DestroyEffect and are not just reset, because the actors'
    // SpriteSources may hold raw addresses into them. The loop leaves null pointers in
    // KeptEffects, which the clear after it removes; IsEffectInUse is later called on each kept
    // entry without a null test.
    DestroyEffect(CurrentEffect);
    DestroyEffect(SecondEffect);
    for (std::unique_ptr<FBattleSpriteFile>& kept : KeptEffects)
        DestroyEffect(kept);
    KeptEffects.clear();
    EventSpritePending = false;
    EffectSlot = 0;
    EffectLoads = 0;
    EffectBound = false;
    CollapsedMask = 0;
    AnimationEnds = 0;
    ReadyPose19 = false;
    EffectMode = 0;
    PendingEffect = 0;
    PendingEffectDone = false;
    EventProgram = nullptr;
    EventSetLoaded = false;
    // The event objects' files leave the actors' sprite sources before they are freed.
    if (Show != nullptr)
        for (const FEventObjectFile& loaded : EventObjectFiles)
            std::erase(Show->State.SpriteActors.SpriteSources, loaded.File.get());
    EventObjectFiles.clear();
    EventObjectSprites = {};
    VoiceSetBytes.clear();
    VoiceNumber = 0;
    if (Show != nullptr)
        Show->State.SpriteActors.Performer.Reset();
}

// Gives -1 when there is no event program or its set is not loaded, and 0 when the set is too
// short to hold the number. Otherwise it reads bytes 20 and 21, low byte first: 0x34 then 0x12
// gives 0x1234. The length test of 22 covers exactly those two bytes.
std::int32_t FBattlePerformance::EventSetId() const noexcept
{
    if (EventProgram == nullptr || !EventSetLoaded)
        return -1;
    const FBytes& set = EventProgram->EffectSet;
    return set.size() < 22 ? 0 : LoadU16Le(set.data() + 20);
}

// --- Stacks and runs
// -----------------------------------------------------------------------------------------

void FBattlePerformance::ReportFault(std::uint8_t code, std::string_view text)
{
    if (Show != nullptr)
        Show->FailWithText(code, text);
}

// Without a show this answers false, so RunStack tests for the missing show separately.
bool FBattlePerformance::HasFault() const noexcept
{
    return Show != nullptr && Show->State.FaultCode != 0;
}

// Puts a routine on top of the stack at step 0 with its two arguments. It does not run the
// routine: RunStack does that, or PushCommand for the command stack. A full stack reports a fault
// and stays as it was.
bool FBattlePerformance::PushFrame(FRoutineStack& stack, ERoutineKind kind, std::int32_t a, std::int32_t b)
{
    if (stack.IsFull())
    {
        ReportFault(ShowFault::Text, NestTooDeep);
        return false;
    }
    stack.Frames[static_cast<std::size_t>(stack.Count)] = {static_cast<std::uint8_t>(kind), 0, a, b};
    ++stack.Count;
    return true;
}

// Lets a running routine call another. The caller keeps its frame and its new step number, the
// called routine runs above it, and the caller resumes at that step once the called one has
// finished. Routines return this bool straight on as their own step result.
bool FBattlePerformance::PushRoutine(FRoutineFrame& caller, std::uint8_t step, ERoutineKind kind,
                                     std::int32_t a, std::int32_t b)
{
    // Only the top frame of a stack is ever stepped, so a caller on the turn stack is that stack's
    // top frame and can be known by its address. Any other caller is taken to be on the command
    // stack.
    const bool onTurnStack = TurnStack.Count > 0 && &caller == &TurnStack.Frames[TurnStack.Count - 1];
    FRoutineStack& stack = onTurnStack ? TurnStack : CommandStack;
    // Tested before the caller's step is changed, so a refused push does not make the caller skip
    // ahead as if the called routine had run.
    if (stack.IsFull())
    {
        ReportFault(ShowFault::Text, NestTooDeep);
        return false;
    }
    caller.Step = step;
    return PushFrame(stack, kind, a, b);
}

// The routines in the table use Show without testing it and rely on the check here. A kind beyond
// the table, which PushRoutineNow could bring in from a raw byte, simply finishes and is popped.
std::uint8_t FBattlePerformance::StepRoutine(FRoutineFrame& frame)
{
    // Without a show there is nothing to perform on.
    if (Show == nullptr || frame.Kind >= RoutineKindCount)
        return Finished;
    return (this->*RoutineTable[frame.Kind])(frame);
}

// Steps the top frame until the stack is empty or a routine waits. Finished pops the frame, and
// the one below goes on within the same call; Wait leaves everything in place for the next call;
// any other result loops on with whatever is now on top. True means nothing is left to run, false
// that a routine still waits.
bool FBattlePerformance::RunStack(FRoutineStack& stack)
{
    while (stack.Count > 0)
    {
        // Tested before every step, so a fault raised by one routine stops those below it too. The
        // stack is emptied and reported as done, so callers do not wait on a show that has failed.
        if (Show == nullptr || HasFault())
        {
            stack.Count = 0;
            return true;
        }
        const std::uint8_t result = StepRoutine(stack.Frames[static_cast<std::size_t>(stack.Count - 1)]);
        // A routine that ran a nested pusher may have left the stack empty under it.
        if (result == Finished)
            stack.Count = std::max(stack.Count - 1, 0);
        else if (result == Wait)
            return false;
    }
    return true;
}

bool FBattlePerformance::RunRoutines()
{
    return RunStack(CommandStack);
}

// An empty turn stack gets a new WatchTurn, so the turn is watched from step 0 again after each
// full run. A stack that still waits is continued instead.
bool FBattlePerformance::RunTurnRoutines()
{
    if (TurnStack.Count == 0)
        PushFrame(TurnStack, ERoutineKind::WatchTurn, 0, 0);
    return RunStack(TurnStack);
}

// --- Pushers
// -------------------------------------------------------------------------------------------------

bool FBattlePerformance::PushCommand(ERoutineKind kind, std::int32_t a, std::int32_t b)
{
    if (!PushFrame(CommandStack, kind, a, b))
        return false;
    return RunStack(CommandStack);
}

// Starts a playback in the command stack, and refuses with a fault while another is active. The
// camera's AutoFlag is cleared even when the playback is refused.
bool FBattlePerformance::StartPlayback(std::uint32_t flags, std::uint8_t slot, std::uint8_t sequence,
                                       std::uint8_t tail)
{
    if (Show != nullptr)
        Show->State.Camera.AutoFlag = 0;
    if (PlaybackActive)
    {
        ReportFault(ShowFault::Text, PlaybackWhilePlaying);
        return false;
    }
    // Three bytes share the routine's second argument: flags, sequence, tail, from high to low.
    // Flags 0x102, sequence 5 and tail 7 give 0x020507, since only the low byte of the flags is
    // kept.
    const std::uint32_t packed = std::uint32_t{LowByte(flags)} << 16 | std::uint32_t{sequence} << 8 | tail;
    return PushCommand(ERoutineKind::BeginPlayback, slot, static_cast<std::int32_t>(packed));
}

bool FBattlePerformance::PushCallGear(std::uint8_t slot)
{
    return PushCommand(ERoutineKind::CallGear, slot);
}

bool FBattlePerformance::PushNumbers(std::uint8_t slot, const std::array<std::int32_t, 3>& numbers)
{
    // Stored before the push, because PushCommand already runs the routine before it returns.
    NumberValues = numbers;
    return PushCommand(ERoutineKind::ShowNumbers, slot);
}

bool FBattlePerformance::PushPrepareNextTurn(std::uint8_t slot)
{
    return PushCommand(ERoutineKind::PrepareNextTurn, slot);
}

bool FBattlePerformance::PushRestoreLooks()
{
    return PushCommand(ERoutineKind::RestoreLooks);
}

bool FBattlePerformance::PushAwaitQuiet()
{
    return PushCommand(ERoutineKind::AwaitQuiet);
}

bool FBattlePerformance::PushEndBattle(std::uint8_t a)
{
    return PushCommand(ERoutineKind::EndBattle, a);
}

// The byte is not checked here: StepRoutine ends a kind that lies outside the table.
bool FBattlePerformance::PushRoutineNow(std::uint8_t kind, std::int32_t a, std::int32_t b)
{
    return PushCommand(static_cast<ERoutineKind>(kind), a, b);
}

// Cuts the active playback short. A model is sent back by a sequence of the battle objects, while
// a sprite actor is set straight onto its slot's place and put into its default animation. The
// playback is closed even when the slot has no actor; without an active playback nothing happens.
void FBattlePerformance::ReturnMemberToPlace()
{
    if (!PlaybackActive || Show == nullptr)
        return;
    FBattleShowState& state = Show->State;
    if (FSprite* actor = SelectActor(PlaybackSlot))
    {
        // SelectActor has just made SelectedSlot equal to PlaybackSlot, so both names mean the
        // returning member here.
        if (IsModelSlot(SelectedSlot))
            state.Objects.PerformSequence(SelectedSlot, 0, ReturnSequence);
        else
        {
            if (const FBattleRulesState* rules = Show->RulesState)
            {
                const FBattleSlot& home = rules->Slots[static_cast<std::size_t>(SelectedSlot)];
                // Places are whole units and sprite positions carry 16 fraction bits: place 100
                // becomes 6553600.
                actor->X = ShiftLeft32(home.PlaceX, 16);
                actor->Z = ShiftLeft32(home.PlaceZ, 16);
            }
            // X and Z are set first, so the floor height is asked for with the actor already
            // standing at its home place.
            actor->Y = ShiftLeft32(state.SpriteActors.HostFloorHeight(*actor), 16);
            state.SpriteEngine.PlayAnimation(*actor, actor->DefaultAnimation());
            // Removed last, so no notice of the broken-off playback hears the actor's later
            // animations.
            actor->Listener = nullptr;
        }
    }
    PlaybackActive = false;
    state.Popups.Enabled = 0;
    state.SpriteEngine.ActiveEntries = 0;
    state.SpriteEngine.NewEntriesActive = 0;
}

// --- Records and actors
// --------------------------------------------------------------------------------------

const FPerformanceRecord& FBattlePerformance::CurrentRecord()
{
    // Callers get a reference, so the empty record is static and outlives the call.
    static const FPerformanceRecord NoRecord;
    if (Show == nullptr)
        return NoRecord;
    std::int32_t index = Show->State.SpriteActors.CurrentPerformance;
    if (index < 0 || index >= static_cast<std::int32_t>(PerformanceRecordCount))
    {
        ReportFault(ShowFault::Text, RecordPastTable);
        // After the fault the first record stands in, so the caller still gets a valid reference;
        // the stack run stops at its next check of the fault.
        index = 0;
    }
    if (Show->RulesState == nullptr)
        return NoRecord;
    return Show->RulesState->Performances[static_cast<std::size_t>(index)];
}

FSprite* FBattlePerformance::ActorInSlot(std::int32_t n) const
{
    if (Show == nullptr || !IsCombatantSlot(n))
        return nullptr;
    return Show->State.SpriteActors.ActorSprite(static_cast<std::uint32_t>(n));
}

// Makes slot n the selected one and its actor the performer. The performer before it returns to
// its default animation, unless the same slot is chosen again or its slot holds its pose. A slot
// without an actor clears the performer and gives null.
FSprite* FBattlePerformance::SelectActor(std::int32_t n)
{
    if (Show == nullptr)
        return nullptr;
    FBattleSpriteActors& actors = Show->State.SpriteActors;
    if (FSprite* performer = actors.Performer.Get(); performer != nullptr && n != SelectedSlot)
        if (!HoldsPose(static_cast<std::int32_t>(FBattleSpriteActors::ActorSlotOf(*performer))))
            Show->State.SpriteEngine.PlayAnimation(*performer, performer->DefaultAnimation());
    // Changed only after the test above, which compares n with the slot selected before.
    SelectedSlot = n;
    FSprite* actor = ActorInSlot(n);
    actors.Performer = actor;
    return actor;
}

// Fills the actors' target list from the current record and turns the actor and its first target
// to each other. TargetBits 0x0018 gives the actors of slots 3 and 4, in that order: both link
// back to the actor, and the actor links to slot 3's.
void FBattlePerformance::AimAtTargets(FSprite& actor)
{
    if (Show == nullptr)
        return;
    FBattleSpriteActors& actors = Show->State.SpriteActors;
    actors.TargetMask = CurrentRecord().TargetBits;
    actors.TargetCount = CollectSlotActors(actors.TargetMask, actors.Targets, &actor);
    // With no actor in any target slot the actor becomes its own target, so the first entry can be
    // used without a test. FaceEachOther then does nothing, as both sides are the same sprite.
    if (actors.TargetCount == 0)
    {
        actors.Targets[0] = &actor;
        actors.Targets[1].Reset();
        actors.TargetCount = 1;
    }
    FSprite& first = *actors.Targets[0].Get();
    actor.Link = &first;
    first.Link = &actor;
    FaceEachOther(actor, first);
}

// Lists the actors of the mask's slots in rising slot order and links each to the owner. Slots
// without an actor leave no gap, and bits above 10 are ignored. The list needs room for eleven
// actors and the cleared entry that ends it.
std::int32_t FBattlePerformance::CollectSlotActors(std::uint16_t mask,
                                                   std::array<FSpriteHandle, ActorTargetCapacity>& list,
                                                   FSprite* owner)
{
    std::size_t count = 0;
    for (std::int32_t slot = 0; slot <= LastCombatantSlot; ++slot)
    {
        if ((mask & (1u << slot)) == 0)
            continue;
        if (FSprite* actor = ActorInSlot(slot))
        {
            list[count++] = actor;
            actor->Link = owner;
        }
    }
    list[count].Reset();
    return static_cast<std::int32_t>(count);
}

// The first actor always turns, the second only when it is not collapsed. An actor paired with
// itself keeps its direction.
void FBattlePerformance::FaceEachOther(FSprite& a, FSprite& b)
{
    if (&a == &b || Show == nullptr)
        return;
    FSpriteEngine& engine = Show->State.SpriteEngine;
    SetDirection(engine, a, DirectionBetween(a, b));
    if (b.AnimationNumber() != CollapsedAnimation)
        SetDirection(engine, b, DirectionBetween(b, a));
}

void FBattlePerformance::FaceHome(std::int32_t slot)
{
    FSprite* actor = ActorInSlot(slot);
    if (actor == nullptr || actor->AnimationNumber() == CollapsedAnimation)
        return;
    const FBattleRulesState* rules = Show->RulesState;
    // Without the rules' state the slot counts as not flipped and the actor faces direction 0.
    const bool flipped = rules != nullptr && rules->Slots[static_cast<std::size_t>(slot)].Facing != 0;
    SetDirection(Show->State.SpriteEngine, *actor, flipped ? HomeFacingFlipped : std::int16_t{0});
}

std::int32_t FBattlePerformance::DirectionBetween(const FSprite& a, const FSprite& b) const
{
    if (Show == nullptr)
        return 0;
    // The actors' direction in which b is seen from a.
    return Show->State.SpriteActors.DirectionTo(b, a);
}

// Words 0 and 2 of the actor hold the X and Z to head for, in whole units, so the fraction bits of
// its own position are dropped before subtracting. The angle is negated and wrapped into 0 to
// 4095: 1024 becomes 3072. Without the arctangent table the heading is 0.
std::int32_t FBattlePerformance::HeadingToDestination(const FSprite& actor) const
{
    const FArctangentTable* table = Show != nullptr ? Show->State.SpriteActors.ArctangentTable : nullptr;
    if (table == nullptr)
        return 0;
    const std::int32_t dz = Sub32(actor.Words[2], FixedIntegerPart(actor.Z));
    const std::int32_t dx = Sub32(actor.Words[0], FixedIntegerPart(actor.X));
    return Neg32(Atan2Fixed(dz, dx, *table)) & DirectionMask;
}

// SelectActor asks this before it puts the last performer back into its default animation; the
// slot's Hidden field is what keeps the pose.
bool FBattlePerformance::HoldsPose(std::int32_t slot) const
{
    if (Show == nullptr || Show->RulesState == nullptr || !IsCombatantSlot(slot))
        return false;
    return Show->RulesState->Slots[static_cast<std::size_t>(slot)].Hidden != 0;
}

bool FBattlePerformance::IsModelSlot(std::int32_t slot) const
{
    if (Show == nullptr || Show->RulesState == nullptr || !IsCombatantSlot(slot))
        return false;
    return Show->RulesState->Slots[static_cast<std::size_t>(slot)].GearFlag != 0;
}

std::uint16_t FBattlePerformance::DownMask() const
{
    return Show != nullptr && Show->RulesState != nullptr ? Show->RulesState->DownSlots : std::uint16_t{0};
}

std::int32_t FBattlePerformance::BindCurrentEffect()
{
    // Set even when there is no effect to load; AwaitQuiet clears it and tests for the effect
    // itself before unloading.
    EffectBound = true;
    if (Show == nullptr || CurrentEffect == nullptr)
        return -1;
    const FBattleSpriteFile& effect = *CurrentEffect;
    FSpriteBundle bundle;
    bundle.Bytes = effect.Sprite.Bytes;
    bundle.BankFlag = effect.Attacks ? 1 : 0;
    // Entries and Sequences stay in step, one of each per section. A section without a nested
    // sprite file gets a null sequence, so the later indexes do not shift.
    for (std::size_t i = 0; i < effect.Sections.size(); ++i)
    {
        const FBattleSpriteSection& section = effect.Sections[i];
        bundle.Entries.push_back({section.Kind, section.Offset, section.Size});
        const bool nested = i < effect.NestedSprites.size() && effect.NestedSprites[i].has_value();
        bundle.Sequences.push_back(nested ? &*effect.NestedSprites[i] : nullptr);
    }
    return Show->State.SpriteActors.LoadSpriteBundle(bundle);
}

// Carries out a record code that is an order to the machine. Only CodeDown gives a value back, the
// mask of slots it marked as down; the others and unknown codes give 0.
std::int32_t FBattlePerformance::DoSpecialCode(FSprite& actor, std::uint8_t code, std::int32_t)
{
    const FPerformanceRecord& record = CurrentRecord();
    if (Show == nullptr)
        return 0;
    switch (code)
    {
    // Message is a slot mask here and adds to the slots already down: 0x0008 with 0x0010 becomes
    // 0x0018.
    case CodeDown:
        Arrived = true;
        if (FBattleRulesState* rules = Show->RulesState)
            rules->DownSlots = static_cast<std::uint16_t>(rules->DownSlots | record.Message);
        return record.Message;
    case CodeFrameTargets:
        Show->FrameCombatants(record.TargetBits);
        return 0;
    // An arrival is normally reported through the actor's listener. The listener is removed here,
    // so Arrived is set directly.
    case CodeDelay:
        Arrived = true;
        actor.Listener = nullptr;
        DelayFrames = record.Message;
        return 0;
    case CodeCloseWindow:
    case CodeOpenWindow:
        Arrived = true;
        actor.Listener = nullptr;
        // The HUD's slot 9 takes the message line and its shown flag.
        if (Show->Hud != nullptr)
            Show->Hud->SetSlotFlag(LowByte(record.Message), code == CodeOpenWindow ? 1 : 0);
        return 0;
    default:
        return 0;
    }
}

// --- Effect files
// --------------------------------------------------------------------------------------------

void FBattlePerformance::RegisterEffectSources(FBattleSpriteFile& effect)
{
    // The list holds plain addresses inside the effect, so they must be withdrawn with
    // ForgetEffectSources before the effect is freed.
    if (Show == nullptr)
        return;
    std::vector<FSpriteFile*>& sources = Show->State.SpriteActors.SpriteSources;
    sources.push_back(&effect.Sprite);
    for (std::optional<FSpriteFile>& nested : effect.NestedSprites)
        if (nested.has_value())
            sources.push_back(&*nested);
}

// An effect counts as used while one of the actors' two bindings or any sprite in the engine's
// entries points to its file or a nested one. KeepCurrentEffect frees what this denies, so a new
// place that stores such a file address has to be tested here too.
bool FBattlePerformance::IsEffectInUse(const FBattleSpriteFile& effect) const
{
    if (Show == nullptr)
        return false;
    const FBattleSpriteActors& actors = Show->State.SpriteActors;
    if (IsPartOfEffect(actors.EnemyRecord.File, effect) || IsPartOfEffect(actors.Bundle.File, effect))
        return true;
    const FSpriteEngine& engine = Show->State.SpriteEngine;
    for (std::size_t i = 0; i < engine.EntryCount(); ++i)
    {
        const FSprite* sprite = engine.EntryAt(i).Sprite.get();
        if (sprite != nullptr && SpriteUsesEffect(*sprite, effect))
            return true;
    }
    return false;
}

// Has to run while the effect still exists, since the entries are found by comparing them with the
// addresses of its files.
void FBattlePerformance::ForgetEffectSources(const FBattleSpriteFile& effect)
{
    if (Show == nullptr)
        return;
    std::vector<FSpriteFile*>& sources = Show->State.SpriteActors.SpriteSources;
    sources.erase(std::remove_if(sources.begin(), sources.end(),
                                 [&effect](const FSpriteFile* file) { return IsPartOfEffect(file, effect); }),
                  sources.end());
}

void FBattlePerformance::DestroyEffect(std::unique_ptr<FBattleSpriteFile>& effect)
{
    if (effect == nullptr)
        return;
    // No list keeps the address of a freed file.
    ForgetEffectSources(*effect);
    effect.reset();
}

// Retires the current effect without pulling files from under sprites that still show them. It
// leaves the sources at once and joins the kept effects, and then every kept effect no longer in
// use is freed, older ones included.
void FBattlePerformance::KeepCurrentEffect()
{
    EventSpritePending = false;
    if (CurrentEffect == nullptr)
        return;
    ForgetEffectSources(*CurrentEffect);
    KeptEffects.push_back(std::move(CurrentEffect));
    // Effects in use move to the front in their old order, so those from the returned point on can
    // be destroyed and cut off together.
    const auto unused = std::stable_partition(KeptEffects.begin(), KeptEffects.end(),
                                              [this](const std::unique_ptr<FBattleSpriteFile>& effect)
                                              { return IsEffectInUse(*effect); });
    for (auto at = unused; at != KeptEffects.end(); ++at)
        DestroyEffect(*at);
    KeptEffects.erase(unused, KeptEffects.end());
}

// --- The routines of the turn and of the quiet
// -----------------------------------------------------------------

std::uint8_t FBattlePerformance::WatchTurn(FRoutineFrame& frame)
{
    // Each case looks for one kind of work and falls through when there is none. With no playback
    // and PendingEffect 5, step 0 falls to step 1, which pushes the effect routine with 5 and
    // resumes at step 2. Step 3 has no case of its own and finishes.
    switch (frame.Step)
    {
    case 0:
        if (PlaybackActive)
            return PushRoutine(frame, 1, ERoutineKind::StepPlayback);
        [[fallthrough]];
    case 1:
        if (PendingEffect != 0)
        {
            const std::int32_t effect = PendingEffect;
            // Cleared before the push, so the same request is not started again on the next watch.
            PendingEffect = 0;
            return PushRoutine(frame, 2, ERoutineKind::StepPlayEffectFile, effect);
        }
        [[fallthrough]];
    case 2:
        // The battle objects' gear models are ready: wait for the objects before the turn goes on.
        if (Show->State.Objects.TakePendingSignal() != 0)
            return PushRoutine(frame, 3, ERoutineKind::AwaitObjects);
        return Finished;
    default:
        return Finished;
    }
}

std::uint8_t FBattlePerformance::AwaitSlotAnimation(FRoutineFrame&)
{
    const FSprite* actor = ActorInSlot(WaitedSlot);
    // An empty slot could never leave the awaited animation by itself, so it ends the wait with a
    // fault.
    if (actor == nullptr)
    {
        ReportFault(ShowFault::NoActor);
        return Finished;
    }
    return actor->AnimationNumber() == AwaitedAnimation ? Wait : Finished;
}

std::uint8_t FBattlePerformance::PrepareNextTurn(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    switch (frame.Step)
    {
    case 0:
        state.SpriteEngine.ActiveEntries = 0;
        state.SpriteEngine.NewEntriesActive = 0;
        return PushRoutine(frame, 1, ERoutineKind::AwaitObjects);
    // Chooses the way by slot. A model waits for quiet and goes through step 3; slot 3 or above
    // without a model waits for quiet and goes to step 2; slots 0 to 2 load their attack file
    // first, or fall straight to step 2 when they have no actor.
    case 1:
    {
        const std::int32_t slot = frame.A;
        if (!IsCombatantSlot(slot))
        {
            ReportFault(ShowFault::Text, NoNextTurnSlot);
            return Finished;
        }
        if (IsModelSlot(slot))
            return PushRoutine(frame, 3, ERoutineKind::AwaitQuiet);
        if (slot >= FirstEnemySlotNumber)
            return PushRoutine(frame, 2, ERoutineKind::AwaitQuiet);
        if (ActorInSlot(slot) != nullptr)
            return PushRoutine(frame, 2, ERoutineKind::LoadAttackFile, slot);
        [[fallthrough]];
    }
    case 2:
        state.Camera.Pitch = FramingPitch;
        return Finished;
    case 3:
        Show->LoadCommonSoundBank();
        // Again makes RunStack step this frame once more in the same run, so the camera pitch is
        // set without a frame's delay.
        frame.Step = 2;
        return Again;
    default:
        return Finished;
    }
}

// Lets the sprite tasks run out before the current effect is given up. The order matters: tasks
// may still be drawing until step 2.
std::uint8_t FBattlePerformance::AwaitQuiet(FRoutineFrame& frame)
{
    switch (frame.Step)
    {
    case 0:
        return PushRoutine(frame, 1, ERoutineKind::RestoreCommonImages);
    case 1:
        return PushRoutine(frame, 2, ERoutineKind::AwaitSpriteTasks);
    case 2:
        if (EffectBound)
        {
            // The unload needs the effect's bytes, so it comes before KeepCurrentEffect, which
            // moves the effect away and leaves CurrentEffect null.
            if (CurrentEffect != nullptr)
                Show->UnloadEventSpriteEffectSets(CurrentEffect->Sprite.Bytes);
            EffectBound = false;
        }
        KeepCurrentEffect();
        return Finished;
    default:
        return Finished;
    }
}

std::uint8_t FBattlePerformance::RestoreCommonImages(FRoutineFrame& frame)
{
    FBattleSpriteActors& actors = Show->State.SpriteActors;
    // Second visit, one run after the upload: only now is Hold released. When the upload fails,
    // the routine ends at step 0 and Hold stays set.
    if (frame.Step != 0)
    {
        actors.Hold = 0;
        return Finished;
    }
    // A failed upload is the show's fault 2.
    if (actors.Hold == 0 || !Show->UploadCommonEffectImages())
        return Finished;
    frame.Step = 1;
    return Wait;
}

std::uint8_t FBattlePerformance::AwaitSpriteTasks(FRoutineFrame&)
{
    return Show->State.Popups.ActiveTasks() > 0 ? Wait : Finished;
}

std::uint8_t FBattlePerformance::AwaitObjects(FRoutineFrame& frame)
{
    FBattleObjects& objects = Show->State.Objects;
    switch (frame.Step)
    {
    case 0:
        // A serves as this routine's memory, not as an argument, so whatever the pusher passed is
        // overwritten. Step 1 is stored at once, so later visits do not clear it again.
        frame.A = 0;
        frame.Step = 1;
        [[fallthrough]];
    case 1:
        // A remembers that the objects were busy at some frame of the wait.
        if (frame.A == 1 || objects.AnyObjectBusy())
            frame.A = 1;
        if (objects.AnyObjectAnimating() || Show->State.Popups.ActiveTasks() > 0)
            return Wait;
        // The models are released only once nothing animates and no task runs, and only if some
        // object was busy during the wait. Objects busy on the first visit but idle on the last
        // still lead to the release.
        if (frame.A == 1)
            objects.ReleaseAllSlotModels();
        return Finished;
    default:
        return Finished;
    }
}

} // namespace Varnoth
