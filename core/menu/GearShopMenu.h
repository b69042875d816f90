#pragma once

// The gear shop (menu kind 5): the shop where the party's gears are served. The request's argument A is
// the shop's number and selects its stock block. The screen shows the model of one gear turning in a view
// (GearShopView.cpp), that gear's figures in a stats panel and a menu of four top entries: 0 leave, 1 sell
// gear parts or gear weapons from the inventory, 2 buy them into the inventory, 3 service the shown gear
// (buy an armor, a frame or an engine and fit it at once, taking the fitted one back at half its price;
// or refuel and repair it). R1 and L1 switch the shown gear among the members who have one. The menu
// changes only the game state: money, two inventory lists and the shown gear's record.
//
// Files: GearShopMenu.cpp the object, its setup and its menus; GearShopView.cpp the model view, its move
// and its lamps; GearShopParts.cpp the part catalogue, ratings, rows, figures and stats panel;
// GearShopTrading.cpp the buy, fit, sell and refuel screens; GearShopDrawList.cpp the shell's model list.
//
// Part types (GearPartType): 0 armor, 1 frame, 2 engine, 3 gear part, 4 gear weapon. The inventory holds
// gear parts in list 4 and gear weapons in list 3; armors, frames and engines go straight into the gear.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/gear/GearModel.h"
#include "core/gear/GearShop.h"
#include "core/graphics/ModelLightSetup.h"
#include "core/menu/MenuModuleTables.h"
#include "core/menu/ShopMenuBase.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

namespace GearPartType
{
inline constexpr std::uint8_t Armor = 0;
inline constexpr std::uint8_t Frame = 1;
inline constexpr std::uint8_t Engine = 2;
inline constexpr std::uint8_t Part = 3;
inline constexpr std::uint8_t Weapon = 4;
inline constexpr std::uint8_t Count = 5;
} // namespace GearPartType

// The inventory list (GetStateSpan) that holds a part type: gear parts 4, gear weapons 3.
constexpr std::int32_t GearShopListOfType(std::uint8_t type) noexcept
{
    return type == GearPartType::Weapon ? 3 : 4;
}

inline constexpr std::size_t GearShopStockLists = 5;
inline constexpr std::size_t GearShopStockListLength = 20;
inline constexpr std::size_t GearShopStockBlockBytes = 100;
inline constexpr std::size_t GearShopListRows = 48;
inline constexpr std::int32_t GearShopMessageWidth = 192;
inline constexpr std::size_t GearShopRatedMembers = 16;

// The states of the two lamps and the spark (the spark alone has Fading).
namespace GearLampState
{
inline constexpr std::uint8_t Out = 0;
inline constexpr std::uint8_t Lighting = 1;
inline constexpr std::uint8_t Lit = 2;
inline constexpr std::uint8_t GoingOut = 3;
inline constexpr std::uint8_t Fading = 4;
} // namespace GearLampState

// The bits of MoveFlags.
namespace GearMoveBit
{
inline constexpr std::uint8_t Depth = 1;
inline constexpr std::uint8_t Height = 2;
inline constexpr std::uint8_t Turn = 4;
inline constexpr std::uint8_t All = 7;
} // namespace GearMoveBit

// The rest pose of the shown gear.
inline constexpr std::int32_t GearRestDepth = 1024;
inline constexpr std::int32_t GearRestHeight = 0;
inline constexpr std::int32_t GearRestTurn = -1024;
inline constexpr std::int32_t GearMoveSpeed = 16;

// A gear's two ratings: the first from its frame and parts, the second from its armor and engine.
struct FGearRatings
{
    std::int16_t First = 0;
    std::int16_t Second = 0;

    friend bool operator==(const FGearRatings&, const FGearRatings&) = default;
};

class FGearShopMenu : public FShopMenuBase
{
  public:
    FGearShopMenu(const FMenuServices& services, const FMenuRequest& request);
    ~FGearShopMenu() override;

    FMenuTask Start() override;
    // The gear model view (an FGearShopModels).
    const void* GetGearView() const override { return &GearView; }
    void Tick() override;

    // --- The object, its setup and menus (GearShopMenu.cpp) ---------------------------------------------

    FMenuTask RunMain();
    // False, with the error text stored, when the view cannot begin or the shown gear's files not be read.
    bool Setup();
    void LoadStock();
    FMenuTask RunTopMenu();
    // Whether the shop stays open.
    TMenuTask<bool> RunCategory();
    FMenuTask RunSubMenu();
    FMenuTask RunAction();
    // The tables, or empty ones without menu data.
    const FGearShopTables& ShopTables() const noexcept;

