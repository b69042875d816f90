/*
 * Maps program codes to the names used in messages and fills the table of program creators.
 */
#include "core/kernel/GameProgram.h"

namespace Varnoth
{

std::string_view GetProgramName(std::int32_t code) noexcept
{
    switch (code)
    {
    case DebugMenuProgramCode:
        return "the kernel's debug menu";
    case FieldProgramCode:
        return "the Field program";
    case BattleProgramCode:
        return "the Battle program";
    case WorldMapProgramCode:
        return "the world map program";
    case ArenaProgramCode:
        return "the Battling arena's program";
    case MenuProgramCode:
        return "the Menu program";
    case MovieProgramCode:
        return "the Movie program";
    default:
        return "an unknown program";
    }
}

// Codes outside the table, below 0 or above 6, are ignored without a report; a second creator for
// a code replaces the first. Returning the table lets calls be chained.
FProgramCreators& FProgramCreators::Set(std::int32_t code, FProgramCreator creator)
{
    if (code >= 0 && code < static_cast<std::int32_t>(ByCode.size()))
        ByCode[static_cast<std::size_t>(code)] = std::move(creator);
    return *this;
}

} // namespace Varnoth
