/*
 * Checks the path of a HUD packet from sheet frame to finished draw list. AppendSheetFrame turns a
 * frame's parts into quads in a fixed-size sprite list, and PushSpriteList and PushPrimitive copy
 * such packets, with their interpolation ids, into the list being built. ReverseHudDrawList then
 * turns the list round, so what was pushed first is drawn last, and renumbers the button records
 * to match. Entries hold one packet for each of two parities, and a packet with code 0 counts as
 * empty. Errors are left in the state's Fault, which the tests clear between cases that share a
 * fixture.
 */
#include "core/battle/BattleRulesState.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListProbe.h"

#include <gtest/gtest.h>

#include <vector>

namespace Varnoth::Test
{
namespace
{

// One bit for each button, as GlyphCode holds them; a mask of 0 means that the quad shows no
// button.
constexpr std::uint16_t Triangle = 0x10;
constexpr std::uint16_t Circle = 0x20;
constexpr std::uint16_t Cross = 0x40;
constexpr std::uint16_t Square = 0x80;

// Starts from the fixture's part for ScratchFrame and replaces only its rectangle and offset.
// CLUT, page, depth and flips keep the fixture's values unless a test sets them afterwards.
FSheetPart MakePart(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height,
                    std::int16_t x = 0, std::int16_t y = 0)
{
    FSheetPart part = HudFixturePart(ScratchFrame);
    part.U = u;
    part.V = v;
    part.Width = width;
    part.Height = height;
    part.X = x;
    part.Y = y;
    return part;
}

// Quads go to consecutive entries from Start. Count ends at Start + Written (2 + 3 = 5) and is not
// added to the 1 it held; when nothing is written it stays 1.
TEST(HudSheetFrames, FivePartsIntoAListFromEachStart)
{
    struct FCase
    {
        std::int32_t Start;
        std::int32_t Written;
        std::int32_t CountAfter; // the list's Count starts at 1
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {0, 5, 5, 0},
        {2, 3, 5, HudFault::ListFull}, // three free entries: three quads, the five still returned
        {5, 0, 1, HudFault::ListFull},
        {-1, 0, 1, HudFault::ListFull},
    };
    std::vector<FSheetPart> parts;
    // Part i has u 16 * i, so a quad's u tells which part it came from: with start 2, entry 3 must
    // hold part 1, at u 16.
    for (std::int16_t i = 0; i < 5; ++i)
        parts.push_back(MakePart(static_cast<std::int16_t>(16 * i), 0, 8, 8));
    FHudFixture fixture({0, 1, 2}, ScratchSpec(parts));
    FBattleHudState& state = fixture.State();
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Start);
        state.Fault = 0;
        // The list's own parity starts at 0, so drawing in parity 1 shows whether the list took
        // over the state's parity.
        state.Parity = 1;
        FHudSpriteList<5> list;
        list.Count = 1;
        // The result is the number of parts in the frame, even if some or none of them found room.
        // A caller learns of dropped quads from Fault, not from the result.
        EXPECT_EQ(state.AppendSheetFrame(ScratchFrame, list.Ref(), c.Start, 0, 0, 4096), 5);
        EXPECT_EQ(state.Fault, c.Fault);
        EXPECT_EQ(list.Count, c.CountAfter);
        // The list changes parity only when at least one quad was written; a rejected start leaves
        // the list as it was.
        EXPECT_EQ(list.Parity, c.Written > 0 ? 1 : 0);
        for (std::int32_t k = 0; k < 5; ++k)
        {
            const FHudPrimitivePair& entry = list.Entries[static_cast<std::size_t>(k)];
            EXPECT_EQ(entry[0].Code, 0) << k;
            // The written entries form the half-open range from Start to Start + Written. For
            // start -1 nothing is written, so no entry may match.
            const bool written = k >= c.Start && k < c.Start + c.Written;
            EXPECT_EQ(entry[1].Code, written ? HudQuadCode : 0) << k;
            if (written)
            {
                EXPECT_EQ(entry[1].Vertices[0].U, 16 * (k - c.Start)) << k;
            }
        }
    }
}

