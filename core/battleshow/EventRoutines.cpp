// The show command processor's routines: effect files and effect sets, the party cleared and restored
// around an effect, actor cues and turns, a battle event's effects and voice sets; and their helpers.

#include "core/battleshow/BattlePerformance.h"

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSlots.h"
#include "core/battle/BattleSound.h"
#include "core/battle/PerformanceRecord.h"
#include "core/battledraw/BattleEventProgram.h"
#include "core/battledraw/GearPlaceCopies.h"
#include "core/battleshow/BattleShow.h"
#include "core/graphics/VramStream.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace Varnoth
{

namespace
{

using namespace RoutineResult;

inline constexpr std::string_view ObjectPastRecords = "a battle event loads an object past its records";
inline constexpr std::string_view VoiceSetPastTable =
    "a battle event plays a voice set past the program's table";

inline constexpr std::int32_t EventSpriteCount = 16;
// Where an effect set's sequences bind in the actors' bundle record: its cell area and palettes' place.
inline constexpr std::int16_t BundleCellAreaX = 896;
inline constexpr std::int16_t BundleCellAreaY = 256;
inline constexpr std::int16_t BundlePaletteX = 0;
inline constexpr std::int16_t BundlePaletteY = 500;

// Bits of the high byte of a sprite file's animation table head (the byte after the table's position):
// bit 7 marks a set whose first sequence command spawns the effect's own sprite, bits 4-5 the mode in
// which the effect clears the party off the stage (0 keeps it).
inline constexpr std::uint8_t SpawnsOwnSprite = 0x80;
inline constexpr std::uint8_t PartyClearBits = 0x30;
inline constexpr std::uint8_t ClearWholeParty = 0x10;
// The effect file that borrows the gear models' video memory, which the gear places keep first.
inline constexpr std::int32_t GearPlacesEffect = 227;

// Animations the routines play: 17 is the cue tag, 18 the end of a cue without a set of its own, 19 the
// ready pose.
inline constexpr std::int32_t CueTag = 17;
inline constexpr std::int32_t CueEndAnimation = 18;
inline constexpr std::int32_t ReadyPoseAnimation = 19;
// The record code whose cue ends in the ready pose.
inline constexpr std::int32_t ReadyPoseCode = 245;
// The music while an effect set plays.
inline constexpr std::int32_t SetMusicVolume = 96;
inline constexpr std::int32_t SetMusicTicks = 120;
// The place records name a present party member's cell below 17.
inline constexpr std::uint8_t FirstAbsentCell = 17;
inline constexpr std::int32_t NoMember = -1;
inline constexpr std::size_t EffectSetIdAt = 20;

bool HasSpriteFile(const FSprite& sprite) noexcept
{
    return sprite.OwnFile != nullptr;
}

void SetTag(FSprite& sprite, std::int32_t tag) noexcept
{
    sprite.SetAnimationNumber(tag);
}

void SetNextAnimation(FSprite& sprite, std::int8_t animation) noexcept
{
    sprite.ReleaseFlags = (sprite.ReleaseFlags & ~SpriteReleaseFlags::DefaultAnimationMask) |
                          static_cast<std::uint8_t>(animation);
}

// The high byte of the file's animation table head, when the file holds it.
std::optional<std::uint8_t> TableHeadFlags(const FSpriteFile& file) noexcept
{
    const std::uint64_t at = std::uint64_t{file.AnimationTable} + 1;
    if (!file.Holds(at))
        return std::nullopt;
    return file.U8(at);
}

} // namespace

// --- Helpers
// ------------------------------------------------------------------------------------------------

void FBattlePerformance::BeginEvent(const FBattleEventProgram* program)
{
    if (Show == nullptr || program == nullptr)
        return;
    EventProgram = program;
    if (Show->Sound != nullptr)
        Show->Sound->LoadEffectSet(program->EffectSet);
    EventSetLoaded = true;
    Show->LoadCommonSoundBank();
}

std::int32_t FBattlePerformance::EffectId(std::int32_t number, bool useEventSet)
{
    const std::int32_t setId = useEventSet       ? EventSetId()
                               : Show != nullptr ? Show->State.SpriteActors.EffectSetId
                                                 : -1;
    if (setId < 0)
    {
        ReportFault(useEventSet ? ShowFault::NoEventEffectSet : ShowFault::NoActorEffectSet);
        return 0;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(setId) << 16 |
                                     (static_cast<std::uint32_t>(number) & 0xFFFF));
}

FSprite* FBattlePerformance::ActorInSlotChecked(std::int32_t n)
{
    FSprite* actor = ActorInSlot(n);
    if (actor == nullptr)
        ReportFault(ShowFault::NoActor);
    return actor;
}

void FBattlePerformance::LoadEventObject(std::int32_t index, std::int32_t object)
{
    if (Show == nullptr)
        return;
    if (index < 0 || index >= EventSpriteCount || EventProgram == nullptr)
    {
        ReportFault(ShowFault::Text, ObjectPastRecords);
        return;
    }
    const TResult<FBytes> bytes = ReadEventObject(*EventProgram, object);
    if (!bytes)
    {
        ReportFault(ShowFault::MissingFile);
        return;
    }
    TResult<FSpriteFile> parsed = ParseExtendedSpriteFile(*bytes);
    if (!parsed)
    {
        ReportFault(ShowFault::MissingFile);
        return;
    }
    FBattleSpriteActors& actors = Show->State.SpriteActors;
    // An index loaded again lets its earlier sprite go, which no command could reach any more; its file
    // stays with the others until the battle ends.
    if (FSprite* earlier = EventObjectSprites[static_cast<std::size_t>(index)].Get())
        actors.ReleaseSprite(*earlier);
    FSpriteFile* file =
        EventObjectFiles
            .emplace_back(FEventObjectFile{index, std::make_unique<FSpriteFile>(std::move(*parsed))})
            .File.get();
    actors.SpriteSources.push_back(file);
    EventObjectSprites[static_cast<std::size_t>(index)] =
        actors.CreateEffectSprite(file, FShortVector{0, 0, 0});
    HoldCamera(true);
}

void FBattlePerformance::HoldCamera(bool hold)
{
    if (Show == nullptr)
        return;
    FBattleCamera& camera = Show->State.Camera;
    camera.AutoFlag = hold ? 0 : 1;
    camera.SetMode(hold ? 0 : 1);
    camera.Lock = hold ? 1 : 0;
}

void FBattlePerformance::StartActorAnimation(std::int32_t slot, std::int32_t animation)
{
    if (Show == nullptr)
        return;
    // The event performance is set up (the objects' host answers its current performance as 1).
    Show->State.SpriteActors.CurrentPerformance = 1;
    FSprite* actor = ActorInSlotChecked(slot);
    if (actor == nullptr)
        return;
    if (animation < 0 && !EffectBound && CurrentEffect != nullptr)
    {
        const std::int32_t bundle = BindCurrentEffect();
        actor->AltFile = &CurrentEffect->Sprite;
        actor->SoundBank = bundle;
    }
    Show->State.SpriteEngine.PlayAnimation(*actor, animation);
    SetNextAnimation(*actor, animation == 1 ? std::int8_t{1} : std::int8_t{-1});
    actor->Listener = &SlotFlagNotice;
}

bool FBattlePerformance::StartEffectSet()
{
    if (Show == nullptr)
        return false;
    if (!EventSpritePending || CurrentEffect == nullptr)
    {
        ReportFault(ShowFault::NoEffectFile);
        return false;
    }
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;
    FSprite* actor = actors.CurrentActor.Get();
    if (actor == nullptr)
    {
        ReportFault(ShowFault::NoActor);
        return false;
    }
    FSpriteEngine& engine = state.SpriteEngine;
    const FSpriteFile& effect = CurrentEffect->Sprite;
    actors.Ended = 0;
    engine.BindSequence(actors.Bundle, &effect, BundleCellAreaX, BundleCellAreaY, BundlePaletteX,
                        BundlePaletteY);
    Show->CheckEffectPhase();

    // A marked set starts with a command that spawns its own sprite: the one of the actors' sequence
    // variant, from the start of the bound table.
    FSprite* spawned = nullptr;
    const std::uint32_t start = actors.Bundle.AnimationTable;
    const std::optional<std::uint8_t> flags = TableHeadFlags(effect);
    if (flags && (*flags & SpawnsOwnSprite) != 0)
    {
        const std::uint32_t command =
            ReadTableOffsetU16(effect.Bytes, start, static_cast<std::uint32_t>(actors.SequenceVariant));
        spawned = engine.SpawnFromCommand(*actor, &effect, command,
                                          FBindingLink{&actors.Bundle, FSpriteHandle(), false});
        if (spawned == nullptr)
        {
            ReportFault(ShowFault::SpriteEngine);
            return false;
        }
    }
    else
    {
        actor->AltFile = &effect;
        engine.PlayAnimation(*actor, -1);
    }
    // The spawn may have run the sprite's program: it is held by handle from here on.
    const FSpriteHandle spawnedHandle = spawned;

    const std::int32_t bundle = BindCurrentEffect();
    if (FSprite* sprite = spawnedHandle.Get())
        sprite->SoundBank = bundle;
    if (FSprite* current = actors.CurrentActor.Get())
        current->SoundBank = bundle;

    EffectBound = true;
    actors.SetRunning = 1;
    if (Show->Sound != nullptr)
        Show->Sound->FadeSequenceVolume(SetMusicVolume, SetMusicTicks);
    return spawned == nullptr;
}

// --- Routines
// ------------------------------------------------------------------------------------------------

std::uint8_t FBattlePerformance::StepRecordEffect(FRoutineFrame& frame)
{
    FBattleSpriteActors& actors = Show->State.SpriteActors;
    switch (frame.Step)
    {
    case 0:
    {
        FSprite* actor = ActorInSlotChecked(frame.B);
        if (actor == nullptr)
            return Finished;
        // The record's value word: the effect in bits 0-8, the sequence variant in bits 9-14.
        const std::uint32_t word = CurrentRecord().Message;
        actors.CurrentActor = actor;
        actors.SequenceVariant = static_cast<std::int32_t>((word >> 9) & 63);
        SetTag(*actor, CueTag);
        return PushRoutine(frame, 1, ERoutineKind::StepActorCue, static_cast<std::int32_t>(word & 511),
                           frame.B);
    }
    case 1:
        // Only the ready pose needs the actor again: a member shown by its gear alone may have left the
        // stage with the effect.
        if (frame.A == ReadyPoseCode)
        {
            FSprite* actor = ActorInSlotChecked(frame.B);
            if (actor == nullptr)
                return Finished;
            actors.PendingPerformer = actor;
            Show->State.SpriteEngine.PlayAnimation(*actor, ReadyPoseAnimation);
            ReadyPose19 = true;
        }
        return Finished;
    default:
        return Finished;
    }
}

std::uint8_t FBattlePerformance::StepActorCue(FRoutineFrame& frame)
{
    // Phase 3 follows a cue without a sprite file, whose actor the effect may have taken off the stage.
    if (frame.Step > 2)
        return Finished;
    FSprite* actor = ActorInSlotChecked(frame.B);
    if (actor == nullptr)
        return Finished;
    switch (frame.Step)
    {
    case 0:
    {
        std::uint8_t next = 3;
        if (HasSpriteFile(*actor))
        {
            AnimationEnds = 0;
            if (actor->AnimationNumber() != 0)
            {
                actor->Listener = &AnimationEndNotice;
                Show->State.SpriteEngine.PlayAnimation(*actor, actor->AnimationNumber());
            }
            next = 1;
        }
        return PushRoutine(frame, next, ERoutineKind::StepLoadEffectFile, frame.A, 0);
    }
    case 1:
        if (actor->AnimationNumber() == 0)
            return Finished;
        frame.Step = 2;
        [[fallthrough]];
    case 2:
        if (AnimationEnds == 0)
            return Wait;
        if (actor->Listener == &AnimationEndNotice)
            actor->Listener = nullptr;
        return Finished;
    default:
        return Finished;
    }
}

std::uint8_t FBattlePerformance::StepLoadEffectFile(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    const FBattleSpriteFiles* files = Show->Links.SpriteFiles;
    switch (frame.Step)
    {
    case 0:
        if (frame.A == GearPlacesEffect)
        {
            if (state.Objects.ObjectTables == nullptr)
            {
                ReportFault(ShowFault::MissingFile);
                return Finished;
            }
            CopyGearPlaces(state.Vram, *state.Objects.ObjectTables, GearPlaceKeep, state.Upload);
        }
        return PushRoutine(frame, 1, ERoutineKind::AwaitQuiet);
    case 1:
    {
        if (files == nullptr || files->Disc == nullptr || files->FileIndex == nullptr)
        {
            ReportFault(ShowFault::MissingFile);
            return Finished;
        }
        TResult<FBattleSpriteFile> effect = files->ReadBattleEffectFile(frame.A);
        if (!effect)
        {
            ReportFault(ShowFault::MissingFile);
            return Finished;
        }
        DestroyEffect(SecondEffect);
        SecondEffect = std::make_unique<FBattleSpriteFile>(std::move(*effect));
        const std::optional<std::uint8_t> flags = TableHeadFlags(SecondEffect->Sprite);
        if (flags && (*flags & PartyClearBits) != 0)
        {
            EffectMode = static_cast<std::uint8_t>((*flags >> 4) & 3);
            Show->FrameCombatants(0);
            // The members taken off the stage no longer glow as targets.
            std::uint32_t& glow = state.Objects.GlowMask;
            if ((*flags & PartyClearBits) == ClearWholeParty)
            {
                glow &= ~((1u << PartySlotCount) - 1);
                return PushRoutine(frame, 2, ERoutineKind::StepClearParty, NoMember);
            }
            const FSprite* current = state.SpriteActors.CurrentActor.Get();
            if (current == nullptr)
            {
                ReportFault(ShowFault::NoActor);
                return Finished;
            }
            const std::uint32_t slot = FBattleSpriteActors::ActorSlotOf(*current);
            glow &= ~(1u << slot);
            return PushRoutine(frame, 2, ERoutineKind::StepClearParty, static_cast<std::int32_t>(slot));
        }
        frame.Step = 2;
        [[fallthrough]];
    }
    case 2:
    {
        if (files == nullptr || files->Disc == nullptr || files->FileIndex == nullptr ||
            SecondEffect == nullptr)
        {
            ReportFault(ShowFault::MissingFile);
            return Finished;
        }
        const TResult<FBytes> bytes = files->ReadBattleEffectFileBytes(frame.A);
        if (!bytes)
        {
            ReportFault(ShowFault::MissingFile);
            return Finished;
        }
        const TResult<std::vector<FVramImage>> images = LoadVramStream(*bytes);
        if (!images)
        {
            ReportFault(ShowFault::MissingFile);
            return Finished;
        }
        for (const FVramImage& image : *images)
            state.Vram.Upload(image);
        // The file it replaces stays while a sprite still plays from it.
        KeepCurrentEffect();
        CurrentEffect = std::move(SecondEffect);
        EffectLoads = Add32(EffectLoads, 1);
        RegisterEffectSources(*CurrentEffect);
        EventSpritePending = true;
        return Finished;
    }
    default:
        return Finished;
    }
}

std::uint8_t FBattlePerformance::StepClearParty(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    FBattleObjects& objects = state.Objects;
    const std::int32_t member = frame.A;
    switch (frame.Step)
    {
    case 0:
        // Members shown by their gear alone lose their actors with the gears.
        for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(PartySlotCount); ++slot)
        {
            const FSprite* actor = ActorInSlot(slot);
            if (slot != member && actor != nullptr && !HasSpriteFile(*actor))
                state.SpriteActors.DetachActor(static_cast<std::uint32_t>(slot));
        }
        objects.StartPartyIdle(member);
        frame.Step = 1;
        [[fallthrough]];
    case 1:
        // B remembers whether another member still acted.
        frame.B = objects.OtherMemberActing(member) ? 1 : 0;
        frame.Step = 2;
        return Wait;
    case 2:
        if (frame.B != 0)
        {
            frame.Step = 1;
            return Again;
        }
        frame.Step = 3;
        return Wait;
    case 3:
        objects.FreePartySlotsExcept(member);
        return Finished;
    default:
        return Finished;
    }
}

