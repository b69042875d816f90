#pragma once

// The layout tables the console's menu modules kept inside their code: positions, sizes, frame numbers
// and colours copied out at fixed offsets of the menu program (Menu file 5), the Member Change module
// (file 6), the Enter Name module (file 8), the Shop module (file 9) and the gear shop module (file 10).
// The copies are plain byte copies in record order (the source offsets need not rise); padding takes no
// value from the module and is never read. The main tables and the Member Change tables are byte images
// read by position; the shops' records are given member by member, little-endian as in the module.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Varnoth
{

// A byte image of a module's tables: word k is the little-endian 32-bit number at byte 4k, a 16-bit
// number is named by its byte. Reads past the image give 0.
template <std::size_t N> struct FMenuTableImage
{
    static constexpr std::size_t Size = N;
    std::array<std::uint8_t, N> Bytes{};

    std::int32_t Word(std::size_t k) const noexcept
    {
        if (k >= N / 4)
            return 0;
        const std::size_t at = 4 * k;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bytes[at]) |
                                         static_cast<std::uint32_t>(Bytes[at + 1]) << 8 |
                                         static_cast<std::uint32_t>(Bytes[at + 2]) << 16 |
                                         static_cast<std::uint32_t>(Bytes[at + 3]) << 24);
    }
    std::int16_t Half(std::size_t byte) const noexcept
    {
        if (N < 2 || byte > N - 2)
            return 0;
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(Bytes[byte] | Bytes[byte + 1] << 8));
    }
    std::uint8_t Byte(std::size_t byte) const noexcept { return byte < N ? Bytes[byte] : 0; }

    friend bool operator==(const FMenuTableImage&, const FMenuTableImage&) = default;
};

// The main Menu's tables: 3,540 bytes, 49 blocks of the menu program and two paddings.
struct FMenuModuleTables : FMenuTableImage<3540>
{
};

// Member Change's tables: 432 bytes in 9 blocks of its module.
struct FMemberChangeTables : FMenuTableImage<432>
{
};

// Enter Name's table: the module from 28,352 to its (sector-rounded) end, and the 32-bit number at
// 28,568 (the table's bytes 216 to 219), four caption message numbers.
struct FEnterNameTables
{
    FBytes Table;
    std::uint32_t Word = 0;
};

// An (x, y) pair of the shops' choice tables.
struct FMenuTablePair
{
    std::int32_t X = 0;
    std::int32_t Y = 0;

    friend bool operator==(const FMenuTablePair&, const FMenuTablePair&) = default;
};

// The Shop's tables (380 bytes of its module).
struct FShopTables
{
    std::array<std::int32_t, 7> PointerX{};
    std::array<std::int32_t, 7> PointerY{};
    std::array<FMenuTablePair, 3> TopChoices{};
    std::array<std::array<FMenuTablePair, 4>, 3> GridRows{};
    std::array<std::uint8_t, 4> TopTexts{};
    std::array<std::uint8_t, 4> SellTexts{};
    std::array<std::uint8_t, 2> BuyTexts{};
    std::array<std::int32_t, 4> TopBarX{};
    std::array<std::int32_t, 4> SellBarX{};
    std::array<std::int32_t, 4> AnswerPointerX{};
    std::array<std::int32_t, 4> AnswerPointerY{};
    std::array<std::uint8_t, 4> StartTexts{};
    std::array<std::int32_t, 11> MemberBoxX{};
    std::array<std::uint8_t, 4> BuyDecorFrames{};
    std::array<std::int32_t, 4> BuyDecorX{};
    std::array<std::int32_t, 4> BuyDecorY{};
    std::array<std::uint8_t, 2> SellDecorFrames{};
    std::array<std::int32_t, 2> SellDecorX{};
    std::array<std::int32_t, 2> SellDecorY{};
    std::array<std::int32_t, 3> MoneyX{};
    std::array<std::int32_t, 3> MoneyY{};

    friend bool operator==(const FShopTables&, const FShopTables&) = default;
};

