// The number pop-ups and the target markers: the symbols of a number, the pop-ups' labels, colours and
// rows by kind, their drift, hold and fade, the pool and glyph failures, the panel with its digit bursts,
// the performance records' numbers with their skips, the markers' and the acting pulse's start, tick,
// end and release, and the show's calls into both.

#include "core/battle/BattleRulesState.h"
#include "core/battleshow/BattleShow.h"
#include "core/battleshow/NumberPopups.h"
#include "tests/support/battleshow/BattleShowFixture.h"
#include "tests/support/battleshow/GlyphSheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

// --- Fixtures ----------------------------------------------------------------------------------------------

// A HUD sheet of `frames` frames, parsed.
FBattleHudSheet MakeGlyphSheet(std::uint16_t frames)
{
    // The call is qualified with Test:: because an unqualified MakeGlyphSheet would find this
    // function itself. The count is checked here so that a sheet parsed short shows up before any
    // glyph test relies on it.
    FBattleHudSheet sheet = Test::MakeGlyphSheet(frames);
    EXPECT_EQ(sheet.FrameCount, frames);
    return sheet;
}

// The sheet's glyph of the frame at (x, y), smaller by `shrink` in both directions.
FSheetSprite Glyph(std::int32_t frame, std::int16_t x, std::int16_t y, std::uint8_t shrink = 0)
{
    // The frame number doubles as the third field, so frames must stay within 0 to 255 to survive
    // the narrowing. A shrink of 1 gives a 7 by 11 glyph instead of 8 by 12, the size the digit
    // bursts expect.
    return {x,
            y,
            static_cast<std::uint8_t>(frame),
            0,
            static_cast<std::uint8_t>(8 - shrink),
            static_cast<std::uint8_t>(12 - shrink),
            0x20,
            0};
}

// The digits of a value, symbol i at (x + 10 i, y).
std::vector<FSheetSprite> Row(const std::vector<std::int32_t>& frames, std::int16_t x, std::int16_t y,
                              std::uint8_t shrink = 0)
{
    std::vector<FSheetSprite> row;
    // The sum is formed in std::size_t, so a negative x wraps and the cast back to 16 bits
    // restores it: x = -12 gives -12, -2 and 8 for three symbols.
    for (std::size_t i = 0; i < frames.size(); ++i)
        row.push_back(Glyph(frames[i], static_cast<std::int16_t>(x + 10 * i), y, shrink));
    return row;
}

