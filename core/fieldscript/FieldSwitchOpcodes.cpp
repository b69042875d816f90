// Field-wide switches: the field's song, the HUD, the menu, the player's lock, the next battle's kind, the
// encounter rate, the floor push and walking scale, a menu parameter and bytes of the walkmesh's attribute
// words.
//
// The field runtime, the field drawing and the Field program host read them; none of these opcodes moves
// an actor. The song goes through the field's music link (the state's SoundPlayer, the script machine's
// Music) and is fault 11 without one. The encounter rate is the field runtime's SetEncounterRate
// (core/field/FieldMeetings.h), registered here.

#include "core/field/FieldMeetings.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/sound/FieldSongPlayer.h"

#include <cstddef>
#include <cstdint>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The camera flags that the player's lock sets: 0x4000 the ground clamp off, 0x8000 the rotation off.
constexpr std::uint32_t PlayerLockCameraFlags = 0xC000;
// ControlsDisabled while the player's control of the leader is off.
constexpr std::int16_t PlayerLocked = -1;
// StopScripts' entry of the request to leave for the world map (the script machine's WorldMapRequested).
constexpr std::size_t WorldMapRequest = 1;

// MusicLoad v (75) and MusicLoadSilent v (72): song v becomes the field's song, asked for silent by
// MusicLoadSilent. While a battle is pending it waits before it asks (and without reading v). In the
// map's init scripts the song loads at once; after them the instruction waits, asking again each frame,
// while the music still loads a song, and then is fault 11 (v) for a song the music cannot choose.
template <std::uint8_t Silent> void MusicLoad(FFieldState& state)
{
    if (state.MapChangePending != 0)
    {
        YieldRun(state);
        return;
    }
    const std::int32_t song = OperandValue(state, 1);
    IFieldMusic* music = state.SoundPlayer;
    if (music == nullptr)
    {
        state.Fault.Record(EFieldFault::NoFieldMusic, song);
        return;
    }
    music->SetSilentStart(song, Silent); // the script machine's RequestSong
    if (!state.InitScriptsDone)
    {
        music->PrepareSong(song); // LoadSongNow
        Advance(state, 3);
        return;
    }
    if (music->IsSongPending()) // IsBusy
    {
        YieldRun(state);
        return;
    }
    if (music->SelectSong(song)) // HasSong
        Advance(state, 3);
    else
        state.Fault.Record(EFieldFault::NoFieldMusic, song);
}

// HideFieldHud (FE52), ShowFieldHud (FE51), DisableMenu (FE50), EnableMenu (FE4F).
template <std::uint8_t FFieldState::*Switch, std::uint8_t Value> void SetSwitch(FFieldState& state)
{
    state.*Switch = Value;
    Advance(state, 1);
}

// DisablePlayer (FE54): the player's control, the menu and the HUD off and the camera's ground clamp and
// rotation off. While a battle is pending or the world map is asked for it yields on its FE byte, setting
// the locks again on every frame until the request is gone.
void DisablePlayer(FFieldState& state)
{
    state.Camera.Flags |= PlayerLockCameraFlags;
    state.PlayerLock = PlayerLocked;
    state.MenuDisabled = 1;
    state.HudHidden = 1;
    if (state.MapChangePending != 0 || state.StopScripts[WorldMapRequest] != 0)
    {
        YieldRun(state);
        StepBackToPrefix(state);
        return;
    }
    Advance(state, 1);
}

// EnablePlayer (FE53): every lock of DisablePlayer off.
void EnablePlayer(FFieldState& state)
{
    state.Camera.Flags &= ~PlayerLockCameraFlags;
    state.PlayerLock = 0;
    state.MenuDisabled = 0;
    state.HudHidden = 0;
    Advance(state, 1);
}

// SetBattleKind b v (FEB8): the low byte of v into the second battle kind for b != 0, else the first.
void SetBattleKind(FFieldState& state)
{
    const std::uint8_t which = OperandByte(state, 1);
    const auto kind = static_cast<std::uint8_t>(OperandValue(state, 2));
    (which != 0 ? state.BattleKind2 : state.BattleKind) = kind;
    Advance(state, 4);
}

// SetFloorPushAngle v (7F) and SetWalkSpeedScale v (FE39): the low and the high 16 bits of ConstantWord,
// which the floor push reads as its angle (added to the floor's own) and its scale (4,096 = 1.0, signed;
// core/field/ActorMovement.cpp).
void SetFloorPushAngle(FFieldState& state)
{
    const auto angle = static_cast<std::uint16_t>(OperandValue(state, 1));
    state.ConstantWord = (state.ConstantWord & 0xFFFF0000u) | angle;
    Advance(state, 3);
}
void SetWalkSpeedScale(FFieldState& state)
{
    const auto scale = static_cast<std::uint16_t>(OperandValue(state, 1));
    state.ConstantWord = (state.ConstantWord & 0x0000FFFFu) | (std::uint32_t{scale} << 16);
    Advance(state, 3);
}

// SetGearModeOverride v (FEB7): its low byte.
void SetGearModeOverride(FFieldState& state)
{
    state.GearModeOverride = static_cast<std::uint8_t>(OperandValue(state, 1));
    Advance(state, 3);
}

// SetMenuParam b (FE99): b XOR 1.
void SetMenuParam(FFieldState& state)
{
    state.MenuParam = static_cast<std::uint8_t>(OperandByte(state, 1) ^ 1);
    Advance(state, 2);
}

// SetWalkAttrByte i n v (80): byte n (0 to 3; 4 or more writes nothing) of the walkmesh's attribute word
// i takes v's low byte. The value is read first. A word the walkmesh lacks, or no walkmesh, is fault 9
// (i) and the pc stays.
void SetWalkAttrByte(FFieldState& state)
{
    const auto value = static_cast<std::uint8_t>(OperandValue(state, 3));
    const std::uint8_t byte = OperandByte(state, 2);
    const std::uint8_t word = OperandByte(state, 1);
    if (byte < 4)
    {
        if (state.Walkmesh == nullptr || word >= state.Walkmesh->Attributes.size())
        {
            state.Fault.Record(EFieldFault::IndexPastTable, word);
            return;
        }
        std::uint32_t& attribute = state.Walkmesh->Attributes[word];
        const std::uint32_t shift = 8u * byte;
        attribute = (attribute & ~(0xFFu << shift)) | (std::uint32_t{value} << shift);
    }
    Advance(state, 5);
}

} // namespace

void RegisterSwitchOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x75, &MusicLoad<0>);
    registry.Set(0x72, &MusicLoad<1>);
    registry.Set(0xFE52, &SetSwitch<&FFieldState::HudHidden, 1>);
    registry.Set(0xFE51, &SetSwitch<&FFieldState::HudHidden, 0>);
    registry.Set(0xFE50, &SetSwitch<&FFieldState::MenuDisabled, 1>);
    registry.Set(0xFE4F, &SetSwitch<&FFieldState::MenuDisabled, 0>);
    registry.Set(0xFE54, &DisablePlayer);
    registry.Set(0xFE53, &EnablePlayer);
    registry.Set(0xFEB8, &SetBattleKind);
    registry.Set(0xF7, &FieldScript::SetEncounterRate);
    registry.Set(0x7F, &SetFloorPushAngle);
    registry.Set(0xFE39, &SetWalkSpeedScale);
    registry.Set(0xFEB7, &SetGearModeOverride);
    registry.Set(0xFE99, &SetMenuParam);
    registry.Set(0x80, &SetWalkAttrByte);
}

} // namespace Varnoth
