#pragma once

// The gear shop bench's disc and tables without the bench itself (so that code which also includes the
// sheet fixtures, whose art places share names with the picture art's, can use them): a disc that holds
// gear models 0 to 7, built once for the program, and the gear shop tables of readable places.

#include "core/menu/MenuModuleTables.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <cstdint>

namespace Varnoth::Test
{

// The disc's gear models: 0 to GearShopTestModels - 1.
inline constexpr std::int32_t GearShopTestModels = 8;
// The gear of the shop's table that has no model.
inline constexpr std::uint8_t GearShopTestNoModelGear = 16;

// The disc, built once for the test program.
const FOpenedGameDisc& GearShopTestDisc();

// The bench's gear shop tables of readable places (as FGearShopBench sets them) written into `tables`.
void SetGearShopTestTables(FGearShopTables& tables);

} // namespace Varnoth::Test
