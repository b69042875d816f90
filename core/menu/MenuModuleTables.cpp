/*
 * Extracts fixed-offset tables from the bytes of a menu module and returns them as records, or an
 * error when the module is too short. Two of the readers describe their record as a list of
 * blocks, which CopyBlocks lays end to end in a byte image. The shop readers instead fetch each
 * member through TModule, whose Get picks a Decode overload by the member's type. Each reader
 * compares the module's size with its minimum before touching a byte, because the copying and
 * decoding helpers make no check at run time. Compile-time assertions tie the offsets to those
 * minimums, so a changed offset, length or member type has to agree with the header.
 */
#include "core/menu/MenuModuleTables.h"

#include <algorithm>
#include <type_traits>

namespace Varnoth
{

namespace
{

// A block of a byte image: `Length` bytes from the module's offset `From`, or padding that takes
// nothing from the module and stays 0.
struct FBlock
{
    std::size_t From = 0;
    std::size_t Length = 0;
    bool Padding = false;
};

constexpr FBlock Take(std::size_t from, std::size_t length) noexcept
{
    return FBlock{from, length, false};
}
// The source offset 0 is only a filler: SourceEnd and CopyBlocks both pass over it for padding.
constexpr FBlock Pad(std::size_t length) noexcept
{
    return FBlock{0, length, true};
}

// The main tables, in record order; each comment gives the record byte the block starts at.
constexpr std::array MainBlocks = {
    Take(150016, 88),  // 0
    Take(152020, 24),  // 88
    Take(151964, 56),  // 112
    Take(152044, 352), // 168
    Take(151172, 12),  // 520
    Take(151140, 28),  // 532
    Take(151432, 12),  // 560
    Take(152868, 4),   // 572
    Take(152880, 8),   // 576
    Take(152948, 4),   // 584
    Take(152872, 8),   // 588
    Take(152952, 36),  // 596
    Take(153028, 36),  // 632
    Take(152396, 80),  // 668
    Take(150136, 232), // 748
    Take(152892, 12),  // 980
    Take(151200, 12),  // 992
    Take(149652, 256), // 1,004
    Take(149532, 120), // 1,260
    Take(152724, 36),  // 1,380
    Take(151448, 72),  // 1,416
    Take(151556, 72),  // 1,488
    Take(151520, 36),  // 1,560
    Take(151628, 8),   // 1,596
    Take(152476, 192), // 1,604
    Take(150368, 480), // 1,796
    Take(152884, 6),   // 2,276
    Pad(2),            // 2,282
    Take(151116, 24),  // 2,284
    Take(151188, 16),  // 2,308
    Take(150920, 64),  // 2,324
    Take(152668, 56),  // 2,388
    Take(150848, 72),  // 2,444
    Take(149372, 8),   // 2,516
    Take(151908, 32),  // 2,524
    Take(149192, 32),  // 2,556
    Take(149420, 65),  // 2,588
    Take(152932, 2),   // 2,653
    Pad(1),            // 2,655
    Take(151932, 32),  // 2,656
    Take(152904, 44),  // 2,688
    Take(150972, 32),  // 2,732
    Take(151344, 64),  // 2,764
    Take(150104, 32),  // 2,828
    Take(152796, 72),  // 2,860
    Take(151636, 272), // 2,932
    Take(151236, 108), // 3,204
    Take(149488, 32),  // 3,312
    Take(151004, 112), // 3,344
    Take(149384, 36),  // 3,456
    Take(151368, 48),  // 3,492
};

// Member Change's tables, in record order (the source offsets do not rise), commented as above.
constexpr std::array MemberChangeBlocks = {
    Take(24992, 72), // 0
    Take(25132, 68), // 72
    Take(25272, 68), // 140
    Take(25064, 68), // 208
    Take(25204, 68), // 276
    Take(25564, 36), // 344
    Take(25412, 24), // 380
    Take(25488, 24), // 404
    Take(25600, 4),  // 428
};

// Counts either the copied or the padding bytes, so the assertions below can check the two sums
// separately.
template <std::size_t Count>
constexpr std::size_t TotalLength(const std::array<FBlock, Count>& blocks, bool padding)
{
    std::size_t total = 0;
    for (const FBlock& block : blocks)
        if (block.Padding == padding)
            total += block.Length;
    return total;
}

// One past the last module byte the blocks copy.
template <std::size_t Count> constexpr std::size_t SourceEnd(const std::array<FBlock, Count>& blocks)
{
    // Needs the maximum, as the blocks are not in source order: the last main block ends at
    // 151416, but the furthest one, 36 bytes from 153028, ends at 153064.
    std::size_t end = 0;
    for (const FBlock& block : blocks)
        if (!block.Padding)
            end = std::max(end, block.From + block.Length);
    return end;
}

// The record byte at which the given block starts.
template <std::size_t Count>
constexpr std::size_t RecordAt(const std::array<FBlock, Count>& blocks, std::size_t index)
{
    // Padding counts here as well, since it takes up room in the record.
    std::size_t at = 0;
    for (std::size_t i = 0; i < index; ++i)
        at += blocks[i].Length;
    return at;
}

// Copied and padding bytes together fill the image exactly, 3537 + 3 = 3540, which is what keeps
// CopyBlocks from writing past its end.
static_assert(TotalLength(MainBlocks, false) == FMenuModuleTables::Size - 3);
static_assert(TotalLength(MainBlocks, true) == 3);
// The paddings bring the next block back to a multiple of 4, at 2284 and 2656, where Word can
// address it. Inserting a block before them shifts these indices.
static_assert(MainBlocks[27].Padding && RecordAt(MainBlocks, 27) == 2282 && MainBlocks[27].Length == 2);
static_assert(MainBlocks[38].Padding && RecordAt(MainBlocks, 38) == 2655 && MainBlocks[38].Length == 1);
// Equality, not just a bound: the size check in the reader then demands exactly the bytes the
// blocks reach.
static_assert(SourceEnd(MainBlocks) == MenuModuleMinimum::MenuProgram);

static_assert(TotalLength(MemberChangeBlocks, false) == FMemberChangeTables::Size);
static_assert(TotalLength(MemberChangeBlocks, true) == 0);
static_assert(SourceEnd(MemberChangeBlocks) == MenuModuleMinimum::MemberChange);

// Copies the blocks into the image one after another. The caller has checked that the module reaches
// the blocks' source end.
template <std::size_t N, std::size_t Count>
void CopyBlocks(FByteSpan module, const std::array<FBlock, Count>& blocks, FMenuTableImage<N>& image) noexcept
{
    std::size_t at = 0;
    for (const FBlock& block : blocks)
    {
        if (!block.Padding)
            std::copy_n(module.begin() + static_cast<std::ptrdiff_t>(block.From), block.Length,
                        image.Bytes.begin() + static_cast<std::ptrdiff_t>(at));
        // Advances over padding too; the skipped bytes keep the 0 that the image was initialised
        // with.
        at += block.Length;
    }
}

// The number of module bytes a member's value takes.
template <class T> struct TEncodedSize
{
    // Lets through only plain integers; any other member type needs its own specialisation, as the
    // pair and the array have.
    static_assert(std::is_integral_v<T>);
    static constexpr std::size_t Value = sizeof(T);
};
template <> struct TEncodedSize<FMenuTablePair>
{
    // Two 32-bit numbers in the module, stated outright so that it does not depend on how the
    // struct is laid out in memory.
    static constexpr std::size_t Value = 8;
};
template <class T, std::size_t N> struct TEncodedSize<std::array<T, N>>
{
    // Nested arrays resolve recursively: the Shop's GridRows takes 3 * 4 * 8 = 96 bytes.
    static constexpr std::size_t Value = N * TEncodedSize<T>::Value;
};

// Decodes a value from `p`, little-endian, element after element.
template <class T> void Decode(const std::uint8_t* p, T& out) noexcept
{
    // The bytes are loaded unsigned and then cast, so FF FF read into a 16-bit signed member gives
    // -1. The members read here are 1, 2 or 4 bytes wide.
    if constexpr (sizeof(T) == 1)
        out = static_cast<T>(p[0]);
    else if constexpr (sizeof(T) == 2)
        out = static_cast<T>(LoadU16Le(p));
    else
        out = static_cast<T>(LoadU32Le(p));
}
void Decode(const std::uint8_t* p, FMenuTablePair& out) noexcept
{
    Decode(p, out.X);
    Decode(p + 4, out.Y);
}
// Steps by the encoded size, and calls itself for an array of arrays. The overloads for the
// elements have to be declared above this one to be found.
template <class T, std::size_t N> void Decode(const std::uint8_t* p, std::array<T, N>& out) noexcept
{
    for (std::size_t i = 0; i < N; ++i)
        Decode(p + i * TEncodedSize<T>::Value, out[i]);
}

// A module that holds at least `Minimum` bytes; every member read is checked against the minimum when
// the code is compiled.
template <std::size_t Minimum> class TModule
{
  public:
    // Keeps just the pointer and checks nothing: the caller must have compared the size with
    // Minimum, and the module's bytes must outlive this object.
    explicit TModule(FByteSpan module) noexcept : Data(module.data()) {}

    template <std::size_t At, class T> void Get(T& out) const noexcept
    {
        // The offset is a template argument so that this can be tested while compiling. The Shop's
        // last read, 4 bytes at 53852, ends exactly at its minimum of 53856.
        static_assert(At + TEncodedSize<T>::Value <= Minimum, "the member lies past the module's minimum");
        Decode(Data + At, out);
    }

  private:
    const std::uint8_t* Data;
};

} // namespace

TResult<FMenuModuleTables> ReadMenuModuleTables(FByteSpan menuProgram)
{
    if (menuProgram.size() < MenuModuleMinimum::MenuProgram)
        return FError{"the Menu's main module is too short to hold its tables"};
    FMenuModuleTables tables;
    // The image size and the block count are deduced, the former from the record's base class.
    CopyBlocks(menuProgram, MainBlocks, tables);
    return tables;
}

TResult<FMemberChangeTables> ReadMemberChangeModuleTables(FByteSpan module)
{
    if (module.size() < MenuModuleMinimum::MemberChange)
        return FError{"Member Change's module is too short for its tables"};
    FMemberChangeTables tables;
    CopyBlocks(module, MemberChangeBlocks, tables);
    return tables;
}

TResult<FEnterNameTables> ReadEnterNameModuleTables(FByteSpan module)
{
    // Puts the word inside the table's range, and makes the size check below cover both reads.
    static_assert(EnterNameTableOffset <= EnterNameWordOffset &&
                  EnterNameWordOffset + 4 == MenuModuleMinimum::EnterName);
    if (module.size() < MenuModuleMinimum::EnterName)
        return FError{"Enter Name's module is too short for its tables"};
    FEnterNameTables tables;
    // Runs to the module's end, so its length varies with the module: at least 220 bytes, and 320
    // for a module of 28672.
    tables.Table.assign(module.begin() + static_cast<std::ptrdiff_t>(EnterNameTableOffset), module.end());
    tables.Word = LoadU32Le(module.data() + EnterNameWordOffset);
    return tables;
}

TResult<FShopTables> ReadShopModuleTables(FByteSpan module)
{
    if (module.size() < MenuModuleMinimum::Shop)
        return FError{"the Shop's module is too short for its tables"};
    // Built only after the size check, on which every Get below relies. The reads are independent,
    // so their order does not matter.
    const TModule<MenuModuleMinimum::Shop> m(module);
    FShopTables t;
    m.Get<53652>(t.PointerX);
    m.Get<53680>(t.PointerY);
    m.Get<53076>(t.TopChoices);
    m.Get<53100>(t.GridRows);
    m.Get<53196>(t.TopTexts);
    m.Get<53200>(t.SellTexts);
    m.Get<53204>(t.BuyTexts);
    m.Get<53208>(t.TopBarX);
    m.Get<53224>(t.SellBarX);
    m.Get<53240>(t.AnswerPointerX);
    m.Get<53256>(t.AnswerPointerY);
    m.Get<53272>(t.StartTexts);
    m.Get<53708>(t.MemberBoxX);
    m.Get<53776>(t.BuyDecorFrames);
    m.Get<53784>(t.BuyDecorX);
    m.Get<53808>(t.BuyDecorY);
    // Buy and sell tables alternate in the module: the buy frames fill 53776 to 53779 and the sell
    // frames follow at 53780.
    m.Get<53780>(t.SellDecorFrames);
    m.Get<53800>(t.SellDecorX);
    m.Get<53824>(t.SellDecorY);
    // Three (x, y) pairs, split into their x and y words.
    m.Get<53832>(t.MoneyX[0]);
    // Pairs lie 8 bytes apart with y 4 bytes after x, so neither array can be read in one piece.
    m.Get<53840>(t.MoneyX[1]);
    m.Get<53848>(t.MoneyX[2]);
    m.Get<53836>(t.MoneyY[0]);
    m.Get<53844>(t.MoneyY[1]);
    m.Get<53852>(t.MoneyY[2]);
    return t;
}

TResult<FGearShopTables> ReadGearShopModuleTables(FByteSpan module)
{
    if (module.size() < MenuModuleMinimum::GearShop)
        return FError{"the gear shop's module is too short for its tables"};
    const TModule<MenuModuleMinimum::GearShop> m(module);
    FGearShopTables t;
    m.Get<72700>(t.PointerX);
    m.Get<72736>(t.PointerY);
    m.Get<72064>(t.TopChoices);
    m.Get<72096>(t.GridRows);
    m.Get<72224>(t.TopTexts);
    m.Get<72228>(t.PartsTexts);
    m.Get<72232>(t.GearTexts);
    m.Get<72236>(t.BuyTexts);
    m.Get<72240>(t.TopBarX);
    m.Get<72256>(t.PartsBarX);
    m.Get<72272>(t.GearBarX);
    m.Get<72288>(t.AnswerPointerX);
    m.Get<72304>(t.AnswerPointerY);
    m.Get<72320>(t.StartTexts);
    m.Get<72772>(t.MemberBoxX);
    m.Get<72968>(t.BuyDecorFrames);
    m.Get<72980>(t.BuyDecorX);
    m.Get<73020>(t.BuyDecorY);
    m.Get<72972>(t.FitDecorFrames);
    m.Get<72996>(t.FitDecorX);
    m.Get<73036>(t.FitDecorY);
    m.Get<72976>(t.SellDecorFrames);
    m.Get<73012>(t.SellDecorX);
    m.Get<73052>(t.SellDecorY);
    // Three (x, y) pairs, split into their x and y words.
    m.Get<73060>(t.MoneyX[0]);
    m.Get<73068>(t.MoneyX[1]);
    m.Get<73076>(t.MoneyX[2]);
    m.Get<73064>(t.MoneyY[0]);
    m.Get<73072>(t.MoneyY[1]);
    m.Get<73080>(t.MoneyY[2]);
    // The depth, height and turn tables overlap in the module; each is copied whole.
    m.Get<73212>(t.GearDepth);
    // Starts 28 bytes into the depth table, so its first three values equal GearDepth[14] to
    // GearDepth[16].
    m.Get<73240>(t.GearHeight);
    // Starts 408 bytes into the height table, so its first four values equal GearHeight[204] to
    // GearHeight[207].
    m.Get<73648>(t.GearTurn);
    m.Get<73680>(t.ArrowX);
    // The innermost index runs fastest: each of the two outer halves takes 5 * 4 * 2 = 40 bytes,
    // the second starting at 73736.
    m.Get<73696>(t.LampFrames);
    m.Get<73776>(t.LampPlace);
    m.Get<73792>(t.LampX);
    m.Get<73796>(t.LampY);
    m.Get<73820>(t.SparkX);
    m.Get<73832>(t.SparkY);
    m.Get<73844>(t.FlashX);
    m.Get<73856>(t.FlashY);
    m.Get<73868>(t.StatFrames);
    m.Get<73896>(t.StatFrameX);
    m.Get<73924>(t.StatFrameY);
    m.Get<73952>(t.StatNumberPlaces);
    // The furthest read: 20 bytes that end at 73992, the gear shop's minimum.
    m.Get<73972>(t.GearPilots);
    return t;
}

} // namespace Varnoth
