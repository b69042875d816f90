// The HUD's message entries: the two message windows and the eight entries as ResetHudWindows prepares
// them, the entries' text in the two planes of their shared images, their centring, the fault, and a
// picture of both message windows with their texts.

#include "core/battle/BattleRulesState.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudPictures.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// The 60 x 13 words of entry image k in video memory.
std::vector<std::uint16_t> EntryImageInVram(const FVram& vram, std::int32_t k)
{
    std::vector<std::uint16_t> units;
    for (std::int32_t row = 0; row < 13; ++row)
        for (std::int32_t column = 0; column < 60; ++column)
            units.push_back(vram.ReadSampledUnit(13 * k + row, 960 + column));
    return units;
}

// The text as the entry layout draws it into an empty image: its units and width.
std::pair<std::vector<std::uint16_t>, std::int32_t> DrawnAlone(FBattleHudState& state, const FBytes& text,
                                                               std::int32_t plane)
{
    FVramImage image;
    image.Width = 60;
    image.Height = 13;
    image.Units.assign(60 * 13, 0);
    FMessageWindow layout{57, 1};
    const std::int32_t width = layout.DrawText(state.TextContext, text, image, plane);
    return {image.Units, width};
}

TEST(HudMessages, ResetPreparesBothMessageWindowsHiddenAndTheEightEntries)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.OpenHudWindow(5, 0, 0, 40, 40, false); // a visible window only moves, then hides
    state.ResetHudWindows();
    struct FWindowCase
    {
        std::size_t Window;
        std::array<std::int32_t, 4> Rect;
    };
    // Window 4's y is the tables' layout word 0.
    for (const FWindowCase& c : {FWindowCase{5, {8, 42, 112, 18}}, FWindowCase{4, {32, 200, 244, 18}}})
    {
        const FHudWindow& window = state.Windows[c.Window];
        EXPECT_EQ(window.Built, 1);
        EXPECT_EQ(window.Visible, 0);
        const auto& v = window.Body[window.Parity].Vertices;
        EXPECT_EQ((std::array<std::int32_t, 4>{v[0].X, v[0].Y, v[3].X - v[0].X, v[3].Y - v[0].Y}), c.Rect)
            << c.Window;
    }
    for (std::size_t i = 0; i < 8; ++i)
    {
        const FHudMessageEntry& entry = state.Entries[i];
        EXPECT_EQ(entry.ImageX, 960);
        EXPECT_EQ(entry.ImageY, 13 * static_cast<std::int32_t>(i / 2)) << i;
        EXPECT_EQ(entry.ImageWidth, 60);
        EXPECT_EQ(entry.ImageHeight, 13);
        EXPECT_EQ(entry.Plane, i & 1);
        EXPECT_EQ(entry.Shown, 0);
        for (const FGpuPacket& packet : entry.Quad.Packets)
        {
            EXPECT_EQ(packet.Code, 0x2D);
            EXPECT_EQ(packet.Vertices[0].Red, 0x80);
            EXPECT_EQ(packet.LastFlag, 0);
            EXPECT_EQ(packet.Clut, i % 2 == 0 ? 0x7C00 : 0x7C01) << i;
            EXPECT_EQ(packet.Texpage, 15);
        }
    }
}

TEST(HudMessages, TheBattleMessageShowsWindow5AndEntry0)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.ResetHudWindows();
    const FBytes text = EncodeText("Attack");
    state.SetBattleMessageEntry(text);
    EXPECT_EQ(state.Windows[5].Visible, 1);
    EXPECT_EQ(state.Windows[4].Visible, 0);
    EXPECT_EQ(state.Entries[0].Shown, 1);
    const auto [units, width] = DrawnAlone(state, text, 0);
    ASSERT_GT(width, 0);
    EXPECT_EQ(state.Entries[0].Width, width);
    EXPECT_EQ(EntryImageInVram(fixture.Vram, 0), units);
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudMessages, TwoEntriesShareAnImageEachInItsOwnPlane)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.ResetHudWindows();
    const FBytes guard = EncodeText("Guard");
    const FBytes flee = EncodeText("Flee");
    state.SetMessageEntry(2, guard);
    const std::vector<std::uint16_t> afterTwo = EntryImageInVram(fixture.Vram, 1);
    EXPECT_EQ(afterTwo, DrawnAlone(state, guard, 0).first);
    state.SetMessageEntry(3, flee);
    const std::vector<std::uint16_t> afterThree = EntryImageInVram(fixture.Vram, 1);
    const auto [fleeAlone, fleeWidth] = DrawnAlone(state, flee, 1);
    bool planeOneDrawn = false;
    for (std::size_t i = 0; i < afterThree.size(); ++i)
    {
        EXPECT_EQ(afterThree[i] & 0x3333, afterTwo[i] & 0x3333) << i; // entry 2's text stays in plane 0
        EXPECT_EQ(afterThree[i] & 0xCCCC, fleeAlone[i]) << i;
        planeOneDrawn = planeOneDrawn || (afterThree[i] & 0xCCCC) != 0;
    }
    EXPECT_TRUE(planeOneDrawn);
    EXPECT_EQ(state.Entries[3].Width, fleeWidth);
    EXPECT_EQ(state.Entries[2].Width, DrawnAlone(state, guard, 0).second);
    // The shown flags are the object's to set.
    EXPECT_EQ(state.Entries[2].Shown, 0);
    EXPECT_EQ(state.Entries[3].Shown, 0);
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudMessages, Entry8IsFault3AndChangesNothing)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.ResetHudWindows();
    const std::uint32_t writes = fixture.Vram.WriteCount;
    for (const std::uint8_t entry : {std::uint8_t{8}, std::uint8_t{255}})
    {
        state.Fault = 0;
        state.SetMessageEntry(entry, EncodeText("Flee"));
        EXPECT_EQ(state.Fault, HudFault::OutOfRange);
    }
    EXPECT_EQ(fixture.Vram.WriteCount, writes);
    for (const FHudMessageEntry& entry : state.Entries)
        EXPECT_EQ(entry.Width, 0);
}

