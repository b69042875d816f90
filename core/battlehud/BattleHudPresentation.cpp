// The presentation's creator: the HUD, then the show's side that owns it.

#include "core/battlehud/BattleHudPresentation.h"

#include "core/battlehud/BattleHud.h"
#include "core/battleshow/BattleShowPresentation.h"
#include "core/text/MesFont.h"

#include <memory>
#include <utility>

namespace Varnoth
{

// The returned creator captures nothing: all it builds from arrives in the links of each call, so
// calls share no state through it.
FBattlePresentationCreator MakeBattlePresentationCreator()
{
    return [](const FBattlePresentationLinks& links) -> TResult<std::unique_ptr<IBattlePresentation>>
    {
        // Stays null without HUD data, and the show's side is then handed that null.
        std::unique_ptr<IBattleHud> hud;
        if (links.HudData != nullptr)
        {
            // Font and tables are set together or both stay null; the tables are the font's own,
            // so the font must outlive their use.
            FHudTextLinks text;
            if (links.Hud != nullptr && links.Hud->Font != nullptr)
            {
                text.Font = links.Hud->Font;
                text.Tables = &links.Hud->Font->NameTables();
            }
            hud = std::make_unique<FBattleHud>(*links.HudData, text, links.HudStart, links.Show.EventProgram,
                                               links.HostBlock);
        }
        // Ownership of the HUD moves into the show's side, so hud is empty afterwards.
        return std::unique_ptr<IBattlePresentation>(
            std::make_unique<FBattleShowPresentation>(links, std::move(hud)));
    };
}

} // namespace Varnoth
