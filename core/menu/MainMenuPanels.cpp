// The main Menu's side panels: each slot's member panel with its digits, the slide in and out, the
// panels' submission with their interpolation ids, and the money window the slide-in brings up.

#include "core/base/ConsoleMath.h"
#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

namespace
{

// Moves up to three party panels between their places on and off the screen and rebuilds their
// packets at each new position. StartPanelsSlide is a coroutine: it sets up a slide for each slot,
// then once per menu frame draws the occupied panels, waits, and steps them until one has passed
// its target. DrawPartyPanel takes its position from the slot's slide, so the slide must be set
// before the panel is drawn. It also shows the layer numbered like the slot, and SubmitPartyPanels
// queues just the panels whose layer is shown.
constexpr std::int32_t Scale = 4096;
constexpr std::int32_t PanelFrameFirst = 331;
constexpr std::uint8_t NameQuadCode = 0x2C; // textured four-point polygon, modulated
constexpr std::uint16_t NameTexpage = 6;
constexpr std::uint16_t NamePalette = 0x7440;
constexpr std::int32_t NameWidth = 72;
constexpr std::int32_t NameHeight = 13;
// Compared as a mask on the low 16 bits, so a layout entry of -1 and one of 65535 both leave their
// decoration out.
constexpr std::int32_t NoFrame = 0xFFFF;
constexpr std::int32_t SlideStepsPerFrame = 8;
constexpr std::size_t SlotCount = 3;
constexpr std::size_t OffScreenPlaces = 3; // PanelPositions[3 + s] is slot s's place off the screen
constexpr std::uint32_t PanelSound = 93;
constexpr std::uint8_t EmptySlot = 255;

// Interpolation id bases of the panel's lists; each primitive adds 256 x member + its index.
constexpr std::uint32_t FrameIds = 4096;
constexpr std::uint32_t NameIds = 4112;
constexpr std::uint32_t DecorationIds = 4128;
// The bases lie 16 apart (32 after the decorations), and the last block ends at 4255, below the
// next member's first id, 4096 + 256 = 4352. A list that outgrows its gap would share ids with the
// next list.
constexpr std::array<std::uint32_t, 6> NumberIds{4160, 4176, 4192, 4208, 4224, 4240};

// The money window: window 0 at (212, 178), 96 x 16, nine digits from x 216 and the currency mark.
constexpr std::int16_t MoneyWindowX = 212;
constexpr std::int16_t MoneyWindowY = 178;
constexpr std::int16_t MoneyWindowWidth = 96;
constexpr std::int16_t MoneyWindowHeight = 16;
constexpr std::int32_t MoneyDigitX = 216;
constexpr std::int32_t MoneyY = 182;
constexpr std::int32_t MoneySignFrame = 16;
constexpr std::int32_t MoneySignX = 296;
constexpr std::size_t MoneyLayer = 5;
constexpr std::size_t MoneyWindowLayer = MenuWindowShownLayer;
constexpr std::size_t PlayTimeWindowLayer = MenuWindowShownLayer + 1;
constexpr std::size_t PlayTimeLayer = 6;
constexpr std::int32_t CommandTextLayer = 12;
constexpr std::int32_t CommandTextLayers = 8;
constexpr std::int32_t CommandTextRow = 4;

// The 64-bit difference cannot overflow, even between the two ends of the 32-bit range.
std::int64_t Magnitude(std::int32_t from, std::int32_t to) noexcept
{
    const std::int64_t d = std::int64_t{to} - std::int64_t{from};
    return d < 0 ? -d : d;
}

// The little-endian field of `size` bytes (1 or 4) at `field` of character N's record; 0 when it lies
// outside the game record.
std::uint32_t CharacterField(const FGameRecord* record, std::uint8_t member, std::uint32_t field,
                             std::uint32_t size) noexcept
{
    if (record == nullptr)
        return 0;
    const FByteSpan bytes = record->State.Record();
    // The offset is summed in 64 bits, so that a large field cannot wrap round and pass the bounds
    // check below.
    const std::uint64_t at = std::uint64_t{StateLayout::CharacterRecords} +
                             std::uint64_t{StateLayout::CharacterRecordBytes} * member + field;
    if (at + size > bytes.size())
        return 0;
    std::uint32_t value = 0;
    // The lowest byte comes first: the bytes 0x10, 0x27, 0, 0 give 0x2710, which is 10000.
    for (std::uint32_t k = 0; k < size; ++k)
        value |= std::uint32_t{bytes[static_cast<std::size_t>(at + k)]} << (8 * k);
    return value;
}

std::uint16_t CharacterWord(const FGameRecord* record, std::uint8_t member, std::uint8_t word) noexcept
{
    return record == nullptr ? std::uint16_t{0} : GetCharacterWord(record->State, member, word);
}

void GiveIds(std::span<FGpuPacket> packets, std::uint32_t base) noexcept
{
    for (std::size_t k = 0; k < packets.size(); ++k)
        packets[k].InterpolationId = base + static_cast<std::uint32_t>(k);
}

} // namespace

