// Requests for the menus: the main menu, the member change, saves and loads, name entry and the shops.
//
// A request counts itself in MenuCount (the requests since the field runtime last served one), names the
// menu in PendingMenu and its argument in MenuKind, and yields; it does not look at a request already
// made, so the last of a frame names the menu. The field runtime opens the menu and, once it is closed,
// sets MenuCount back to 0.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/state/GameState.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The menus that PendingMenu names.
constexpr std::uint32_t MainMenu = 0;
constexpr std::uint32_t MemberChangeMenu = 1;
constexpr std::uint32_t LoadGameMenu = 2;
constexpr std::uint32_t NameEntryMenu = 3;
constexpr std::uint32_t ShopMenu = 4;
constexpr std::uint32_t GearShopMenu = 5;
constexpr std::uint32_t DiscChangeMenu = 6;

// The menu argument is a byte.
void SetMenuArgument(FFieldState& state, std::int32_t argument) noexcept
{
    state.MenuKind = argument & 0xFF;
}

// The end of every request: the menu named, a yield, the pc past the instruction (counted from the
// second opcode byte).
void RequestMenu(FFieldState& state, std::uint32_t menu, std::uint32_t advance) noexcept
{
    state.PendingMenu = menu;
    YieldRun(state);
    Advance(state, advance);
}

void CountRequest(FFieldState& state) noexcept
{
    state.MenuCount = Add32(state.MenuCount, 1);
}

void OpenMainMenu(FFieldState& state)
{
    CountRequest(state);
    SetMenuArgument(state, state.MenuParam);
    RequestMenu(state, MainMenu, 1);
}

// OpenMemberChange v: variable word 1, game-state word 1 and the location's param take v. Without a game
// state fault 12 and nothing is requested.
void OpenMemberChange(FFieldState& state)
{
    if (state.GameState == nullptr)
    {
        state.Fault.Record(EFieldFault::NoGameState, 0);
        return;
    }
    CountRequest(state);
    const auto member = static_cast<std::uint16_t>(OperandValue(state, 1));
    state.Variables[1] = member;
    SetStateWord(*state.GameState, 1, member);
    SetLocationParam(*state.GameState, member);
    RequestMenu(state, MemberChangeMenu, 3);
}

// OpenLoadGame keeps the menu argument.
void OpenLoadGame(FFieldState& state)
{
    CountRequest(state);
    RequestMenu(state, LoadGameMenu, 1);
}

// OpenNameEntry, OpenShop and OpenGearShop v: the menu with v as its argument.
template <std::uint32_t Menu> void OpenMenuWithArgument(FFieldState& state)
{
    CountRequest(state);
    SetMenuArgument(state, OperandValue(state, 1));
    RequestMenu(state, Menu, 3);
}

void CdChangeMenu(FFieldState& state)
{
    CountRequest(state);
    SetMenuArgument(state, 1);
    RequestMenu(state, DiscChangeMenu, 1);
}

// MemberChangeThenMap v v: the member change, with the map (offset 1) and entrance (offset 3) to change
// to once the menu closes. The location variables are written as for a map change, but MapChangeRequested
// stays clear: the field runtime sets it when the menu closes.
void MemberChangeThenMap(FFieldState& state)
{
    CountRequest(state);
    state.PlayerLock = -1;
    const std::int32_t entrance = OperandValue(state, 3);
    const std::int32_t map = OperandValue(state, 1);
    WriteMapLeaveVariables(state);
    state.Variables[1] = static_cast<std::uint16_t>(entrance);
    state.MapWord = static_cast<std::uint32_t>(map);
    RequestMenu(state, MemberChangeMenu, 5);
}

// WaitMenu: yields; stays on its FE byte while a request is not yet served.
void WaitMenu(FFieldState& state)
{
    YieldRun(state);
    if (state.MenuCount != 0)
        StepBackToPrefix(state);
    else
        Advance(state, 1);
}

} // namespace

void RegisterMenuOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xFE55, &OpenMainMenu);
    registry.Set(0xFE56, &OpenMemberChange);
    registry.Set(0xFE57, &OpenLoadGame);
    registry.Set(0xFE58, &OpenMenuWithArgument<NameEntryMenu>);
    registry.Set(0xFE59, &OpenMenuWithArgument<ShopMenu>);
    registry.Set(0xFE5A, &OpenMenuWithArgument<GearShopMenu>);
    registry.Set(0xFEDA, &CdChangeMenu);
    registry.Set(0xFECF, &MemberChangeThenMap);
    registry.Set(0xFE87, &WaitMenu);
}

} // namespace Varnoth
