/*
 * Table-driven check that JoinMemberAfterPoint adds member 1 only when the extension kind is
 * category-chosen, word 0 exceeds 297 and mask A already holds bit 0.
 */
#include "core/menu/MemberJoin.h"

#include "core/state/GameState.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Varnoth
{
namespace
{

struct FJoinCase
{
    const char* Name;
    std::uint8_t Extension;
    std::uint16_t Word0;
    std::uint16_t MaskA;
    bool Joins;
};

TEST(MemberJoin, JoinsOnlyPastThePointOfACategoryChosenGameWithMemberZero)
{
    const FJoinCase cases[] = {
        {"past the point", ExtensionNewGamePlusCategoryChosen, 298, 0x0001, true},
        {"at the point", ExtensionNewGamePlusCategoryChosen, 297, 0x0001, false},
        {"a New Game+ game without its category", ExtensionNewGamePlus, 298, 0x0001, false},
        {"an ordinary game", ExtensionOrdinary, 0xFFFF, 0x0001, false},
        {"member 0 not in mask A", ExtensionNewGamePlusCategoryChosen, 298, 0x0004, false},
    };
    for (const FJoinCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FGameRecord record;
        record.ExtensionKind = test.Extension;
        SetStateWord(record.State, 0, test.Word0);
        SetMemberMaskA(record.State, test.MaskA);
        // An unrelated bit is preset so the later 0x0102 proves the join adds 0x0002 to mask B
        // instead of overwriting it.
        SetMemberMaskB(record.State, 0x0100);
        // Starts at a value other than the expected 10, so a missing write shows up.
        SetCharacterByte(record.State, 1, 255);
        const FGameRecord before = record;

        // The predicate ignores mask A: the 0x0004 case expects true here yet must not join.
        EXPECT_EQ(IsExtendedStateAfterPoint(record),
                  test.Extension == ExtensionNewGamePlusCategoryChosen && test.Word0 > 297);
        JoinMemberAfterPoint(record);
        if (!test.Joins)
        {
            // Whole-record comparison also catches stray writes outside the masks.
            EXPECT_EQ(record, before);
            continue;
        }
        // 0x0001 gains bit 1, giving 0x0003.
        EXPECT_EQ(GetMemberMaskA(record.State), 0x0003);
        EXPECT_EQ(GetMemberMaskB(record.State), 0x0102);
        EXPECT_EQ(GetCharacterByte(record.State, 1), std::uint8_t{10});
        // Applied every frame: a second time changes nothing more.
        const FGameRecord joined = record;
        JoinMemberAfterPoint(record);
        EXPECT_EQ(record, joined);
    }
}

} // namespace
} // namespace Varnoth