// A nonzero `in` slides the panels onto the screen, zero slides them off. A nonzero `quiet` leaves
// the money window alone: it is neither opened after the slide in nor hidden after the slide out.
FMenuTask FMainMenu::StartPanelsSlide(std::uint8_t in, std::uint8_t quiet)
{
    const auto occupied = [this](std::size_t s) { return SlotMember(s) != EmptySlot; };
    const auto anyOccupied = [&occupied]() { return occupied(0) || occupied(1) || occupied(2); };
    for (std::size_t s = 0; s < SlotCount; ++s)
    {
        const auto& onScreen = PanelPositions[s];
        const auto& offScreen = PanelPositions[OffScreenPlaces + s];
        const auto& from = in != 0 ? offScreen : onScreen;
        const auto& to = in != 0 ? onScreen : offScreen;
        // Empty slots get a slide too: this clears their Done flag, which the loop below reads for
        // all the slides. One left over from an earlier slide would end the new one before its
        // first frame.
        SetPanelSlide(from[0], from[1], to[0], to[1], SlideStepsPerFrame, s);
    }

    if (in != 0)
        DrawString(CommandCells, Layout.CommandTexts, CommandTextRow);
    else
        HideLayers(CommandTextLayer, CommandTextLayers);

    // Only occupied slots step, so with none of them the slide would never end: it ends at once.
    while (anyOccupied())
    {
        bool done = false;
        // The first panel past its target ends the slide for all of them, wherever the others are.
        for (const FPanelSlide& slide : PanelSlides)
            done = done || slide.Done != 0;
        if (done)
            break;
        for (std::size_t s = 0; s < SlotCount; ++s)
            if (occupied(s))
                DrawPartyPanel(s, SlotMember(s));
        // The order is draw, wait, step: the first frame shows the start places, and the position
        // past the target is never drawn, because the loop tests Done before it draws again.
        co_await AwaitMenuFrame(*this);
        for (std::size_t s = 0; s < SlotCount; ++s)
            if (occupied(s))
                StepPanelSlide(s);
    }

    if (in != 0)
    {
        // The slide ends one frame past the places: back on them exactly.
        for (std::size_t s = 0; s < SlotCount; ++s)
        {
            FPanelSlide& slide = PanelSlides[s];
            // DrawPartyPanel adds the accumulators to the start, so the place itself with empty
            // accumulators puts the panel exactly there.
            slide.StartX = PanelPositions[s][0];
            slide.StartY = PanelPositions[s][1];
            slide.AccumulatorX = 0;
            slide.AccumulatorY = 0;
        }
        for (std::size_t s = 0; s < SlotCount; ++s)
            if (occupied(s))
                DrawPartyPanel(s, SlotMember(s));
        PlaySound(PanelSound);
        if (quiet == 0)
            ShowMoneyWindow();
        ShowLayer(PlayTimeWindowLayer);
        ShowLayer(PlayTimeLayer);
    }
    else
    {
        // The panels' layers carry the slot numbers 0 to 2.
        HideLayers(0, static_cast<std::int32_t>(SlotCount));
        if (quiet == 0)
        {
            HideLayer(MoneyWindowLayer);
            HideLayer(MoneyLayer);
        }
    }
    co_await AwaitMenuFrame(*this);
}