// The gear shop's tables (1,280 bytes of its module).
struct FGearShopTables
{
    std::array<std::int32_t, 9> PointerX{};
    std::array<std::int32_t, 9> PointerY{};
    std::array<FMenuTablePair, 4> TopChoices{};
    std::array<std::array<FMenuTablePair, 4>, 4> GridRows{};
    std::array<std::uint8_t, 4> TopTexts{};
    std::array<std::uint8_t, 4> PartsTexts{};
    std::array<std::uint8_t, 4> GearTexts{};
    std::array<std::uint8_t, 2> BuyTexts{};
    std::array<std::int32_t, 4> TopBarX{};
    std::array<std::int32_t, 4> PartsBarX{};
    std::array<std::int32_t, 4> GearBarX{};
    std::array<std::int32_t, 4> AnswerPointerX{};
    std::array<std::int32_t, 4> AnswerPointerY{};
    std::array<std::uint8_t, 4> StartTexts{};
    std::array<std::int32_t, 11> MemberBoxX{};
    std::array<std::uint8_t, 4> BuyDecorFrames{};
    std::array<std::int32_t, 4> BuyDecorX{};
    std::array<std::int32_t, 4> BuyDecorY{};
    std::array<std::uint8_t, 4> FitDecorFrames{};
    std::array<std::int32_t, 4> FitDecorX{};
    std::array<std::int32_t, 4> FitDecorY{};
    std::array<std::uint8_t, 2> SellDecorFrames{};
    std::array<std::int32_t, 2> SellDecorX{};
    std::array<std::int32_t, 2> SellDecorY{};
    std::array<std::int32_t, 3> MoneyX{};
    std::array<std::int32_t, 3> MoneyY{};
    std::array<std::int16_t, 17> GearDepth{};
    std::array<std::int16_t, 208> GearHeight{};
    std::array<std::int16_t, 16> GearTurn{};
    std::array<std::int32_t, 2> ArrowX{};
    std::array<std::array<std::array<std::uint16_t, 4>, 5>, 2> LampFrames{};
    std::array<std::uint8_t, 16> LampPlace{};
    std::array<std::int16_t, 2> LampX{};
    std::array<std::array<std::int16_t, 6>, 2> LampY{};
    std::array<std::int16_t, 6> SparkX{};
    std::array<std::int16_t, 6> SparkY{};
    std::array<std::int16_t, 6> FlashX{};
    std::array<std::int16_t, 6> FlashY{};
    std::array<std::uint16_t, 14> StatFrames{};
    std::array<std::int16_t, 14> StatFrameX{};
    std::array<std::int16_t, 14> StatFrameY{};
    std::array<std::array<std::int16_t, 2>, 5> StatNumberPlaces{};
    std::array<std::uint8_t, 20> GearPilots{};

    friend bool operator==(const FGearShopTables&, const FGearShopTables&) = default;
};

// The module sizes each reader needs: one past the last byte it copies.
namespace MenuModuleMinimum
{
inline constexpr std::size_t MenuProgram = 153064;
inline constexpr std::size_t MemberChange = 25604;
inline constexpr std::size_t EnterName = 28572;
inline constexpr std::size_t Shop = 53856;
inline constexpr std::size_t GearShop = 73992;
} // namespace MenuModuleMinimum

inline constexpr std::size_t EnterNameTableOffset = 28352;
inline constexpr std::size_t EnterNameWordOffset = 28568;

// "the Menu's main module is too short to hold its tables"
TResult<FMenuModuleTables> ReadMenuModuleTables(FByteSpan menuProgram);
// "Member Change's module is too short for its tables"
TResult<FMemberChangeTables> ReadMemberChangeModuleTables(FByteSpan module);
// "Enter Name's module is too short for its tables"
TResult<FEnterNameTables> ReadEnterNameModuleTables(FByteSpan module);
// "the Shop's module is too short for its tables"
TResult<FShopTables> ReadShopModuleTables(FByteSpan module);
// "the gear shop's module is too short for its tables"
TResult<FGearShopTables> ReadGearShopModuleTables(FByteSpan module);

} // namespace Varnoth