// The first list is taken by value, so it can be extended and returned while the caller's list
// stays as it was.
std::vector<FSheetSprite> Join(std::vector<FSheetSprite> a, const std::vector<FSheetSprite>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The digit d is written as D0 + d throughout, which relies on the ten digit frames being
// consecutive in the sheet.
constexpr std::int32_t D0 = PopupFrame::FirstDigit;
constexpr std::int32_t Minus = PopupFrame::Minus;

// A sprite that stands still through the engine's ticks (its own stepper does nothing).
class FStillStepper final : public ISpriteController
{
  public:
    // With no stepping, a change in a sprite's position or colour during a tick comes from the
    // tasks under test.
    void Step(FSprite&) override {}
    void Release(FSprite&) override {}
};

// The sprite keeps a pointer to the stepper, so the stepper has to live as long as the engine may
// step the sprite.
FSprite& MakeStillSprite(FSpriteEngine& engine, FStillStepper& still, std::int32_t x = 0, std::int32_t y = 0,
                         std::int32_t z = 0)
{
    FSprite& sprite = *engine.CreateSprite();
    sprite.Stepper = &still;
    sprite.X = x;
    sprite.Y = y;
    sprite.Z = z;
    // This is the code the marker tests expect back: marking or pulsing a sprite turns it to 0x2C,
    // and ending the effect restores 0x2D.
    sprite.PrimitiveCode = 0x2D;
    sprite.Flags = 1; // frames of parts
    // One built part is needed because the marker tests compare Parts[0].Colour with the sprite's
    // own colour word.
    sprite.SetBuiltParts(1);
    return sprite;
}

// The pop-ups hold the addresses of this rig's sheet and seed, so a copied or moved rig would
// still point into the old one.
struct FPopupRig
{
    FPopupRig() : Sheet(MakeGlyphSheet(160))
    {
        // Sheet, seed and part room are what a begun battle links by itself. Enabled is different:
        // beginning a battle leaves it 0, and no number shows until it is set.
        Popups.Sheet = &Sheet;
        Popups.Seed = &Seed;
        Popups.Enabled = 1;
        Popups.ReserveParts();
    }

    FSprite& Sprite(std::int32_t x = 0, std::int32_t y = 0, std::int32_t z = 0)
    {
        return MakeStillSprite(Engine, Still, x, y, z);
    }
    // Summing Active works as a count because the flag is 0 or 1.
    std::size_t ActivePopups() const
    {
        std::size_t count = 0;
        for (const FNumberPopup& popup : Popups.Popups)
            count += popup.Active;
        return count;
    }
    std::size_t ActiveBursts() const
    {
        std::size_t count = 0;
        for (const FNumberDigitTask& task : Popups.DigitTasks)
            count += task.Active;
        return count;
    }

    // The engine is declared before the pop-ups because they are constructed from it. Destruction
    // runs the other way, so the pop-ups go while the engine still exists.
    FSpriteEngine Engine;
    FStillStepper Still;
    FBattleHudSheet Sheet;
    // A fixed start value lets the panel test work out the exact result of the first random draw.
    std::uint32_t Seed = 1;
    FNumberPopups Popups{Engine};
};

// Marks all slots as unused, which is kind 255, so a test fills in just the slots it cares about.
// The amounts stay 0, which counts as not yet shown.
FPerformanceRecord EmptyRecord()
{
    FPerformanceRecord record;
    record.ResultKind.fill(FPerformanceRecord::NotInUse);
    return record;
}

// --- Symbols -----------------------------------------------------------------------------------------------

TEST(NumberPopupsTest, DigitsOfANumber)
{
    struct FCase
    {
        std::int32_t Value;
        std::vector<std::int32_t> Frames;
    };
    // A positive value keeps its last seven digits and a negative one its last six, so sign and
    // digits together stay within seven symbols. The sign survives a zero remainder: -1000000
    // gives minus and 0. The smallest value leaves 2147483648 modulo 1,000,000 = 483648.
    const std::vector<FCase> cases{
        {0, {D0}},
        {7, {D0 + 7}},
        {-5, {Minus, D0 + 5}},
        {65535, {D0 + 6, D0 + 5, D0 + 5, D0 + 3, D0 + 5}},
        {65536, {D0 + 6, D0 + 5, D0 + 5, D0 + 3, D0 + 6}},
        {1234567, {D0 + 1, D0 + 2, D0 + 3, D0 + 4, D0 + 5, D0 + 6, D0 + 7}},
        {10000000, {D0}},                                                    // modulo 10,000,000
        {-1234567, {Minus, D0 + 2, D0 + 3, D0 + 4, D0 + 5, D0 + 6, D0 + 7}}, // modulo 1,000,000
        {-1000000, {Minus, D0}},
        {std::numeric_limits<std::int32_t>::min(), {Minus, D0 + 4, D0 + 8, D0 + 3, D0 + 6, D0 + 4, D0 + 8}},
        {std::numeric_limits<std::int32_t>::max(), {D0 + 7, D0 + 4, D0 + 8, D0 + 3, D0 + 6, D0 + 4, D0 + 7}},
    };
    for (const FCase& c : cases)
    {
        const FNumberSymbols symbols = DigitsOf(c.Value);
        // The count must match before the loop below, since a mismatch would make it compare
        // symbols beyond the number's end.
        ASSERT_EQ(symbols.Count, static_cast<std::int32_t>(c.Frames.size())) << c.Value;
        for (std::size_t i = 0; i < c.Frames.size(); ++i)
            EXPECT_EQ(symbols.Frames[i], c.Frames[i]) << c.Value << " symbol " << i;
    }
}

// The start is -4 per symbol while the symbols stand 10 apart, so a row is not exactly centred.
// Seven symbols run from -28 to -28 + 60 = 32, and the two of -5 stand at -8 and 2.
TEST(NumberPopupsTest, DigitRowsStartAtMinusFourPerSymbolSevenToo)
{
    FPopupRig rig;
    for (const std::int32_t value : {5, -5, 123456, -123456, 1234567})
    {
        // A new list for each value keeps the size check below about that one number.
        std::vector<FSheetSprite> parts;
        rig.Popups.ShowDigits(value, -8, parts);
        const FNumberSymbols symbols = DigitsOf(value);
        ASSERT_EQ(parts.size(), static_cast<std::size_t>(symbols.Count)) << value;
        EXPECT_EQ(parts.front().X, -4 * symbols.Count) << value;
        EXPECT_EQ(parts.back().X, -4 * symbols.Count + 10 * (symbols.Count - 1)) << value;
    }
    EXPECT_EQ(rig.Popups.Failed, 0);
}

// --- Pop-ups -----------------------------------------------------------------------------------------------

TEST(NumberPopupsTest, KindsGiveLabelsColoursAndRows)
{
    // Every row shows -5: two symbols, the row's x = -8.
    const std::vector<FSheetSprite> plain = Row({Minus, D0 + 5}, -8, -16);
    // Kinds 1 and 3 put their label where the row would start, at -8, and push the digits 32 to
    // the right: -8 + 32 = 24.
    const std::vector<FSheetSprite> afterLabel = Row({Minus, D0 + 5}, 24, -16);
    // State 0 with counter 8 is the usual start, the drift. Kind 4 is the exception: it begins at
    // state 3 with counter 64.
    struct FCase
    {
        std::uint8_t Kind;
        std::vector<FSheetSprite> Parts;
        FPopupColour Colour;
        std::uint8_t State = 0;
        std::int32_t Counter = 8;
    };
    // Tinted rows (green, purple, red, blue) carry code 0x2C and grey ones 0x2D, while kind 4
    // starts at 0x2E. The labels of kinds 10 and 11 stand at y = 0, apart from the digits at -16,
    // so those digits need not move aside.
    const std::vector<FCase> cases{
        {0, plain, {128, 128, 128, 0x2D}},
        {1, Join({Glyph(PopupFrame::Label1And3, -8, -16)}, afterLabel), {128, 128, 128, 0x2D}},
        {2, plain, {0, 128, 0, 0x2C}},
        {3, Join({Glyph(PopupFrame::Label1And3, -8, -16)}, afterLabel), {128, 0, 128, 0x2C}},
        {4, {Glyph(PopupFrame::Label4, -20, -16)}, {128, 128, 128, 0x2E}, 3, 64},
        {5, plain, {128, 0, 0, 0x2C}}, // -5 of kind 5: red, at -8 and 2
        {6, plain, {128, 128, 128, 0x2D}},
        {7, plain, {128, 128, 128, 0x2D}},
        {10, Join({Glyph(PopupFrame::Label10, -8, 0)}, plain), {128, 128, 128, 0x2D}},
        {11, Join({Glyph(PopupFrame::Label11, -8, 0)}, plain), {0, 0, 128, 0x2C}},
        {255, plain, {128, 128, 128, 0x2D}},
    };
    for (const FCase& c : cases)
    {
        // A new rig per kind keeps the pop-up in place 0 and stops a failure of one kind from
        // emptying the next.
        FPopupRig rig;
        FSprite& sprite = rig.Sprite(0x10000, -0x20000, 0x30000);
        rig.Popups.ShowNumber(sprite, -5, c.Kind);
        const FNumberPopup& popup = rig.Popups.Popups[0];
        ASSERT_EQ(popup.Active, 1) << int{c.Kind};
        EXPECT_EQ(popup.Parts, c.Parts) << int{c.Kind};
        EXPECT_EQ(popup.Colour, c.Colour) << int{c.Kind};
        EXPECT_EQ(popup.State, c.State) << int{c.Kind};
        EXPECT_EQ(popup.Counter, c.Counter) << int{c.Kind};
        EXPECT_EQ(popup.Sprite, &sprite);
        // The pop-up starts at the sprite's position in the same 16.16 fixed point, here 1, -2 and
        // 3 whole units, without rounding.
        EXPECT_EQ(popup.X, 0x10000);
        EXPECT_EQ(popup.Y, -0x20000);
        EXPECT_EQ(popup.Z, 0x30000);
        EXPECT_EQ(popup.Scales, (std::array<std::int32_t, 3>{8192, 8192, 8192}));
        EXPECT_TRUE(rig.Engine.HasTask(popup));
        EXPECT_EQ(rig.Popups.Failed, 0);
    }
}

// The enabled check comes before any effect: a refused number leaves the byte at 9, takes no place
// in the pool and does not bring up the panel.
TEST(NumberPopupsTest, NothingWhileDisabledAndTheRulesByteClearedByEachPopup)
{
    FPopupRig rig;
    FSprite& sprite = rig.Sprite();
    std::uint8_t rulesByte = 9;
    rig.Popups.ClearedByte = &rulesByte;
    rig.Popups.Enabled = 0;
    rig.Popups.ShowNumber(sprite, 3, 0);
    EXPECT_EQ(rig.ActivePopups(), 0u);
    EXPECT_EQ(rig.Popups.Panel.Shown, 0);
    EXPECT_EQ(rulesByte, 9);

    rig.Popups.Enabled = 1;
    rig.Popups.ShowNumber(sprite, 3, 0);
    EXPECT_EQ(rig.ActivePopups(), 1u);
    EXPECT_EQ(rulesByte, 0);
}

// A sprite has at most one pop-up. Its old one is ended before a place is looked for, so the new
// number finds place 0 free again and b's pop-up is left alone.
TEST(NumberPopupsTest, ASecondNumberOverTheSameSpriteEndsTheFirstAtOnce)
{
    FPopupRig rig;
    FSprite& a = rig.Sprite();
    FSprite& b = rig.Sprite();
    rig.Popups.ShowNumber(a, 1, 0);
    rig.Popups.ShowNumber(b, 2, 0);
    rig.Popups.ShowNumber(a, 3, 0);

    // The first pop-up's place is taken again at once, by the new number.
    const auto& popups = rig.Popups.Popups;
    EXPECT_EQ(rig.ActivePopups(), 2u);
    EXPECT_EQ(popups[0].Sprite, &a);
    // Serials count pop-ups and not places: the first number had 0, b's has 1, so the reused place
    // 0 now holds 2.
    EXPECT_EQ(popups[0].Serial, 2u);
    EXPECT_EQ(popups[0].Parts, Row({D0 + 3}, -4, -16));
    EXPECT_EQ(popups[1].Sprite, &b);
    EXPECT_EQ(popups[1].Serial, 1u);
    // The reused place is the same task object, so an entry left over from the ended pop-up would
    // have the engine hold it twice.
    std::size_t entries = 0;
    for (std::size_t i = 0; i < rig.Engine.EntryCount(); ++i)
        entries += rig.Engine.EntryAt(i).Task == &popups[0] ? 1 : 0;
    EXPECT_EQ(entries, 1u);
}

// The pool holds 16. The failed byte is not cleared by a later number, so one overflow keeps
// glyphs from being appended until the state is reset; pop-ups and bursts still start, but with
// empty part lists.
TEST(NumberPopupsTest, ASeventeenthPopupSetsTheFailedByteAndLaterNumbersShowNoGlyphs)
{
    FPopupRig rig;
    std::vector<FSprite*> sprites;
    for (int i = 0; i < 17; ++i)
        sprites.push_back(&rig.Sprite());
    for (int i = 0; i < 16; ++i)
        rig.Popups.ShowNumber(*sprites[static_cast<std::size_t>(i)], i, 0);
    EXPECT_EQ(rig.ActivePopups(), 16u);
    EXPECT_EQ(rig.Popups.Failed, 0);

    rig.Popups.ShowNumber(*sprites[16], 99, 0);
    EXPECT_EQ(rig.Popups.Failed, 1);
    // The refused number leaves no trace in the pool; in particular it does not push out an older
    // pop-up.
    for (const FNumberPopup& popup : rig.Popups.Popups)
        EXPECT_NE(popup.Sprite, sprites[16]);

    // Sprite 0's pop-up makes room for its next number, which shows nothing; nor does the panel.
    rig.Popups.PanelValue = 40;
    // Kind 1 is used so that both a label and a digit would be due; neither is appended.
    rig.Popups.ShowNumber(*sprites[0], 5, 1);
    EXPECT_EQ(rig.Popups.Popups[0].Active, 1);
    EXPECT_TRUE(rig.Popups.Popups[0].Parts.empty());
    rig.Engine.Tick();
    // This first tick finds 40 against a last panel value of -1, so the burst is started even
    // though its glyphs are refused.
    EXPECT_EQ(rig.ActiveBursts(), 1u);
    EXPECT_TRUE(rig.Popups.DigitTasks[0].Parts.empty());
    EXPECT_TRUE(rig.Popups.Panel.Parts.empty());
}

TEST(NumberPopupsTest, AGlyphMissingFromTheSheetSetsTheFailedByte)
{
    FPopupRig rig;
    const FBattleHudSheet shortSheet = MakeGlyphSheet(125); // no frame 128 and no minus sign
    rig.Popups.Sheet = &shortSheet;
    FSprite& sprite = rig.Sprite();
    rig.Popups.ShowNumber(sprite, 5, 1);
    // The label is appended first and fails, and from then on the digit is refused as well, which
    // leaves the whole list empty. The pop-up itself still occupies its place.
    EXPECT_EQ(rig.Popups.Failed, 1);
    EXPECT_TRUE(rig.Popups.Popups[0].Parts.empty());

    // Without a sheet every append fails.
    FPopupRig bare;
    bare.Popups.Sheet = nullptr;
    bare.Popups.ShowNumber(bare.Sprite(), 5, 0);
    EXPECT_EQ(bare.Popups.Failed, 1);
    EXPECT_TRUE(bare.Popups.Popups[0].Parts.empty());
}

// The whole life is 9 ticks of drift, 17 of hold and 16 of fade, 42 in all. An unmirrored sprite
// sends its number towards lower x and a mirrored one towards higher x.
TEST(NumberPopupsTest, APopupDriftsHoldsTurnsSemiTransparentAndFades)
{
    for (const bool mirrored : {false, true})
    {
        FPopupRig rig;
        FSprite& sprite = rig.Sprite(0x500000);
        // The flag has to be set before the number is shown, because the pop-up takes its
        // direction when it starts, as the check of Mirrored shows.
        if (mirrored)
            sprite.AnimFlags |= SpriteAnimFlags::FacingMirrored;
        rig.Popups.ShowNumber(sprite, 1, 0);
        FNumberPopup& popup = rig.Popups.Popups[0];
        EXPECT_EQ(popup.Mirrored, mirrored ? 1 : 0);

        // Nine ticks of drift by 12 whole units.
        rig.Engine.Tick(); // the panel's update comes first
        // The panel was started by the same ShowNumber call, and one engine tick is enough for it
        // to take over its value.
        EXPECT_EQ(rig.Popups.LastPanelValue, rig.Popups.PanelValue);
        for (int t = 1; t < 9; ++t)
            rig.Engine.Tick();
        // The distance is 9 x 12 = 108 units, so from 80 the pop-up ends at -28, or at 188 when
        // mirrored.
        EXPECT_EQ(popup.X, 0x500000 + (mirrored ? 9 : -9) * 12 * 65536);
        // A counter of n lasts n + 1 ticks: the starting 8 gives nine ticks of drift, and the 16
        // set here gives seventeen of hold.
        EXPECT_EQ(popup.State, 1);
        EXPECT_EQ(popup.Counter, 16);

        // Seventeen ticks of hold, then semi-transparent.
        for (int t = 0; t < 16; ++t)
            rig.Engine.Tick();
        EXPECT_EQ(popup.State, 1);
        EXPECT_EQ(popup.Colour.Code, 0x2D);
        rig.Engine.Tick();
        EXPECT_EQ(popup.State, 2);
        EXPECT_EQ(popup.Colour.Code, 0x2E);
        // The position is the same as after the ninth tick, so neither the hold nor the change to
        // semi-transparent moves the number.
        EXPECT_EQ(popup.X, 0x500000 + (mirrored ? 9 : -9) * 12 * 65536);

        // The fade: red down by 8, green and blue 8 below it, until all are 0 (16 ticks).
        rig.Engine.Tick();
        EXPECT_EQ(popup.Colour, (FPopupColour{120, 112, 112, 0x2E}));
        for (int t = 1; t < 15; ++t)
            rig.Engine.Tick();
        // After 15 fade ticks red is 128 - 15 x 8 = 8 and the others are already 0. The pop-up
        // lives on until red reaches 0 too, on the next tick.
        EXPECT_EQ(popup.Colour, (FPopupColour{8, 0, 0, 0x2E}));
        EXPECT_EQ(popup.Active, 1);
        rig.Engine.Tick();
        EXPECT_EQ(popup.Active, 0);
        EXPECT_FALSE(rig.Engine.HasTask(popup));
    }
}

// The value 123 is ignored for this kind; the label alone is shown. There is no drift or hold, as
// the fade starts with the first tick.
TEST(NumberPopupsTest, KindFourShowsItsLabelAndFadesByTwoFor65Ticks)
{
    FPopupRig rig;
    rig.Popups.ShowNumber(rig.Sprite(), 123, 4);
    FNumberPopup& popup = rig.Popups.Popups[0];
    EXPECT_EQ(popup.Parts, std::vector<FSheetSprite>{Glyph(PopupFrame::Label4, -20, -16)});
    rig.Engine.Tick();
    EXPECT_EQ(popup.Colour, (FPopupColour{126, 126, 126, 0x2E}));
    for (int t = 1; t < 64; ++t)
        rig.Engine.Tick();
    // After 64 ticks the colour is 128 - 64 x 2 = 0, yet the pop-up is still active: its end
    // follows the counter of 64, which runs out one tick after the colour.
    EXPECT_EQ(popup.Colour, (FPopupColour{0, 0, 0, 0x2E}));
    EXPECT_EQ(popup.Active, 1);
    rig.Engine.Tick(); // the 65th
    EXPECT_EQ(popup.Active, 0);
    EXPECT_FALSE(rig.Engine.HasTask(popup));
}

// --- The panel and its digit bursts ------------------------------------------------------------------------

TEST(NumberPopupsTest, ThePanelRerendersAndBurstsOnlyWhenItsValueChanges)
{
    FPopupRig rig;
    FSprite& sprite = rig.Sprite();
    // The sprite was made before this line, so the count of 2 further down is the pop-up and the
    // panel alone.
    rig.Engine.NewEntriesActive = 1; // the tasks from here on count as busy
    rig.Popups.PanelValue = 300;
    rig.Popups.PanelKind = 2;
    rig.Popups.ShowNumber(sprite, 10, 2);
    FNumberPanelTask& panel = rig.Popups.Panel;
    EXPECT_EQ(panel.Shown, 1);
    EXPECT_TRUE(rig.Engine.HasTask(panel));
    EXPECT_EQ(panel.X, 144);
    EXPECT_EQ(panel.Y, 42);
    // The value -1 stands for nothing rendered yet. ShowNumber only puts the panel up; its digits
    // wait for the first update, where 300 differs from -1.
    EXPECT_EQ(rig.Popups.LastPanelValue, -1);
    EXPECT_TRUE(panel.Parts.empty());
    EXPECT_EQ(rig.Engine.ActiveEntries, 2);
    EXPECT_EQ(rig.Popups.ActiveTasks(), 1); // the panel is not counted

    rig.Engine.Tick();
    const std::vector<FSheetSprite> digits = Row({D0 + 3, D0, D0}, -12, -8);
    EXPECT_EQ(panel.Parts, digits);
    EXPECT_EQ(panel.Colour, (FPopupColour{0, 128, 0, 0x2C}));
    ASSERT_EQ(rig.ActiveBursts(), 1u);
    FNumberDigitTask& burst = rig.Popups.DigitTasks[0];
    EXPECT_TRUE(rig.Engine.HasTask(burst));
    // The burst shows the same digits at the same places as the panel, with glyphs one smaller in
    // both directions, and in the panel's colour but with code 0x2E.
    EXPECT_EQ(burst.Parts, Row({D0 + 3, D0, D0}, -12, -8, 1));
    EXPECT_EQ(burst.Colour.Code, 0x2E);
    // One draw of the seed: 1 x 1103515245 + 12345, bits 16-17 = 2 -> speed 6.
    EXPECT_EQ(rig.Seed, 1103527590u);
    EXPECT_EQ(burst.SpinSpeed, 6);

    // The same value again: nothing new.
    rig.Engine.Tick();
    // The unchanged seed matters as much as the burst count: in a begun battle the pop-ups draw
    // from the rules' own random state, so a needless draw would shift later results.
    EXPECT_EQ(rig.ActiveBursts(), 1u);
    EXPECT_EQ(rig.Seed, 1103527590u);
    EXPECT_EQ(panel.Parts, digits);

    // A new value and kind: a second burst and the panel re-rendered.
    rig.Popups.PanelValue = -7;
    rig.Popups.PanelKind = 11;
    rig.Engine.Tick();
    // The first burst is just two ticks into its 32, so it still holds place 0 and the new one
    // takes place 1.
    EXPECT_EQ(rig.ActiveBursts(), 2u);
    EXPECT_EQ(panel.Parts, Row({Minus, D0 + 7}, -8, -8));
    EXPECT_EQ(panel.Colour, (FPopupColour{0, 0, 128, 0x2C}));
    EXPECT_EQ(rig.Popups.DigitTasks[1].Colour, (FPopupColour{0, 0, 128, 0x2E}));

    // Turned off: a change shows nothing.
    rig.Popups.PanelOff = 1;
    // The value changes from -7 to 8 while the panel is off, and the old digits stay in place
    // rather than being cleared.
    rig.Popups.PanelValue = 8;
    rig.Engine.Tick();
    EXPECT_EQ(rig.ActiveBursts(), 2u);
    EXPECT_EQ(panel.Parts, Row({Minus, D0 + 7}, -8, -8));

    rig.Popups.RemovePanel();
    EXPECT_EQ(panel.Shown, 0);
    EXPECT_FALSE(rig.Engine.HasTask(panel));
    // ActiveTasks leaves the panel out of the engine's count, so the two numbers agree once the
    // panel is gone.
    EXPECT_EQ(rig.Popups.ActiveTasks(), rig.Engine.ActiveEntries);
}

// UpdatePanel is called directly instead of ticking the engine. Ticks would age the bursts, and
// the first would end after 32 of them, so the pool might not fill.
TEST(NumberPopupsTest, A33rdBurstWhile32AreActiveSetsTheFailedByteAndEmptiesThePanel)
{
    FPopupRig rig;
    // The number is shown to bring the panel up, which the updates below work on.
    rig.Popups.ShowNumber(rig.Sprite(), 1, 0);
    for (std::int32_t value = 1; value <= 32; ++value)
    {
        rig.Popups.PanelValue = value;
        rig.Popups.UpdatePanel();
    }
    EXPECT_EQ(rig.ActiveBursts(), 32u);
    EXPECT_EQ(rig.Popups.Failed, 0);
    EXPECT_EQ(rig.Popups.Panel.Parts, Row({D0 + 3, D0 + 2}, -8, -8));

    // The panel still takes the new value, but no glyph is appended once the pool is full.
    rig.Popups.PanelValue = 33;
    rig.Popups.UpdatePanel();
    EXPECT_EQ(rig.ActiveBursts(), 32u);
    EXPECT_EQ(rig.Popups.Failed, 1);
    // The new value is recorded even though it could not be drawn, so the next update sees no
    // change and does not try again.
    EXPECT_EQ(rig.Popups.LastPanelValue, 33);
    EXPECT_TRUE(rig.Popups.Panel.Parts.empty());
    // The bursts started before the overflow keep their glyphs; the failure affects just what is
    // appended afterwards.
    for (const FNumberDigitTask& burst : rig.Popups.DigitTasks)
        EXPECT_FALSE(burst.Parts.empty());
}

// The burst is ticked by hand, apart from the engine, so the pop-up and the panel do not advance
// with it.
TEST(NumberPopupsTest, ADigitBurstSpinsGrowsAndFadesFor32Ticks)
{
    FPopupRig rig;
    rig.Popups.PanelValue = 5;
    rig.Popups.PanelKind = 2;
    rig.Popups.ShowNumber(rig.Sprite(), 1, 0);
    rig.Popups.UpdatePanel();
    FNumberDigitTask& burst = rig.Popups.DigitTasks[0];
    ASSERT_EQ(burst.Active, 1);
    // The drawn speed is replaced so that the angle does not depend on the seed, and a negative
    // one shows that the spin can go either way.
    burst.SpinSpeed = -8;
    burst.Tick();
    EXPECT_EQ(burst.Angles, (std::array<std::int16_t, 3>{0, 0, -8}));
    // Each scale grows by 816 per tick from its start of 8192, giving 9008 after the first.
    EXPECT_EQ(burst.Scales, (std::array<std::int32_t, 3>{9008, 9008, 9008}));
    // Each colour part drops by 4 and stops at 0, so green goes 128, 124 and so on while red and
    // blue stay at 0. After 31 ticks green is 128 - 124 = 4, and the 32nd tick brings it to 0 and
    // ends the burst.
    EXPECT_EQ(burst.Colour, (FPopupColour{0, 124, 0, 0x2E}));
    for (int t = 1; t < 31; ++t)
        burst.Tick();
    EXPECT_EQ(burst.Active, 1);
    EXPECT_EQ(burst.Colour, (FPopupColour{0, 4, 0, 0x2E}));
    burst.Tick();
    EXPECT_EQ(burst.Active, 0);
    EXPECT_EQ(burst.Colour, (FPopupColour{0, 0, 0, 0x2E}));
    EXPECT_FALSE(rig.Engine.HasTask(burst));
}

// Reset ends the tasks through the engine as well as in the pools, but leaves sprites alone. It
// also turns the pop-ups off, so Enabled has to be set again before another number can show.
TEST(NumberPopupsTest, ResetEndsEveryTaskAndClearsTheBytes)
{
    FPopupRig rig;
    rig.Popups.PanelValue = 5;
    rig.Popups.ShowNumber(rig.Sprite(), 1, 0);
    rig.Popups.UpdatePanel();
    rig.Popups.Failed = 1;
    rig.Popups.Reset();
    EXPECT_EQ(rig.ActivePopups(), 0u);
    EXPECT_EQ(rig.ActiveBursts(), 0u);
    EXPECT_EQ(rig.Popups.Panel.Shown, 0);
    EXPECT_EQ(rig.Engine.EntryCount(), 1u); // the sprite alone
    EXPECT_EQ(rig.Popups.Failed, 0);
    EXPECT_EQ(rig.Popups.Enabled, 0);
    EXPECT_EQ(rig.Popups.SerialCounter, 0u);
}

// --- Performance records -----------------------------------------------------------------------------------

TEST(NumberPopupsTest, RecordNumbersSkipWhatCannotBeShownAndMarkWhatWasShown)
{
    FPopupRig rig;
    std::array<FSprite*, 11> actors{};
    // Slot 1 is left without a sprite, to pair with a record entry that otherwise could be shown.
    for (std::size_t i = 0; i < actors.size(); ++i)
        actors[i] = i == 1 ? nullptr : &rig.Sprite();
    FPerformanceRecord record = EmptyRecord();
    record.ResultKind[0] = 2;
    record.Amount16[0] = 10;
    record.Total16[0] = 30;
    record.Total16Kind[0] = 2;
    record.ResultKind[1] = 2; // no actor
    record.Amount16[1] = 5;
    record.Amount16[2] = 9; // kind 255
    // Slot 3 is in use and has a sprite, but -1 is the mark for an amount already shown. An amount
    // of exactly -1 in this set therefore reads as shown.
    record.ResultKind[3] = 1;
    record.Amount16[3] = -1; // 0xFFFF: shown already
    record.ResultKind[4] = 5;
    record.Amount16[4] = 7;
    record.Total16[4] = 50;
    record.Total16Kind[4] = 5;

    rig.Popups.ShowRecordNumbers(record, actors, nullptr);
    // Two of the five prepared slots pass, 0 and 4, and they take pool places 0 and 1 in slot
    // order.
    EXPECT_EQ(rig.ActivePopups(), 2u);
    EXPECT_EQ(rig.Popups.Popups[0].Sprite, actors[0]);
    EXPECT_EQ(rig.Popups.Popups[0].Parts, Row({D0 + 1, D0}, -8, -16));
    EXPECT_EQ(rig.Popups.Popups[1].Sprite, actors[4]);
    EXPECT_EQ(rig.Popups.Popups[1].Colour, (FPopupColour{128, 0, 0, 0x2C}));
    // Slots 0 and 4 are newly marked with -1. The skipped slots 1 and 2 keep 5 and 9, so being
    // skipped does not use an amount up.
    EXPECT_EQ(record.Amount16, (std::array<std::int16_t, 11>{-1, 5, 9, -1, -1, 0, 0, 0, 0, 0, 0}));
    // The slots are taken in order and each shown one sets the panel, so slot 4's total of 50
    // replaces slot 0's 30.
    EXPECT_EQ(rig.Popups.PanelValue, 50);
    EXPECT_EQ(rig.Popups.PanelKind, 5);

    // Shown once: the same record shows nothing more.
    rig.Popups.ShowRecordNumbers(record, actors, nullptr);
    EXPECT_EQ(rig.Popups.Popups[2].Active, 0);
}

// A kind 7 entry affects the slots from its own onwards, and there just the current actor's number
// is held back. With kind 7 in slot 3, a current actor in slot 5 or 3 is skipped and one in slot 2
// is shown.
TEST(NumberPopupsTest, FromTheFirstKindSevenSlotOnTheCurrentActorIsSkipped)
{
    struct FCase
    {
        const char* Name;
        std::size_t Kind7Slot; // 11: none
        std::size_t CurrentSlot;
        bool Shown;
    };
    const std::vector<FCase> cases{
        {"no kind 7", 11, 5, true},
        {"current after the kind-7 slot", 3, 5, false},
        {"current before it", 3, 2, true},
        {"current at it", 3, 3, false},
    };
    for (const FCase& c : cases)
    {
        FPopupRig rig;
        std::array<FSprite*, 11> actors{};
        FPerformanceRecord record = EmptyRecord();
        for (std::size_t i = 0; i < actors.size(); ++i)
        {
            actors[i] = &rig.Sprite();
            // With Kind7Slot at 11 the comparison never holds for slots 0 to 10, so the whole
            // record has kind 2.
            record.ResultKind[i] = i == c.Kind7Slot ? 7 : 2;
            record.Amount16[i] = 1;
        }
        rig.Popups.ShowRecordNumbers(record, actors, actors[c.CurrentSlot]);
        EXPECT_EQ(record.Amount16[c.CurrentSlot], c.Shown ? -1 : 1) << c.Name;
        // Eleven numbers fit into the pool of 16, so a missing pop-up here comes from the skip and
        // not from a full pool.
        EXPECT_EQ(rig.ActivePopups(), c.Shown ? 11u : 10u) << c.Name;
    }
}

// The wide values are cut to 16 bits and read as signed: 0x1FFFB becomes 0xFFFB, which is -5, and
// 0x7FFF0064 becomes 0x0064, which is 100. The narrow 4 and 999 are there to show that they are
// not used.
TEST(NumberPopupsTest, TheWideFlagTakesTheLow16BitsOfTheSecondSet)
{
    FPopupRig rig;
    std::array<FSprite*, 11> actors{};
    actors[2] = &rig.Sprite();
    FPerformanceRecord record = EmptyRecord();
    record.Wide = 1;
    record.ResultKind[2] = 3;
    record.Amount16[2] = 4;
    record.Amount32[2] = 0x1FFFB; // -5
    record.Total16[2] = 999;
    record.Total32[2] = 0x7FFF0064; // 100
    record.Total32Kind[2] = 11;
    rig.Popups.ShowRecordNumbers(record, actors, nullptr);
    EXPECT_EQ(rig.Popups.Popups[0].Parts,
              Join({Glyph(PopupFrame::Label1And3, -8, -16)}, Row({Minus, D0 + 5}, 24, -16)));
    EXPECT_EQ(rig.Popups.PanelValue, 100);
    EXPECT_EQ(rig.Popups.PanelKind, 11);
    // The shown mark goes into the narrow amount even when the number came from the wide set, so
    // that field has to be kept up for both.
    EXPECT_EQ(record.Amount16[2], -1);
}

TEST(NumberPopupsTest, OneSlotsNumber)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Slot;
        bool HasSprite;
        std::uint8_t Kind;
        std::int16_t Value;
        bool Shown;
    };
    // Slots 11 and -1 lie just outside the record's 0 to 10 and must be refused before the record
    // is indexed. Slot 4 holds a number that could be shown in those cases, and it stays
    // untouched.
    const std::vector<FCase> cases{
        {"shown", 4, true, 2, 12, true},       {"no sprite", 4, false, 2, 12, false},
        {"kind 255", 4, true, 255, 12, false}, {"shown already", 4, true, 2, -1, false},
        {"slot 11", 11, true, 2, 12, false},   {"slot -1", -1, true, 2, 12, false},
    };
    for (const FCase& c : cases)
    {
        FPopupRig rig;
        FPerformanceRecord record = EmptyRecord();
        record.ResultKind[4] = c.Kind;
        record.Amount16[4] = c.Value;
        // The sprite is created just for the cases that have one; the others pass null, which
        // counts as nothing to show.
        rig.Popups.ShowSlotNumber(record, c.Slot, c.HasSprite ? &rig.Sprite() : nullptr);
        EXPECT_EQ(rig.ActivePopups(), c.Shown ? 1u : 0u) << c.Name;
        EXPECT_EQ(record.Amount16[4], c.Shown ? -1 : c.Value) << c.Name;
    }
}