TEST(HudSheetFrames, MissingFrameAppendsNothing)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    FHudSpriteList<2> list;
    // One past the last frame, and -1 below, are the nearest numbers outside the sheet. A missing
    // frame returns 0 and raises no fault, unlike a list without room.
    EXPECT_EQ(state.AppendSheetFrame(HudFixtureFrameCount, list.Ref(), 0, 0, 0, 4096), 0);
    EXPECT_EQ(state.AppendSheetFrame(-1, list.Ref(), 0, 0, 0, 4096), 0);
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Entries[0][0].Code, 0);
    EXPECT_EQ(state.Fault, 0);
}

// Frames 7 to 9 and 93 to 95 always show the same button, whatever the swap option says. Frames 11
// to 14 and 70 to 73 follow it: with swap 1, Cross and Circle change places, and so do Triangle
// and Square. The frames with mask 0 lie just outside these ranges. A kind of 0 does not mean that
// there is no button; only the mask tells.
TEST(HudSheetFrames, ButtonPicturesOfTheHudSheet)
{
    struct FCase
    {
        std::int32_t Frame;
        std::uint8_t Swap; // option byte 5
        std::uint16_t Mask;
        std::uint8_t Kind;
    };
    const FCase cases[] = {
        {7, 0, Circle, 3},    {8, 0, Square, 3},    {9, 0, Triangle, 3},  {7, 1, Circle, 3},
        {93, 0, Circle, 2},   {94, 0, Square, 2},   {95, 1, Triangle, 2}, {11, 0, Cross, 0},
        {12, 0, Circle, 0},   {13, 0, Triangle, 0}, {14, 0, Square, 0},   {70, 0, Cross, 0},
        {71, 0, Circle, 0},   {72, 0, Triangle, 0}, {73, 0, Square, 0},   {11, 1, Circle, 0},
        {12, 1, Cross, 0},    {13, 1, Square, 0},   {14, 1, Triangle, 0}, {70, 1, Circle, 0},
        {73, 1, Triangle, 0}, {6, 0, 0, 0},         {10, 1, 0, 0},        {15, 0, 0, 0},
        {69, 1, 0, 0},        {74, 0, 0, 0},        {92, 0, 0, 0},        {96, 0, 0, 0},
    };
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "frame " << c.Frame << " swap " << int{c.Swap});
        state.Options[5] = c.Swap;
        FHudSpriteList<1> list;
        list.Entries[0][state.Parity].GlyphCode = 0x7F; // what a previous frame left
        // No case expects kind 9, so a value left in place would show up. Frames without a button
        // must therefore clear both fields, not skip them.
        list.Entries[0][state.Parity].ButtonKind = 9;
        ASSERT_EQ(state.AppendSheetFrame(c.Frame, list.Ref(), 0, 0, 0, 4096), 1);
        EXPECT_EQ(list.Entries[0][state.Parity].GlyphCode, c.Mask);
        EXPECT_EQ(list.Entries[0][state.Parity].ButtonKind, c.Kind);
    }

    // The same frame numbers of another sheet show no button.
    fixture.Data.ResultSheet.Frames = fixture.Data.HudSheet.Frames;
    // The frames are copied, so frame 7 holds the same parts in both sheets. The quad is still
    // written; the button depends on which sheet the state points at, not on the frame's contents.
    state.Sheet = &fixture.Data.ResultSheet;
    FHudSpriteList<1> list;
    ASSERT_EQ(state.AppendSheetFrame(7, list.Ref(), 0, 0, 0, 4096), 1);
    EXPECT_EQ(list.Entries[0][state.Parity].Code, HudQuadCode);
    EXPECT_EQ(list.Entries[0][state.Parity].GlyphCode, 0);
}

