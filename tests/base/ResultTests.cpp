#include "core/base/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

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
    const TResult<std::string> fromLiteral = "literal";
    EXPECT_TRUE(fromLiteral.HasValue());
}

TEST(ResultTest, MoveOnlyValuesAndErrorsMoveOut)
{
    TResult<std::unique_ptr<int>> owned = std::make_unique<int>(42);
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
    EXPECT_EQ(JoinText("sectors ", std::uint32_t{4294967295u}, " to ", std::int64_t{-5}, '.'),
              "sectors 4294967295 to -5.");
    EXPECT_EQ(JoinText("cannot open: ", FError("inner")), "cannot open: inner");
}

} // namespace
} // namespace Varnoth