// --- Target markers ----------------------------------------------------------------------------------------

struct FMarkerRig
{
    // The returned sprite is also entered in Actors, the slot table handed to MarkTargets, so a
    // test can later clear the slot without freeing the sprite.
    FSprite& Put(std::size_t slot, std::int32_t x = 0, std::int32_t y = 0, std::int32_t z = 0)
    {
        FSprite& sprite = MakeStillSprite(Engine, Still, x, y, z);
        Actors[slot] = &sprite;
        return sprite;
    }
    // Whether the engine holds the task as one of the sprite's, and without counting it as busy.
    bool HoldsAsTaskOf(const ISpriteTask& task, const FSprite& sprite) const
    {
        // The tests set NewEntriesActive to 1 where it matters, so an entry with Active 0 shows
        // that the marker code itself registers its tasks as not busy.
        for (std::size_t i = 0; i < Engine.EntryCount(); ++i)
        {
            const FSpriteEntry& entry = Engine.EntryAt(i);
            if (entry.Task == &task)
                return entry.Owner == &sprite && entry.Active == 0;
        }
        return false;
    }

    FSpriteEngine Engine;
    FStillStepper Still;
    FTargetMarkers Markers{Engine};
    std::array<FSprite*, 11> Actors{};
};

// A new mask is applied as a difference: newly set slots start a marker, cleared ones end theirs,
// and slots set in both keep running. The pulse is separate and follows the acting slot, which
// need not be in the mask.
TEST(NumberPopupsTest, MarkTargetsStartsAndEndsMarkersAndThePulse)
{
    FMarkerRig rig;
    rig.Engine.NewEntriesActive = 1;
    FSprite& a = rig.Put(0, 100 * 65536 + 0x8000, -50 * 65536, 7 * 65536);
    a.HalfSize = 20;
    FSprite& b = rig.Put(3);
    FSprite& acting = rig.Put(5);
    const std::int32_t busy = rig.Engine.ActiveEntries;

    rig.Markers.MarkTargets(0b11001, 5, rig.Actors); // slot 4 has no sprite
    const auto& markers = rig.Markers.Markers;
    // The mask is stored as given, bit 4 included, although slot 4 has no sprite and gets no
    // marker. A set bit therefore does not prove that a marker is active.
    EXPECT_EQ(rig.Markers.Mask, 0b11001);
    ASSERT_EQ(markers[0].Active, 1);
    // Serials start at 1 and are given to started markers, so slot 3 has 2.
    EXPECT_EQ(markers[0].Serial, 1u);
    EXPECT_EQ(markers[3].Serial, 2u);
    EXPECT_EQ(markers[4].Active, 0);
    EXPECT_EQ(markers[5].Active, 0);
    EXPECT_TRUE(rig.HoldsAsTaskOf(markers[0], a));
    EXPECT_TRUE(rig.HoldsAsTaskOf(markers[3], b));
    // The first tick's worth: the place above the sprite, the phase and the spin.
    EXPECT_EQ(markers[0].HeightOffset, 20);
    // The marker's place is in whole units: the sprite's 100.5 becomes 100. In y it stands the
    // half size of 20 and a further 32 above the sprite, -50 - 20 - 32 = -102.
    EXPECT_EQ(markers[0].X, 100);
    EXPECT_EQ(markers[0].Y, -50 - 20 - 32);
    EXPECT_EQ(markers[0].Z, 7);
    EXPECT_EQ(markers[0].Phase, 1);
    EXPECT_EQ(markers[0].Spin, 16);
    EXPECT_EQ(a.PrimitiveCode, 0x2C);
    // A change of the sprite's code or colour has to be carried into its built parts too; the top
    // byte of a part's colour word is the primitive code.
    EXPECT_EQ(a.Parts[0].Colour, a.Colour());

    const FActingPulse& pulse = rig.Markers.Pulse;
    EXPECT_EQ(pulse.Active, 1);
    EXPECT_EQ(pulse.Slot, 5);
    EXPECT_EQ(pulse.Sprite, &acting);
    EXPECT_TRUE(rig.HoldsAsTaskOf(pulse, acting));
    EXPECT_EQ(acting.PrimitiveCode, 0x2C);
    EXPECT_EQ(rig.Engine.ActiveEntries, busy);

    // Slot 0 unmarked, slot 3 kept as it was; the pulse moves to slot 3.
    rig.Markers.MarkTargets(0b1000, 3, rig.Actors);
    EXPECT_EQ(markers[0].Active, 0);
    EXPECT_FALSE(rig.Engine.HasTask(markers[0]));
    EXPECT_EQ(a.PrimitiveCode, 0x2D);
    EXPECT_EQ(a.Parts[0].Colour >> 24, 0x2Du);
    // The serial is still 2, which shows that the marker was kept and not ended and started again;
    // a restart would also have reset its phase.
    EXPECT_EQ(markers[3].Serial, 2u);
    EXPECT_EQ(pulse.Slot, 3);
    // Moving the pulse releases the old acting sprite first, giving it back its code before the
    // task is attached to the new one.
    EXPECT_EQ(acting.PrimitiveCode, 0x2D);
    EXPECT_FALSE(rig.HoldsAsTaskOf(pulse, acting));
    EXPECT_TRUE(rig.HoldsAsTaskOf(pulse, b));

    // A slot outside 0-10 leaves the pulse off.
    rig.Markers.MarkTargets(0b1000, 11, rig.Actors);
    // Turning the pulse off does not end the marker on the same sprite, which stays active in slot
    // 3.
    EXPECT_EQ(pulse.Active, 0);
    EXPECT_EQ(markers[3].Active, 1);
}