void FMainMenu::SetPanelSlide(std::int32_t startX, std::int32_t startY, std::int32_t targetX,
                              std::int32_t targetY, std::int32_t stepsPerFrame, std::size_t slot) noexcept
{
    if (slot >= PanelSlides.size())
        return;
    FPanelSlide& slide = PanelSlides[slot];
    slide.StartX = startX;
    slide.StartY = startY;
    slide.TargetX = targetX;
    slide.TargetY = targetY;
    slide.DecreasingX = targetX < startX ? 1 : 0;
    slide.DecreasingY = targetY < startY ? 1 : 0;
    // The major axis moves a whole pixel a step, the other its share of it.
    const std::int64_t dx = Magnitude(startX, targetX);
    const std::int64_t dy = Magnitude(startY, targetY);
    // Equal distances count as a major X. In this branch dy is above zero, so the division is
    // sound, and StepX comes out below 256, which lets StepPanelSlide tell the major axis by its
    // step of 256.
    if (dx < dy)
    {
        slide.StepX = static_cast<std::int32_t>(dx * 256 / dy);
        slide.StepY = 256;
    }
    else
    {
        // Steps are in 1/256 pixel. From (0, 0) to (-100, 50), StepX is 256 and StepY is 50 * 256
        // / 100 = 128; at 8 steps a frame the panel moves 8 pixels left and 4 down.
        slide.StepX = 256;
        // A slide that goes nowhere has no minor share (and nothing to divide by).
        slide.StepY = dx == 0 ? 0 : static_cast<std::int32_t>(dy * 256 / dx);
    }
    slide.AccumulatorX = 0;
    slide.AccumulatorY = 0;
    slide.StepsPerFrame = stepsPerFrame;
    slide.Done = 0;
}

void FMainMenu::StepPanelSlide(std::size_t slot) noexcept
{
    if (slot >= PanelSlides.size())
        return;
    FPanelSlide& slide = PanelSlides[slot];
    const auto move = [](std::int32_t accumulator, std::int32_t step, bool decreasing)
    {
        // Unsigned arithmetic wraps where signed overflow would be undefined.
        const auto a = static_cast<std::uint32_t>(accumulator);
        const auto s = static_cast<std::uint32_t>(step);
        return static_cast<std::int32_t>(decreasing ? a - s : a + s);
    };
    for (std::int32_t k = 0; k < slide.StepsPerFrame; ++k)
    {
        slide.AccumulatorX = move(slide.AccumulatorX, slide.StepX, slide.DecreasingX != 0);
        slide.AccumulatorY = move(slide.AccumulatorY, slide.StepY, slide.DecreasingY != 0);
    }
    // Only the major axis is tested for the end; the minor one follows in proportion.
    const bool majorX = slide.StepX == 256;
    const std::int32_t position = majorX ? Add32(slide.StartX, slide.AccumulatorX / 256)
                                         : Add32(slide.StartY, slide.AccumulatorY / 256);
    // The test is strict, so landing on the target is not yet the end. At 8 pixels a frame, a
    // distance of 96 is reached after 12 steps of the slide and Done is set by the 13th, at 104. A
    // slide of no length is done after its first, 8 pixels to the right.
    const std::int32_t target = majorX ? slide.TargetX : slide.TargetY;
    const bool decreasing = (majorX ? slide.DecreasingX : slide.DecreasingY) != 0;
    // Done once past the target: the panel stops one frame beyond it.
    if (decreasing ? position < target : position > target)
        slide.Done = 1;
}