// Mirroring swaps the corners' x and moves both u one texel down: 16 and 24 become 15 and 23. A u
// of 0 cannot go lower and stays 0, while the other end still goes from 8 to 7. Flipping does the
// same to y and v.
TEST(HudSheetFrames, CornersWithScaleAndFlips)
{
    struct FCase
    {
        const char* Name;
        FSheetPart Part;
        std::uint8_t Mirror;
        std::uint8_t Flip;
        // 4096 is full size. Scale applies to the offset and the size, not to the texture
        // coordinates: at 2048 an offset of 3 and a width of 8 put the left edge at 100 + 1 and
        // the right one at 101 + 4.
        std::int32_t Scale;
        // Each corner is x, y, u, v. The names give the corner's place in the unflipped quad; in a
        // mirrored case the first corner lies on the right.
        std::array<FCorner, 4> Corners; // top-left, top-right, bottom-left, bottom-right
    };
    // All at (100, 50). Scaled lengths round toward zero: 3 -> 1, -5 -> -2, 9 -> 4 at half scale.
    const FCase cases[] = {
        {"plain",
         MakePart(16, 8, 8, 12, 3, -5),
         0,
         0,
         4096,
         {{{103, 45, 16, 8}, {111, 45, 24, 8}, {103, 57, 16, 20}, {111, 57, 24, 20}}}},
        {"half scale",
         MakePart(16, 8, 8, 12, 3, -5),
         0,
         0,
         2048,
         {{{101, 48, 16, 8}, {105, 48, 24, 8}, {101, 54, 16, 20}, {105, 54, 24, 20}}}},
        {"mirrored",
         MakePart(16, 8, 8, 12, 3, -5),
         1,
         0,
         4096,
         {{{111, 45, 15, 8}, {103, 45, 23, 8}, {111, 57, 15, 20}, {103, 57, 23, 20}}}},
        {"mirrored at u 0",
         MakePart(0, 8, 8, 12, 3, -5),
         1,
         0,
         4096,
         {{{111, 45, 0, 8}, {103, 45, 7, 8}, {111, 57, 0, 20}, {103, 57, 7, 20}}}},
        {"flipped",
         MakePart(16, 8, 8, 12, 3, -5),
         0,
         1,
         4096,
         {{{103, 57, 16, 7}, {111, 57, 24, 7}, {103, 45, 16, 19}, {111, 45, 24, 19}}}},
        {"flipped at v 0",
         MakePart(16, 0, 8, 12, 3, -5),
         0,
         1,
         4096,
         {{{103, 57, 16, 0}, {111, 57, 24, 0}, {103, 45, 16, 11}, {111, 45, 24, 11}}}},
        {"both at half scale",
         MakePart(0, 0, 9, 7, -3, 3),
         1,
         1,
         2048,
         {{{103, 54, 0, 0}, {99, 54, 8, 0}, {103, 51, 0, 6}, {99, 51, 8, 6}}}},
    };
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The case is const, and its Mirror and Flip columns replace whatever the fixture's part
        // carries.
        FSheetPart part = c.Part;
        part.Mirror = c.Mirror;
        part.Flip = c.Flip;
        // The frame then consists of this one part, which is why exactly one quad is expected
        // below.
        fixture.Data.HudSheet.Frames[ScratchFrame] = {part};
        FHudSpriteList<1> list;
        ASSERT_EQ(state.AppendSheetFrame(ScratchFrame, list.Ref(), 0, 100, 50, c.Scale), 1);
        EXPECT_EQ(CornersOf(list.Entries[0][state.Parity]), c.Corners);
    }
}

// The CLUT word is y * 64 + x / 16: for (0x130, 481) that is 0x7840 + 0x13 = 0x7853, and x 15
// rounds down to 0. The page word holds x / 64 in its low four bits, 0x10 for y bit 8, 0x800 for y
// bit 9 and the depth from bit 7 up: 704, 256 and depth 1 give 0x0B + 0x10 + 0x80 = 0x9B.
TEST(HudSheetFrames, ClutAndTexturePageWords)
{
    struct FCase
    {
        std::int16_t ClutX, ClutY, PageX, PageY, Depth;
        std::uint16_t Clut, Texpage;
    };
    const FCase cases[] = {
        {0x130, 481, 704, 256, 1, 0x7853, 0x009B}, // page 11, row bit 8, 8-bit
        {0, 490, 768, 0, 0, 0x7A80, 0x000C},
        {1008, 511, 960, 768, 2, 0x7FFF, 0x091F}, // page 15, row bits 8 and 9, 15-bit
        {15, 0, 0, 512, 0, 0x0000, 0x0800},
    };
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Clut);
        FSheetPart part = MakePart(0, 0, 8, 8);
        part.ClutX = c.ClutX;
        part.ClutY = c.ClutY;
        part.PageX = c.PageX;
        part.PageY = c.PageY;
        part.Depth = c.Depth;
        fixture.Data.HudSheet.Frames[ScratchFrame] = {part};
        FHudSpriteList<1> list;
        ASSERT_EQ(state.AppendSheetFrame(ScratchFrame, list.Ref(), 0, 0, 0, 4096), 1);
        EXPECT_EQ(list.Entries[0][state.Parity].Clut, c.Clut);
        EXPECT_EQ(list.Entries[0][state.Parity].Texpage, c.Texpage);
    }
}

