// The menus' choice lists and grids: the choices' packet layers, the animated cursor's placing, the
// highlight bar of a selected text entry, the two appearing flows, and the digit drawer.

#include "core/base/ConsoleMath.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuBase.h"
#include "core/menu/MenuData.h"

#include <algorithm>
#include <utility>

namespace Varnoth
{

namespace
{

// Every choice frame carries its own place on screen and is drawn from this origin at full size.
constexpr std::int32_t ChoiceOriginX = 160;
constexpr std::int32_t ChoiceOriginY = 150;
constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t CursorFrame = 264;
// A selected picture is drawn with the frame this far on, its highlighted form.
constexpr std::uint32_t HighlightStep = 13;

// The layer flags of the choices.
constexpr std::size_t CursorDrawnLayer = 3;
constexpr std::size_t CursorShownLayer = 4;
constexpr std::size_t ListLayer = 9;
constexpr std::size_t GridLayer = 10;

// The highlight bar: 22 pixels right of the cursor point, from 34 to 21 pixels above it.
constexpr std::int32_t BarOffsetX = 22;
constexpr std::int32_t BarTop = 34;
constexpr std::int32_t BarBottom = 21;

// The dimmed and the plain look of the choices' packets.
constexpr std::uint16_t SemiTransparencyModeOne = 0x20;
constexpr std::uint8_t DimmedCode = 0x2E;
constexpr std::uint8_t PlainCode = 0x2C;
constexpr std::uint8_t DimmedShade = 32;

constexpr std::uint32_t DigitAdvance = 8;
constexpr std::uint8_t BlankDigit = 255;

// The element `index` of the span, or null when the index lies outside it.
template <class T> const T* ElementAt(std::span<const T> values, std::int64_t index) noexcept
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= values.size())
        return nullptr;
    return &values[static_cast<std::size_t>(index)];
}

std::int32_t HighlightedFrame(std::int32_t frame) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(frame) + HighlightStep);
}

void DrawChoiceFrame(const FMenuBase& menu, std::int32_t frame, std::vector<FGpuPacket>& layer)
{
    if (menu.MenuData != nullptr)
        menu.MenuData->Sheet.DrawFrame(frame, ChoiceOriginX, ChoiceOriginY, FullScale, layer);
}

// Empties the cursor layer and draws the cursor at cursor index k (nothing for an index that the choice
// tables do not hold).
void DrawCursorAt(FMenuBase& menu, std::int64_t k)
{
    menu.CursorLayer.clear();
    const std::int32_t* x = ElementAt(menu.ChoiceX, k);
    const std::int32_t* y = ElementAt(menu.ChoiceY, k);
    if (x == nullptr || y == nullptr || menu.MenuData == nullptr)
        return;
    menu.MenuData->Sheet.DrawFrame(CursorFrame, *x, *y, FullScale, menu.CursorLayer);
}

// The grid row that `row` names through the row offset, or null.
const FChoiceGridRow* GridRowAt(const FMenuBase& menu, std::int32_t row) noexcept
{
    return ElementAt(menu.GridRows, std::int64_t{row} + menu.GridRowOffset);
}

// The list-appearing flow: its own copy of the entries lives in the flow's frame, so the caller's table
// may go away while the flow runs.
FMenuTask RunChoiceListAppearing(FMenuBase& menu, std::vector<FChoiceEntry> entries)
{
    FChoiceLayers& layers = menu.ListLayers;
    layers.Dimmed = false;
    layers.LastDimmed = false;
    menu.ShowLayer(ListLayer);
    const std::size_t n = entries.size();
    std::size_t shown = 0;
    // A picture appears every step and its caption one step later; the last step draws the last caption.
    for (std::size_t count = 1; count <= n + 1; ++count)
    {
        if (count <= n)
        {
            layers.Pictures.clear();
            for (std::size_t i = 0; i < count; ++i)
                DrawChoiceFrame(menu, entries[i].Picture, layers.Pictures);
        }
        layers.Captions.clear();
        for (std::size_t i = 0; i < shown; ++i)
            DrawChoiceFrame(menu, entries[i].Caption, layers.Captions);
        co_await AwaitMenuFrame(menu);
        co_await AwaitMenuFrame(menu);
        shown = count;
    }
}

} // namespace