TEST(NumberPopupsTest, MarkTargetsWithMaskZeroEndsThePulseAndEveryMarker)
{
    FMarkerRig rig;
    for (std::size_t i = 0; i < 11; ++i)
        rig.Put(i);
    rig.Markers.MarkTargets(0x7FF, 2, rig.Actors);
    // Slot 6's sprite leaves its slot while marked.
    rig.Actors[6] = nullptr;
    // A mask of 0 ends the pulse too, even though acting slot 2 is valid and still has its sprite.
    rig.Markers.MarkTargets(0, 2, rig.Actors);
    EXPECT_EQ(rig.Markers.Pulse.Active, 0);
    EXPECT_EQ(rig.Markers.Mask, 0);
    for (const FTargetMarker& marker : rig.Markers.Markers)
    {
        EXPECT_EQ(marker.Active, 0);
        EXPECT_FALSE(rig.Engine.HasTask(marker));
        // Slot 6 is already empty in the table, so its sprite's code can be restored just through
        // the pointer the marker keeps. That pointer also stays set after the marker has ended.
        EXPECT_EQ(marker.Sprite->PrimitiveCode, 0x2D);
    }
    EXPECT_FALSE(rig.Engine.HasTask(rig.Markers.Pulse));
}

TEST(NumberPopupsTest, MarkerTicksPulseTheSpritesBrightness)
{
    // The phase counts first: u = 192 + sin(phase x 64) / 64, and 255 at the sine's top.
    struct FCase
    {
        std::int32_t Phase; // before the tick
        std::uint8_t Level;
    };
    // A full turn is 64 phases. Phase -1 counts to 0 and gives 192; 15 counts to 16, the top,
    // where 192 + 4096 / 64 = 256 is held at 255; 47 counts to 48, the bottom, and gives 192 - 64
    // = 128.
    for (const FCase& c : std::vector<FCase>{{-1, 192}, {15, 255}, {47, 128}})
    {
        FMarkerRig rig;
        FSprite& sprite = rig.Put(1, 0, 0x10000);
        // Acting slot 20 lies outside 0 to 10, so there is no pulse that could write the same
        // sprite's colours.
        rig.Markers.MarkTargets(0b10, 20, rig.Actors);
        FTargetMarker& marker = rig.Markers.Markers[1];
        // Marking already ran one tick's worth, so the phase is set afterwards; the spin is read
        // at the same point for the same reason.
        marker.Phase = c.Phase;
        const std::int16_t spin = marker.Spin;
        sprite.Y = 0x30000;
        marker.Tick();
        EXPECT_EQ(sprite.Red, c.Level) << c.Phase;
        EXPECT_EQ(sprite.Green, c.Level) << c.Phase;
        EXPECT_EQ(sprite.Blue, c.Level) << c.Phase;
        EXPECT_EQ(sprite.Parts[0].Colour, sprite.Colour()) << c.Phase;
        EXPECT_EQ(marker.Phase, c.Phase + 1);
        EXPECT_EQ(marker.Spin, spin + 16);
        EXPECT_EQ(marker.Y, 3 - 32); // follows the sprite
    }
}

