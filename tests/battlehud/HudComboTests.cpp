// The button combination display (commands 0, 11 and 12): the pressed buttons' icons, the lookup of the
// combination reached among the program's patterns with the pending press, the names of the learned
// combination and of its continuations A and B, the block words, the learned test, the faults, the pushes
// and a picture.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/battlehud/HudPictures.h"
#include "tests/support/state/StateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{
namespace
{

constexpr std::uint8_t Character = 0; // slot 0's character and ability set
constexpr std::int32_t ButtonY = 208;

// Names of lengths that tell them apart: message k is "N", k % 8 letters x, then k.
std::vector<std::string> NameTexts()
{
    std::vector<std::string> texts;
    for (std::int32_t k = 0; k < 16; ++k)
        texts.push_back("N" + std::string(static_cast<std::size_t>(k % 8), 'x') + std::to_string(k));
    return texts;
}

// The fixture with a Battle program whose patterns all read 0xEE (matching nothing) unless set, an
// ability set row of 0xEE bytes (no combination), nothing learned, and character 0's name table holding
// NameTexts.
struct FComboFixture
{
    FComboFixture()
    {
        FMutableByteSpan record = Program.Record();
        std::fill(record.begin(), record.begin() + 91 + 23 * 16, std::uint8_t{0xEE});
        Rules().Program = &Program;
        Hud.SetMessageTable(Character, NameTexts());
        State().RunCommand(0, 0, 0);
    }

    FBattleRulesState& Rules() { return Hud.RulesState(); }
    FBattleHudState& State() { return Hud.State(); }
    void SetPattern(std::size_t j, std::initializer_list<std::uint8_t> bytes)
    {
        const std::array<std::uint8_t, 7> pattern = SevenBytes(bytes);
        std::copy(pattern.begin(), pattern.end(), Program.Record().begin() + 7 * j);
    }
    // Byte j of the character's set row: the combination number of pattern j (bytes 13 to 22 those of the
    // continuations).
    void SetCombination(std::size_t j, std::uint8_t combination)
    {
        Program.Record()[91 + 23 * Character + j] = combination;
    }
    void Learn(std::uint16_t word)
    {
        WriteStateWord(Rules().GameState, PartyRecordOffset(Character, 0), word);
    }
    void Press(std::initializer_list<std::uint8_t> inputs, bool pending = false)
    {
        Rules().ComboInput = SevenBytes(inputs);
        Rules().ComboLength = static_cast<std::uint8_t>(inputs.size());
        Rules().ComboArmed = pending ? 1 : 0;
    }
    // Pattern 3 ({0, 2}) is combination 4; its continuation A (row byte 16) combination 6, B (byte 22) 9.
    void SetPatternThree()
    {
        SetPattern(3, {0, 2});
        SetCombination(3, 4);
        SetCombination(16, 6);
        SetCombination(22, 9);
    }

    FHudFixture Hud;
    FBattleProgram Program;
};

std::uint16_t Bit(std::int32_t combination)
{
    return static_cast<std::uint16_t>(0x8000u >> combination);
}

// A name quad as the display places it: its corners, texels, CLUT and texture page.
struct FNameQuad
{
    FRect Corners;
    FRect Texels;
    std::uint16_t Clut = 0;

