// The menus' shared block: the packets' textures, the cursor's phases, the scroll bar's frame, and the
// pushes of the sprite lists and of the menu panel for each menu kind.

#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// The fixture's sheet frame a grid quad shows (frame N lies at u (N % 32) * 8, v (N / 32) * 8).
std::int32_t FrameOf(const FGpuPacket& packet)
{
    // Corners 0 and 3 are opposite corners, so the smaller u and v give the cell's top-left texel.
    // Frame 101 lies at u 40, v 24, and 24 / 8 * 32 + 40 / 8 gives 101 again; the division by 8
    // must come before the multiplication. Use this for unflipped quads alone: a flip moves u or v
    // one texel down, so 24 would become 23 and read as the row above.
    const std::int32_t u = std::min(packet.Vertices[0].U, packet.Vertices[3].U);
    const std::int32_t v = std::min(packet.Vertices[0].V, packet.Vertices[3].V);
    return v / 8 * 32 + u / 8;
}

TEST(HudMenus, PacketsTakeTheirTextAreasAndCluts)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    // Pair 18 and DetailShown start out non-zero, so the zeros checked below prove that
    // InitMenuPackets clears them and are not just default values.
    state.Menu.Packets[18][0].Code = 0x2C;
    state.Menu.DetailShown = 1;
    state.InitMenuPackets();
    EXPECT_EQ(state.Menu.PacketsBuilt, 1);
    EXPECT_EQ(state.Menu.DetailShown, 0);
    // Indexed by pair, the same for both parities. By the texture page layout, 0x1E is page 14 and
    // 0x1F page 15, both in the row at y 256, while 0x0F is page 15 in the row at y 0.
    const std::uint16_t areas[18] = {0x1E, 0x1E, 0x1F, 0x1F, 0x1E, 0x1F, 0x1F, 0x1F, 0x0F,
                                     0x0F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F};
    for (std::size_t pair = 0; pair < 18; ++pair)
        for (std::uint8_t parity = 0; parity < 2; ++parity)
        {
            const FGpuPacket& packet = state.Menu.Packets[pair][parity];
            EXPECT_EQ(packet.Code, HudQuadCode) << pair;
            EXPECT_EQ(packet.Texpage, areas[pair]) << pair;
            // The two comparisons are joined before the ?: is applied: pairs 9 and 11 take ClutB,
            // the other sixteen ClutA.
            EXPECT_EQ(packet.Clut, pair == 9 || pair == 11 ? state.ClutB : state.ClutA) << pair;
            EXPECT_EQ(packet.Vertices[2].Red, HudNeutral);
        }
    // The footer mark's pair is the sheet's: left empty until the footer is drawn.
    EXPECT_EQ(state.Menu.Packets[18][0].Code, 0);
}

