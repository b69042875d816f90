#include "core/battlehud/BattleHudPresentation.h"

#include "core/battlehud/BattleHud.h"
#include "core/battleshow/BattleShowPresentation.h"
#include "core/graphics/FixedAngle.h"
#include "tests/support/battle/RecordingBattleSound.h"
#include "tests/support/battlehud/HudFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace Varnoth::Test
{
namespace
{

TEST(BattleHudPresentation, TheCreatorBuildsTheHudOverTheHudDataForTheShow)
{
    const FArctangentTable table{};
    FRecordingBattleSound sound;
    const FBattleHudData data = MakeHudData();
    FBattlePresentationLinks links;
    links.Show.ArctangentTable = &table;
    links.Sound = &sound;
    links.HudStart = {1, 2, 3, 4, 1, 6};

    // Without HUD data the show plays without a HUD.
    TResult<std::unique_ptr<IBattlePresentation>> bare = MakeBattlePresentationCreator()(links);
    ASSERT_TRUE(bare) << bare.ErrorText();
    auto* bareShow = dynamic_cast<FBattleShowPresentation*>(bare->get());
    ASSERT_NE(bareShow, nullptr);
    EXPECT_EQ(bareShow->Show().Hud, nullptr);

    // With it, and without the host's HUD links (no font): a HUD with empty text links, which the show
    // holds and the presentation releases.
    links.HudData = &data;
    TResult<std::unique_ptr<IBattlePresentation>> made = MakeBattlePresentationCreator()(links);
    ASSERT_TRUE(made) << made.ErrorText();
    auto* presentation = dynamic_cast<FBattleShowPresentation*>(made->get());
    ASSERT_NE(presentation, nullptr);
    auto* hud = dynamic_cast<FBattleHud*>(presentation->Show().Hud);
    ASSERT_NE(hud, nullptr);
    FRulesFixture rules;
    FVram vram;
    hud->Begin(&rules.Rules(), vram);
    ASSERT_TRUE(hud->IsLoaded());
    EXPECT_EQ(hud->GetState()->Options, links.HudStart);
    EXPECT_EQ(hud->GetState()->Data, &data);
    EXPECT_EQ(hud->GetState()->Text.Font, nullptr);
    EXPECT_EQ(hud->GetState()->Text.Tables, nullptr);
    presentation->ReleaseHud();
    EXPECT_FALSE(hud->IsLoaded());

    // With the host's font, the HUD draws with it and its message table set.
    FHudFixture fixture;
    FBattleHudLinks hudLinks;
    hudLinks.Font = &*fixture.Font;
    links.Hud = &hudLinks;
    TResult<std::unique_ptr<IBattlePresentation>> withFont = MakeBattlePresentationCreator()(links);
    ASSERT_TRUE(withFont) << withFont.ErrorText();
    auto* fontHud = dynamic_cast<FBattleHud*>(dynamic_cast<FBattleShowPresentation&>(**withFont).Show().Hud);
    ASSERT_NE(fontHud, nullptr);
    fontHud->Begin(&rules.Rules(), vram);
    ASSERT_TRUE(fontHud->IsLoaded());
    EXPECT_EQ(fontHud->GetState()->Text.Font, &*fixture.Font);
    EXPECT_EQ(fontHud->GetState()->Text.Tables, &fixture.Font->NameTables());
}

} // namespace
} // namespace Varnoth::Test