    friend bool operator==(const FNameQuad&, const FNameQuad&) = default;
};

std::ostream& operator<<(std::ostream& out, const FNameQuad& quad)
{
    return out << quad.Corners << " texels " << quad.Texels << " CLUT " << quad.Clut;
}

std::vector<FNameQuad> NameQuads(const FBattleHudState& state)
{
    std::vector<FNameQuad> quads;
    for (std::int32_t r = 0; r < state.Combo.Names.Count; ++r)
    {
        const FGpuPacket& packet =
            state.Combo.Names.Entries.at(static_cast<std::size_t>(r))[state.Combo.Names.Parity];
        EXPECT_EQ(packet.Code, 0x2D) << "name " << r;
        EXPECT_EQ(packet.Texpage, HudTextArea::Third) << "name " << r;
        quads.push_back({QuadRect(packet), TexelRect(packet), packet.Clut});
    }
    return quads;
}

// The name quad of name row r at x0 with the width of the text it shows.
FNameQuad NameQuad(const FBattleHudState& state, std::int32_t r, std::int32_t x0, std::int32_t width)
{
    const std::int32_t y0 = 200 - 16 * r;
    const std::int32_t u0 = 120 * (r / 2);
    return {
        {x0, y0, x0 + width, y0 + 13}, {u0, 26, u0 + width, 39}, (r & 1) != 0 ? state.ClutB : state.ClutA};
}

// The width of message `message` of character 0's table as the display draws it.
std::int32_t NameWidth(const FBattleHudState& state, std::int32_t message)
{
    return DrawReference(state, 27, 30, {state.Text.Tables->GetMessage(Character, message)}).Widths.at(0);
}

TEST(HudCombo, TheInputBytesShowTheirIcons)
{
    FComboFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.Press({0, 2, 3});
    state.RunCommand(11, 0, 0);
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(PlacedFrames(state.Combo.Buttons),
              (std::vector<FPlacedFrame>{{93, 80, ButtonY}, {94, 96, ButtonY}, {95, 112, ButtonY}}));
    EXPECT_EQ(state.Combo.Buttons.Parity, state.Parity);
    EXPECT_EQ(state.Combo.Names.Count, 0);
    EXPECT_EQ(state.Combo.Shown, 1);

    // Without a program no pattern is found: the same icons and no name.
    fixture.Rules().Program = nullptr;
    fixture.Learn(0xFFFF);
    state.RunCommand(11, 0, 0);
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(state.Combo.Buttons.Count, 3);
    EXPECT_EQ(state.Combo.Names.Count, 0);
}

TEST(HudCombo, BadArgumentsAreFaultThree)
{
    struct FCase
    {
        const char* What;
        std::uint8_t Slot;
        std::uint8_t Count;
        std::array<std::uint8_t, 7> Inputs;
        std::uint8_t Set;
    };
    const std::array<FCase, 5> cases = {{
        {"input byte 1", 0, 2, SevenBytes({0, 1}), 0},
        {"input byte 255", 0, 3, SevenBytes({0, 2}), 0},
        {"slot 3", 3, 1, SevenBytes({0}), 0},
        {"input count 8", 0, 8, SevenBytes({0}), 0},
        {"ability set 16", 0, 1, SevenBytes({0}), 16},
    }};
    for (const FCase& c : cases)
    {
        FComboFixture fixture;
        FBattleHudState& state = fixture.State();
        fixture.Rules().ComboInput = c.Inputs;
        fixture.Rules().ComboLength = c.Count;
        fixture.Rules().PartyMembers[0] = c.Set;
        state.RunCommand(11, c.Slot, 0);
        EXPECT_EQ(state.Fault, HudFault::OutOfRange) << c.What;
        EXPECT_EQ(state.Combo.Shown, 0) << c.What;
    }
}

TEST(HudCombo, BeforeCommandZeroIsFaultSix)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    state.RunCommand(11, 0, 0);
    EXPECT_EQ(state.Fault, HudFault::ComboNotReset);
    EXPECT_EQ(state.Combo.Shown, 0);
    state.Fault = 0;
    state.RunCommand(0, 0, 0);
    state.RunCommand(11, 0, 0);
    EXPECT_EQ(state.Fault, 0);
}

