#include "core/settings/GameSettings.h"

#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsText.h"

namespace Varnoth
{
namespace
{

// The default of every key that has one, in its written form: the record's defaults are read from it
// exactly as a settings file would be.
const FSettingsKeyMap& DefaultKeyMap()
{
    static const FSettingsKeyMap defaults = []
    {
        FSettingsKeyMap map;
        for (const FSettingsKey& key : SettingsKeys())
            if (key.Default)
                map.insert_or_assign(std::string(key.Name), std::string(*key.Default));
        return map;
    }();
    return defaults;
}

} // namespace

std::uint8_t AssetPackMask(const FAssetPackSwitches& packs) noexcept
{
    std::uint8_t mask = 1;
    for (std::size_t i = 0; i < packs.size(); ++i)
        if (packs[i] != 0)
            mask = static_cast<std::uint8_t>(mask | (1u << (i + 1)));
    return mask;
}

FGameSettings::FGameSettings() : Controls(MakeDefaultControls(ButtonLayoutUsa))
{
    FPendingKeyLists noLists;
    ReadSettingsKeys(*this, DefaultKeyMap(), noLists);
    Fix.Flags[FFixSettings::FlagWithoutKey] = 1;
}

} // namespace Varnoth
