// The menus' shared block: the 19 menu pairs and the two detail pairs, the blinking cursor, the scroll
// bar's frame, and the two draw steps that push the sprite lists and the menu panel. The lists
// (HudAbilityList.cpp, HudEntryList.cpp, HudFourRowList.cpp, HudEightRowList.cpp) fill the block.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"

#include <array>

namespace Varnoth
{
namespace
{

// Fills the menus' packets and sprite lists, then pushes what the menu state asks for.
// InitMenuPackets has to run before DrawMenuPanel, which otherwise reports a fault and draws
// nothing; it also sets the texture words of the textured pairs. The row helpers place text, digit
// and clear images, SetHudQuad and SetMenuLabel shape quads, and the cursor and scroll bar go into
// sprite lists of their own. Each pair holds one packet per parity, and the draw steps push every
// group in the parity stored for that group, not in the current one.
constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t FirstCursorFrame = 224;
constexpr std::int32_t LastCursorPhase = 4;
constexpr std::uint8_t CursorCallsPerPhase = 2; // the phase steps once the counter passes this
constexpr std::int32_t ScrollPieceFrame = 101;
constexpr std::int32_t ScrollCapFrame = 100;
constexpr std::int32_t ScrollPieceStep = 8;

// Menu pairs by role.
constexpr std::size_t HighlightPair = 4;
constexpr std::size_t FirstHighlightDigitPair = 5;
constexpr std::size_t FooterLabelPair = 12;
constexpr std::size_t FirstFooterPair = 13;
// This pair lies just past TexturedPairs: InitMenuPackets clears it but sets no code, text page or
// CLUT for it.
constexpr std::size_t FooterMarkPair = 18;
constexpr std::size_t TexturedPairs = 18; // pairs 0 to 17

// The text area and CLUT of pairs 0 to 17 (true: CLUT B).
struct FPairTexture
{
    std::uint16_t Texpage;
    bool SecondClut;
};
// Indexed by pair number, so the order of the rows matters. A row left out would still compile and
// leave the last pair with a zero page and CLUT A.
constexpr std::array<FPairTexture, TexturedPairs> PairTextures = {{
    {HudTextArea::First, false},  // 0, 1: the list body's text columns
    {HudTextArea::First, false},  //
    {HudTextArea::Second, false}, // 2, 3: its number columns
    {HudTextArea::Second, false}, //
    {HudTextArea::First, false},  // 4: the highlight bar
    {HudTextArea::Second, false}, // 5-7: the highlight's digits
    {HudTextArea::Second, false}, //
    {HudTextArea::Second, false}, //
    {HudTextArea::Third, false},  // 8: help line 1
    {HudTextArea::Third, true},   // 9: help line 2
    {HudTextArea::Second, false}, // 10: icon label 1
    {HudTextArea::Second, true},  // 11: icon label 2
    {HudTextArea::Second, false}, // 12, 13: the footer's labels
    {HudTextArea::Second, false}, //
    {HudTextArea::Second, false}, // 14-17: the footer's digits
    {HudTextArea::Second, false}, //
    {HudTextArea::Second, false}, //
    {HudTextArea::Second, false}, //
}};

// The row images of the lists: a 30 x 13 text row and the 27 x 16 clear image.
constexpr std::int32_t RowImageWidth = 30;
constexpr std::int32_t TextRows = 13;
constexpr std::int32_t ClearImageWidth = 27;
constexpr std::int32_t ClearImageRows = 16;

// Ids of the detail pairs (menu kind 3).
constexpr std::uint32_t DetailAId = 0x50000000;
constexpr std::uint32_t DetailBId = 0x50000001;

} // namespace

// Takes edges, not a size. Bit 0 of the corner index picks the right edge and bit 1 the bottom
// one, so corner 2 is (x0, y1). Only the vertices are written; the packet's code, page and CLUT
// stay as they were. Texture coordinates keep their low eight bits, so an edge at 256 is stored as
// 0.
void SetHudQuad(FGpuPacket& packet, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                std::int32_t u0, std::int32_t v0, std::int32_t u1, std::int32_t v1) noexcept
{
    const std::array<std::int32_t, 4> xs{x0, x1, x0, x1};
    const std::array<std::int32_t, 4> ys{y0, y0, y1, y1};
    const std::array<std::int32_t, 4> us{u0, u1, u0, u1};
    const std::array<std::int32_t, 4> vs{v0, v0, v1, v1};
    for (std::size_t corner = 0; corner < packet.Vertices.size(); ++corner)
    {
        FGpuVertex& vertex = packet.Vertices[corner];
        vertex.X = Wrap16(xs[corner]);
        vertex.Y = Wrap16(ys[corner]);
        vertex.U = static_cast<std::uint8_t>(us[corner]);
        vertex.V = static_cast<std::uint8_t>(vs[corner]);
    }
}

void FBattleHudState::InitMenuPackets()
{
    for (FHudPrimitivePair& pair : Menu.Packets)
        ClearHudPair(pair);
    ClearHudPair(Menu.DetailA);
    ClearHudPair(Menu.DetailB);
    Menu.DetailShown = 0;
    Menu.PacketsBuilt = 1;
    // Both parities get the same words, so a pair can be pushed from either one without setting
    // them again.
    for (std::size_t i = 0; i < TexturedPairs; ++i)
        for (FGpuPacket& packet : Menu.Packets[i].Packets)
        {
            packet.Code = HudQuadCode;
            packet.Texpage = PairTextures[i].Texpage;
            packet.Clut = PairTextures[i].SecondClut ? ClutB : ClutA;
            packet.LastFlag = 0;
        }
}

void FBattleHudState::DrawHudCursor(std::int32_t x, std::int32_t y)
{
    // The counter is raised before the test, so the phase steps on every third call: 1 and 2 pass,
    // 3 steps and resets to 0.
    if (++Menu.PhaseCounter > CursorCallsPerPhase)
    {
        // The phase runs downwards and wraps from 0 to 4, giving frames 228, 227, 226, 225, 224
        // and then 228 again.
        Menu.CursorPhase = Menu.CursorPhase - 1 < 0 ? LastCursorPhase : Menu.CursorPhase - 1;
        Menu.PhaseCounter = 0;
    }
    Menu.Cursor.Count = 0;
    AppendSheetFrame(FirstCursorFrame + Menu.CursorPhase, Menu.Cursor.Ref(), 0, x, y, FullScale);
    Menu.Cursor.Parity = Parity;
    Menu.Cursor.Shown = 1;
}

void FBattleHudState::DrawScrollBarFrame(std::int32_t x, std::int32_t top, std::int32_t bottom,
                                         std::int32_t first, std::int32_t pieces)
{
    FHudSpriteList<30>& list = Menu.Frame;
    // Kept so that the failure path below can put it back after the appends.
    const std::uint8_t parityBefore = list.Parity;
    list.Count = 0;
    // Each append starts at the list's current count, so the pieces and the cap follow one
    // another; with first 40 the pieces lie at y 40, 48, 56.
    for (std::int32_t i = 0; i < pieces; ++i)
        AppendSheetFrame(ScrollPieceFrame, list.Ref(), list.Count, x, Add32(first, ScrollPieceStep * i),
                         FullScale);
    AppendSheetFrame(ScrollCapFrame, list.Ref(), list.Count, x, top, FullScale);

    // The bottom cap: the top cap mirrored, stored after the others only when all its parts fit.
    SheetFrameScratch.clear();
    const std::int32_t parts = Sheet != nullptr ? Sheet->DrawFrameEx(ScrollCapFrame, x, bottom, FullScale,
                                                                     false, true, SheetFrameScratch)
                                                : 0;
    // Tested before anything is stored, so the bottom cap goes in whole or not at all: 28 entries
    // in use and a cap of three parts make 31, more than the list's 30. Shown is left as it was on
    // this path.
    if (std::int64_t{list.Count} + parts > static_cast<std::int64_t>(list.Entries.size()))
    {
        // The count keeps the pieces and the top cap; the list is not marked as drawn in this frame.
        Fault = HudFault::ListFull;
        list.Parity = parityBefore;
        return;
    }
    // Stores the parts DrawFrameEx has just put in SheetFrameScratch, so nothing may refill the
    // scratch in between.
    StoreSheetParts(ScrollCapFrame, list.Ref(), list.Count);
    list.Parity = Parity;
    list.Shown = 1;
}

void FBattleHudState::ClearListRow(std::int32_t x, std::int32_t y)
{
    FVramImage clear;
    clear.Width = ClearImageWidth;
    clear.Height = ClearImageRows;
    clear.Units.assign(static_cast<std::size_t>(ClearImageWidth) * ClearImageRows, 0);
    PlaceImageCopy(clear, x, y, ClearImageWidth, ClearImageRows);
}

// The whole row image is placed whatever the text's length, so a short text also covers the rest
// of its row. Returns the width reported by DrawTextInto.
std::int32_t FBattleHudState::PlaceListText(FByteSpan text, std::int32_t x, std::int32_t y)
{
    FVramImage row = MakeBlankHudImage(RowImageWidth);
    const std::int32_t width = DrawTextInto(ListLayout, text, row, 0);
    PlaceImageCopy(row, x, y, RowImageWidth, TextRows);
    return width;
}

// Any value outside the digit images, such as the -1 that PlaceListNumber passes, places the blank
// digit, which keeps an old digit from staying in that column.
void FBattleHudState::PlaceListDigit(std::int32_t digit, std::int32_t x, std::int32_t y)
{
    PlaceDigit(digit >= 0 && digit < static_cast<std::int32_t>(DigitCount)
                   ? Digits[static_cast<std::size_t>(digit)]
                   : BlankDigit,
               x, y);
}

// Right-aligned in a fixed number of places, with blanks for leading zeros. With three places, 45
// gives blank, 4, 5 and 105 gives 1, 0, 5; 1234 loses its thousands and shows 234. The last place
// is handled apart, so 0 still shows one 0, while units false blanks that place. Places may not
// exceed 10, or the divisor overflows 32 bits.
void FBattleHudState::PlaceListNumber(std::uint32_t value, std::int32_t places, std::int32_t x,
                                      std::int32_t y, bool units)
{
    constexpr std::int32_t PlaceWords = 2;
    std::uint32_t divisor = 1;
    for (std::int32_t p = 1; p < places; ++p)
        divisor *= 10;
    bool placed = false;
    for (std::int32_t p = 0; p + 1 < places; ++p, divisor /= 10)
    {
        const auto digit = static_cast<std::int32_t>(value / divisor % 10);
        // Once a nonzero digit has been placed, later zeros are real digits and no longer blanked.
        placed = placed || digit != 0;
        PlaceListDigit(placed ? digit : -1, Add32(x, PlaceWords * p), y);
    }
    PlaceListDigit(units ? static_cast<std::int32_t>(value % 10) : -1, Add32(x, PlaceWords * (places - 1)),
                   y);
}

void FBattleHudState::SetMenuLabel(std::size_t pair, std::int32_t x, std::int32_t y,
                                   std::uint8_t label) noexcept
{
    // A pair or label out of range leaves the quads untouched and raises no fault.
    if (pair >= Menu.Packets.size() || label >= Labels.size())
        return;
    SetLabelQuad(MenuPacket(pair), x, y, Labels[label]);
}

void FBattleHudState::DrawSpriteLists()
{
    if (Menu.Marks.Shown != 0)
        PushSpriteList(Menu.Marks.Entries, Menu.Marks.Count, Menu.Marks.Parity, 0);
    if (Menu.Cursor.Shown != 0)
        PushSpriteList(Menu.Cursor.Entries, Menu.Cursor.Count, Menu.Cursor.Parity, 0);
    if (Menu.Frame.Shown != 0)
        PushSpriteList(Menu.Frame.Entries, Menu.Frame.Count, Menu.Frame.Parity, 0);
}

void FBattleHudState::DrawMenuPanel()
{
    // Without rules the kind counts as 0, which returns before the check for built packets and so
    // raises no fault.
    const std::uint8_t kind = Rules != nullptr ? HudInputs::MenuKind(*Rules) : 0;
    if (kind == 0)
        return;
    if (Menu.PacketsBuilt == 0)
    {
        Fault = HudFault::MenuNotBuilt;
        return;
    }
    const auto push = [this](std::size_t pair, std::uint8_t parity)
    { PushPrimitive(Menu.Packets[pair][parity], 0); };
    const auto tail = [&](std::array<std::size_t, 4> pairs)
    {
        for (const std::size_t pair : pairs)
            push(pair, Menu.HighlightParity);
    };
    // The list body is pushed for every nonzero kind, including those the switch does not know.
    if (Menu.PanelShown != 0)
        for (std::size_t pair = 0; pair < 4; ++pair)
            push(pair, Menu.PanelParity);

    switch (kind)
    {
    // Kind 1 is kind 4 with the footer before it and the highlight's digits added. The footer
    // depends on PanelShown alone, so it is pushed even when no highlight is shown.
    case 1:
        if (Menu.PanelShown != 0)
            for (std::size_t pair = FirstFooterPair; pair <= FooterMarkPair; ++pair)
                push(pair, Menu.FooterParity);
        [[fallthrough]];
    case 4:
        if (Menu.HighlightShown == 0)
            return;
        if (Menu.HighlightDigits != 0)
            push(FooterLabelPair, Menu.FooterParity);
        push(HighlightPair, Menu.HighlightParity);
        if (kind == 1)
            for (std::size_t k = 0; k < Menu.HighlightDigits && k < 3; ++k)
                push(FirstHighlightDigitPair + k, Menu.HighlightParity);
        tail({8, 9, 10, 11});
        return;
    case 2:
        if (Menu.HighlightShown != 0)
        {
            push(HighlightPair, Menu.HighlightParity);
            push(FirstHighlightDigitPair, Menu.HighlightParity);
        }
        // Tested apart from the highlight, so this kind can show its bar without the help lines
        // and labels.
        if (Menu.HelpShown == 0)
            return;
        tail({10, 11, 8, 9});
        return;
    case 3:
        if (Menu.DetailShown != 0)
        {
            // The detail pairs have no parity of their own and share the footer's, so whatever
            // fills them has to keep FooterParity in step.
            PushPrimitive(Menu.DetailA[Menu.FooterParity], DetailAId);
            PushPrimitive(Menu.DetailB[Menu.FooterParity], DetailBId);
        }
        return;
    default:
        return;
    }
}

} // namespace Varnoth