TEST(HudMenus, CursorPhaseStepsEveryThirdCallAndWraps)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    // Restarts the phase count. Without it the frames would depend on where an earlier draw left
    // the phase.
    state.Menu.ResetMenuCursorCache();
    std::vector<std::int32_t> frames;
    // Sixteen calls are one more than the 15-call cycle of five frames held for three calls each,
    // enough to see the wrap back to 228.
    for (int call = 0; call < 16; ++call)
    {
        state.Parity = static_cast<std::uint8_t>(call & 1);
        state.DrawHudCursor(42, 56);
        // The count stays 1 because each call writes entry 0 afresh in the current parity; a call
        // that appended would give 2 on the second pass.
        ASSERT_EQ(state.Menu.Cursor.Count, 1);
        EXPECT_EQ(state.Menu.Cursor.Parity, state.Parity);
        EXPECT_EQ(state.Menu.Cursor.Shown, 1);
        const FGpuPacket& quad = state.Menu.Cursor.Entries[0][state.Parity];
        EXPECT_EQ(quad.Vertices[0].X, 42);
        EXPECT_EQ(quad.Vertices[0].Y, 56);
        frames.push_back(FrameOf(quad));
    }
    // The first call already counts as one, so 228 holds for two calls before the step at call 2.
    // Later steps fall at calls 5, 8 and 11, and the one at call 14 wraps from 224 to 228.
    const std::vector<std::int32_t> expected = {228, 228, 227, 227, 227, 226, 226, 226,
                                                225, 225, 225, 224, 224, 224, 228, 228};
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudMenus, ScrollBarFramePiecesCapsAndMirroredBottom)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.Parity = 1;
    // The arguments are x, the top cap's y, the bottom cap's y, the first piece's y and the number
    // of pieces. Twelve pieces 8 high from y 56 end at 152, just where the bottom cap starts. With
    // the two caps that makes 14 entries: pieces in 0 to 11, top cap in 12, bottom cap in 13.
    state.DrawScrollBarFrame(32, 48, 152, 56, 12);
    const FHudSpriteList<30>& list = state.Menu.Frame;
    ASSERT_EQ(list.Count, 14);
    EXPECT_EQ(list.Parity, 1);
    EXPECT_EQ(list.Shown, 1);
    for (int i = 0; i < 12; ++i)
    {
        const FGpuPacket& piece = list.Entries[static_cast<std::size_t>(i)][1];
        EXPECT_EQ(FrameOf(piece), 101);
        EXPECT_EQ(piece.Vertices[0].X, 32);
        EXPECT_EQ(piece.Vertices[0].Y, 56 + 8 * i);
    }
    const FGpuPacket& top = list.Entries[12][1];
    const FGpuPacket& bottom = list.Entries[13][1];
    EXPECT_EQ(FrameOf(top), 100);
    EXPECT_EQ(top.Vertices[0].Y, 48);
    // The bottom cap is the top cap as the sheet draws it mirrored vertically about (32, 152).
    std::vector<FGpuPacket> mirrored;
    // The sheet's own drawing serves as the reference, so the flipped corners are not worked out
    // here a second time. The assertion on the single quad guards the mirrored[0] reads below.
    ASSERT_EQ(fixture.Data.HudSheet.DrawFrameEx(100, 32, 152, 4096, false, true, mirrored), 1);
    EXPECT_EQ(bottom.Code, HudQuadCode);
    EXPECT_EQ(bottom.Clut, top.Clut);
    EXPECT_EQ(bottom.Texpage, top.Texpage);
    for (std::size_t corner = 0; corner < 4; ++corner)
    {
        EXPECT_EQ(bottom.Vertices[corner].X, mirrored[0].Vertices[corner].X);
        EXPECT_EQ(bottom.Vertices[corner].Y, mirrored[0].Vertices[corner].Y);
        EXPECT_EQ(bottom.Vertices[corner].U, mirrored[0].Vertices[corner].U);
        EXPECT_EQ(bottom.Vertices[corner].V, mirrored[0].Vertices[corner].V);
    }
    // The comparison above would also hold if neither side were flipped; the differing v shows
    // that the flip took place.
    EXPECT_NE(bottom.Vertices[0].V, top.Vertices[0].V);
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudMenus, ScrollBarFrameWithoutRoomForItsBottomCap)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    // Shown and Parity are set to values a finished frame would change, so the last two checks can
    // tell whether the list was published.
    state.Menu.Frame.Shown = 0;
    state.Menu.Frame.Parity = 0;
    state.Parity = 1;
    // 29 pieces and the top cap fill the 30 entries.
    state.DrawScrollBarFrame(32, 48, 290, 56, 29);
    // The top cap takes index 29, the last one, and the bottom cap would need a 31st entry. Count
    // has already grown to 30, but Parity and Shown keep their old values, so a frame lacking its
    // bottom cap is not put on show.
    EXPECT_EQ(state.Fault, HudFault::ListFull);
    EXPECT_EQ(state.Menu.Frame.Count, 30);
    EXPECT_EQ(state.Menu.Frame.Parity, 0);
    EXPECT_EQ(state.Menu.Frame.Shown, 0);
}

