/*
 * Covers the types that carry either a value or an error, and the helpers that build error text.
 * TResult holds one of the two, FOptionalError holds an error or nothing, and MakeError gives an
 * error that converts to both. ErrorText can be asked in either state and is empty when there is
 * no error, so the tests check HasValue or HasError before they reach for the content itself.
 */
#include "core/base/Result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace Varnoth
{
namespace
{

// Gives the tests both outcomes through ordinary return statements: 10 returns the value 5, and 7
// returns an error whose text is joined from the three pieces.
TResult<int> Half(int value)
{
    if (value % 2 != 0)
        return MakeError("odd value ", value, " cannot be halved");
    return value / 2;
}

TEST(ResultTest, HoldsValueOrError)
{
    const TResult<int> good = Half(10);
    ASSERT_TRUE(good.HasValue());
    EXPECT_FALSE(good.HasError());
    EXPECT_EQ(good.Index(), 0);
    EXPECT_EQ(*good, 5);
    EXPECT_EQ(good.ErrorText(), "");

    const TResult<int> bad = Half(7);
    ASSERT_TRUE(bad.HasError());
    EXPECT_FALSE(static_cast<bool>(bad));
    EXPECT_EQ(bad.Index(), 1);
    EXPECT_EQ(bad.Error().What(), "odd value 7 cannot be halved");
}

TEST(ResultTest, StringValuesAreNotTakenForErrors)
{
    // An FError is only ever made explicitly, so a text value stays a value.
    const TResult<std::string> text = std::string("cannot read sector 3");
    ASSERT_TRUE(text.HasValue());
    EXPECT_EQ(*text, "cannot read sector 3");
    // The literal has to become a std::string on its way in; it must not be picked up as error
    // text.
    const TResult<std::string> fromLiteral = "literal";
    EXPECT_TRUE(fromLiteral.HasValue());
}

TEST(ResultTest, MoveOnlyValuesAndErrorsMoveOut)
{
    TResult<std::unique_ptr<int>> owned = std::make_unique<int>(42);
    // A unique_ptr cannot be copied, so Value() has to hand it out by move, which it does when
    // called on an rvalue.
    std::unique_ptr<int> taken = std::move(owned).Value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 42);

    TResult<std::vector<int>> failed = MakeError("no list");
    FError error = std::move(failed).Error();
    EXPECT_EQ(error.What(), "no list");
}

TEST(ResultTest, JoinTextFormatsEveryPieceKind)
{
    const std::string path = "/games/disc.cue";
    EXPECT_EQ(JoinText(path, ": unsupported sector size ", 2336),
              "/games/disc.cue: unsupported sector size 2336");
    // The largest 32-bit value must not come out as -1, and the char must come out as a full stop,
    // not as its numeric code.
    EXPECT_EQ(JoinText("sectors ", std::uint32_t{4294967295u}, " to ", std::int64_t{-5}, '.'),
              "sectors 4294967295 to -5.");
    EXPECT_EQ(JoinText("cannot open: ", FError("inner")), "cannot open: inner");
}

TEST(ResultTest, AnErrorMayCarryTheCodeOfItsKind)
{
    const FError plain("no code");
    EXPECT_EQ(plain.Code(), std::error_code());

    // Equality of error codes compares the category as well as the number, so the test keeps this
    // one object to compare with.
    const std::error_code denied(EACCES, std::system_category());
    const FError coded("cannot open x: Permission denied", denied);
    EXPECT_EQ(coded.Code(), denied);
    EXPECT_EQ(coded.What(), "cannot open x: Permission denied");
    // The code is part of the error: the same text of another kind is another error.
    EXPECT_NE(coded, FError("cannot open x: Permission denied"));
}

TEST(ResultTest, AnOptionalErrorIsTrueOnlyWhenThereIsOne)
{
    const FOptionalError none = std::nullopt;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.ErrorText(), "");

    const FOptionalError some = MakeError("sector ", 7, " is outside the image");
    ASSERT_TRUE(some);
    EXPECT_EQ(some.ErrorText(), "sector 7 is outside the image");

    // A plain std::optional of an error converts both ways.
    const std::optional<FError> stored = FError("kept");
    const FOptionalError converted = stored;
    EXPECT_EQ(converted.ErrorText(), "kept");
}

} // namespace
} // namespace Varnoth