std::uint8_t FBattlePerformance::StepRestoreParty(FRoutineFrame& frame)
{
    FBattleShowState& state = Show->State;
    switch (frame.Step)
    {
    case 0:
        if (EffectMode == 0)
            return Finished;
        return PushRoutine(frame, 1, ERoutineKind::AwaitQuiet);
    case 1:
    case 2:
        ++frame.Step;
        return Wait;
    case 3:
    {
        std::int32_t kept = NoMember;
        if (EffectMode != 1)
        {
            const FSprite* current = state.SpriteActors.CurrentActor.Get();
            if (current == nullptr)
            {
                ReportFault(ShowFault::NoActor);
                return Finished;
            }
            kept = static_cast<std::int32_t>(FBattleSpriteActors::ActorSlotOf(*current));
        }
        if (const FBattleRulesState* rules = Show->RulesState)
            for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(PartySlotCount); ++slot)
            {
                const FBattleSlot& place = rules->Slots[static_cast<std::size_t>(slot)];
                if (slot != kept && place.GearFlag != 0 && place.Cell < FirstAbsentCell)
                    state.Objects.QueueGearModelLoad(slot);
            }
        frame.Step = 4;
        [[fallthrough]];
    }
    default:
        if (state.Objects.GearLoadsQueued > 0)
            return Wait;
        EffectMode = 0;
        return Finished;
    }
}