// The packets of menu pair k in parity p carry 10 k + p in their first x, so a push names its pair.
void MarkMenuPairs(FBattleHudState& state)
{
    for (std::size_t pair = 0; pair < FHudMenuLists::PacketCount; ++pair)
        for (std::uint8_t parity = 0; parity < 2; ++parity)
        {
            FGpuPacket& packet = state.Menu.Packets[pair][parity];
            // Pair 18 needs this most: InitMenuPackets leaves its code 0, and a packet with code 0
            // is skipped when pushed.
            packet.Code = HudQuadCode;
            // The highest mark is pair 18 in parity 1, 10 * 18 + 1 = 181, well below the 1000 and
            // 2000 of the detail packets.
            packet.Vertices[0].X = static_cast<std::int16_t>(10 * pair + parity);
        }
    for (std::uint8_t parity = 0; parity < 2; ++parity)
    {
        state.Menu.DetailA[parity].Code = 0x38;
        state.Menu.DetailA[parity].Vertices[0].X = static_cast<std::int16_t>(1000 + parity);
        state.Menu.DetailB[parity].Code = 0x28;
        state.Menu.DetailB[parity].Vertices[0].X = static_cast<std::int16_t>(2000 + parity);
    }
}

// The expected values give both pair and parity: 131 is pair 13 from the footer's parity 1, 40 is
// pair 4 from the highlight's parity 0. For kind 1, one digit adds pairs 12 and 5, two digits add
// pair 6 as well, and no highlight drops them all. Kind 3 ignores highlight and help, and kind 5
// pushes the panel alone.
TEST(HudMenus, MenuPanelPushesByKind)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::uint8_t Panel, Highlight, Help, Digits, Detail;
        std::vector<std::int32_t> Pushed; // 10 pair + parity; the detail pairs 1000 + p and 2000 + p
    };
    // Panel parity 0, footer parity 1, highlight parity 0.
    const FCase cases[] = {
        {"ability list with two digits",
         1,
         1,
         1,
         0,
         2,
         0,
         {0, 10, 20, 30, 131, 141, 151, 161, 171, 181, 121, 40, 50, 60, 80, 90, 100, 110}},
        {"ability list, no highlight", 1, 1, 0, 0, 2, 0, {0, 10, 20, 30, 131, 141, 151, 161, 171, 181}},
        {"ability list, no digits",
         1,
         1,
         1,
         0,
         0,
         0,
         {0, 10, 20, 30, 131, 141, 151, 161, 171, 181, 40, 80, 90, 100, 110}},
        {"ability list, panel hidden", 1, 0, 1, 0, 1, 0, {121, 40, 50, 80, 90, 100, 110}},
        {"four-row list", 4, 1, 1, 0, 1, 0, {0, 10, 20, 30, 121, 40, 80, 90, 100, 110}},
        {"entry list, help without highlight", 2, 1, 0, 1, 0, 0, {0, 10, 20, 30, 100, 110, 80, 90}},
        {"entry list, highlight without help", 2, 1, 1, 0, 0, 0, {0, 10, 20, 30, 40, 50}},
        {"eight-row list with its detail", 3, 1, 1, 1, 3, 1, {0, 10, 20, 30, 1001, 2001}},
        {"eight-row list, panel hidden", 3, 0, 1, 1, 0, 0, {}},
        {"two-row window", 5, 1, 1, 1, 3, 1, {0, 10, 20, 30}},
        {"no menu", 0, 1, 1, 1, 3, 1, {}},
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        FBattleHudState& state = fixture.State();
        // This order matters: InitMenuPackets rewrites the packets and clears DetailShown, so the
        // marks and the case's flags have to follow it.
        state.InitMenuPackets();
        MarkMenuPairs(state);
        fixture.RulesState().Flow.HudPanel = c.Kind;
        state.Menu.PanelShown = c.Panel;
        state.Menu.HighlightShown = c.Highlight;
        state.Menu.HelpShown = c.Help;
        state.Menu.HighlightDigits = c.Digits;
        state.Menu.DetailShown = c.Detail;
        state.Menu.PanelParity = 0;
        state.Menu.FooterParity = 1;
        state.Menu.HighlightParity = 0;
        const FBattleHudQuads list = StepPushes(state, [&] { state.DrawMenuPanel(); });
        std::vector<std::int32_t> pushed;
        for (const FGpuPacket& packet : list.Packets)
        {
            pushed.push_back(packet.Vertices[0].X);
            // Just the two detail packets carry ids, 0x50000000 and 0x50000001; the menu pairs are
            // pushed with id 0.
            const bool detailA = packet.Vertices[0].X >= 1000 && packet.Vertices[0].X < 2000;
            const bool detailB = packet.Vertices[0].X >= 2000;
            EXPECT_EQ(packet.InterpolationId, detailA ? 0x50000000u : detailB ? 0x50000001u : 0u) << c.Name;
        }
        EXPECT_EQ(pushed, c.Pushed) << c.Name;
        EXPECT_EQ(state.Fault, 0) << c.Name;
    }
}