void FMainMenu::DrawPartyPanel(std::size_t slot, std::uint8_t member)
{
    if (slot >= PartyPanels.size())
        return;
    const FPanelSlide& slide = PanelSlides[slot];
    FPartyPanel& panel = PartyPanels[slot];
    // Division truncates toward zero, so both directions round alike: 384 gives 1 pixel and -384
    // gives -1.
    const std::int32_t x = Add32(slide.StartX, slide.AccumulatorX / 256);
    const std::int32_t y = Add32(slide.StartY, slide.AccumulatorY / 256);
    const FMainMenuLayout& layout = Layout;

    panel.Frame.clear();
    if (MenuData != nullptr)
        MenuData->Sheet.DrawFrame(PanelFrameFirst + static_cast<std::int32_t>(slot), x, y, Scale,
                                  panel.Frame);

    // The name strip: the member's name as the text image holds it at the slot's strip position.
    FGpuPacket& name = panel.NameQuad;
    name.Code = NameQuadCode;
    name.Texpage = NameTexpage;
    // The name texts lie in two bit pairs of the image: an even member number selects the palette
    // for pair 0, an odd one 0x7441 for pair 1.
    name.Clut = static_cast<std::uint16_t>(NamePalette + (member & 1u));
    const std::int32_t nameX = Add32(x, layout.PanelNameOffset[0]);
    const std::int32_t nameY = Add32(y, layout.PanelNameOffset[1]);
    SetScreenRect(name, nameX, nameY, NameWidth, NameHeight);
    SetPacketColour(name, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
    // The strip's x is in 16-bit VRAM units of four texels each, while texture coordinates count
    // texels, hence the factor 4.
    FMenuQuad::SetUvRect(name,
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(layout.NameStripX[slot]) * 4u),
                         layout.NameStripY[slot], NameWidth, NameHeight);

    panel.Decorations.clear();
    if (MenuData != nullptr)
        for (std::size_t k = 0; k < layout.PanelFrames.size(); ++k)
        {
            const std::int32_t frame = layout.PanelFrames[k];
            if ((frame & NoFrame) == NoFrame)
                continue;
            MenuData->Sheet.DrawFrame(frame, Add32(x, layout.PanelFrameX[k]), Add32(y, layout.PanelFrameY[k]),
                                      Scale, panel.Decorations);
        }

    // The numbers: first digit and count of the nine, and whether they are packed to the left.
    struct FNumber
    {
        std::uint32_t Value;
        std::int32_t First;
        std::int32_t Count;
        bool Packed;
    };
    const FGameRecord* record = Services.GameState;
    // First and Count add up to nine in each entry, so a number takes the last digits of the nine.
    // The order of the entries must match PanelNumbers in the layout and NumberIds.
    const std::array<FNumber, 6> numbers{{
        {CharacterWord(record, member, 0), 6, 3, false},
        {CharacterWord(record, member, 1), 6, 3, true},
        {CharacterWord(record, member, 2), 7, 2, false},
        {CharacterWord(record, member, 3), 7, 2, true},
        {CharacterField(record, member, 68, 4), 2, 7, false},
        {CharacterField(record, member, 98, 1), 6, 3, false},
    }};
    for (std::size_t k = 0; k < numbers.size(); ++k)
    {
        const FNumber& number = numbers[k];
        DrawNumber(panel.Numbers[k], number.Value, number.First, number.Count,
                   Add32(x, layout.PanelNumbers[k][0]), Add32(y, layout.PanelNumbers[k][1]), number.Packed);
    }

    // Shown only now that the packets are complete; SubmitPartyPanels skips the slot until then.
    ShowLayer(slot);
}

void FMainMenu::SubmitPartyPanels()
{
    for (std::size_t s = 0; s < PartyPanels.size(); ++s)
    {
        if (!IsLayerShown(s))
            continue;
        FPartyPanel& panel = PartyPanels[s];
        // The ids follow the member, not the slot, so a member keeps the same ids in another slot.
        const std::uint32_t member = 256u * SlotMember(s);
        GiveIds(panel.Frame, FrameIds + member);
        panel.NameQuad.InterpolationId = NameIds + member;
        GiveIds(panel.Decorations, DecorationIds + member);
        for (std::size_t k = 0; k < panel.Numbers.size(); ++k)
            GiveIds(panel.Numbers[k], NumberIds[k] + member);

        // Only the first packet of the frame picture is queued, and none when the picture was not
        // drawn.
        if (!panel.Frame.empty())
            AppendPrimitive(MenuGeneralSlot, panel.Frame.front());
        AppendPrimitive(MenuGeneralSlot, panel.NameQuad);
        QueuePrimitives(panel.Decorations);
        for (const std::vector<FGpuPacket>& number : panel.Numbers)
            QueuePrimitives(number);
    }
}

void FMainMenu::ShowMoneyWindow()
{
    OpenWindow(0, MoneyWindowX, MoneyWindowY, MoneyWindowWidth, MoneyWindowHeight, false, false,
               static_cast<std::int32_t>(MenuGeneralSlot), false);
    // Without a game state the window shows the digits of 0. The split must come before the loop
    // below, which reads Digits.
    SplitDigits(Services.GameState != nullptr ? GetGold(Services.GameState->State) : 0u);
    MoneyDigits.clear();
    MoneySign.clear();
    if (MenuData != nullptr)
    {
        // A digit's value is also its picture's frame number, and 255 marks a place left blank.
        // Each place is fixed at 8 pixels, so skipped ones do not shift the rest: the ninth digit
        // stands at 216 + 64 = 280, left of the currency mark at 296.
        for (std::size_t i = 0; i < Digits.size(); ++i)
            if (Digits[i] != 255)
                MenuData->Sheet.DrawFrame(Digits[i], MoneyDigitX + 8 * static_cast<std::int32_t>(i), MoneyY,
                                          Scale, MoneyDigits);
        MenuData->Sheet.DrawFrame(MoneySignFrame, MoneySignX, MoneyY, Scale, MoneySign);
    }
    ShowLayer(MoneyLayer);
}

} // namespace Varnoth
