/*
 * Packs a show command's 16-bit arguments into its byte record and reads them back.
 */
#include "core/battle/BattleShow.h"

namespace Varnoth
{

FBattleShowCommand::FBattleShowCommand(std::uint8_t kind,
                                       std::initializer_list<std::uint16_t> arguments) noexcept
{
    Data[0] = kind;
    std::size_t i = 0;
    // Arguments past the fifth are dropped, as SetArgument ignores their index; the fifth (i = 4)
    // fills bytes 10-11.
    for (const std::uint16_t argument : arguments)
        SetArgument(i++, argument);
}

std::uint16_t FBattleShowCommand::Argument(std::size_t i) const noexcept
{
    return i < ArgumentCount ? LoadU16Le(Data.data() + 2 + 2 * i) : std::uint16_t{0};
}

void FBattleShowCommand::SetArgument(std::size_t i, std::uint16_t value) noexcept
{
    if (i < ArgumentCount)
        StoreU16Le(Data.data() + 2 + 2 * i, value);
}

} // namespace Varnoth