TEST(HudMessages, ShownEntriesAreCentredOnTheirWindows)
{
    struct FCase
    {
        std::uint8_t Entry;
        std::uint8_t Width;
        std::array<std::int32_t, 4> Place; // left, right, top, bottom
        std::int32_t V;
    };
    // Entry 0 on x 64 at y 44; entries 1 to 7 on x 154 at the tables' layout word 1 (202), all at one place.
    const FCase cases[] = {
        {0, 41, {44, 85, 44, 57}, 0},     {1, 40, {134, 174, 202, 215}, 0}, {4, 41, {134, 175, 202, 215}, 26},
        {5, 7, {151, 158, 202, 215}, 26}, {7, 0, {154, 154, 202, 215}, 39},
    };
    FHudFixture fixture(NoParty); // the party panels push nothing
    FBattleHudState& state = fixture.State();
    state.ResetHudWindows();
    for (const FCase& c : cases)
    {
        state.Entries[c.Entry].Width = c.Width;
        state.Entries[c.Entry].Shown = 1;
    }
    const FBattleHudQuads& list = fixture.Frame();
    // Pushed in entry order, the list reversed: the entries' quads come last, the first entry's at the end.
    ASSERT_GE(list.Packets.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const FCase& c = cases[i];
        const FGpuPacket& packet = list.Packets[list.Packets.size() - 1 - i];
        const auto& v = packet.Vertices;
        EXPECT_EQ((std::array<std::int32_t, 4>{v[0].X, v[1].X, v[0].Y, v[2].Y}), c.Place) << int{c.Entry};
        EXPECT_EQ(
            (std::array<std::int32_t, 8>{v[0].U, v[0].V, v[1].U, v[1].V, v[2].U, v[2].V, v[3].U, v[3].V}),
            (std::array<std::int32_t, 8>{0, c.V, c.Width, c.V, 0, c.V + 13, c.Width, c.V + 13}))
            << int{c.Entry};
        EXPECT_EQ(v[3].X, v[1].X);
        EXPECT_EQ(v[3].Y, v[2].Y);
        EXPECT_EQ(packet.InterpolationId, 0u);
        EXPECT_EQ(packet.Clut, c.Entry % 2 == 0 ? 0x7C00 : 0x7C01);
        // Written in the frame's parity.
        EXPECT_EQ(state.Entries[c.Entry].Quad[state.Parity].Vertices[0].X, v[0].X);
    }
    EXPECT_EQ(list.Packets.size(), std::size(cases) + 2); // and the two texture-window packets
}

// Both message windows over a dark green ground: window 5 at (8, 42), 112 x 18, holding "Attack" in white
// with a grey shadow, centred on x 64 (x 40 to 88); window 4 at (32, 200), 244 x 18, holding "Flee" in
// yellow with a brown shadow, centred on x 154. The test font's glyphs are seeded patterns, so each text
// shows as a row of noisy glyph blocks, six white ones and four yellow ones. Entry 3's image also holds
// entry 2's "Guard" in its other plane, which entry 3's CLUT does not show. Each window is a blue body with
// a light frame line and a dark blue shadow line inside it.
TEST(HudMessagePictures, BothMessageWindowsWithTheirTexts)
{
    FHudFixture fixture(NoParty, HudWindowPictureSpec(), false); // no party panels
    UploadHudWindowTextures(fixture.Vram);
    fixture.Begin();
    UploadPlaneCluts(fixture.Vram);
    FBattleHudState& state = fixture.State();
    state.ResetHudWindows();
    state.SetBattleMessageEntry(EncodeText("Attack"));
    state.SetMessageEntry(2, EncodeText("Guard"));
    state.SetMessageEntry(3, EncodeText("Flee"));
    fixture.Hud->SetSlotFlag(3, 1);
    FSoftwareRasteriser raster(320, 240);
    raster.Clear(0x0080);
    PaintHudList(raster, fixture.Frame(), fixture.Vram);
    EXPECT_EQ(state.Fault, 0);
    const FOptionalError difference = CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "hud-message-entries.png",
        "hud-message-entries", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth::Test