std::uint8_t FBattlePerformance::StepPlayEffectFile(FRoutineFrame& frame)
{
    switch (frame.Step)
    {
    case 0:
        return PushRoutine(frame, 1, ERoutineKind::StepLoadEffectFile, frame.A, 0);
    case 1:
        StartEffectSet();
        // The objects' sequence that asked for the effect (objects-host slot 10) waits for this (slot 11).
        PendingEffectDone = true;
        return Finished;
    default:
        return Finished;
    }
}

std::uint8_t FBattlePerformance::StepReloadSoundBank(FRoutineFrame& frame)
{
    switch (frame.Step)
    {
    case 0:
        return PushRoutine(frame, 1, ERoutineKind::AwaitQuiet);
    case 1:
        Show->LoadCommonSoundBank();
        return Finished;
    default:
        return Finished;
    }
}

std::uint8_t FBattlePerformance::StepTurnAndAnimate(FRoutineFrame& frame)
{
    const std::int32_t slot = frame.A & 0xFF;
    switch (frame.Step)
    {
    case 0:
    {
        FSprite* actor = ActorInSlotChecked(slot);
        FSprite* target = ActorInSlotChecked(ShiftRightArithmetic(frame.A, 8) & 0xFF);
        if (actor == nullptr || target == nullptr)
            return Finished;
        FBattleSpriteActors& actors = Show->State.SpriteActors;
        actors.Targets[0] = target;
        actors.Targets[1].Reset();
        actor->Link = target;
        const std::int32_t direction = DirectionBetween(*actor, *target);
        FSpriteEngine& engine = Show->State.SpriteEngine;
        engine.SetFacing(*actor, direction);
        engine.SetMoveDirection(*actor, direction);
        if (slot < static_cast<std::int32_t>(PartySlotCount))
            return PushRoutine(frame, 1, ERoutineKind::LoadAttackFile, slot, 0);
        [[fallthrough]];
    }
    case 1:
        StartActorAnimation(slot, frame.B);
        return Finished;
    default:
        return Finished;
    }
}