void FMenuBase::DrawChoiceList(std::span<const FChoiceEntry> entries, std::int32_t selected,
                               std::int32_t cursor)
{
    ListLayers.Pictures.clear();
    ListLayers.Captions.clear();
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const bool isSelected = selected >= 0 && static_cast<std::size_t>(selected) == i;
        const std::int32_t picture = isSelected ? HighlightedFrame(entries[i].Picture) : entries[i].Picture;
        DrawChoiceFrame(*this, picture, ListLayers.Pictures);
        DrawChoiceFrame(*this, entries[i].Caption, ListLayers.Captions);
    }
    DrawCursorAt(*this, cursor < 0 ? selected : cursor);
    ShowLayer(CursorDrawnLayer);
    ShowLayer(CursorShownLayer);
}

void FMenuBase::PlaceChoiceCursor(std::int32_t k)
{
    DrawCursorAt(*this, k);
    ShowLayer(CursorDrawnLayer);
}

void FMenuBase::DrawChoiceGrid(std::int32_t row)
{
    GridLayers.Pictures.clear();
    GridLayers.Captions.clear();
    if (const FChoiceGridRow* entries = GridRowAt(*this, row))
    {
        const std::int32_t columns =
            std::clamp<std::int32_t>(GridColumns, 0, static_cast<std::int32_t>(entries->size()));
        for (std::int32_t i = 0; i < columns; ++i)
        {
            const FChoiceEntry& entry = (*entries)[static_cast<std::size_t>(i)];
            DrawChoiceFrame(*this, i == GridSelected ? HighlightedFrame(entry.Picture) : entry.Picture,
                            GridLayers.Pictures);
            DrawChoiceFrame(*this, entry.Caption, GridLayers.Captions);
        }
    }
    DrawCursorAt(*this, std::int64_t{GridSelected} + GridCursorBase);
    ShowLayer(CursorDrawnLayer);
    ShowLayer(CursorShownLayer);
}

void FMenuBase::HideChoices() noexcept
{
    HideLayer(CursorDrawnLayer);
    HideLayer(CursorShownLayer);
}

void FMenuBase::PlaceHighlightBar(std::span<FMenuTextCell> cells, std::span<const std::int32_t> xOffsets,
                                  std::int32_t firstLayer, std::int32_t count, std::int32_t k,
                                  std::int32_t cursorBase)
{
    // Only the flags that exist are cleared, however far the range runs.
    const std::int64_t first = firstLayer;
    const std::int64_t clearFrom = std::max<std::int64_t>(first, 0);
    const std::int64_t clearTo =
        std::min<std::int64_t>(first + count, static_cast<std::int64_t>(Layers.size()));
    for (std::int64_t layer = clearFrom; layer < clearTo; ++layer)
        HideLayer(static_cast<std::size_t>(layer));

    if (k < 0 || static_cast<std::size_t>(k) >= cells.size())
        return;
    const std::int32_t* offset = ElementAt(xOffsets, k);
    const std::int32_t* pointX = ElementAt(ChoiceX, std::int64_t{k} + cursorBase);
    const std::int32_t* pointY = ElementAt(ChoiceY, std::int64_t{k} + cursorBase);
    if (offset == nullptr || pointX == nullptr || pointY == nullptr)
        return;

    FMenuTextCell& cell = cells[static_cast<std::size_t>(k)];
    cell.SyncBuffer(*this);
    // The table words count by their low 16 bits only.
    const std::int32_t x = std::int32_t{static_cast<std::int16_t>(*pointX)} +
                           std::int32_t{static_cast<std::int16_t>(*offset)} + BarOffsetX;
    const std::int32_t y = static_cast<std::int16_t>(*pointY);
    const std::int32_t right = x + cell.Width;
    const auto place = [](FGpuVertex& vertex, std::int32_t vx, std::int32_t vy)
    {
        vertex.X = static_cast<std::int16_t>(vx);
        vertex.Y = static_cast<std::int16_t>(vy);
    };
    place(cell.A.Vertices[0], x, y - BarTop);
    place(cell.A.Vertices[1], right, y - BarTop);
    place(cell.A.Vertices[2], x, y - BarBottom);
    place(cell.A.Vertices[3], right, y - BarBottom);
    ShowLayer(static_cast<std::size_t>(first + k));
}

