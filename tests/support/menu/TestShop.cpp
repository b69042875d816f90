/*
 * Runs a test's coroutine as the main flow of a shop built on the shop base. OpenTestShop swaps in
 * a factory for the Shop kind, so the harness creates this class.
 */
#include "tests/support/menu/TestShop.h"

#include <memory>

namespace Varnoth::Test
{

FTestShop::FTestShop(const FMenuServices& services, const FMenuRequest& request, FFlow flow)
    : FShopMenuBase(services, request, TestMessageWidth), Flow(std::move(flow))
{
    AnswerPointerX = TestPointerX;
    AnswerPointerY = TestPointerY;
    DrawingOn = true;
    SoundOn = true;
}

FMenuTask FTestShop::Start()
{
    // The callable stays in Flow because a coroutine lambda reads its captures from there after
    // each wait; an empty one would throw if called.
    return Flow ? Flow(*this) : ShopWaitsForEver(*this);
}

void FTestShop::Tick()
{
    ++TickCount;
    RunFrameStep(ShopInputMasks(), true, true);
}

void FTestShop::DrawScreen()
{
    SubmitLists();
    SubmitLayers();
    SubmitCommonQuads();
    if (ListCursor.Shown)
        SubmitProjectedQuad(ListCursor.Packet, true, MenuGeneralSlot);
    SubmitScreen();
    if (ScrollBar.Shown)
        SubmitProjectedQuad(ScrollBar.Packet, true, MenuGeneralSlot);
}

FTestShop& OpenTestShop(FMenuHarness& harness, FTestShop::FFlow flow)
{
    FMenuKindTable kinds;
    // Captured by value, so the factory does not depend on the caller's flow.
    kinds.Shop = [flow](const FMenuServices& services, const FMenuRequest& request)
    { return std::unique_ptr<FMenuBase>(std::make_unique<FTestShop>(services, request, flow)); };
    FMenuHost& host = harness.Open(FMenuRequest{MenuKind::Shop}, kinds);
    return static_cast<FTestShop&>(host.GetMenu());
}

FMenuTask ShopWaitsForEver(FTestShop& shop)
{
    for (;;)
        co_await AwaitMenuFrame(shop);
}

} // namespace Varnoth::Test