TEST(HudSheetFrames, RewritingKeepsTheEntrysColoursAndIds)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    FHudSpriteList<1> list;
    // A reference into the list, so the checks at the end see what AppendSheetFrame did to this
    // very packet.
    FGpuPacket& packet = list.Entries[0][state.Parity];
    packet = NeutralHudPacket();
    // The semi-transparent bit does not survive, because rewriting sets the plain quad code again.
    // A blend therefore has to be applied after the frame is written, while colours and ids set
    // earlier stay.
    packet.Code = HudQuadCode | GpuCode::SemiTransparent;
    packet.Vertices[0].Red = 112; // a darkened quad
    packet.InterpolationId = 77;
    ASSERT_EQ(state.AppendSheetFrame(20, list.Ref(), 0, 0, 0, 4096), 1);
    EXPECT_EQ(packet.Code, HudQuadCode);
    EXPECT_EQ(packet.Vertices[0].Red, 112);
    EXPECT_EQ(packet.Vertices[1].Red, HudNeutral);
    EXPECT_EQ(packet.InterpolationId, 77u);
}

// Four entries whose packets tell their entry and parity apart by the first corner's x (10 j + parity);
// entry 2's parity-0 packet is empty.
FHudSpriteList<4> MarkedList()
{
    FHudSpriteList<4> list;
    for (std::uint8_t j = 0; j < 4; ++j)
        for (std::uint8_t parity = 0; parity < 2; ++parity)
        {
            FGpuPacket& packet = list.Entries[j][parity];
            packet.Code = HudQuadCode;
            packet.Vertices[0].X = static_cast<std::int16_t>(10 * j + parity);
        }
    // With code 0 the entry is skipped in parity 0, yet it keeps its index, so entry 3 is still
    // numbered 3.
    list.Entries[2][0].Code = 0;
    return list;
}

TEST(HudPushes, SpriteListEntriesWithTheirIds)
{
    struct FCase
    {
        std::int32_t Count;
        std::uint8_t Parity;
        std::uint32_t Id;
        std::vector<std::int16_t> Xs;
        std::vector<std::uint32_t> Ids;
        std::uint8_t Fault;
    };
    // A packet's id is the base plus its entry index, not its place among the pushed packets: with
    // entry 2 empty, the third packet gets 0x10000003. A base of 0 leaves all ids 0. A count of 0
    // or less pushes nothing and is no fault; a count of 5 pushes the four entries there are and
    // then faults.
    const FCase cases[] = {
        {4, 0, 0x10000000, {0, 10, 30}, {0x10000000, 0x10000001, 0x10000003}, 0},
        {4, 1, 0, {1, 11, 21, 31}, {0, 0, 0, 0}, 0},
        {2, 3, 0x40000000, {1, 11}, {0x40000000, 0x40000001}, 0}, // the parity's bit 0
        {0, 0, 5, {}, {}, 0},
        {-1, 0, 5, {}, {}, 0},
        {5,
         1,
         0x50000000,
         {1, 11, 21, 31},
         {0x50000000, 0x50000001, 0x50000002, 0x50000003},
         HudFault::ListFull},
    };
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    // Shared by all the cases and const, so the ids have to go onto the pushed copies and not into
    // the list.
    const FHudSpriteList<4> list = MarkedList();
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Count);
        state.Fault = 0;
        const FBattleHudQuads out =
            StepPushes(state, [&] { state.PushSpriteList(list.Entries, c.Count, c.Parity, c.Id); });
        std::vector<std::int16_t> xs;
        std::vector<std::uint32_t> ids;
        for (const FGpuPacket& packet : out.Packets)
        {
            xs.push_back(packet.Vertices[0].X);
            ids.push_back(packet.InterpolationId);
        }
        EXPECT_EQ(xs, c.Xs);
        EXPECT_EQ(ids, c.Ids);
        EXPECT_EQ(state.Fault, c.Fault);
    }
}