TEST(HudMenus, MenuPanelWithoutItsPacketsIsFault7)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.RulesState().Flow.HudPanel = 2;
    // The kind and PanelShown ask for a panel, so the missing packets are the one thing that stops
    // the draw. The fault comes before the first push, which leaves the list empty.
    state.Menu.PacketsBuilt = 0;
    state.Menu.PanelShown = 1;
    const FBattleHudQuads list = StepPushes(state, [&] { state.DrawMenuPanel(); });
    EXPECT_EQ(state.Fault, HudFault::MenuNotBuilt);
    EXPECT_TRUE(list.Packets.empty());
    // Command 23 takes the packets away; the next menu command finds them gone.
    state.Fault = 0;
    // Sets PacketsBuilt to 1 again, so the second fault can come only from command 23.
    state.InitMenuPackets();
    state.RunCommand(23, 0, 0);
    state.RunCommand(15, 0, 0);
    EXPECT_EQ(state.Fault, HudFault::MenuNotBuilt);
}

TEST(HudMenus, SpriteListsPushMarksCursorFrameWhenShown)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    // Writes through the reference into the list's own Count and Parity. Just the given parity
    // gets packets with a code, so a push that read the other parity would yield nothing.
    const auto fill = [&](FHudListRef list, std::int32_t count, std::uint8_t parity, std::int16_t tag)
    {
        for (std::int32_t i = 0; i < count; ++i)
        {
            FGpuPacket& packet = list.Entries[static_cast<std::size_t>(i)][parity];
            packet.Code = HudQuadCode;
            packet.Vertices[0].X = static_cast<std::int16_t>(tag + i);
        }
        *list.Count = count;
        *list.Parity = parity;
    };
    fill(state.Menu.Marks.Ref(), 3, 1, 100);
    fill(state.Menu.Cursor.Ref(), 1, 0, 200);
    fill(state.Menu.Frame.Ref(), 2, 1, 300);
    // Bit 0 shows the marks, bit 1 the cursor and bit 2 the frame: 5 is marks and frame. The push
    // order stays marks, cursor, frame.
    const std::pair<std::uint8_t, std::vector<std::int32_t>> cases[] = {
        {7, {100, 101, 102, 200, 300, 301}},
        {5, {100, 101, 102, 300, 301}},
        {2, {200}},
        {0, {}},
    };
    for (const auto& [shown, expected] : cases)
    {
        state.Menu.Marks.Shown = shown & 1;
        state.Menu.Cursor.Shown = (shown >> 1) & 1;
        state.Menu.Frame.Shown = (shown >> 2) & 1;
        const FBattleHudQuads list = StepPushes(state, [&] { state.DrawSpriteLists(); });
        std::vector<std::int32_t> pushed;
        for (const FGpuPacket& packet : list.Packets)
        {
            pushed.push_back(packet.Vertices[0].X);
            EXPECT_EQ(packet.InterpolationId, 0u);
        }
        // The cast makes the message print a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(pushed, expected) << int(shown);
    }
}

} // namespace
} // namespace Varnoth::Test
