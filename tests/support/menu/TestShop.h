#pragma once

// A shop of the tests on the shop base: its main flow is the test's, its answer pointers stand at four
// places of its own, and its frame step queues the base's parts in the Shop's order (pointers, layers,
// common quads, list cursor, screen, scroll bar, windows).

#include "core/menu/ShopMenuBase.h"
#include "tests/support/menu/MenuHarness.h"

#include <array>
#include <functional>

namespace Varnoth::Test
{

class FTestShop : public FShopMenuBase
{
  public:
    using FFlow = std::function<FMenuTask(FTestShop&)>;

    // The Shop's message width.
    static constexpr std::int32_t TestMessageWidth = 188;
    static constexpr std::array<std::int32_t, 4> TestPointerX{40, 60, 200, 240};
    static constexpr std::array<std::int32_t, 4> TestPointerY{100, 100, 120, 120};

    FTestShop(const FMenuServices& services, const FMenuRequest& request, FFlow flow);

    FMenuTask Start() override;
    void Tick() override;
    void DrawScreen() override;

    FFlow Flow;
    int TickCount = 0;
};

// Opens a test shop of the flow as menu kind 4 (drawing and sound on from the start).
FTestShop& OpenTestShop(FMenuHarness& harness, FTestShop::FFlow flow);

// A flow that waits frames for ever.
FMenuTask ShopWaitsForEver(FTestShop& shop);

} // namespace Varnoth::Test