TEST(HudPushes, PrimitiveSkipsCodeZeroAndNeedsAListBeingBuilt)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    FGpuPacket packet = NeutralHudPacket();
    packet.Code = HudDrawModeCode;
    packet.InterpolationId = 9;

    state.PushPrimitive(packet, 1); // no list being built
    // The neutral packet has code 0 and is dropped, as is the packet pushed before a list was
    // being built. That leaves one packet, with the id given to the push instead of its own 9.
    const FBattleHudQuads out = StepPushes(state,
                                           [&]
                                           {
                                               state.PushPrimitive(NeutralHudPacket(), 2);
                                               state.PushPrimitive(packet, 0x60000010);
                                           });
    ASSERT_EQ(out.Packets.size(), 1u);
    EXPECT_EQ(out.Packets[0].Code, HudDrawModeCode);
    EXPECT_EQ(out.Packets[0].InterpolationId, 0x60000010u);
    // The caller's packet keeps its id, since the push numbers a copy.
    EXPECT_EQ(packet.InterpolationId, 9u);
}

TEST(HudPacketWords, QuadClutAndGroupBlend)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    FHudPrimitivePair pair;
    // Both parities change at once, so the colour does not alternate from frame to frame. Starting
    // with the second CLUT makes the return to the first one a visible change.
    state.SetQuadClut(pair, true);
    EXPECT_EQ(pair[0].Clut, FBattleHudState::SecondTextClut);
    EXPECT_EQ(pair[1].Clut, FBattleHudState::SecondTextClut);
    state.SetQuadClut(pair, false);
    EXPECT_EQ(pair[0].Clut, FBattleHudState::FirstTextClut);
    EXPECT_EQ(pair[1].Clut, FBattleHudState::FirstTextClut);

    struct FCase
    {
        std::int32_t Count;
        std::uint8_t Mode;
        std::int32_t Blended;
        std::uint16_t Texpage;
        std::uint8_t Fault;
    };
    // The mode adds 0x20 or 0x40 to the page word and leaves its low bits, here 0x05, alone. A
    // count of 4 for a group of three blends all three entries before it faults.
    const FCase cases[] = {
        {2, 0, 2, 0x0025, 0}, // average mode 0 gives 0x20
        {2, 1, 2, 0x0045, 0},
        {0, 1, 0, 0x0005, 0},
        {4, 1, 3, 0x0045, HudFault::ListFull},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Count);
        state.Fault = 0;
        FHudSpriteList<3> group;
        for (FHudPrimitivePair& entry : group.Entries)
            for (FGpuPacket& packet : entry.Packets)
            {
                packet.Code = HudQuadCode;
                packet.Texpage = 0x0005;
                // A dimmed colour, to show that blending puts the neutral one back. Any dimming
                // must therefore come after SetGroupBlend.
                packet.Vertices[0].Red = packet.Vertices[0].Green = packet.Vertices[0].Blue = 40;
            }
        state.SetGroupBlend(group.Entries, c.Count, 1, c.Mode);
        EXPECT_EQ(state.Fault, c.Fault);
        for (std::int32_t i = 0; i < 3; ++i)
        {
            const FGpuPacket& blended = group.Entries[static_cast<std::size_t>(i)][1];
            const bool filled = i < c.Blended;
            // 0x2E is the textured quad's code with the semi-transparency bit 0x02 set.
            EXPECT_EQ(blended.Code, filled ? 0x2E : HudQuadCode) << i;
            EXPECT_EQ(blended.Texpage, filled ? c.Texpage : 0x0005) << i;
            EXPECT_EQ(blended.Vertices[0].Green, filled ? HudNeutral : 40) << i;
            // Only the parity passed in, here 1, is blended; the packet of parity 0 keeps its
            // code.
            EXPECT_EQ(group.Entries[static_cast<std::size_t>(i)][0].Code, HudQuadCode) << i;
        }
    }
}

