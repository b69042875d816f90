// The player's control of the field: the frame's pad input masked and latched for the scripts, the
// leader's movement and the camera; the run button as the scripts read it; and the leader's frame of
// player control (opcodes PlayerControl and PlayerControlStep), which gives it a walk direction from the
// d-pad or the analog stick, raises its action request (talk or examine) and lets the random encounters
// count its steps.

#include "core/field/PlayerControl.h"
#include "core/base/ConsoleMath.h"
#include "core/field/FieldMessageWindow.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/input/StickMovement.h"

#include <array>
#include <cstdint>

namespace Varnoth
{
namespace
{

// Buttons of the game's pad word.
constexpr std::uint16_t RunButton = 0x40;
constexpr std::uint16_t ActionButton = 0x80;
constexpr std::uint16_t FirstDirectionButton = 0x1000; // up; then right, down and left
constexpr std::uint32_t DirectionButtonShift = 12;

// The stick deflection below which an always-running player walks: two thirds of 4,096.
constexpr std::int32_t StickRunMagnitude = 2730;

// The still counter's cap, past which the held action button raises the action request without a press.
constexpr std::int16_t StillFramesCap = 32;

constexpr std::uint32_t NoMenu = 255;
constexpr std::uint16_t NoDirection = 0x8000;
constexpr std::int16_t NoAnimation = 255;

// The d-pad's walk directions by the four direction bits inverted, ((NOT buttons) >> 12) AND 15 (bit 0 up
// not held, bit 1 right, bit 2 down, bit 3 left), in the normal and the reversed row. Opposite bits
// cancel; of three bits the odd one out wins; the reversed row is the normal one turned by half a turn.
constexpr std::int16_t NoPadDirection = -32768;
constexpr std::array<std::array<std::int16_t, 16>, 2> PadDirections{{
    {NoPadDirection, 1024, 2048, 1536, 3072, NoPadDirection, 2560, 2048, 0, 512, NoPadDirection, 1024, 3584,
     0, 3072, NoPadDirection},
    {NoPadDirection, 3072, 0, 3584, 1024, NoPadDirection, 512, 0, 2048, 2560, NoPadDirection, 3072, 1536,
     2048, 1024, NoPadDirection},
}};

bool HasBit(std::uint32_t word, std::uint32_t bits) noexcept
{
    return (word & bits) != 0;
}

} // namespace

void FFieldState::SetPadInput(const FFieldTickInput& input)
{
    const std::uint16_t mask = PadMask & PadMask2;
    PadButtons = input.Held & mask;
    PadExtra = input.ExtraButtons & mask;
    PadPressed = input.Pressed & mask;
    PadRepeat = input.Repeat & mask;
    if (InputFreeze != 0)
    {
        PadButtons = 0;
        PadExtra = 0;
        PadPressed = 0;
        PadRepeat = 0;
        RunButtonAllowed = false;
    }
    else
        RunButtonAllowed = HasBit(mask, RunButton);

    // The stick only while the mask leaves the player all four directions.
    if (AnalogMove != 0 && InputFreeze == 0 && (mask & GameDirectionBits) == GameDirectionBits)
        Stick = ReadStickMovement(input.Held, input.StickDirections, input.StickX, input.StickY);
    else
        Stick = FStickMovement{};

    if (MapChangePending != 0)
        PadPressed &= static_cast<std::uint16_t>(~ActionButton);
}

std::uint16_t FFieldState::ScriptButtons() const noexcept
{
    const bool runs =
        LeaderActor < ActorScripts.size() ? RunsByDefault(ActorScripts[LeaderActor]) : AlwaysRun != 0;
    if (runs && RunButtonAllowed && ControlActive)
        return PadButtons ^ RunButton;
    return PadButtons;
}

bool FFieldState::RunsByDefault(const FFieldActorScript& script) const noexcept
{
    return AlwaysRun != 0 && !(UsesStickMovement(script) && Stick.Magnitude < StickRunMagnitude);
}

bool FFieldState::UsesStickMovement(const FFieldActorScript& script) const noexcept
{
    return Stick.Valid && HasBit(script.ControlFlags(), ActorControl::Player);
}

bool FFieldState::StepPlayerControl(FFieldActorScript& script)
{
    const std::uint32_t control = script.ControlFlags();
    if (!HasBit(control, ActorControl::Player))
    {
        // An actor without the player's control walks the party trail, unless a script walks the party.
        if (!FollowMode)
            script.SetControlFlags(control | ActorControl::Follower);
        return true;
    }
    if (AnyChoiceOpen(MessageWindows) || PlayerLock != 0)
    {
        script.SetHeading(NoDirection);
        return true;
    }
    if (PadButtons >= FirstDirectionButton && !StepEncounters(script))
        return false;
    ControlActive = true;

    // The still counter: frames stood still on raised ground.
    const std::uint32_t attribute = script.FloorAttribute();
    if (!HasBit(attribute, FloorAttributeBits::Raised))
        StillFrames = 0;
    else if (script.OnLastPosition())
        StillFrames = static_cast<std::int16_t>(StillFrames + 1);

    // The action request. The floor blocks it where its walk-along bits meet the actor's walk mask bits 9
    // and 10.
    const bool blocked =
        ((attribute >> FloorAttributeBits::WalkAlongMaskShift) &
         ((control & ActorControl::BorrowedMasks) >> (ActorControl::WalkMaskShift + 1)) & 3) != 0;
    // An actor already acting (an action request raised) or falling.
    const bool busy = HasBit(control, ActorControl::MoveSettings | ActorControl::Falling);
    bool requestServed = false;
    if (StillFrames > StillFramesCap)
    {
        // Long enough on raised ground: the held button is enough.
        StillFrames = StillFramesCap;
        if (HasBit(PadButtons, ActionButton) && !busy && PendingMenu == NoMenu)
        {
            if (!blocked)
                script.SetControlFlags(script.ControlFlags() | ActorControl::MoveSettings);
            requestServed = true;
        }
    }
    if (!requestServed)
    {
        if (MoveSettings[1] != 0)
        {
            // The rate-limited action: a press re-arms after MoveSettings word 2 frames (word 3 counts).
            if (HasBit(PadPressed, ActionButton) && MoveSettings[3] == 0 && PendingMenu == NoMenu && !blocked)
            {
                script.SetAnimation(NoAnimation);
                script.SetControlFlags(script.ControlFlags() | ActorControl::MoveSettings);
                MoveSettings[3] = MoveSettings[2];
            }
            if (MoveSettings[3] != 0)
                --MoveSettings[3];
        }
        else if (HasBit(PadPressed, ActionButton) && !busy &&
                 !HasBit(attribute, FloorAttributeBits::Raised) && PendingMenu == NoMenu && !blocked)
            script.SetControlFlags(script.ControlFlags() | ActorControl::MoveSettings);
    }

    // The walk direction: the d-pad's, or the stick's while a d-pad direction is held, turned by the view.
    std::int32_t direction =
        PadDirections[ReverseControls ? 1 : 0]
                     [((~static_cast<std::uint32_t>(PadButtons)) >> DirectionButtonShift) & 15];
    if (direction != NoPadDirection && UsesStickMovement(script))
        direction = (Stick.Angle + (ReverseControls ? 2048 : 0)) & 0xFFF;
    if (direction == NoPadDirection)
        script.SetHeading(NoDirection);
    else
        script.SetHeading(static_cast<std::uint16_t>((direction - Camera.WantedViewYaw - ViewAngle) & 0xFFF));
    return true;
}

} // namespace Varnoth
