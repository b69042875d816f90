#pragma once

// What loading a card save asks of the gear tables. A save keeps only a few rows of each gear record; the
// rest is rebuilt from the gear's parts by the menus' gear tables (core/menu's FGearPartTables), which the
// kernel cannot link. So the kernel names the calls it makes here and the menu library implements them.

#include <cstdint>
#include <optional>

namespace Varnoth
{

class FGameState;

class IGearRefresher
{
  public:
    virtual ~IGearRefresher() = default;

    // Each rebuilds part of gear N's record from the table record its part byte names; false, with
    // nothing written, when the tables hold no such record (or the gear's pilot has no record, for E).
    virtual bool RefreshGearFromTableA(FGameState& state, std::int32_t gear) const = 0;
    virtual bool RefreshGearFromTableB(FGameState& state, std::int32_t gear) const = 0;
    virtual bool RefreshGearFromTableC(FGameState& state, std::int32_t gear) const = 0;
    virtual bool RefreshGearFromTableE(FGameState& state, std::int32_t gear) const = 0;
    // The character who pilots gear N; none outside the pilot list.
    virtual std::optional<std::uint8_t> GetGearPilot(std::int32_t gear) const = 0;
};

} // namespace Varnoth