// Command 0 over a filled display: the three combination lists and the info panel's 273 pairs emptied
// (codes 0, counts and parities 0), the panel's drift back at (160, 100), the lists hidden and ready.
TEST(HudCombo, CommandZeroEmptiesAFilledDisplay)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    state.Parity = 1;
    for (FHudListRef list : {state.Combo.Names.Ref(), state.Combo.Buttons.Ref(), state.Combo.Counts.Ref()})
    {
        list.Entries[0][1].Code = HudQuadCode;
        *list.Count = 2;
        *list.Parity = 1;
    }
    state.Combo.Shown = 1;
    for (FHudPrimitivePair& pair : state.Picture.Entries)
        pair[1].Code = HudQuadCode;
    state.Picture.Counts.fill(3);
    state.Picture.Parities.fill(1);
    state.Picture.Drift.X = 220;
    state.Picture.Drift.Y = 80;

    state.RunCommand(0, 0, 0);
    for (FHudListRef list : {state.Combo.Names.Ref(), state.Combo.Buttons.Ref(), state.Combo.Counts.Ref()})
    {
        EXPECT_EQ(list.Entries[0][1].Code, 0);
        EXPECT_EQ(*list.Count, 0);
        EXPECT_EQ(*list.Parity, 0);
    }
    EXPECT_EQ(state.Combo.Shown, 0);
    EXPECT_EQ(state.Combo.Ready, 1);
    for (const FHudPrimitivePair& pair : state.Picture.Entries)
        EXPECT_EQ(pair[1].Code, 0);
    for (std::size_t g = 0; g < FHudPictureDisplay::GroupCount; ++g)
    {
        EXPECT_EQ(state.Picture.Counts[g], 0) << g;
        EXPECT_EQ(state.Picture.Parities[g], 0) << g;
    }
    EXPECT_EQ(state.Picture.Drift.X, 160);
    EXPECT_EQ(state.Picture.Drift.Y, 100);
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudCombo, ALearnedCombinationAndBothContinuations)
{
    FComboFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.SetPatternThree();
    fixture.Learn(Bit(4) | Bit(6) | Bit(9));
    fixture.Press({0, 2});
    state.RunCommand(11, 0, 0);
    ASSERT_EQ(state.Fault, 0);

    // The ending button after the two pressed; A's opening button and the ending button one row up, B's
    // two rows up, each 4 pixels further right than the one below.
    EXPECT_EQ(PlacedFrames(state.Combo.Buttons), (std::vector<FPlacedFrame>{{93, 80, ButtonY},
                                                                            {94, 96, ButtonY},
                                                                            {7, 112, ButtonY},
                                                                            {8, 116, 192},
                                                                            {7, 132, 192},
                                                                            {9, 120, 176},
                                                                            {7, 136, 176}}));
    EXPECT_EQ(NameQuads(state), (std::vector<FNameQuad>{NameQuad(state, 0, 128, NameWidth(state, 4)),
                                                        NameQuad(state, 1, 148, NameWidth(state, 6)),
                                                        NameQuad(state, 2, 152, NameWidth(state, 9))}));
    EXPECT_EQ(state.Combo.Names.Parity, state.Parity);

    // Rows 0 and 1 share the image at (960, 26), planes 0 and 1; row 2 has plane 0 of the one at (990, 26).
    const FDrawnTexts first = DrawReference(
        state, 27, 30,
        {state.Text.Tables->GetMessage(Character, 4), state.Text.Tables->GetMessage(Character, 6)});
    const FDrawnTexts second = DrawReference(state, 27, 30, {state.Text.Tables->GetMessage(Character, 9)});
    EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 960, 26, 30, 13), first.Units);
    EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 990, 26, 30, 13), second.Units);
}

TEST(HudCombo, ThePendingPressTakesTheEndingButtonsPlace)
{
    // Pattern 3 ({0, 2}) is reached by the presses 0, 2, 3 with the 3 pending: no ending button, the name
    // where the pending press's icon stands, and no continuation.
    FComboFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.SetPatternThree();
    fixture.Learn(Bit(4) | Bit(6) | Bit(9));
    fixture.Press({0, 2, 3}, true);
    state.RunCommand(11, 0, 0);
    ASSERT_EQ(state.Fault, 0);
    EXPECT_EQ(PlacedFrames(state.Combo.Buttons),
              (std::vector<FPlacedFrame>{{93, 80, ButtonY}, {94, 96, ButtonY}, {95, 112, ButtonY}}));
    EXPECT_EQ(NameQuads(state),
              (std::vector<FNameQuad>{NameQuad(state, 0, 96 + 16 * 2, NameWidth(state, 4))}));

    // Without the pending byte the three presses match no pattern.
    fixture.Rules().ComboArmed = 0;
    state.RunCommand(11, 0, 0);
    EXPECT_EQ(state.Combo.Buttons.Count, 3);
    EXPECT_EQ(state.Combo.Names.Count, 0);
}

