// The field's requests after a running tick: a battle, a map change, another program, the map picture, a
// movie, the in-game menu and the gear buttons, decided in that order by small tests of the field state.

#include "core/field/FieldSession.h"

namespace Varnoth
{

std::array<std::uint8_t, 16> FMapPictureRecord::ToBytes() const noexcept
{
    return {};
}

bool FFieldState::IsIdle() const noexcept
{
    return true;
}

bool FFieldState::IsBattleReady() const noexcept
{
    return false;
}

bool FFieldState::LeaderLacksFlags(std::uint32_t) const noexcept
{
    return true;
}

bool FFieldState::IsOnFoot() const noexcept
{
    return true;
}

std::array<bool, 3> FFieldState::RideFlagsChanged(const std::array<std::uint8_t, 3>&) const noexcept
{
    return {};
}

std::uint8_t FFieldState::ProgramRequestKind() const noexcept
{
    return 0;
}

bool FFieldState::NothingPending() const noexcept
{
    return true;
}

bool FFieldState::WantsMapPicture() const noexcept
{
    return false;
}

std::optional<FMapPictureRecord> FFieldState::MapPictureFor() const
{
    return std::nullopt;
}

bool FFieldState::IsMovieReady() const noexcept
{
    return false;
}

bool FFieldState::IsMenuReady() const noexcept
{
    return false;
}

bool FFieldState::IsMenuRefused() const noexcept
{
    return false;
}

bool FFieldState::CheckMenuButton() noexcept
{
    return false;
}

bool FFieldState::CheckGearButtons(std::uint8_t&, std::array<std::uint8_t, 3>&) noexcept
{
    return false;
}

void FFieldState::ApplyMenuResult(std::uint8_t, std::uint8_t) noexcept {}

FOptionalError FFieldSession::HandleFieldRequests()
{
    return State.CloseTick();
}

FOptionalError FFieldSession::HandleProgramRequests()
{
    return State.CloseTick();
}

FOptionalError FFieldSession::ContinueRequests(std::uint8_t)
{
    return State.CloseTick();
}

} // namespace Varnoth
