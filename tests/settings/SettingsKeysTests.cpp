/*
 * Checks the settings key table, which ties each name in a settings file to a field of the game's
 * record, for duplicates, gaps and entries that contradict themselves. The tests walk the entries
 * from SettingsKeys() and compare an entry's form with its group, fix flag, action number, default
 * and field. They share no state, so their order does not matter. Exact counts are part of the
 * checks, so adding or removing a key means changing the numbers here as well.
 */
#include "core/settings/SettingsKeys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>

namespace Varnoth
{
namespace
{

// The group counts add up to 158, and the 23 key lists, which are counted apart from the 13 plain
// "controls" entries, bring the total to 181.
TEST(SettingsKeysTest, OneHundredEightyOneUniqueKeysInTheirGroups)
{
    const auto keys = SettingsKeys();
    ASSERT_EQ(keys.size(), SettingsKeyCount);
    ASSERT_EQ(keys.size(), 181u);
    std::set<std::string_view> names;
    std::map<std::string, int> groups;
    int lists = 0;
    for (const FSettingsKey& key : keys)
    {
        EXPECT_TRUE(names.insert(key.Name).second) << key.Name;
        if (key.Form == ESettingsForm::Names)
            ++lists;
        else
            ++groups[std::string(key.Name.substr(0, key.Name.find('.')))];
        // Compares addresses, not contents: the lookup has to return the table's own entry, not an
        // equal copy.
        EXPECT_EQ(FindSettingsKey(key.Name), &key);
    }
    const std::map<std::string, int> expected = {
        {"fix", 67}, {"display", 6}, {"crt", 10},  {"field", 10}, {"sound", 10},    {"assets", 8},
        {"game", 5}, {"balance", 4}, {"mods", 17}, {"camera", 8}, {"controls", 13},
    };
    EXPECT_EQ(groups, expected);
    EXPECT_EQ(lists, 23);
    EXPECT_EQ(FindSettingsKey("controls.stop_at_doors"), nullptr);
    EXPECT_EQ(FindSettingsKey("Fix.recover_party_hp_heals_hp"), nullptr);
}

TEST(SettingsKeysTest, EveryFixFlagButSixtyHasOneKey)
{
    std::set<int> flags;
    for (const FSettingsKey& key : SettingsKeys())
    {
        const bool isFix = key.Name.starts_with("fix.");
        EXPECT_EQ(key.FixFlag >= 0, isFix) << key.Name;
        if (isFix)
        {
            EXPECT_TRUE(flags.insert(key.FixFlag).second) << key.Name;
            EXPECT_EQ(*key.Default, key.FixFlag == 36 ? "false" : "true") << key.Name;
        }
    }
    // The 67 fix keys carry distinct flags and must cover the range except for FlagWithoutKey, so
    // a key for that flag fails here just as a forgotten flag does.
    for (int flag = 0; flag < FFixSettings::FlagCount; ++flag)
        EXPECT_EQ(flags.count(flag), flag == FFixSettings::FlagWithoutKey ? 0u : 1u) << "flag " << flag;
}

TEST(SettingsKeysTest, KeyListsFollowTheActionsInOrder)
{
    int action = 0;
    for (const FSettingsKey& key : SettingsKeys())
    {
        // The counter advances only at a Names entry, so the lists must carry 0 to 22 in table
        // order while the other forms carry -1.
        const int expected = key.Form == ESettingsForm::Names ? action++ : -1;
        EXPECT_EQ(key.Action, expected) << key.Name;
    }
    const auto keys = SettingsKeys();
    EXPECT_EQ(keys[keys.size() - 23].Name, "controls.up");
    EXPECT_EQ(keys.back().Name, "controls.message_log");
}

TEST(SettingsKeysTest, FieldsMatchTheFormsAndNoTwoKeysShareOne)
{
    FGameSettings settings;
    std::set<const void*> fields;
    for (const FSettingsKey& key : SettingsKeys())
    {
        SCOPED_TRACE(std::string(key.Name));
        const FSettingsField field = SettingsFieldOf(key, settings);
        const void* address = nullptr;
        switch (key.Form)
        {
        // A switch may live in a byte or in a bool; the other forms accept a single field type.
        case ESettingsForm::Switch:
            if (const auto* byte = std::get_if<std::uint8_t*>(&field))
                address = *byte;
            else if (const auto* flag = std::get_if<bool*>(&field))
                address = *flag;
            break;
        case ESettingsForm::Word:
            if (const auto* byte = std::get_if<std::uint8_t*>(&field))
                address = *byte;
            EXPECT_FALSE(key.Words.empty());
            break;
        case ESettingsForm::Whole:
            if (const auto* number = std::get_if<std::int32_t*>(&field))
                address = *number;
            EXPECT_LT(key.Low, key.High);
            break;
        case ESettingsForm::Decimal:
            if (const auto* number = std::get_if<float*>(&field))
                address = *number;
            EXPECT_LT(key.LowDecimal, key.HighDecimal);
            break;
        case ESettingsForm::Size:
            if (const auto* size = std::get_if<FWindowSizeField>(&field))
            {
                address = size->Width;
                // A size owns two fields: Height is entered here, Width by the shared check after
                // the switch.
                EXPECT_TRUE(fields.insert(size->Height).second);
            }
            break;
        case ESettingsForm::Text:
            if (const auto* text = std::get_if<std::string*>(&field))
                address = *text;
            break;
        case ESettingsForm::Names:
            if (const auto* list = std::get_if<FKeyList*>(&field))
                address = *list;
            break;
        }
        // The address is still null if the variant holds a type that the form does not accept.
        ASSERT_NE(address, nullptr) << "the field does not fit the form";
        EXPECT_TRUE(fields.insert(address).second) << "a field of two keys";
        // The record's fields, and nothing outside it.
        EXPECT_GE(static_cast<const char*>(address), reinterpret_cast<const char*>(&settings));
        EXPECT_LT(static_cast<const char*>(address), reinterpret_cast<const char*>(&settings + 1));
    }
}

TEST(SettingsKeysTest, DefaultsAreGivenExceptForTheControls)
{
    for (const FSettingsKey& key : SettingsKeys())
    {
        const bool control = key.Name.starts_with("controls.");
        EXPECT_EQ(key.Default.has_value(), !control) << key.Name;
        // The default of a Word entry is text, so it has to be spelled exactly like one of the
        // entry's words.
        if (key.Form == ESettingsForm::Word && key.Default)
        {
            bool listed = false;
            for (const std::string_view word : key.Words)
                listed = listed || word == *key.Default;
            EXPECT_TRUE(listed) << key.Name;
        }
    }
}

} // namespace
} // namespace Varnoth
