// The field's requests after a running tick: a battle, a map change, another program, the map picture, a
// movie, the in-game menu and the gear buttons, decided in that order by small tests of the field state.

#include "core/field/FieldSession.h"

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/field/FieldMovement.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Varnoth
{
namespace
{

// Buttons of the game's pad word by the numbers the field tests (the landed GameButtons names swap the
// two face buttons, so the field keeps its own numbers).
constexpr std::uint16_t L2Button = 0x0001;
constexpr std::uint16_t R2Button = 0x0002;
constexpr std::uint16_t GearButtons = L2Button | R2Button;
constexpr std::uint16_t MenuButton = 0x0010;    // Triangle
constexpr std::uint16_t PictureButton = 0x0100; // Select

// The pending menu: 255 none, the menu mode in bits 0-6, bit 7 set when the player's button opened it.
constexpr std::uint32_t NoMenu = 255;
constexpr std::uint32_t ByPlayerButton = 0x80;
constexpr std::uint32_t MainMenu = 0;
constexpr std::uint32_t MemberChangeMenu = 1;
constexpr std::uint8_t LoadGameMenu = 2;
// The menu's results that leave the map: 0 from the load menu (a game was loaded), 2 from any menu.
constexpr std::uint8_t LoadedGameResult = 0;
constexpr std::uint8_t LeaveMapResult = 2;

// The leader's first flag word while it falls or its action runs: no menu and no gear buttons then.
constexpr std::uint32_t LeaderBusyFlags = ActorControl::Falling | ActorControl::MoveSettings;
// A random encounter waits while the leader's action runs, unless the action button is rate-limited.
constexpr std::uint32_t LeaderActionFlag = ActorControl::MoveSettings;
constexpr std::size_t ActionRateLimitWord = 1; // of MoveSettings
// The floor attribute bits on which the leader of a map with gears walks on foot.
constexpr std::uint32_t OnFootFloorBits = 0xC0;
constexpr std::uint16_t NoGearModeOverride = 0xFF;
constexpr std::uint8_t NoGear = 0xFF;

// The requests to the host: 1 a battle, 2 the world map, 3 the arena, 4 a script's program.
constexpr std::uint8_t BattleRequestKind = 1;
constexpr std::uint8_t WorldMapRequestKind = 2;
constexpr std::uint8_t ArenaRequestKind = 3;
constexpr std::uint8_t ProgramRequestKindOfScript = 4;
// Gear boarding by the buttons switches each selected slot.
constexpr std::uint8_t SwitchBoarding = 1;

// The variable words that the menu's result writes, and the map and state words of a loaded game.
constexpr std::size_t MapVariable = 2;
constexpr std::size_t LeavingVariable = 35;
constexpr std::uint16_t LoadedGameMap = 4;
constexpr std::int32_t LocationParamWord = 1;
constexpr std::int32_t FieldPlaceWord = 42;
// A location map with any of these bits is a place on the world map, not a field map.
constexpr std::uint16_t WorldMapPlaceBits = 0x3C00;
constexpr std::uint16_t LocationMapBits = 0x3FFF;

// The map picture: the variable word of the game state whose low byte holds the compass, and what the
// picture numbers and the marker are counted from.
constexpr std::int32_t CompassWord = 115;
constexpr std::uint32_t FirstMapPicture = 2043;
constexpr std::int32_t MarkerCentreX = 4;
constexpr std::int32_t MarkerCentreY = 12;
constexpr std::uint32_t MapWordNumberBits = 0x3FFF;

// A map that has an area map: its picture, the item that unlocks it and how the leader's place becomes
// the marker's.
struct FMapPictureRow
{
    std::uint16_t Map;
    std::int32_t ScaleX;
    std::int32_t ScaleZ;
    std::uint32_t Picture;
    std::uint8_t Item;
    std::int32_t OffsetX;
    std::int32_t OffsetY;
    bool Compass;
};

constexpr std::array<FMapPictureRow, 10> MapPictureRows{{
    {239, 2699, 2674, 3, 97, 160, 112, false},
    {240, 2699, 2674, 4, 97, 168, 135, false},
    {241, 2699, 2674, 5, 97, 152, 124, false},
    {706, 884, 834, 6, 98, 152, 122, true},
    {703, 1003, 999, 8, 98, 135, 123, false},
    {707, 1385, 1376, 10, 98, 188, 80, false},
    {708, 1061, 1061, 9, 98, 141, 146, false},
    {445, 2853, 2793, 11, 99, 243, 70, false},
    {446, 2853, 2793, 11, 99, 243, 70, false},
    {447, 2853, 2793, 11, 99, 81, 109, false},
}};

const FFieldActorScript* LeaderScript(const FFieldState& state) noexcept
{
    return state.LeaderActor < state.ActorScripts.size() ? &state.ActorScripts[state.LeaderActor] : nullptr;
}

// Whether some slot of the game state's item list holds the item with a count above 0.
bool PartyHoldsItem(const FGameState& game, std::uint8_t item) noexcept
{
    const FByteSpan items = GetStateSpan(game, 0);
    const FByteSpan counts = GetStateSpanAlt(game, 0);
    const std::size_t slots = std::min(items.size(), counts.size());
    for (std::size_t slot = 0; slot < slots; ++slot)
        if (items[slot] == item && counts[slot] != 0)
            return true;
    return false;
}

// The compass byte from the low byte w of the compass word: bits 3 to 6 of w inverted as bits 0 to 3,
// and 0x10 when w has bit 0x80.
std::uint8_t CompassBits(const FGameState& game) noexcept
{
    const std::uint32_t w = GetStateWord(game, CompassWord) & 0xFF;
    std::uint32_t bits = (~w >> 3) & 0xF;
    if ((w & 0x80) != 0)
        bits += 0x10;
    return static_cast<std::uint8_t>(bits);
}

// A request for the host of the kind, every other value cleared.
FFieldRequest RequestOfKind(std::uint8_t kind) noexcept
{
    FFieldRequest request;
    request.Kind = kind;
    return request;
}

} // namespace

std::array<std::uint8_t, 16> FMapPictureRecord::ToBytes() const noexcept
{
    std::array<std::uint8_t, 16> bytes{};
    StoreU32Le(bytes.data() + 4, Picture);
    bytes[8] = Compass;
    StoreU16Le(bytes.data() + 10, static_cast<std::uint16_t>(MarkerX));
    StoreU16Le(bytes.data() + 12, static_cast<std::uint16_t>(MarkerY));
    return bytes;
}

bool FFieldState::IsIdle() const noexcept
{
    const bool songLoading = SoundPlayer != nullptr && SoundPlayer->IsSongPending();
    return !songLoading && ExtAnimWait == 0 && !Screen.VramBackupHeld && PartyJoinWait == 0;
}

bool FFieldState::IsBattleReady() const noexcept
{
    if (MapChangePending == 0 || !IsIdle())
        return false;
    if (BattleIsRandom == 0)
        return FrameParity == 1;
    return MoveSettings[ActionRateLimitWord] != 0 || LeaderLacksFlags(LeaderActionFlag);
}

bool FFieldState::LeaderLacksFlags(std::uint32_t mask) const noexcept
{
    const FFieldActorScript* leader = LeaderScript(*this);
    return leader == nullptr || (leader->ControlFlags() & mask) == 0;
}

bool FFieldState::IsOnFoot() const noexcept
{
    if (GearModeOverride != NoGearModeOverride)
        return (GearModeOverride & 0xFF) != 0;
    if (GearMode == 0)
        return true;
    const FFieldActorScript* leader = LeaderScript(*this);
    return leader != nullptr && (leader->FloorAttribute() & OnFootFloorBits) != 0;
}

std::array<bool, 3> FFieldState::RideFlagsChanged(const std::array<std::uint8_t, 3>& flags) const noexcept
{
    std::array<bool, 3> changed{};
    if (GearMode == 0 || GameState == nullptr)
        return changed;
    for (std::size_t slot = 0; slot < changed.size(); ++slot)
        changed[slot] = PartyActors[slot] != NoPartyMember &&
                        GetStateFlagByte(*GameState, static_cast<std::int32_t>(slot)) != flags[slot];
    return changed;
}

std::uint8_t FFieldState::ProgramRequestKind() const noexcept
{
    if (FrameParity != 1 || !IsIdle())
        return 0;
    if (StopScripts[1] != 0)
        return WorldMapRequestKind;
    if (BattleRequest.Arena != 0)
        return ArenaRequestKind;
    if (ProgramRequested != 0)
        return ProgramRequestKindOfScript;
    return 0;
}

bool FFieldState::NothingPending() const noexcept
{
    return ProgramRequested == 0 && MapChangePending == 0 && StopScripts[1] == 0 && StopScripts[2] == 0 &&
           IsIdle();
}

bool FFieldState::WantsMapPicture() const noexcept
{
    return (PadRepeat & PictureButton) != 0 && StopScripts[2] == 0 && ControlActive;
}

std::optional<FMapPictureRecord> FFieldState::MapPictureFor() const
{
    const std::uint32_t map = MapWord & MapWordNumberBits;
    const auto row = std::find_if(MapPictureRows.begin(), MapPictureRows.end(),
                                  [map](const FMapPictureRow& r) { return r.Map == map; });
    if (row == MapPictureRows.end() || GameState == nullptr || !PartyHoldsItem(*GameState, row->Item))
        return std::nullopt;

    FMapPictureRecord picture;
    picture.Picture = row->Picture + FirstMapPicture;
    picture.Compass = row->Compass ? CompassBits(*GameState) : 0;
    // The leader's place in whole units, scaled to the picture.
    const FFieldActorScript* leader = LeaderScript(*this);
    const std::int32_t x = leader != nullptr ? ShiftRightArithmetic(leader->Position(0), 16) : 0;
    const std::int32_t z = leader != nullptr ? ShiftRightArithmetic(leader->Position(2), 16) : 0;
    picture.MarkerX =
        Wrap16(std::int64_t{ShiftRightArithmetic(Mul32(x, row->ScaleX), 16)} - MarkerCentreX + row->OffsetX);
    picture.MarkerY = Wrap16(std::int64_t{ShiftRightArithmetic(Neg32(Mul32(z, row->ScaleZ)), 16)} -
                             MarkerCentreY + row->OffsetY);
    return picture;
}

bool FFieldState::IsMovieReady() const noexcept
{
    return MoviePending && FrameParity == 1;
}

bool FFieldState::IsMenuReady() const noexcept
{
    return PendingMenu != NoMenu && FrameParity != 1 && LeaderLacksFlags(LeaderBusyFlags);
}

bool FFieldState::IsMenuRefused() const noexcept
{
    return PendingMenu != NoMenu && (PendingMenu & ByPlayerButton) != 0 && MenuDisabled != 0;
}

bool FFieldState::CheckMenuButton() noexcept
{
    if ((PadRepeat & MenuButton) == 0 || MenuDisabled != 0 || PendingMenu != NoMenu || !ControlActive)
        return false;
    MenuKind = MenuParam;
    PendingMenu = ByPlayerButton | MainMenu;
    return true;
}

bool FFieldState::CheckGearButtons(std::uint8_t& latch, std::array<std::uint8_t, 3>& slots) noexcept
{
    // The latch holds while either button stays down, so that holding both acts once.
    if ((PadButtons & GearButtons) == 0)
        latch = 0;
    if ((PadButtons & GearButtons) != GearButtons || !ControlActive || latch != 0)
        return false;
    latch = 1;
    OnFoot = IsOnFoot() ? 1 : 0;
    if (PendingMenu != NoMenu || !LeaderLacksFlags(LeaderBusyFlags) || OnFoot != 0 || GameState == nullptr)
        return false;

    // The slots that ride as slot 0 does (or walk as it does) switch together, each with a gear to ride.
    const std::uint8_t leaderRides = GetStateFlagByte(*GameState, 0) != 0 ? 1 : 0;
    for (std::size_t slot = 0; slot < slots.size(); ++slot)
    {
        const std::optional<std::uint8_t> gear = GetCharacterByte(*GameState, PartyCharacters[slot]);
        const bool ridesAlike = GetStateFlagByte(*GameState, static_cast<std::int32_t>(slot)) == leaderRides;
        slots[slot] = ridesAlike && gear.has_value() && *gear != NoGear ? 1 : 0;
    }
    return true;
}

void FFieldState::ApplyMenuResult(std::uint8_t mode, std::uint8_t result) noexcept
{
    if (result == LoadedGameResult && mode == LoadGameMenu)
    {
        // A game loaded from the load menu: the field goes on to map 4, and the tick's store leaves the
        // game state's location alone.
        KeepStoredLocation = 1;
        Variables[LeavingVariable] = 0;
        Variables[MapVariable] = LoadedGameMap;
        MapWord = LoadedGameMap;
        if (GameState != nullptr)
        {
            SetLocationParam(*GameState, 0);
            SetStateWord(*GameState, LocationParamWord, 0);
            SetLocationMap(*GameState, LoadedGameMap);
        }
    }
    else if (result == LeaveMapResult)
    {
        // The field is left for the game state's location, whose parameter becomes state word 42 when it
        // is a field map; a field without a game state reads the location as 0.
        KeepStoredLocation = 1;
        Variables[LeavingVariable] = 2;
        const std::uint16_t location = GameState != nullptr ? GetLocationMap(*GameState) : 0;
        Variables[MapVariable] = static_cast<std::uint16_t>(location & LocationMapBits);
        if (GameState != nullptr && (location & WorldMapPlaceBits) == 0)
            SetLocationParam(*GameState, GetStateWord(*GameState, FieldPlaceWord));
    }
}

FOptionalError FFieldSession::HandleFieldRequests()
{
    if (State.IsBattleReady())
    {
        State.CloseAllMessageWindows();
        return PostDepartureRequest(RequestOfKind(BattleRequestKind));
    }
    if (State.IsMapChangeReady())
    {
        bool waiting = false;
        if (FOptionalError error = RequestMapChange(waiting))
            return error;
        if (waiting)
            return {};
        if (FOptionalError error = FinishMapChange())
            return error;
    }
    return HandleProgramRequests();
}

FOptionalError FFieldSession::HandleProgramRequests()
{
    if (const std::uint8_t kind = State.ProgramRequestKind(); kind != 0)
        return PostDepartureRequest(RequestOfKind(kind));
    if (!State.NothingPending())
        return State.CloseTick();
    std::array<std::uint8_t, 3> slots{};
    if (State.CheckGearButtons(GearButtonLatch, slots))
        if (FOptionalError error = State.RestoreGearBoarding(slots, SwitchBoarding))
            return error;
    return ContinueRequests(5);
}

FOptionalError FFieldSession::ContinueRequests(std::uint8_t reason)
{
    switch (reason)
    {
    case 5:
        // The map picture.
        if (State.WantsMapPicture())
            if (const std::optional<FMapPictureRecord> picture = State.MapPictureFor())
            {
                ShowMapPicture(*picture);
                return {};
            }
        [[fallthrough]];
    case 6:
        // A movie starts on a frame of parity 1.
        if (State.IsMovieReady())
        {
            Phase = EFieldPhase::MovieLeadA;
            State.MovieStops = 0;
            State.MovieFrame = 0;
            return {};
        }
        [[fallthrough]];
    case 7:
        // A pending menu opens on a frame of the other parity, unless the player's button asked for it
        // and the menu has been disabled since.
        if (State.IsMenuReady())
        {
            State.CloseAllMessageWindows();
            if (!State.IsMenuRefused())
            {
                StartMenuFade();
                return {};
            }
            State.PendingMenu = NoMenu;
        }
        [[fallthrough]];
    case 8:
        // Triangle with L2 held opens the member change menu where the setting allows it anywhere.
        if (State.CheckMenuButton() && PartyChangeAnywhere != 0 && (State.PadButtons & L2Button) != 0)
            State.PendingMenu |= MemberChangeMenu;
        [[fallthrough]];
    default:
        return State.CloseTick();
    }
}

} // namespace Varnoth
