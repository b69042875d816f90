// Feeds arbitrary bytes to the gear part tables as the disc's Menu files bring them: the input is split
// into Menu file 2 and the menu program (the first's length in the first four bytes). When the tables
// list, every refresher runs for every gear number from -1 to 45 over a state filled from the input; a
// refresher that answers false leaves the state as it was, and none writes outside the state.

#include "core/state/GameState.h"
#include "core/menu/GearPartTables.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::size_t first = std::min<std::size_t>(LoadU32Le(data), size - 4);
    const FByteSpan file2(data + 4, first);
    const FByteSpan rest(data + 4 + first, size - 4 - first);

    // The menu program is the rest padded out to hold the pilot list, so the tables' part is reached.
    FBytes program(GearParts::PilotsOffset + GearParts::GearCount, 0);
    std::copy_n(rest.begin(), std::min(rest.size(), program.size()), program.begin());
    for (std::size_t g = 0; g < GearParts::GearCount && g < rest.size(); ++g)
        program[GearParts::PilotsOffset + g] = static_cast<std::uint8_t>(rest[g] % 60);

    TResult<FGearPartTables> listed = ListGearPilots(file2, program);
    FGearPartTables tables;
    if (listed)
        tables = std::move(*listed);
    else
    {
        // Without the sections the tables come straight from the input.
        tables.A.assign(file2.begin(), file2.end());
        tables.B.assign(rest.begin(), rest.end());
        tables.C.assign(file2.begin(), file2.begin() + static_cast<std::ptrdiff_t>(file2.size() / 2));
        tables.D.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(rest.size() / 2));
        for (std::size_t g = 0; g < GearParts::GearCount; ++g)
            tables.Pilots[g] = static_cast<std::uint8_t>(g < rest.size() ? rest[g] % 52 : 0);
    }
    tables.ModFlag = rest.empty() ? 0 : rest.back() & 1;

    FGameState start;
    std::copy_n(rest.begin(), std::min(rest.size(), start.Record().size()), start.Record().begin());
    for (std::int32_t gear = -1; gear <= 45; ++gear)
    {
        FGameState state = start;
        using FRefresh = bool (*)(FGameState&, std::int32_t, const FGearPartTables&) noexcept;
        for (const FRefresh refresh : {FRefresh{&RefreshGearFromTableA}, FRefresh{&RefreshGearFromTableAAlt},
                                       FRefresh{&RefreshGearFromTableB}, FRefresh{&RefreshGearFromTableC},
                                       FRefresh{&RefreshGearFromTableE}})
        {
            const FGameState before = state;
            if (!refresh(state, gear, tables))
                Check(state == before);
        }
        for (const std::uint32_t pilot : {0u, 50u, 51u, 255u})
            for (const bool option : {false, true})
            {
                const FGameState before = state;
                if (!ComputeGearValues(state, gear, tables, pilot, option))
                    Check(state == before);
            }
        const FGameState before = state;
        if (!RefreshGearFromGameData(state, gear, rest))
            Check(state == before);
    }
    return 0;
}