std::uint8_t FBattlePerformance::StepEventEffect(FRoutineFrame& frame)
{
    FSprite* actor = ActorInSlotChecked(frame.A);
    if (actor == nullptr)
        return Finished;
    FBattleShowState& state = Show->State;
    FBattleSpriteActors& actors = state.SpriteActors;
    FSpriteEngine& engine = state.SpriteEngine;
    switch (frame.Step)
    {
    case 0:
        SetTag(*actor, actor->Frame != 0 ? CueTag : 0);
        return PushRoutine(frame, 1, ERoutineKind::StepActorCue, frame.B, frame.A);
    case 1:
        // Every slot is a target of the effect.
        actors.TargetMask = 0xFFFF;
        actors.TargetCount = CollectSlotActors(actors.TargetMask, actors.Targets, actor);
        if (actors.TargetCount == 0)
        {
            actors.Targets[0] = actor;
            actors.Targets[1].Reset();
            actors.TargetCount = 1;
        }
        actor->Link = actors.Targets[0];
        return PushRoutine(frame, 2, ERoutineKind::AwaitSpriteTasks);
    case 2:
        // The set's tasks count as active from here on.
        engine.NewEntriesActive = 1;
        engine.ActiveEntries = 0;
        if (StartEffectSet())
            actor->Listener = &ArrivalNotice;
        else if (HasFault())
            return Finished;
        else
        {
            if (actor->Frame != 0)
                engine.PlayAnimation(*actor, CueEndAnimation);
            Show->FrameCombatants(actors.TargetMask);
        }
        return PushRoutine(frame, 3, ERoutineKind::AwaitSpriteTasks);
    case 3:
        engine.NewEntriesActive = 0;
        engine.ActiveEntries = 0;
        return Finished;
    default:
        return Finished;
    }
}