TEST(NumberPopupsTest, ThePulseCyclesTheActingSpritesColour)
{
    // The colour is taken first: red by the sine, green and blue by the cosine of phase x 64.
    struct FCase
    {
        std::int32_t Phase;
        std::uint8_t Red;
        std::uint8_t GreenBlue;
    };
    // Unlike the marker, the pulse uses the phase before counting it up. Phase 0 has sine 0 and
    // cosine at its top, hence 192 and 255; phase 16 swaps them; at 48 the sine is at its bottom,
    // which gives red 192 - 64 = 128.
    for (const FCase& c : std::vector<FCase>{{0, 192, 255}, {16, 255, 192}, {48, 128, 192}})
    {
        FMarkerRig rig;
        FSprite& sprite = rig.Put(1);
        // The mask must not be 0, as that would end the pulse. Bit 0 names a slot without a
        // sprite, so no marker starts and slot 1 is coloured by the pulse alone.
        rig.Markers.MarkTargets(0b1, 1, rig.Actors);
        FActingPulse& pulse = rig.Markers.Pulse;
        pulse.Phase = c.Phase;
        pulse.Tick();
        EXPECT_EQ(sprite.Red, c.Red) << c.Phase;
        EXPECT_EQ(sprite.Green, c.GreenBlue) << c.Phase;
        EXPECT_EQ(sprite.Blue, c.GreenBlue) << c.Phase;
        EXPECT_EQ(sprite.Parts[0].Colour, sprite.Colour()) << c.Phase;
        EXPECT_EQ(pulse.Phase, c.Phase + 1);
    }
}