    // --- The model view (GearShopView.cpp) ----------------------------------------------------------------

    // The rest pose, no move, the decorations out: the construction's view state.
    void ResetGearView() noexcept;
    FOptionalError ReadShownGearFiles(std::uint8_t gear);
    FOptionalError InstallShownGear(std::uint8_t gear);
    FMenuTask StartSwitchGear(bool backwards);
    FMenuTask StartMoveGearToPose();
    void ReturnGearToRest();
    void PlanGearMove();
    void StepGearTurn();
    void TickGearView();
    void AnimateLamps();
    void AnimateSpark();
    void UploadGearTextures();
    // The pose of the screen under the cursor: (second-level index + 4 x top index) AND 15.
    std::int32_t PoseIndex() const noexcept;
    // The tick's drawing of the lamps, spark, flash and stats panel.
    void SubmitGearDecorations();
    // The tick's model step, uploads and light while the view is on.
    void StepGearModels();
    // The draw list's gear view record after the flush.
    void WriteGearViewRecord();

    // --- Parts and figures (GearShopParts.cpp) ------------------------------------------------------------

    FByteSpan GetPartRecord(std::uint8_t part, std::uint8_t type) const noexcept;
    std::uint32_t GetPartPrice(std::uint8_t part, std::uint8_t type) const noexcept;
    std::uint32_t GetPartGearMask(std::uint8_t part, std::uint8_t type) const noexcept;
    FByteSpan GetPartName(std::uint8_t part, std::uint8_t type) const noexcept;
    // The gear's 164-byte record in the game state; empty above gear 19 or without a game state.
    FByteSpan GearRecord(std::uint8_t gear) const noexcept;
    FMutableByteSpan MutableGearRecord(std::uint8_t gear) noexcept;
    FGearRatings GetGearRatings(std::uint8_t gear);
    std::array<FShopValueChange, 2> ComparePart(std::uint8_t part, std::uint8_t type, std::int32_t member);
    std::uint32_t GetFittedMask(std::uint8_t part, std::uint8_t type) const noexcept;
    // The eight rows from `firstRow`; selectable[i] is 128 for a row the money and the gear allow. The
    // fitted part's trade-in value.
    std::uint32_t FillBuyRows(std::int32_t firstRow, std::uint32_t money,
                              std::array<std::uint8_t, ShopRowCount>& selectable);
    std::uint32_t SelectBuyRow(std::int32_t row);
    void FillSellRows(std::int32_t firstRow);
    std::uint32_t SelectSellRow(std::uint8_t part, std::uint8_t type);
    // The member boxes, the fitted marks and (with `compare`) the ratings' changes for the part.
    void DrawPartBoxes(std::uint8_t part, std::uint8_t type, std::uint32_t mask, std::uint32_t fitted,
                       bool compare);
    void DrawFittedPartName(std::uint8_t type);
    void DrawOwnedCount(std::uint8_t type, std::uint8_t part);
    void DrawGearMoney(std::uint32_t money, std::uint32_t middle, std::uint32_t moneyAfter,
                       std::uint32_t tradeIn, bool fitMode);
    void DrawRefuelMoney(std::uint32_t money);
    void SetupNameQuad();
    void DrawGearStats();
    void RefreshGearStats(std::uint8_t gear);

    // --- Trading screens (GearShopTrading.cpp) ------------------------------------------------------------

    FMenuTask StartPartsList(bool fitMode);
    FMenuTask StartSell();
    FMenuTask RunSellList(std::span<std::uint8_t> items, std::span<std::uint8_t> counts, std::uint8_t type);
    FMenuTask StartRefuel();
    // True for yes. With a second message the first is shown first and the second asks.
    TMenuTask<bool> StartGearQuestion(std::uint8_t message, std::optional<std::uint8_t> second, bool ask);
    void SetListShown(bool shown, bool fitMode);
    void CompletePurchase(std::uint32_t moneyAfter);
    // Whether the inventory list of a gear part or gear weapon can take the part: a slot holds it, or a
    // free slot is left that the other new parts already chosen for the list do not need. True for the
    // types fitted into the gear.
    bool CanStorePart(std::uint8_t type, std::uint8_t part) const noexcept;
    bool IsUpgrade(std::int32_t row) const noexcept;
    void CloseListScreen(bool closeWindows);
    void CompleteSale(std::uint32_t moneyAfter, std::span<std::uint8_t> items,
                      std::span<std::uint8_t> counts);