TEST(HudCombo, AnUnlearnedCombinationStillShowsItsContinuationsFromRowZero)
{
    struct FCase
    {
        const char* What;
        bool Pending;
        std::initializer_list<std::uint8_t> Inputs;
        std::int32_t I; // the column the continuations start from
    };
    const std::array<FCase, 2> cases = {{
        {"not pending", false, {0, 2}, 2},
        {"pending", true, {0, 2, 0}, 3},
    }};
    for (const FCase& c : cases)
    {
        FComboFixture fixture;
        FBattleHudState& state = fixture.State();
        fixture.SetPatternThree();
        fixture.Learn(Bit(6) | Bit(9));
        fixture.Press(c.Inputs, c.Pending);
        state.RunCommand(11, 0, 0);
        ASSERT_EQ(state.Fault, 0) << c.What;
        std::vector<FPlacedFrame> buttons = PlacedFrames(state.Combo.Buttons);
        buttons.erase(buttons.begin(), buttons.begin() + c.I);
        const std::int32_t x = 16 * c.I;
        EXPECT_EQ(buttons,
                  (std::vector<FPlacedFrame>{
                      {8, 84 + x, ButtonY}, {7, 100 + x, ButtonY}, {9, 88 + x, 192}, {7, 104 + x, 192}}))
            << c.What;
        EXPECT_EQ(NameQuads(state),
                  (std::vector<FNameQuad>{NameQuad(state, 0, 112 + x, NameWidth(state, 6)),
                                          NameQuad(state, 1, 116 + x, NameWidth(state, 9))}))
            << c.What;
    }
}

TEST(HudCombo, BlockWordsHideWhatTheyName)
{
    struct FCase
    {
        std::size_t Word;
        std::vector<std::int32_t> Names;  // the combinations named, row by row
        std::vector<std::int32_t> Frames; // the icons after the two pressed
    };
    const std::array<FCase, 3> cases = {{
        {0, {4, 9}, {7, 9, 7}},
        {1, {4, 6}, {7, 8, 7}},
        {2, {}, {}},
    }};
    for (const FCase& c : cases)
    {
        FComboFixture fixture;
        FBattleHudState& state = fixture.State();
        fixture.SetPatternThree();
        fixture.Learn(Bit(4) | Bit(6) | Bit(9));
        fixture.Press({0, 2});
        fixture.Rules().CommandBlocked[0][c.Word] = 0x0100;
        // Another slot's block words are not slot 0's.
        fixture.Rules().CommandBlocked[1] = {0xFFFF, 0xFFFF, 0xFFFF};
        state.RunCommand(11, 0, 0);
        ASSERT_EQ(state.Fault, 0) << "word " << c.Word;
        std::vector<std::int32_t> frames;
        for (const FPlacedFrame& placed : PlacedFrames(state.Combo.Buttons))
            frames.push_back(placed.Frame);
        frames.erase(frames.begin(), frames.begin() + 2);
        EXPECT_EQ(frames, c.Frames) << "word " << c.Word;
        ASSERT_EQ(state.Combo.Names.Count, static_cast<std::int32_t>(c.Names.size())) << "word " << c.Word;
        for (std::size_t r = 0; r < c.Names.size(); ++r)
        {
            const FRect corners = QuadRect(state.Combo.Names.Entries[r][state.Parity]);
            EXPECT_EQ(corners.X1 - corners.X0, NameWidth(state, c.Names[r]))
                << "word " << c.Word << " row " << r;
        }
    }
}

TEST(HudCombo, AMissingNameIsFaultFive)
{
    FComboFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.SetPatternThree();
    fixture.SetCombination(3, 15);
    fixture.Hud.SetMessageTable(Character, {"Only", "Two"});
    fixture.Learn(Bit(15) | Bit(6));
    fixture.Press({0, 2});
    state.RunCommand(11, 0, 0);
    EXPECT_EQ(state.Fault, HudFault::MissingMessage);
    // The fault stays and no later name is drawn.
    EXPECT_EQ(state.Combo.Names.Count, 0);
}