TEST(HudDrawList, ReversalRenumbersTheButtonRecords)
{
    FBattleHudQuads list;
    for (std::uint32_t i = 0; i < 10; ++i)
    {
        FGpuPacket packet;
        packet.Code = HudQuadCode;
        packet.InterpolationId = i; // the index it was pushed at
        list.Packets.push_back(packet);
    }
    struct FCase
    {
        // Entry counts packets from 0, whereas SecondEntry counts from 1 so that 0 can mean none.
        // With ten packets, Entry e becomes 9 - e and a SecondEntry s other than 0 becomes 11 - s.
        std::int32_t Entry, SecondEntry;
        std::int32_t NewEntry, NewSecondEntry;
    };
    // In the last case both fields become 5 and still name different packets: Entry 5 is packet 5,
    // SecondEntry 5 is packet 4.
    const FCase cases[] = {
        {0, 1, 9, 10}, // a second entry of 1 names packet 0, which becomes packet 9
        {0, 0, 9, 0},  // 0 names no packet and stays
        {9, 10, 0, 1},
        {4, 6, 5, 5},
    };
    for (const FCase& c : cases)
    {
        FButtonGlyphPlace button;
        button.Entry = c.Entry;
        button.SecondEntry = c.SecondEntry;
        list.Buttons.push_back(button);
    }
    ReverseHudDrawList(list);
    // Each packet carries the index it was pushed at, so after the reversal place i must hold 9 -
    // i.
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(list.Packets[i].InterpolationId, 9 - i);
    ASSERT_EQ(list.Buttons.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const FCase& c = cases[i];
        const FButtonGlyphPlace& button = list.Buttons[i];
        EXPECT_EQ(button.Entry, c.NewEntry) << i;
        EXPECT_EQ(button.SecondEntry, c.NewSecondEntry) << i;
        // Both still name the packets they named.
        EXPECT_EQ(list.Packets[static_cast<std::size_t>(button.Entry)].InterpolationId,
                  static_cast<std::uint32_t>(c.Entry));
        // A SecondEntry of 0 has no packet to look up, and taking 1 from it would give an index of
        // -1.
        if (c.SecondEntry != 0)
        {
            EXPECT_EQ(list.Packets[static_cast<std::size_t>(button.SecondEntry - 1)].InterpolationId,
                      static_cast<std::uint32_t>(c.SecondEntry - 1));
        }
    }
}

// A HUD with window 2 laid out in parity 0 over (40, 60)-(140, 100) and message entry 1 shown in window 4.
class FShownHud
{
  public:
    // The id is made of the window number and the centre of its rectangle: (40, 60) to (140, 100)
    // has its centre at (90, 80), which gives 0x642D0A00. The low five bits are left for the
    // window's pieces, with corners 0 to 3 first. If the rectangle opened in the constructor
    // changes, 90 and 80 must change with it.
    static constexpr std::uint32_t WindowBase = 0x60000000 + (2u << 25) + (90u << 15) + (80u << 5);
    static constexpr std::uint32_t BodyId = WindowBase + 0x10;

    FShownHud()
    {
        FBattleHudState& state = Fixture.State();
        // The window is laid out in the parity current at this point, and later tests rely on that
        // being 0. EXPECT is used because googletest's ASSERT macros return from the function,
        // which a constructor does not allow.
        EXPECT_EQ(state.Parity, 0);
        Fixture.Hud->ResetWindows();
        state.OpenHudWindow(2, 40, 60, 100, 40, false);
        Fixture.Hud->ShowMessage(1, 0);
        Fixture.Hud->SetSlotFlag(1, 1);
        EXPECT_EQ(Fixture.Hud->FaultCode(), 0);
    }