    // --- State
    // ----------------------------------------------------------------------------------------------

    const FGearShopTables* Tables = nullptr;
    // List n holds parts of type n (0 empty).
    std::array<std::array<std::uint8_t, GearShopStockListLength>, GearShopStockLists> StockLists{};
    std::array<std::int32_t, GearShopStockLists> StockListCount{};
    std::array<std::uint8_t, 20> GearPilots{};
    std::uint8_t ShownGear = 0;
    std::int32_t AvailableCount = 0;
    std::int32_t SwitchIndex = 0;
    std::optional<FGearModel> PendingModel;
    FGearShopModels GearView;

    // The view.
    std::uint8_t ViewOn = 0;
    std::uint8_t MoveFlags = 0;
    std::int32_t Depth = GearRestDepth;
    std::int32_t Height = GearRestHeight;
    std::int32_t StartDepth = GearRestDepth;
    std::int32_t StartHeight = GearRestHeight;
    std::int32_t StartTurn = GearRestTurn;
    std::int32_t TargetDepth = GearRestDepth;
    std::int32_t TargetHeight = GearRestHeight;
    std::int32_t TargetTurn = GearRestTurn;
    std::int32_t DepthStep = 0; // 16.16
    std::int32_t HeightStep = 0;
    std::int32_t TurnStep = 0;
    std::int32_t DepthTravel = 0; // 16.16 accumulators
    std::int32_t HeightTravel = 0;
    std::int32_t TurnTravel = 0;
    std::uint8_t DepthFalls = 0;
    std::uint8_t HeightFalls = 0;
    std::uint8_t TurnFalls = 0;
    std::int32_t MoveSpeed = GearMoveSpeed;
    std::uint8_t LampsOn = 0;
    std::uint8_t FlashOn = 0;
    std::array<std::uint8_t, 2> LampState{};
    std::uint8_t SparkState = 0;
    std::array<std::uint8_t, 2> LampDelay{};
    std::uint8_t SparkDelay = 0;
    std::uint8_t FlashDelay = 0;
    std::uint8_t FlashFrame = 0;
    std::array<std::int16_t, 2> LampPhase{};
    std::int16_t SparkPhase = 0;
    std::array<std::int16_t, 2> LampAtX{};
    std::array<std::int16_t, 2> LampAtY{};
    std::int16_t SparkAtX = 0;
    std::int16_t SparkAtY = 0;
    std::int16_t FlashAtX = 0;
    std::int16_t FlashAtY = 0;
    std::array<std::vector<FGpuPacket>, 2> LampLists;
    std::vector<FGpuPacket> SparkList;
    std::array<std::vector<FGpuPacket>, 3> FlashLists;

    // The stats panel.
    std::uint8_t StatsShown = 0;
    FGpuPacket NameQuad;
    std::vector<FGpuPacket> StatFramesList;
    std::array<std::vector<FGpuPacket>, 5> FigureLists;

    // The shop sign and the gear-switch arrows.
    std::vector<FGpuPacket> SignList;
    std::vector<FGpuPacket> ArrowList;
    std::uint8_t ArrowsShown = 0;

    // The list screen's rows.
    std::array<std::uint8_t, GearShopListRows> ListItems{};
    std::array<std::uint8_t, GearShopListRows> ListTypes{};
    std::array<std::uint8_t, GearShopListRows> BuyCounts{};
    std::uint8_t OwnedCount = 0;
    std::array<std::int16_t, GearShopRatedMembers> RatingsBefore{};
    std::array<std::int16_t, GearShopRatedMembers> RatingsBefore2{};

    // The sell screen's rows; each row's source slot of the inventory list.
    std::vector<std::uint8_t> SellItems;
    std::vector<std::uint8_t> SellCounts;
    std::vector<std::uint8_t> SellChosen;
    std::vector<bool> SellAllowed;
    std::vector<std::uint32_t> SellSources;
    std::int32_t SellCount = 0;
    std::uint8_t SellType = GearPartType::Part;

    // Copies of the tables' top choices and grid rows as the choice lists read them.
    std::array<FChoiceEntry, 4> TopChoices{};
    std::array<FChoiceGridRow, 4> ChoiceRows{};
};

// The gear shop's light setup: the default one with the light from (1350, -3641, 1350) and a first light
// of 1,536 in each channel; built once.
const FModelLightSetup& GetGearShopLightSetup();

} // namespace Varnoth