void FMenuBase::SubmitChoiceLayers(FChoiceLayers& layers, bool applyDim)
{
    if (applyDim && layers.Dimmed != layers.LastDimmed)
    {
        const std::uint8_t shade = layers.Dimmed ? DimmedShade : MenuNeutralShade;
        const std::uint8_t code = layers.Dimmed ? DimmedCode : PlainCode;
        for (std::vector<FGpuPacket>* packets : {&layers.Pictures, &layers.Captions})
            for (FGpuPacket& packet : *packets)
            {
                packet.Texpage = static_cast<std::uint16_t>(packet.Texpage | SemiTransparencyModeOne);
                packet.Code = code;
                SetPacketColour(packet, shade, shade, shade);
            }
        layers.LastDimmed = layers.Dimmed;
    }
    QueuePrimitives(layers.Captions);
    QueuePrimitives(layers.Pictures);
}

void FMenuBase::SubmitCommonQuads()
{
    AppendPrimitive(MenuGeneralSlot, HeaderPacket);
    if (IsLayerShown(CursorShownLayer) && !CursorLayer.empty())
        AppendPrimitive(MenuGeneralSlot, CursorLayer.front());
}

FMenuTask FMenuBase::StartChoiceList(std::span<const FChoiceEntry> entries)
{
    // The entries are copied now, when the flow is made, not when it first runs.
    return RunChoiceListAppearing(*this, std::vector<FChoiceEntry>(entries.begin(), entries.end()));
}

FMenuTask FMenuBase::StartChoiceGrid(std::int32_t row)
{
    GridLayers.Pictures.clear();
    GridLayers.Captions.clear();
    ShowLayer(GridLayer);
    bool allPresent = true;
    // Once an empty entry has been met the remaining steps run without waiting.
    for (std::size_t count = 1; count < 5; ++count)
    {
        // The row is looked up again every step: the screens may change the tables while the flow waits.
        const FChoiceGridRow* entries = GridRowAt(*this, row);
        if (entries == nullptr)
            co_return;
        GridLayers.Pictures.clear();
        GridColumns = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            const FChoiceEntry& entry = (*entries)[i];
            if (entry.Picture == NoChoice)
            {
                allPresent = false;
                continue;
            }
            DrawChoiceFrame(*this, entry.Picture, GridLayers.Pictures);
            ++GridColumns;
        }
        if (allPresent)
        {
            co_await AwaitMenuFrame(*this);
            co_await AwaitMenuFrame(*this);
        }
        entries = GridRowAt(*this, row);
        if (entries == nullptr)
            co_return;
        GridLayers.Captions.clear();
        for (std::size_t i = 0; i < count; ++i)
            if ((*entries)[i].Picture != NoChoice)
                DrawChoiceFrame(*this, (*entries)[i].Caption, GridLayers.Captions);
        if (allPresent)
        {
            co_await AwaitMenuFrame(*this);
            co_await AwaitMenuFrame(*this);
        }
    }
}

void FMenuBase::DrawNumber(std::vector<FGpuPacket>& list, std::uint32_t value, std::int32_t firstDigit,
                           std::int32_t count, std::int32_t x, std::int32_t y, bool packed)
{
    list.clear();
    SplitDigits(value);
    // Only the run's digits that the nine places hold are looked at.
    const std::int64_t digitCount = static_cast<std::int64_t>(Digits.size());
    const std::int64_t begin = std::max<std::int64_t>(0, -std::int64_t{firstDigit});
    const std::int64_t end = std::min<std::int64_t>(count, digitCount - firstDigit);
    std::int32_t drawn = 0;
    for (std::int64_t i = begin; i < end; ++i)
    {
        const std::uint8_t digit = Digits[static_cast<std::size_t>(firstDigit + i)];
        if (digit == BlankDigit)
            continue;
        const std::int64_t place = packed ? drawn : i;
        const std::int32_t digitX =
            Add32(x, static_cast<std::int32_t>(static_cast<std::uint32_t>(place) * DigitAdvance));
        if (MenuData != nullptr)
            MenuData->Sheet.DrawFrame(digit, digitX, y, FullScale, list);
        ++drawn;
    }
}

} // namespace Varnoth
