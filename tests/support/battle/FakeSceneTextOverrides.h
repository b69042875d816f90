#pragma once

// A stand-in for the player's text overrides as a battle scene's reader offers them its message table:
// the rebuilt tables come from a map a test fills in, and every offer and notice is recorded.

#include "core/battle/BattleScene.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{

class FFakeSceneTextOverrides : public ISceneTextOverrides
{
  public:
    // The table given back for a key; a key without one changes nothing.
    std::map<std::string, FBytes> Tables;

    // Each offer: the key and the table bytes offered.
    std::vector<std::pair<std::string, FBytes>> Offers;
    // Each notice: the key and its text.
    std::vector<std::pair<std::string, std::string>> Notices;

    std::optional<FBytes> ResolveTable(std::string_view key, FByteSpan table) override;
    void Report(std::string_view key, std::string_view notice) override;
};

} // namespace Varnoth::Test
