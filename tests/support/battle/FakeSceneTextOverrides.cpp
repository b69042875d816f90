/*
 * Logs each offer before looking up the test's replacement table, so offers without a replacement
 * are recorded too.
 */
#include "tests/support/battle/FakeSceneTextOverrides.h"

namespace Varnoth::Test
{

std::optional<FBytes> FFakeSceneTextOverrides::ResolveTable(std::string_view key, FByteSpan table)
{
    Offers.emplace_back(std::string(key), FBytes(table.begin(), table.end()));
    const auto found = Tables.find(std::string(key));
    // An empty table stored for the key is still returned, unlike an absent key.
    if (found == Tables.end())
        return std::nullopt;
    return found->second;
}

void FFakeSceneTextOverrides::Report(std::string_view key, std::string_view notice)
{
    Notices.emplace_back(std::string(key), std::string(notice));
}

} // namespace Varnoth::Test