TEST(HudCombo, TheLearnedTest)
{
    FComboFixture fixture;
    FBattleHudState& state = fixture.State();
    FBattleRulesState& rules = fixture.Rules();
    fixture.Learn(Bit(0) | Bit(1) | Bit(15));
    EXPECT_TRUE(state.IsComboLearned(0, 0));
    EXPECT_TRUE(state.IsComboLearned(0, 15));
    EXPECT_FALSE(state.IsComboLearned(0, 2));
    EXPECT_FALSE(state.IsComboLearned(0, 16));
    EXPECT_FALSE(state.IsComboLearned(0, -1));
    EXPECT_EQ(state.Fault, 0);

    // The word is limited to what the character can learn: here its first two entries.
    FTestLearningRecord learning;
    learning.Learnable = {1, 2};
    const FBytes growth = BuildLearningTable(std::span<const FTestLearningRecord>(&learning, 1));
    rules.GrowthTable = growth;
    EXPECT_TRUE(state.IsComboLearned(0, 1));
    EXPECT_FALSE(state.IsComboLearned(0, 15));
    EXPECT_EQ(state.Fault, 0);
    rules.GrowthTable = {};

    // A character above 100, a bad slot or no game state: fault 3 and not learned.
    rules.PartyMembers[1] = 101;
    EXPECT_FALSE(state.IsComboLearned(1, 0));
    EXPECT_EQ(state.Fault, HudFault::OutOfRange);
    state.Fault = 0;
    EXPECT_FALSE(state.IsComboLearned(3, 0));
    EXPECT_EQ(state.Fault, HudFault::OutOfRange);
    state.Fault = 0;
    rules.GameState = nullptr;
    EXPECT_FALSE(state.IsComboLearned(0, 0));
    EXPECT_EQ(state.Fault, HudFault::OutOfRange);
}

// The button mask and kind of each icon.
using FMasks = std::vector<std::pair<std::int32_t, std::int32_t>>;
FMasks ButtonMasks(const FBattleHudState& state)
{
    FMasks masks;
    for (std::int32_t k = 0; k < state.Combo.Buttons.Count; ++k)
    {
        const FGpuPacket& packet =
            state.Combo.Buttons.Entries[static_cast<std::size_t>(k)][state.Combo.Buttons.Parity];
        masks.emplace_back(static_cast<std::uint16_t>(packet.GlyphCode), packet.ButtonKind);
    }
    return masks;
}

TEST(HudCombo, TheIconsCarryTheirButtonMasks)
{
    // The combination's buttons picture the same pad buttons whatever the swap byte says.
    for (const std::uint8_t swap : {0, 1})
    {
        FComboFixture fixture;
        FBattleHudState& state = fixture.State();
        state.Options[5] = swap;
        fixture.SetPatternThree();
        fixture.Learn(Bit(4) | Bit(6) | Bit(9));
        fixture.Press({0, 2, 3}, true);
        state.RunCommand(11, 0, 0);
        EXPECT_EQ(ButtonMasks(state), (FMasks{{0x20, 2}, {0x80, 2}, {0x10, 2}})) << "swap " << int{swap};

        fixture.Press({0, 2});
        state.RunCommand(11, 0, 0);
        EXPECT_EQ(ButtonMasks(state),
                  (FMasks{{0x20, 2}, {0x80, 2}, {0x20, 3}, {0x80, 3}, {0x20, 3}, {0x10, 3}, {0x20, 3}}))
            << "swap " << int{swap};
        EXPECT_EQ(state.Fault, 0);
    }
}

// A pushed packet told apart by its corners, texels, CLUT and page.
using FPushed = std::array<std::int32_t, 10>;
FPushed PushedOf(const FGpuPacket& packet)
{
    const FQuadPlace place = QuadPlaceOf(packet);
    return {place[0], place[1], place[2], place[3],    place[4],
            place[5], place[6], place[7], packet.Clut, packet.Texpage};
}

