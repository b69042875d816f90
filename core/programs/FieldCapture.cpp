// The field's save state: whether the field can be taken now, and the state taken from the console
// context and the field session.

#include "core/programs/FieldCapture.h"

#include "core/field/FieldLocation.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldSnapshot.h"
#include "core/kernel/ConsoleContext.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/state/GameState.h"

#include <memory>
#include <utility>

namespace Varnoth
{
namespace
{

// The field state's PendingMenu when no menu screen is asked for.
constexpr std::uint32_t NoMenuScreen = 255;

// The bits of the player actor's first flag word that forbid a save: it acts out a move setting, or it falls.
constexpr std::uint32_t BusyPlayerFlags = ActorControl::MoveSettings | ActorControl::Falling;

// The player actor's script state when the field may be taken now, else null.
const FFieldActorScript* CapturablePlayer(const FFieldSession& session, const FFieldRoamFacts& host) noexcept
{
    // The program runs plainly: no end, no Menu, movie or notice, no clear-save countdown.
    if (host.Ended || host.RunsSubProgram || host.PlaysMovie || host.ShowsNotice ||
        host.ClearSaveCountdown >= 0)
        return nullptr;
    if (session.Phase != EFieldPhase::Running || session.Request.Kind != 0)
        return nullptr;
    const FFieldState& field = session.State;
    if (!field.Entered || !field.ControlActive || field.MenuDisabled != 0 ||
        field.PendingMenu != NoMenuScreen || field.OpenWindowMask != 0)
        return nullptr;
    if (field.LeaderActor >= field.ActorScripts.size())
        return nullptr;
    const FFieldActorScript& player = field.ActorScripts[field.LeaderActor];
    if ((player.ControlFlags() & BusyPlayerFlags) != 0)
        return nullptr;
    return &player;
}

} // namespace

TResult<std::optional<FSaveState>> CaptureFieldSaveState(const FConsoleContext& context,
                                                         FFieldSession& session, const FFieldRoamFacts& host)
{
    const FFieldActorScript* player = CapturablePlayer(session, host);
    if (player == nullptr)
        return std::optional<FSaveState>();
    const FFieldState& field = session.State;

    FSaveState state;
    state.Record = context.Record;

    // The variables as the state keeps them: a copy of the field's with the system variables refreshed
    // from the player actor (and the field's camera and party), stored into the state's game-state block.
    // The field's own variables stay as they are.
    FFieldSnapshot variables;
    variables.Variables = field.Variables;
    variables.Camera = field.Camera;
    variables.PartyCharacters = field.PartyCharacters;
    SyncSnapshotSystemVariables(*player, variables, state.Record.State);
    // The location's extra word is the song that plays now, as for any program that comes back to the
    // map: the restored field starts that song.
    const std::int32_t song = field.SoundPlayer != nullptr ? field.SoundPlayer->CurrentSong() : FieldSongNone;
    SetLocationExtra(state.Record.State,
                     static_cast<std::uint16_t>(static_cast<std::uint32_t>(song) & 0xFFFF));

    FFieldSnapshot snapshot;
    if (FOptionalError error = session.SaveSnapshot(snapshot))
        return std::move(*error);

    // The console's request, set to start the Field program on the field as it is now: the session's
    // resumable state holding this snapshot (never one the session kept for a battle), its view, and the
    // counters of a field that comes back.
    state.Request = context.Request;
    session.CaptureState(state.Request.Resume);
    state.Request.Resume.Snapshot.Reset(std::make_unique<FHeldFieldSnapshot>(std::move(snapshot)));
    state.Request.Camera = HostViewTransform(session.LightView);
    state.Request.ProgramCode = static_cast<std::uint8_t>(FieldProgramCode);
    state.Request.FieldEntered = 1;
    state.Request.FirstFieldReturn = 1;
    state.Request.SecondFieldReturn = 0;
    state.Request.EntryByte = 0;
    state.Request.WorldMapData.reset();

    state.RandomState = context.RandomState;
    state.PlayTime = context.PlayTime;
    return std::optional<FSaveState>(std::move(state));
}

} // namespace Varnoth