// Both effects are registered as tasks of the sprite, so releasing its group ends them without a
// call to MarkTargets, and the sprite's code is restored on the way.
TEST(NumberPopupsTest, ReleasingTheSpritesGroupReleasesItsMarkerAndPulse)
{
    FMarkerRig rig;
    FSprite& sprite = rig.Put(4);
    rig.Markers.MarkTargets(0b10000, 4, rig.Actors);
    rig.Engine.ReleaseGroup(sprite);
    EXPECT_EQ(rig.Markers.Markers[4].Active, 0);
    EXPECT_EQ(rig.Markers.Pulse.Active, 0);
    EXPECT_EQ(sprite.PrimitiveCode, 0x2D);
    EXPECT_FALSE(rig.Engine.HasTask(rig.Markers.Markers[4]));
    EXPECT_FALSE(rig.Engine.HasTask(rig.Markers.Pulse));

    // A freed sprite is not touched: its marker's tick does nothing.
    rig.Markers.MarkTargets(0b10000, 4, rig.Actors);
    FTargetMarker& marker = rig.Markers.Markers[4];
    rig.Engine.Forget(sprite);
    // The phase counts up on a normal tick, so an unchanged value shows that the tick returned
    // before doing any work on the forgotten sprite.
    const std::int32_t phase = marker.Phase;
    marker.Tick();
    EXPECT_EQ(marker.Phase, phase);
}

