/*
 * Sets up a gear shop that tests can drive frame by frame. The bench fills its own menu data with
 * tables, stock and empty part records, then hands the harness pointers to that data and to one
 * disc shared by all benches. Tests change stock, parts, inventory or money through the setters,
 * open a shop, and step or press buttons; the readers look at the same game state the menu works
 * on. Set the tables and stock before opening the shop.
 */
#include "tests/support/menu/GearShopFixtures.h"

#include "core/base/Bytes.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/GearModelsFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace Varnoth::Test
{

namespace
{

// Records per table at the start; SetPart enlarges a table for a higher number.
constexpr std::size_t PartTableRecords = 64;
// Indexed by part type, in the same order as the cases of PartTable: the two must change together.
constexpr std::array<std::size_t, 5> RecordBytes{20, 24, 16, 28, 20};
// Also indexed by type, but the lists lie in another order within a block: type 1 comes first,
// then 0, 2, 4 and 3.
constexpr std::array<std::size_t, 5> StockOffsets{20, 0, 40, 80, 60};

// Gives places and frames simple formulas, so a test can work out the expected value from an
// index.
void SetGearShopTables(FGearShopTables& t)
{
    for (std::size_t k = 0; k < t.PointerX.size(); ++k)
    {
        // The second group starts again from 120: entry 3 is at y 88, entry 4 at 120 and entry 5
        // at 136.
        t.PointerX[k] = GearShopTestPointerX;
        t.PointerY[k] =
            k < 4 ? 40 + 16 * static_cast<std::int32_t>(k) : 120 + 16 * static_cast<std::int32_t>(k - 4);
    }
    for (std::size_t k = 0; k < t.TopChoices.size(); ++k)
        t.TopChoices[k] = {static_cast<std::int32_t>(k), static_cast<std::int32_t>(k)};
    for (std::size_t row = 0; row < t.GridRows.size(); ++row)
        for (std::size_t k = 0; k < t.GridRows[row].size(); ++k)
        {
            // Row 3 uses all its entries, the other rows only the first two; the rest get frame
            // 0xFFFF.
            const bool used = row == 3 || k < 2;
            const std::int32_t frame = used ? static_cast<std::int32_t>(4 + k) : 0xFFFF;
            t.GridRows[row][k] = {frame, frame};
        }
    t.TopTexts = {10, 11, 12, 13};
    t.PartsTexts = {20, 21, 22, 23};
    t.GearTexts = {24, 25, 26, 27};
    t.BuyTexts = {30, 31};
    t.TopBarX = {0, 0, 0, 0};
    t.PartsBarX = {0, 0, 0, 0};
    t.GearBarX = {0, 0, 0, 0};
    for (std::size_t k = 0; k < 4; ++k)
    {
        t.AnswerPointerX[k] = 100 + 40 * static_cast<std::int32_t>(k);
        t.AnswerPointerY[k] = 100;
    }
    t.StartTexts = {40, 41, 42, 43};
    for (std::size_t j = 0; j < t.MemberBoxX.size(); ++j)
        t.MemberBoxX[j] = 16 + 26 * static_cast<std::int32_t>(j);
    t.BuyDecorFrames = {1, 2, 3, 4};
    t.BuyDecorX = {200, 210, 220, 230};
    t.BuyDecorY = {20, 20, 20, 20};
    t.FitDecorFrames = {5, 6, 7, 8};
    t.FitDecorX = {200, 210, 220, 230};
    t.FitDecorY = {30, 30, 30, 30};
    t.SellDecorFrames = {5, 6};
    t.SellDecorX = {200, 210};
    t.SellDecorY = {20, 20};
    t.MoneyX = {232, 232, 232};
    t.MoneyY = {126, 138, 150};
    for (std::size_t g = 0; g < t.GearDepth.size(); ++g)
        t.GearDepth[g] = static_cast<std::int16_t>(1024 + 64 * static_cast<std::int32_t>(g));
    for (std::size_t i = 0; i < t.GearHeight.size(); ++i)
        t.GearHeight[i] = static_cast<std::int16_t>(4 * static_cast<std::int32_t>(i));
    // Turns run through zero: entry 0 is -1024, entry 4 is 0 and entry 5 is 256.
    for (std::size_t i = 0; i < t.GearTurn.size(); ++i)
        t.GearTurn[i] = static_cast<std::int16_t>(256 * static_cast<std::int32_t>(i) - 1024);
    t.ArrowX = {8, 300};
    // Only the first of the four frames varies, with the phase, so phase 2 shows 362 on every
    // lamp.
    for (std::size_t lamp = 0; lamp < t.LampFrames.size(); ++lamp)
        for (std::size_t phase = 0; phase < t.LampFrames[lamp].size(); ++phase)
            t.LampFrames[lamp][phase] = {static_cast<std::uint16_t>(360 + phase), 0xFFFF, 0xFFFF, 0xFFFF};
    for (std::size_t i = 0; i < t.LampPlace.size(); ++i)
        t.LampPlace[i] = static_cast<std::uint8_t>(i % 6);
    t.LampX = {40, 280};
    for (std::size_t lamp = 0; lamp < t.LampY.size(); ++lamp)
        for (std::size_t p = 0; p < t.LampY[lamp].size(); ++p)
            t.LampY[lamp][p] = static_cast<std::int16_t>(60 + 10 * static_cast<std::int32_t>(p));
    for (std::size_t p = 0; p < 6; ++p)
    {
        t.SparkX[p] = static_cast<std::int16_t>(100 + 10 * static_cast<std::int32_t>(p));
        t.SparkY[p] = static_cast<std::int16_t>(140 + 4 * static_cast<std::int32_t>(p));
        t.FlashX[p] = static_cast<std::int16_t>(20 + 8 * static_cast<std::int32_t>(p));
        t.FlashY[p] = static_cast<std::int16_t>(100 + 6 * static_cast<std::int32_t>(p));
    }
    for (std::size_t k = 0; k < t.StatFrames.size(); ++k)
    {
        t.StatFrames[k] = static_cast<std::uint16_t>(k % 10);
        t.StatFrameX[k] = static_cast<std::int16_t>(16 + 8 * static_cast<std::int32_t>(k));
        t.StatFrameY[k] = 48;
    }
    for (std::size_t i = 0; i < t.StatNumberPlaces.size(); ++i)
        t.StatNumberPlaces[i] = {24, static_cast<std::int16_t>(60 + 10 * static_cast<std::int32_t>(i))};
    // Pilots repeat after eleven gears: gear 12 gets pilot 1, the same as gear 1.
    for (std::size_t g = 0; g < t.GearPilots.size(); ++g)
        t.GearPilots[g] = static_cast<std::uint8_t>(g % 11);
}

// Maps a part type to its table; the letters do not follow the type numbers, as type 0 is B and
// type 1 is A. The reference is to the live menu data, so writing through it changes what the menu
// reads.
FBytes& PartTable(FMenuData& data, std::uint8_t type)
{
    switch (type)
    {
    case 0:
        return data.GearParts.B;
    case 1:
        return data.GearParts.A;
    case 2:
        return data.GearParts.C;
    case 3:
        return data.GearParts.D;
    default:
        return data.GameDataFile43;
    }
}

} // namespace

const FOpenedGameDisc& GearShopTestDisc()
{
    // Built on the first call and kept until the program ends, so benches may hold pointers into
    // it and the cost is paid once.
    static const FOpenedGameDisc disc = []
    {
        FGameDiscBuilder builder;
        for (std::int32_t model = 0; model < GearShopTestModels; ++model)
        {
            // Motion and model packs share a seed, so they belong to the same made-up gear, and
            // each model differs from the others.
            const auto seed = static_cast<std::uint32_t>(300 + model);
            PlaceGearModel(builder, model, WriteGearMotionPack(MakeTestPlacedGearMotionSpec(seed)),
                           WriteGearModelPack(MakeTestPlacedGearSpec(seed)));
        }
        TResult<FOpenedGameDisc> opened = OpenGameDisc(builder);
        if (!opened)
        {
            // A failure here ends the whole test run with a message, since no gear shop test could
            // go on without the disc.
            std::cerr << "the gear shop's test disc: " << opened.Error().What() << '\n';
            std::abort();
        }
        return std::move(*opened);
    }();
    return disc;
}

FGearShopBench::FGearShopBench()
{
    Prepare();
}

FGearShopBench::FGearShopBench(std::span<const FTestMember> members, const std::array<std::uint8_t, 3>& slots)
    : Harness(members, slots)
{
    Prepare();
}

// Both constructors end here. The services receive the address of this bench's Art.Data, so the
// bench must stay where it was built: a copy would still refer to the first one's data.
void FGearShopBench::Prepare()
{
    SetGearShopTables(Art.Data.GearShopTables);
    // The gear without a model gets -1; every other gear names the model of its own number,
    // whether or not the disc holds it.
    for (std::size_t g = 0; g < Art.Data.GearShopGears.size(); ++g)
        Art.Data.GearShopGears[g] = {g == GearShopTestNoModelGear ? -1 : static_cast<std::int32_t>(g), 0,
                                     4096, 0};
    // Room for shop 0 only; SetStock adds the blocks of later shops.
    Art.Data.GearShopStock.assign(GearShopStockBlockBytes, 0);
    for (std::uint8_t type = 0; type < GearPartType::Count; ++type)
        PartTable(Art.Data, type).assign(RecordBytes[type] * PartTableRecords, 0);
    const FOpenedGameDisc& disc = GearShopTestDisc();
    Harness.Services.Disc = &disc.Disc;
    Harness.Services.FileIndex = &disc.Index;
    Harness.Services.MenuData = &Art.Data;
    Harness.Services.Font = &MenuPictureFont();
}

// Replaces the whole list: places past the given parts become 0, so nothing from an earlier call
// stays, and parts beyond the list length are ignored.
void FGearShopBench::SetStock(std::uint8_t shop, std::uint8_t type, std::span<const std::uint8_t> parts)
{
    const std::size_t at = GearShopStockBlockBytes * shop + StockOffsets[type % 5];
    // Stock for shop 2 needs three blocks; shops skipped on the way get blocks of zeros.
    if (Art.Data.GearShopStock.size() < GearShopStockBlockBytes * (std::size_t{shop} + 1))
        Art.Data.GearShopStock.resize(GearShopStockBlockBytes * (std::size_t{shop} + 1), 0);
    for (std::size_t k = 0; k < GearShopStockListLength; ++k)
        Art.Data.GearShopStock[at + k] = k < parts.size() ? parts[k] : 0;
}

void FGearShopBench::SetPart(std::uint8_t type, const FGearPartTestRecord& r)
{
    FBytes& table = PartTable(Art.Data, type);
    const std::size_t size = RecordBytes[type % 5];
    // Part 64 of type 0 lies past the first 64 records, so the table grows from 1,280 to 1,300
    // bytes.
    if (table.size() < size * (std::size_t{r.Number} + 1))
        table.resize(size * (std::size_t{r.Number} + 1), 0);
    // The view is taken after the resize, which may move the table's storage.
    FMutableByteSpan record = FMutableByteSpan(table).subspan(size * r.Number, size);
    // Clearing first means a second call for the same number keeps no field of the first.
    std::fill(record.begin(), record.end(), std::uint8_t{0});
    // Class and Rank are written only for the types that have them: both for type 3, Class alone
    // for type 4. The write results can be dropped because every field lies inside its record, the
    // shortest being 16 bytes.
    switch (type)
    {
    case 0:
        static_cast<void>(WriteU32Le(record, 0, r.GearMask));
        static_cast<void>(WriteU16Le(record, 4, r.Price));
        break;
    case 1:
    case 2:
        static_cast<void>(WriteU32Le(record, 0, r.GearMask));
        static_cast<void>(WriteU16Le(record, 10, r.Price));
        break;
    case 3:
        static_cast<void>(WriteU32Le(record, 0, r.GearMask));
        static_cast<void>(WriteU16Le(record, 4, r.Price));
        static_cast<void>(WriteU16Le(record, 8, r.Class));
        record[13] = r.Rank;
        break;
    default:
        static_cast<void>(WriteU32Le(record, 4, r.GearMask));
        static_cast<void>(WriteU16Le(record, 8, r.Price));
        // Only the low byte of Class fits here, so 0x0102 is stored as 02.
        record[15] = static_cast<std::uint8_t>(r.Class);
        break;
    }
}

// The slot belongs to the inventory list, not to the type: two types that map to the same list
// overwrite each other's slots.
void FGearShopBench::SetHeld(std::uint8_t type, std::size_t slot, std::uint8_t part, std::uint8_t count)
{
    SetStateItem(Harness.Record.State, GearShopListOfType(type), slot, part, count);
}

void FGearShopBench::SetMoney(std::uint32_t money)
{
    SetGold(Harness.Record.State, money);
}

// A view into the live record, so writes take effect at once. Gear 2 starts two record lengths,
// 328 bytes, after the first.
FMutableByteSpan FGearShopBench::Gear(std::uint8_t gear)
{
    const std::size_t at = StateLayout::GearRecords + StateLayout::GearRecordBytes * std::size_t{gear};
    return Harness.Record.State.Record().subspan(at, StateLayout::GearRecordBytes);
}

FGearShopMenu& FGearShopBench::Open(std::uint8_t shop)
{
    FMenuRequest request;
    request.Kind = MenuKind::GearShop;
    // The shop number travels as the request's argument, and selects the stock block that SetStock
    // filled.
    request.ArgumentA = shop;
    Harness.Open(request);
    return Menu();
}

FGearShopMenu& FGearShopBench::Menu()
{
    // The cast is unchecked, so call this only while the gear shop is the open menu.
    return static_cast<FGearShopMenu&>(Harness.Host().GetMenu());
}

FMenuFrameRecord FGearShopBench::Step()
{
    return Harness.StepFrame();
}

void FGearShopBench::Steps(int frames)
{
    for (int k = 0; k < frames; ++k)
        Harness.StepFrame();
}

void FGearShopBench::Press(std::uint16_t buttons, int settle)
{
    // The hold has to be entered for the coming frame before that frame is stepped. With the
    // default settle, a press takes three frames in all.
    Harness.Pad.Hold(Harness.FrameIndex(), 1, buttons);
    Harness.StepFrame();
    Steps(settle);
}

bool FGearShopBench::Settle(int limit)
{
    // Looks before it steps, so a menu already at rest costs no frame; a limit of 0 returns false
    // without looking.
    for (int k = 0; k < limit; ++k)
    {
        const FGearShopMenu& menu = Menu();
        // The spark uses the same state values as the lamps, so one test serves all three.
        const auto still = [&](std::uint8_t state)
        { return state == GearLampState::Out || state == GearLampState::Lit; };
        if (menu.MoveFlags == 0 && still(menu.LampState[0]) && still(menu.LampState[1]) &&
            still(menu.SparkState))
            return true;
        Harness.StepFrame();
    }
    return false;
}

FByteSpan FGearShopBench::HeldItems(std::uint8_t type) const
{
    return GetStateSpan(Harness.Record.State, GearShopListOfType(type));
}

FByteSpan FGearShopBench::HeldCounts(std::uint8_t type) const
{
    return GetStateSpanAlt(Harness.Record.State, GearShopListOfType(type));
}

std::uint32_t FGearShopBench::Money() const
{
    return GetGold(Harness.Record.State);
}

// Lets a test fill tables of its own with the bench's values, without building a bench.
void SetGearShopTestTables(FGearShopTables& tables)
{
    SetGearShopTables(tables);
}

} // namespace Varnoth::Test
