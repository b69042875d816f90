// The show's command processor: the rules' show commands that are not the HUD's. Some act at once (fades,
// shakes, object sequences, sounds, camera holds, event objects, actor animations); the others push a
// routine onto the performance machine's command stack and run it.

#include "core/battleshow/BattleShow.h"

#include "core/battle/BattleSound.h"
#include "core/battledraw/BattleEventProgram.h"

#include <cstdint>

namespace Varnoth
{

namespace
{

// The routine kinds that commands push.
inline constexpr std::uint8_t ReloadSoundBankKind =
    static_cast<std::uint8_t>(ERoutineKind::StepReloadSoundBank);
inline constexpr std::uint8_t TurnAndAnimateKind =
    static_cast<std::uint8_t>(ERoutineKind::StepTurnAndAnimate);
inline constexpr std::uint8_t EventEffectKind = static_cast<std::uint8_t>(ERoutineKind::StepEventEffect);
inline constexpr std::uint8_t VoiceSetKind = static_cast<std::uint8_t>(ERoutineKind::StepVoiceSet);

inline constexpr std::size_t EventSpriteCount = 16;
// Slots 0 to 10 are the combatants: the party in 0-2 and the enemies in 3-10.
inline constexpr std::int32_t LastCombatantObject = 10;
// Command 20's walk and its end, command 21's run.
inline constexpr std::int32_t WalkAnimation = 2;
inline constexpr std::int32_t RunAnimation = 3;
inline constexpr std::int32_t ApproachMinimum = 8;

// Reads the word as two's complement, so 65535 becomes -1.
std::int16_t Signed(std::uint16_t word) noexcept
{
    return static_cast<std::int16_t>(word);
}

std::uint8_t LowByte(std::uint16_t word) noexcept
{
    return static_cast<std::uint8_t>(word & 0xFF);
}

// The event sprite at the index, none past the 16 entries.
FSprite* EventSprite(FBattlePerformance& performance, std::uint16_t index) noexcept
{
    // The index comes straight from a command word, so it is checked before the array is touched.
    // Callers get null both for an index past the end and for an empty entry.
    return index < EventSpriteCount ? performance.EventObjectSprites[index].Get() : nullptr;
}

} // namespace

// Each argument is a 16-bit word, named by its byte place in the command: argument n lies at 2 +
// 2n, so w8 is argument 3. The words are unsigned, and a case that needs a signed value converts
// it. Missing actors and sprites make a command do nothing here, and so do kinds without a case.
void FBattleShow::RunCommand(const FBattleShowCommand& command)
{
    FBattlePerformance& performance = State.Performance;
    FSpriteEngine& engine = State.SpriteEngine;
    const std::uint16_t w2 = command.Argument(0);
    const std::uint16_t w4 = command.Argument(1);
    const std::uint16_t w6 = command.Argument(2);
    const std::uint16_t w8 = command.Argument(3);
    switch (command.Kind())
    {
    case 0:
        // The colours are the low bytes at 6, 8 and 10.
        State.ScreenFade.Start(w2, LowByte(w4), LowByte(w6), LowByte(w8), LowByte(command.Argument(4)), 0);
        break;
    // The three shake components may be negative; w8 is passed on unsigned.
    case 1:
        State.ScreenShake.Start(FShortVector{Signed(w2), Signed(w4), Signed(w6)}, w8);
        break;
    case 2:
        State.Objects.PerformSequence(w2, w4, w6);
        break;
    case 3:
        State.Objects.PerformSignalledSequence(w2, w4, w6);
        break;
    case 4:
        // Pushes the routine and runs it at once, as the other pushing commands do.
        performance.PushRoutineNow(ReloadSoundBankKind, 0, 0);
        break;
    case 5:
        performance.LoadEventObject(w2, w4);
        break;
    case 6:
        if (FSprite* sprite = EventSprite(performance, w2))
            engine.PlayAnimation(*sprite, Signed(w4));
        break;
    case 7:
        if (FSprite* sprite = EventSprite(performance, w2))
        {
            // The sprite is released before its entry is reset, while the reference is still held.
            // The camera hold ends only if a sprite was found, so with an empty entry a hold made
            // by command 8 stays.
            State.SpriteActors.ReleaseSprite(*sprite);
            performance.EventObjectSprites[w2].Reset();
            performance.HoldCamera(false);
        }
        break;
    case 8:
        performance.HoldCamera(true);
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        // The battle events' own music.
        Fail(ShowFault::EventMusic);
        break;
    case 13:
        if (Sound != nullptr)
            Sound->FadeSequenceVolume(w2, w4);
        break;
    case 14:
        // The flag passed to EffectId is true when w8 is 0. Command 15 has no second sound value
        // and takes the same flag from w6.
        if (Sound != nullptr)
            Sound->PlayEffectWith(performance.EffectId(w2, w8 == 0), Signed(w4), Signed(w6));
        break;
    case 15:
        if (Sound != nullptr)
            Sound->SetEffectVolume(performance.EffectId(w2, w6 == 0), Signed(w4));
        break;
    case 16:
        performance.StartActorAnimation(w2, Signed(w4));
        break;
    case 17:
        // Plays the number the actor already has, which starts its current animation over.
        if (FSprite* actor = performance.ActorInSlotChecked(w2))
            engine.PlayAnimation(*actor, actor->AnimationNumber());
        break;
    case 18:
        if (FSprite* actor = performance.ActorInSlotChecked(w2))
        {
            // Clears only the six bits of the part count (63 is six ones) and keeps the other
            // build flags. Command 19 resets the wait alone and leaves flags and frame as they
            // are.
            actor->BuildFlags &= ~(63u << SpriteBuildFlags::PartCountShift);
            actor->Wait = 0;
            actor->Frame = 0;
        }
        break;
    case 19:
        if (FSprite* actor = performance.ActorInSlotChecked(w2))
            actor->Wait = 0;
        break;
    case 20:
        if (FSprite* actor = performance.ActorInSlotChecked(w2))
        {
            // The destination has to be stored first, since the heading is worked out from the
            // actor. Movement and facing then take the same heading.
            actor->Words = {Signed(w4), Signed(w6), Signed(w8)};
            const std::int32_t heading = performance.HeadingToDestination(*actor);
            engine.SetMoveDirection(*actor, heading);
            engine.SetFacing(*actor, heading);
            engine.PlayAnimation(*actor, WalkAnimation);
            State.SpriteActors.StartApproachWatch(*actor, ApproachMinimum);
            actor->Listener = &performance.SlotFlagNotice;
        }
        break;
    case 21:
        if (FSprite* actor = performance.ActorInSlotChecked(w2))
        {
            // Unlike the walk of command 20, the run sets no heading or facing and starts no
            // approach watch; the destination and the listener are the same.
            actor->Words = {Signed(w4), Signed(w6), Signed(w8)};
            engine.PlayAnimation(*actor, RunAnimation);
            actor->Listener = &performance.SlotFlagNotice;
        }
        break;
    case 22:
        // Two values share one parameter, w4 above the low eight bits and w2 in them: w4 = 3 and
        // w2 = 5 give 773. A w2 above 255 would mix with the bits of w4.
        performance.PushRoutineNow(TurnAndAnimateKind, static_cast<std::int32_t>(std::uint32_t{w4} << 8 | w2),
                                   Signed(w6));
        break;
    case 23:
        // Takes w2 and w6; w4 is not used.
        performance.PushRoutineNow(EventEffectKind, w2, w6);
        break;
    case 24:
        performance.PushAwaitQuiet();
        break;
    case 25:
        performance.PushRoutineNow(VoiceSetKind, w2, w4);
        break;
    case 28:
        // The objects' signals of the combatants' sequences are forgotten.
        for (std::int32_t slot = 0; slot <= LastCombatantObject; ++slot)
            if (State.Objects.IsInUse(slot))
                State.Objects.Slots[static_cast<std::size_t>(slot)]->Sequence.PendingSignal = 0;
        break;
    case 32:
        if (Sound != nullptr && performance.EventProgram != nullptr)
        {
            // Effects still playing from the set are stopped before its data is unloaded.
            Sound->StopEffectsOfSet(performance.EventProgram->EffectSet);
            Sound->UnloadEffectSet(performance.EventProgram->EffectSet);
        }
        // Cleared even without a sound player or an event program, so the machine no longer counts
        // the set as loaded.
        performance.EventSetLoaded = false;
        break;
    default:
        break;
    }
}

} // namespace Varnoth