std::uint8_t FBattlePerformance::StepVoiceSet(FRoutineFrame& frame)
{
    IBattleSound* sound = Show->Sound;
    switch (frame.Step)
    {
    case 0:
    {
        if (EventProgram == nullptr || frame.A < 0 ||
            frame.A >= static_cast<std::int32_t>(EventVoiceSetCount))
        {
            ReportFault(ShowFault::Text, VoiceSetPastTable);
            return Finished;
        }
        Show->UnloadFirstBank();
        TResult<FBytes> set = ReadVoiceSetBase(*EventProgram, frame.A);
        const TResult<FBytes> bank = ReadVoiceSetBank(*EventProgram, frame.A, frame.B);
        if (!set || !bank)
        {
            ReportFault(ShowFault::MissingFile);
            return Finished;
        }
        // The sound set finds the voice set again by the address of these bytes: they stay until it
        // lets them go.
        VoiceSetBytes = std::move(*set);
        const std::uint32_t setId =
            VoiceSetBytes.size() < EffectSetIdAt + 2 ? 0u : LoadU16Le(VoiceSetBytes.data() + EffectSetIdAt);
        const std::int32_t first = EventProgram->VoiceSets[static_cast<std::size_t>(frame.A)].FirstSound;
        // The voice's number keeps to the low half: a sum past 65,535 never reaches the set's id.
        VoiceNumber = static_cast<std::int32_t>(setId << 16 |
                                                (static_cast<std::uint32_t>(Add32(first, frame.B)) & 0xFFFF));
        if (sound == nullptr)
            return Finished;
        sound->LoadEffectSet(VoiceSetBytes);
        static_cast<void>(sound->LoadVoiceBank(*bank));
        sound->PlayEffectAuto(VoiceNumber);
        frame.Step = 1;
        [[fallthrough]];
    }
    case 1:
        if (sound == nullptr)
            return Finished;
        if (sound->IsSounding(VoiceNumber))
            return Wait;
        sound->UnloadEffectSet(VoiceSetBytes);
        Show->UnloadFirstBank();
        return Finished;
    default:
        return Finished;
    }
}

} // namespace Varnoth
