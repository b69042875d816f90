/*
 * Records settings writes and the HUD's release on the fake, and builds the creator whose lambda
 * fills a test's log by reference.
 */
#include "tests/support/battle/FakeBattlePresentation.h"

#include <memory>

namespace Varnoth::Test
{

void FFakeBattlePresentation::SetFrameSettings(std::uint8_t culling, std::uint32_t lighting,
                                               std::uint8_t spriteFrames)
{
    SettingsCalls.push_back({culling, lighting, spriteFrames});
}

FFakeBattlePresentation::~FFakeBattlePresentation()
{
    // A default-constructed fake has no list, so it notes nothing.
    if (Events != nullptr)
        Events->push_back("destroyed");
}

void FFakeBattlePresentation::ReleaseHud()
{
    HudReleased = true;
    if (Events != nullptr)
        Events->push_back("release hud");
}

FBattlePresentationCreator MakeFakePresentationCreator(FFakePresentationLog& log)
{
    return [&log](const FBattlePresentationLinks& links) -> TResult<std::unique_ptr<IBattlePresentation>>
    {
        ++log.Calls;
        log.Links = links;
        // The call and its links are already logged here, so a failed creation still counts, while
        // Made keeps its earlier value.
        if (log.Fault)
            return FError(*log.Fault);
        auto presentation = std::make_unique<FFakeBattlePresentation>(&log.Events);
        log.Made = presentation.get();
        return std::unique_ptr<IBattlePresentation>(std::move(presentation));
    };
}

} // namespace Varnoth::Test