// Whether the frame's list holds the display's names, icons and third list in that push order (the list
// is reversed: the last pushed comes first).
bool HoldsComboPushes(const FBattleHudState& state, const FBattleHudQuads& list)
{
    std::vector<FPushed> pushed;
    const auto add = [&](const auto& l)
    {
        for (std::int32_t k = 0; k < l.Count; ++k)
            pushed.push_back(PushedOf(l.Entries[static_cast<std::size_t>(k)][l.Parity]));
    };
    add(state.Combo.Names);
    add(state.Combo.Buttons);
    add(state.Combo.Counts);
    std::vector<FPushed> drawn;
    for (auto it = list.Packets.rbegin(); it != list.Packets.rend(); ++it)
        drawn.push_back(PushedOf(*it));
    return !pushed.empty() &&
           std::search(drawn.begin(), drawn.end(), pushed.begin(), pushed.end()) != drawn.end();
}

TEST(HudCombo, CommandTwelveHidesAndElevenRebuilds)
{
    FComboFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.Rules().Flow.HudMode = 1;
    fixture.SetPatternThree();
    fixture.Learn(Bit(4) | Bit(6));
    fixture.Press({0, 2});
    state.RunCommand(11, 0, 0);
    ASSERT_EQ(state.Fault, 0);
    // The third list, as the command lists fill it, is pushed after the icons.
    state.AppendSheetFrame(40, state.Combo.Counts.Ref(), 0, 200, 100, 4096);
    EXPECT_TRUE(HoldsComboPushes(state, fixture.Hud.Frame()));

    state.RunCommand(12, 0, 0);
    EXPECT_EQ(state.Combo.Shown, 0);
    EXPECT_EQ(state.Combo.Names.Count, 2);
    EXPECT_EQ(state.Combo.Buttons.Count, 5);
    EXPECT_FALSE(HoldsComboPushes(state, fixture.Hud.Frame()));

    // Command 11 rebuilds the lists in the frame's parity from the rules' presses as they are now.
    fixture.Press({0, 2, 2});
    state.RunCommand(11, 0, 0);
    EXPECT_EQ(state.Combo.Shown, 1);
    EXPECT_EQ(state.Combo.Buttons.Count, 3);
    EXPECT_EQ(state.Combo.Names.Count, 0);
    EXPECT_TRUE(HoldsComboPushes(state, fixture.Hud.Frame()));
    EXPECT_EQ(state.Fault, 0);
}

// The display alone (its pushes, without the other draw steps) over a dark green ground, the sheet frames
// as solid 8 x 8 squares: along the bottom at y 208 the two pressed buttons (red squares at x 80 and 96)
// and the ending button (grey-green, x 112), then the main combination's name "Nxxxx4" (the test font's
// speckled glyph block, white) from (128, 200). One row up continuation A's opening and ending buttons
// (grey-green squares at x 116 and 132, y 192) and its longer name "Nxxxxxx6" (yellow: plane 1) from
// (148, 184); two rows up B's buttons at x 120 and 136, y 176, and its short name "Nx9" (white) from
// (152, 168): a staircase leaning right.
TEST(HudComboPictures, ACombinationWithBothContinuations)
{
    FComboFixture fixture;
    FBattleHudState& state = fixture.State();
    UploadPlaneCluts(fixture.Hud.Vram);
    UploadSolidSheet(fixture.Hud.Vram);
    fixture.SetPatternThree();
    fixture.Learn(Bit(4) | Bit(6) | Bit(9));
    fixture.Press({0, 2});
    state.RunCommand(11, 0, 0);
    ASSERT_EQ(state.Fault, 0);

    FBattleHudQuads list = StepPushes(state, [&] { state.DrawComboDisplay(); });
    ReverseHudDrawList(list);
    ExpectHudPicture(list, fixture.Hud.Vram, 0x0080, "hud-combo-display");
    EXPECT_EQ(state.Fault, 0);
}

} // namespace
} // namespace Varnoth::Test