    // The index of the first packet with the id, or -1.
    static std::ptrdiff_t IndexOfId(const FBattleHudQuads& list, std::uint32_t id)
    {
        for (std::size_t i = 0; i < list.Packets.size(); ++i)
            if (list.Packets[i].InterpolationId == id)
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    // The index of message entry 1's quad, or -1.
    std::ptrdiff_t IndexOfEntry(const FBattleHudQuads& list)
    {
        // Entry quads are pushed with id 0, as some other packets are, so the quad is recognised
        // by its corners and CLUT. It is read in the state's current parity, so call this after
        // the frame whose list is searched.
        const FGpuPacket& quad = Fixture.State().Entries[1].Quad[Fixture.State().Parity];
        for (std::size_t i = 0; i < list.Packets.size(); ++i)
            if (list.Packets[i].InterpolationId == 0 && CornersOf(list.Packets[i]) == CornersOf(quad) &&
                list.Packets[i].Clut == quad.Clut)
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    }

    FHudFixture Fixture;
};

TEST(HudDrawList, EachModeDrawsItsSteps)
{
    struct FCase
    {
        std::uint8_t Mode;
        std::uint8_t PanelsOff;
        bool Windows;
        bool Entries;
    };
    // Mode 0 draws the windows without the message entries, and mode 2 draws both; neither heeds
    // the panels-off flag. Mode 1 draws both, or nothing at all when the panels are off. Modes
    // from 3 up, tested with 3 and 255, draw nothing.
    const FCase cases[] = {
        {0, 0, true, false}, {0, 1, true, false}, {1, 0, true, true},   {1, 1, false, false},
        {2, 0, true, true},  {2, 1, true, true},  {3, 0, false, false}, {255, 0, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << int{c.Mode} << " panels off " << int{c.PanelsOff});
        FShownHud hud;
        hud.Fixture.RulesState().Flow.HudMode = c.Mode;
        // A button record left from an earlier frame names no packet of this one.
        hud.Fixture.List.Buttons.push_back({});
        const FBattleHudQuads& list = hud.Fixture.Frame(c.PanelsOff);
        // No list is being built once the frame is done, so a later push is dropped instead of
        // reaching a finished list.
        EXPECT_EQ(hud.Fixture.State().Output, nullptr);
        EXPECT_TRUE(list.Buttons.empty());
        EXPECT_EQ(hud.Fixture.Hud->FaultCode(), 0);
        if (!c.Windows)
        {
            EXPECT_TRUE(list.Packets.empty());
            // With an empty list there is no body to find, and the assertion below would end the
            // whole test.
            continue;
        }
        // Pushed front-most first, drawn back-most first: the body (pushed after the corners) comes
        // before them, and the corners come last to first.
        const std::ptrdiff_t body = FShownHud::IndexOfId(list, FShownHud::BodyId);
        ASSERT_GE(body, 0);
        std::ptrdiff_t previous = body;
        // The test comes before the decrement, so j runs 3, 2, 1, 0 and the unsigned counter ends
        // the loop without a wrapped value being used. A missing corner has index -1 and fails as
        // well, because previous is at least 0.
        for (std::uint32_t j = 4; j-- > 0;)
        {
            const std::ptrdiff_t corner = FShownHud::IndexOfId(list, FShownHud::WindowBase + j);
            EXPECT_GT(corner, previous) << j;
            previous = corner;
        }
        // Message entries are pushed before the windows: they are drawn over them.
        const std::ptrdiff_t entry = hud.IndexOfEntry(list);
        if (c.Entries)
        {
            EXPECT_GT(entry, previous);
        }
        else
        {
            EXPECT_EQ(entry, -1);
        }
    }
}

TEST(HudDrawList, PrimitiveWrittenInParityZeroIsDrawnFromItLater)
{
    FShownHud hud;
    FBattleHudState& state = hud.Fixture.State();
    const FHudWindow& window = state.Windows[2];
    ASSERT_EQ(window.Parity, 0);
    // Mark the other parity's body: it must never be drawn.
    state.Windows[2].Body[1].Vertices[0].X = 999;
    // The frames run in parities 1, 0 and 1, so the window is drawn twice in a parity it was not
    // written in, with one matching frame in between.
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        const FBattleHudQuads& list = hud.Fixture.Frame();
        EXPECT_EQ(state.Parity, frame % 2 == 0 ? 1 : 0);
        const std::ptrdiff_t body = FShownHud::IndexOfId(list, FShownHud::BodyId);
        ASSERT_GE(body, 0);
        // The body has to come from the parity stored in the window, not from the state's current
        // one; otherwise frames 0 and 2 would show the corner marked 999.
        EXPECT_EQ(CornersOf(list.Packets[static_cast<std::size_t>(body)]), CornersOf(window.Body[0]));
        // The corners were written in parity 0 only; the other parity's packets have code 0.
        for (std::uint32_t j = 0; j < 4; ++j)
        {
            const std::ptrdiff_t corner = FShownHud::IndexOfId(list, FShownHud::WindowBase + j);
            // This has to be an assertion: an index of -1 cast to std::size_t would read far
            // outside the list.
            ASSERT_GE(corner, 0) << j;
            EXPECT_EQ(CornersOf(list.Packets[static_cast<std::size_t>(corner)]),
                      CornersOf(window.Corners.Entries[j][0]));
        }
    }
}

} // namespace
} // namespace Varnoth::Test