TEST(NumberPopupsTest, MarkerOfTaskAndReset)
{
    FMarkerRig rig;
    rig.Put(0);
    rig.Put(7);
    rig.Markers.MarkTargets(0b10000001, 0, rig.Actors);
    // The lookup accepts the address of an active marker and answers null for an inactive one, for
    // the pulse, which is a different kind of task, and for null itself.
    EXPECT_EQ(rig.Markers.MarkerOfTask(&rig.Markers.Markers[7]), &rig.Markers.Markers[7]);
    EXPECT_EQ(rig.Markers.MarkerOfTask(&rig.Markers.Markers[3]), nullptr); // not active
    EXPECT_EQ(rig.Markers.MarkerOfTask(&rig.Markers.Pulse), nullptr);
    EXPECT_EQ(rig.Markers.MarkerOfTask(nullptr), nullptr);

    rig.Markers.Reset();
    EXPECT_EQ(rig.Markers.Mask, 0);
    EXPECT_EQ(rig.Markers.SerialCounter, 0u);
    EXPECT_EQ(rig.Markers.Pulse.Active, 0);
    EXPECT_EQ(rig.Markers.Pulse.Sprite, nullptr);
    for (const FTargetMarker& marker : rig.Markers.Markers)
    {
        EXPECT_EQ(marker.Active, 0);
        EXPECT_EQ(marker.Sprite, nullptr);
        // Reset clears the markers' sprites but has to keep the link back to their owner, since
        // the same objects are used again by the next marking.
        EXPECT_EQ(marker.Owner, &rig.Markers);
        EXPECT_FALSE(rig.Engine.HasTask(marker));
    }
    EXPECT_EQ(rig.Engine.EntryCount(), 2u); // the two sprites

    rig.Markers.MarkTargets(0b10000000, 0, rig.Actors);
    EXPECT_EQ(rig.Markers.Markers[7].Serial, 1u);
    // Two sprites, the marker of slot 7 and the pulse on slot 0 make four. Slot 0 is not in the
    // mask, so it gets no marker.
    EXPECT_EQ(rig.Engine.EntryCount(), 4u);
}

// --- The show's calls --------------------------------------------------------------------------------------

struct FShowPopupRig
{
    // Wires the show by hand instead of beginning a battle, because the begin resets the pop-ups
    // and would turn Enabled off again.
    FShowPopupRig() : Sheet(MakeGlyphSheet(160))
    {
        FBattleShowState& state = Show->State;
        state.Popups.Sheet = &Sheet;
        state.Popups.Enabled = 1;
        state.SpriteActors.Rules = Rules.get();
        Show->SetRulesState(Rules.get());
        for (std::size_t i = 0; i < 4; ++i)
        {
            FSprite& sprite = MakeStillSprite(state.SpriteEngine, Still);
            // The slot number is split over two fields: its upper part goes into AnimFlags and its
            // low two bits into the top bits of StepFlags. Slot 3 gives AnimFlags 0 and StepFlags
            // 0xC0000000; slot 12 would need AnimFlags 3 with those top bits 0.
            sprite.AnimFlags = static_cast<std::uint32_t>(i >> 2);
            sprite.StepFlags = static_cast<std::uint32_t>(i & 3) << 30;
            state.SpriteActors.Slots[i] = &sprite;
        }
    }

    // Just slots 0 to 3 are filled by the constructor; the result is dereferenced unchecked, so
    // other slots must not be asked for.
    FSprite& Actor(std::size_t slot) { return *Show->State.SpriteActors.Slots[slot].Get(); }

    FBattleHudSheet Sheet;
    FStillStepper Still;
    std::unique_ptr<FBattleRulesState> Rules = std::make_unique<FBattleRulesState>();
    // The show is declared last and so is destroyed first, while the sheet, stepper and rules it
    // points to still exist.
    std::unique_ptr<FBattleShow> Show = std::make_unique<FBattleShow>(FBattleShowLinks{}, nullptr, nullptr);
};

TEST(NumberPopupsTest, TheShowMarksTargetsWithTheRulesActingSlotAndGivesTheMaskToTheObjects)
{
    FShowPopupRig rig;
    FBattleShowState& state = rig.Show->State;
    // The show's call takes just the mask; the pulse's slot comes from the rules state at that
    // moment, so it has to be set before the call.
    rig.Rules->ActingSlot = 1;
    rig.Show->MarkTargets(0b1100);
    EXPECT_EQ(state.Markers.Mask, 0b1100);
    EXPECT_EQ(state.Markers.Markers[2].Sprite, &rig.Actor(2));
    EXPECT_EQ(state.Markers.Markers[3].Active, 1);
    EXPECT_EQ(state.Markers.Pulse.Sprite, &rig.Actor(1));
    EXPECT_EQ(state.Objects.GlowMask, 0b1100u);

    rig.Show->MarkTargets(0);
    EXPECT_EQ(state.Markers.Markers[2].Active, 0);
    EXPECT_EQ(state.Markers.Pulse.Active, 0);
    EXPECT_EQ(state.Objects.GlowMask, 0u);
}

TEST(NumberPopupsTest, TheObjectsHostShowsTheRecordsNumbersDuringAPlaybackOnly)
{
    FShowPopupRig rig;
    FBattleShowState& state = rig.Show->State;
    // The current performance is counted from 1, with 0 for none, so the value 2 set below selects
    // Performances[1].
    FPerformanceRecord& record = rig.Rules->Performances[1];
    record = EmptyRecord();
    record.ResultKind[2] = 0;
    record.Amount16[2] = 42;
    state.SpriteActors.CurrentPerformance = 2;
    state.SpriteEngine.NewEntriesActive = 1;

    rig.Show->ShowPerformanceNumbers();
    // Outside a playback the call leaves the amount unmarked, so the same number can still be
    // shown once the playback runs.
    EXPECT_EQ(record.Amount16[2], 42);
    EXPECT_FALSE(rig.Show->HasActiveTasks());

    state.Performance.PlaybackActive = 1;
    rig.Show->ShowPerformanceNumbers();
    EXPECT_EQ(record.Amount16[2], -1);
    EXPECT_EQ(state.Popups.Popups[0].Sprite, &rig.Actor(2));
    EXPECT_TRUE(rig.Show->HasActiveTasks());
    state.Popups.Popups[0].End();
    EXPECT_EQ(state.Popups.Panel.Shown, 1);
    // The panel stays up after its numbers have gone, so it must not count as activity; otherwise
    // a wait for the show to finish would go on for as long as the panel is shown.
    EXPECT_FALSE(rig.Show->HasActiveTasks()); // the panel alone

    // Without a current performance: the actors' fault.
    state.SpriteActors.CurrentPerformance = 0;
    // PlaybackActive is still 1 here. Without it the call would return early, as in the first
    // part, and the fault would not be reached.
    rig.Show->ShowPerformanceNumbers();
    EXPECT_EQ(state.SpriteEngine.FaultCode, SpriteFault::Unsupported);
    EXPECT_EQ(state.SpriteEngine.FaultValue, ActorFault::Numbers);
}

TEST(NumberPopupsTest, SubCommand98ShowsTheSpritesSlotNumber)
{
    FShowPopupRig rig;
    FBattleShowState& state = rig.Show->State;
    FPerformanceRecord& record = rig.Rules->Performances[0];
    record = EmptyRecord();
    record.ResultKind[2] = 0;
    record.Amount16[2] = 8;
    record.ResultKind[3] = 0;
    record.Amount16[3] = 9;
    state.SpriteActors.CurrentPerformance = 1;
    // The slot is worked out from the sprite's own flags, so slot 3's amount is shown and slot 2's
    // 8 is left alone. No playback is needed for this path.
    state.SpriteActors.RunSubCommand(rig.Actor(3), 98, {});
    EXPECT_EQ(record.Amount16[3], -1);
    EXPECT_EQ(record.Amount16[2], 8);
    EXPECT_EQ(state.Popups.Popups[0].Sprite, &rig.Actor(3));
    EXPECT_EQ(state.SpriteEngine.FaultCode, 0);

    // A sprite of slot 12 has no actor: nothing.
    FSprite& stray = MakeStillSprite(state.SpriteEngine, rig.Still);
    // With the top bits of StepFlags at 0 this reads as 3 x 4 + 0 = 12, beyond the last actor
    // slot, 10.
    stray.AnimFlags = 3;
    state.SpriteActors.RunSubCommand(stray, 98, {});
    EXPECT_EQ(state.Popups.Popups[1].Active, 0);

    // Without the show's pop-ups (a bare rig) nothing shows and nothing faults.
    state.SpriteActors.Popups = nullptr;
    state.SpriteActors.RunSubCommand(rig.Actor(2), 98, {});
    // The amount is not marked as shown when there are no pop-ups to show it.
    EXPECT_EQ(record.Amount16[2], 8);
    EXPECT_EQ(state.SpriteEngine.FaultCode, 0);

    // Popups is still null at this point, so the fault shows that a missing performance is
    // detected before missing pop-ups are.
    state.SpriteActors.CurrentPerformance = 0;
    state.SpriteActors.RunSubCommand(rig.Actor(2), 98, {});
    EXPECT_EQ(state.SpriteEngine.FaultValue, ActorFault::SubCommandFault + 98);
}

TEST(NumberPopupsTest, BattleBeginLinksAndResetsThePopupsAndMarkers)
{
    Varnoth::Test::FBattleShowFixture fixture;
    FBattleShowState& state = fixture.Show->State;
    // Leftover values are put in before the battle begins, so the checks below see them cleared
    // and do not merely find defaults.
    state.Popups.Failed = 1;
    state.Popups.Enabled = 1;
    state.Markers.Mask = 5;
    state.Markers.SerialCounter = 9;
    fixture.Prepare();
    ASSERT_TRUE(fixture.Show->Begun);
    // The pop-ups draw from the rules' random state itself and not from a copy, so each new burst
    // advances the battle's own sequence.
    EXPECT_EQ(state.Popups.Seed, fixture.Rules->Random);
    EXPECT_EQ(state.Popups.Sheet, state.HudSheet);
    EXPECT_EQ(state.Popups.Failed, 0);
    // A begun battle starts with the number pop-ups off.
    EXPECT_EQ(state.Popups.Enabled, 0);
    EXPECT_EQ(state.Markers.Mask, 0);
    EXPECT_EQ(state.Markers.SerialCounter, 0u);
    for (const FNumberPopup& popup : state.Popups.Popups)
        EXPECT_GE(popup.Parts.capacity(), NumberPartRoom);
    for (const FNumberDigitTask& task : state.Popups.DigitTasks)
        EXPECT_GE(task.Parts.capacity(), NumberPartRoom);
    EXPECT_GE(state.Popups.Panel.Parts.capacity(), NumberPartRoom);
}

} // namespace
} // namespace Varnoth
