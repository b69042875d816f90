// The number pop-ups (with their panel and digit bursts) and the target markers.

#include "core/battleshow/NumberPopups.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/FixedAngle.h"
#include "core/state/GameRandom.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// Runs two groups of tasks in the sprite engine. A number enters through ShowNumber, directly or
// from a performance record, takes a free pop-up and is laid out as glyph parts once, after which
// its ticks only change position, colour and state. Those ticks also drive the panel, since
// UpdatePanel is called from them: a changed total redraws the panel and starts a burst. Pop-ups
// and bursts draw serials from one counter and share one failed byte. MarkTargets starts and stops
// the markers and the acting pulse, which write their colours straight into the sprites they hold.
constexpr std::uint8_t UntintedBit = 1;
constexpr std::uint8_t SemiTransparentBit = 2;
constexpr std::uint8_t NoKind = FPerformanceRecord::NotInUse;
constexpr std::int16_t ShownValue = -1; // 0xFFFF: the slot's number is on screen already

// A pop-up's sideways drift per tick while it rises (12 whole units, in 16.16).
constexpr std::int32_t PopupDrift = 12 * 65536;
// The counter must fall below 0 to leave a state, so a start value of 8 gives 9 drifting ticks: 9
// x 12 = 108 units sideways in total. The hold of 16 lasts 17 ticks in the same way.
constexpr std::int32_t PopupDriftTicks = 8;
constexpr std::int32_t PopupHoldTicks = 16;
constexpr std::int32_t PopupFadeTicks = 16;
constexpr std::int32_t Kind4FadeTicks = 64;
constexpr std::int16_t PopupRowY = -16;
constexpr std::int16_t PanelRowY = -8;
constexpr std::int32_t SymbolPitch = 10;
constexpr std::int32_t LabelGap = 32;

// A burst ends when its counter reaches 0, so it gets exactly 32 ticks. Its scale then stands at
// 8192 + 32 x 816 = 34304, a little over four times the start, and a channel that began at 128 has
// lost 32 x 4 and is just black. Changing the tick count alone would break that match.
constexpr std::int32_t DigitBurstTicks = 32;
constexpr std::int32_t DigitBurstGrowth = 816;
constexpr std::array<std::int16_t, 4> DigitBurstSpins{16, 8, 6, -8};

constexpr std::int32_t MarkerRise = 32;
constexpr std::int16_t MarkerSpinStep = 16;
constexpr std::int32_t PulseAngleStep = 64;

constexpr std::array<std::int32_t, 3> UnitScales{PopupUnitScale, PopupUnitScale, PopupUnitScale};

// The colour of a panel kind, as the panel and its digit bursts show it.
FPopupColour PanelKindColour(std::uint8_t kind, std::uint8_t code) noexcept
{
    // Kinds not listed fall back to grey, so a new kind shows a neutral total until it gets a case
    // here. ShowNumber keeps its own colours by kind, and the two must be changed together to stay
    // alike.
    switch (kind)
    {
    case 2:
        return {0, 128, 0, code};
    case 3:
        return {128, 0, 128, code};
    case 11:
        return {0, 0, 128, code};
    default:
        return {128, 128, 128, code};
    }
}

std::uint8_t LessClamped(std::uint8_t value, std::uint8_t step) noexcept
{
    // Without the clamp a byte would wrap: 4 less 8 would give 252 and a nearly black channel
    // would flash bright.
    return value < step ? std::uint8_t{0} : static_cast<std::uint8_t>(value - step);
}

// The brightness of a pulse for a sine value: 128 to 255.
std::uint8_t PulseLevel(std::int32_t sine) noexcept
{
    // The peak needs its own case: 4096 >> 6 is 64, and 192 + 64 = 256 would wrap to 0, a black
    // frame at the brightest point. One below the peak, 4095 >> 6 is 63 and gives 255 by the
    // formula; -4096 gives 128.
    if (sine == 4096)
        return 255;
    return static_cast<std::uint8_t>(192 + ShiftRightArithmetic(sine, 6));
}

void Untint(FSprite& sprite) noexcept
{
    // Clearing the bit is what lets the sprite's red, green and blue show, so this has to come
    // before a pulse can be seen.
    sprite.PrimitiveCode = static_cast<std::uint8_t>(sprite.PrimitiveCode & ~UntintedBit);
}

void Retint(FSprite& sprite) noexcept
{
    // Sets the bit again, so whatever level the pulse left in the colour bytes no longer matters.
    sprite.PrimitiveCode = static_cast<std::uint8_t>(sprite.PrimitiveCode | UntintedBit);
}

} // namespace

// Digits are taken from the low end and then copied back in reverse. For -205 the remainders 5, 0,
// 2 become the frames 159, 116, 114, 119 with a count of 4.
FNumberSymbols DigitsOf(std::int32_t value) noexcept
{
    FNumberSymbols symbols;
    std::uint32_t magnitude = 0;
    if (value < 0)
    {
        symbols.Frames[0] = PopupFrame::Minus;
        symbols.Count = 1;
        // Negating in unsigned arithmetic keeps the lowest 32-bit value defined, where a signed
        // negation would overflow. The modulo leaves at most six digits, which with the sign fill
        // the seven frames.
        magnitude = (0u - static_cast<std::uint32_t>(value)) % 1000000u;
    }
    else
    {
        magnitude = static_cast<std::uint32_t>(value) % (value < 65536 ? 1000000u : 10000000u);
    }
    std::array<std::int16_t, 7> reversed{};
    std::size_t digits = 0;
    // The body runs once even for a magnitude of 0, so a zero shows as one digit and not as an
    // empty row.
    do
    {
        reversed[digits++] = static_cast<std::int16_t>(PopupFrame::FirstDigit + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 && digits < reversed.size());
    while (digits > 0)
        symbols.Frames[static_cast<std::size_t>(symbols.Count++)] = reversed[--digits];
    return symbols;
}

// --- The pop-up tasks --------------------------------------------------------------------------------------

void FNumberPopup::Tick()
{
    // The panel's own tick is empty, so a new total appears only while some pop-up is ticking.
    // With several pop-ups, the first to tick does the work and the others find the value already
    // recorded.
    if (Owner != nullptr)
        Owner->UpdatePanel();
    switch (State)
    {
    case 0:
        X = Add32(X, Mirrored != 0 ? PopupDrift : -PopupDrift);
        Counter = Sub32(Counter, 1);
        if (Counter < 0)
        {
            State = 1;
            Counter = PopupHoldTicks;
        }
        break;
    case 1:
        Counter = Sub32(Counter, 1);
        if (Counter < 0)
        {
            // Turns the code 0x2D into 0x2E. The untinted bit has to go, or darkening the colour
            // bytes would not show as a fade.
            Colour.Code = static_cast<std::uint8_t>((Colour.Code & ~UntintedBit) | SemiTransparentBit);
            State = 2;
            Counter = PopupFadeTicks;
        }
        break;
    case 2:
        Colour.Red = LessClamped(Colour.Red, 8);
        Colour.Green = Colour.Blue = LessClamped(Colour.Red, 8);
        Counter = Sub32(Counter, 1);
        if (Counter < 0 || (Colour.Red == 0 && Colour.Green == 0 && Colour.Blue == 0))
            End();
        break;
    case 3:
        // These subtractions are not clamped and rely on the start value of 128: after 64 ticks
        // the channels are 0, and the tick after that ends the pop-up in the same call. A larger
        // step or a longer count would wrap the bytes to bright values.
        Colour.Red = static_cast<std::uint8_t>(Colour.Red - 2);
        Colour.Green = static_cast<std::uint8_t>(Colour.Green - 2);
        Colour.Blue = static_cast<std::uint8_t>(Colour.Blue - 2);
        Counter = Sub32(Counter, 1);
        if (Counter < 0)
            End();
        break;
    default:
        break;
    }
}

void FNumberPopup::Release()
{
    // The engine has taken the entry out already.
    Active = 0;
}

void FNumberPopup::End()
{
    // Active at 0 is what frees the slot for ShowNumber's search. Reset calls this on idle pop-ups
    // too, so it must stay harmless when repeated.
    Active = 0;
    if (Owner != nullptr)
        Owner->Engine->RemoveTask(*this);
}

void FNumberDigitTask::Tick()
{
    Angles[2] = Add16(Angles[2], SpinSpeed);
    for (std::int32_t& scale : Scales)
        scale = Add32(scale, DigitBurstGrowth);
    Colour.Red = LessClamped(Colour.Red, 4);
    Colour.Green = LessClamped(Colour.Green, 4);
    Colour.Blue = LessClamped(Colour.Blue, 4);
    Counter = Sub32(Counter, 1);
    if (Counter <= 0)
        End();
}

void FNumberDigitTask::Release()
{
    Active = 0;
}

void FNumberDigitTask::End()
{
    Active = 0;
    if (Owner != nullptr)
        Owner->Engine->RemoveTask(*this);
}

void FNumberPanelTask::Release()
{
    // With this cleared, the next ShowNumber adds the panel to the engine again.
    Shown = 0;
}

// --- The pop-ups -------------------------------------------------------------------------------------------

FNumberPopups::FNumberPopups(FSpriteEngine& engine) : Engine(&engine)
{
    // The tasks sit inside this object and point back to it, so its address must not change while
    // they are in use; the header deletes copying for that reason as well.
    for (FNumberPopup& popup : Popups)
        popup.Owner = this;
    for (FNumberDigitTask& task : DigitTasks)
        task.Owner = this;
}

FNumberPopups::~FNumberPopups()
{
    // Entries of the engine must never outlive their tasks.
    for (FNumberPopup& popup : Popups)
        Engine->RemoveTask(popup);
    for (FNumberDigitTask& task : DigitTasks)
        Engine->RemoveTask(task);
    Engine->RemoveTask(Panel);
}

std::uint32_t FNumberPopups::NextSerial() noexcept
{
    // Returns the value before the step, so the first serial after a reset is 0, and 0xFFFFFF is
    // followed by 0.
    const std::uint32_t serial = SerialCounter & 0xFFFFFF;
    SerialCounter = (SerialCounter + 1) & 0xFFFFFF;
    return serial;
}

void FNumberPopups::AppendGlyph(std::int32_t frame, std::int32_t x, std::int32_t y,
                                std::vector<FSheetSprite>& parts)
{
    // The failed byte latches: after one failure later glyphs are skipped, but parts appended
    // before it stay in the list. A missing sheet counts as a failure too.
    if (Failed != 0)
        return;
    if (Sheet == nullptr || !Sheet->AppendFrameSprites(frame, Wrap16(x), Wrap16(y), parts))
        Failed = 1;
}

void FNumberPopups::AppendSymbols(const FNumberSymbols& symbols, std::int32_t x, std::int32_t y,
                                  std::vector<FSheetSprite>& parts)
{
    // Three symbols starting at -12 land at -12, -2 and 8.
    for (std::int32_t i = 0; i < symbols.Count; ++i)
        AppendGlyph(symbols.Frames[static_cast<std::size_t>(i)], x + SymbolPitch * i, y, parts);
}

void FNumberPopups::ShowDigits(std::int32_t value, std::int16_t y, std::vector<FSheetSprite>& parts)
{
    // Rows of up to six symbols start at -4 x count; a row of seven keeps the same rule (-28).
    const FNumberSymbols symbols = DigitsOf(value);
    AppendSymbols(symbols, -4 * symbols.Count, y, parts);
}

void FNumberPopups::ShowNumber(FSprite& sprite, std::int32_t value, std::uint8_t kind)
{
    if (Enabled == 0)
        return;
    // The panel joins the engine with the first number shown and stays until RemovePanel, Reset or
    // a release.
    if (Panel.Shown == 0 && PanelOff == 0)
    {
        Panel.Shown = 1;
        Engine->AddTask(Panel, nullptr);
        Panel.X = FNumberPanelTask::HomeX;
        Panel.Y = FNumberPanelTask::HomeY;
        Panel.Parts.clear();
        // A value of -1 makes a total of 0 count as changed, so the fresh panel is drawn at the
        // next pop-up tick.
        LastPanelValue = -1;
    }
    if (ClearedByte != nullptr)
        *ClearedByte = 0;
    // One sprite carries one number at a time. Ending the old one before the search also returns
    // its slot, so a replacement finds room even when the pool was full.
    for (FNumberPopup& shown : Popups)
        if (shown.Active != 0 && shown.Sprite == &sprite)
            shown.End();

    const auto free = std::find_if(Popups.begin(), Popups.end(),
                                   [](const FNumberPopup& popup) { return popup.Active == 0; });
    if (free == Popups.end())
    {
        Failed = 1;
        return;
    }
    // Slots are reused, so the fields left by the previous number are set anew here. The position
    // is a copy: the pop-up does not follow a sprite that moves later. Clearing the parts keeps
    // the room reserved at battle begin.
    FNumberPopup& popup = *free;
    popup.Active = 1;
    popup.Serial = NextSerial();
    popup.Sprite = &sprite;
    popup.State = 0;
    popup.Counter = PopupDriftTicks;
    popup.X = sprite.X;
    popup.Y = sprite.Y;
    popup.Z = sprite.Z;
    popup.Angles = {};
    popup.Scales = UnitScales;
    popup.Colour = {128, 128, 128, 0x2D};
    popup.Parts.clear();
    popup.Mirrored = (sprite.AnimFlags & SpriteAnimFlags::FacingMirrored) != 0 ? 1 : 0;
    Engine->AddTask(popup, nullptr);

    const FNumberSymbols symbols = DigitsOf(value);
    const std::int32_t x = kind == 4 ? 0 : -4 * symbols.Count;
    std::int32_t start = x;
    FPopupColour& colour = popup.Colour;
    // Colours have an effect only with the untinted bit cleared, which takes the code from 0x2D to
    // 0x2C. Kinds that never call this keep the glyphs' own colours.
    const auto tint = [&colour](std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        colour.Red = red;
        colour.Green = green;
        colour.Blue = blue;
        colour.Code = static_cast<std::uint8_t>(colour.Code & ~UntintedBit);
    };
    switch (kind)
    {
    case 1:
        AppendGlyph(PopupFrame::Label1And3, x, PopupRowY, popup.Parts);
        start = x + LabelGap;
        break;
    case 2:
        tint(0, 128, 0);
        break;
    case 3:
        // The label takes the place where the row would begin and the digits move right by the
        // gap. For 57 the count is 2, so the label goes to -8 and the digits to 24 and 34.
        AppendGlyph(PopupFrame::Label1And3, x, PopupRowY, popup.Parts);
        tint(128, 0, 128);
        start = x + LabelGap;
        break;
    case 4:
        // A label alone, fading out from grey.
        AppendGlyph(PopupFrame::Label4, -20, PopupRowY, popup.Parts);
        tint(128, 128, 128);
        colour.Code = static_cast<std::uint8_t>(colour.Code | SemiTransparentBit);
        // Starting in state 3 skips the drift and the hold, and returning here keeps the digits
        // out of the parts.
        popup.State = 3;
        popup.Counter = Kind4FadeTicks;
        return;
    case 5:
        tint(128, 0, 0);
        break;
    case 10:
        // The label is in row 0 while the digits stay in row -16, so both can begin at the same x
        // without a gap.
        AppendGlyph(PopupFrame::Label10, x, 0, popup.Parts);
        break;
    case 11:
        AppendGlyph(PopupFrame::Label11, x, 0, popup.Parts);
        tint(0, 0, 128);
        break;
    default:
        break;
    }
    AppendSymbols(symbols, start, PopupRowY, popup.Parts);
}

void FNumberPopups::ShowSlot(FPerformanceRecord& record, std::size_t slot, FSprite& sprite)
{
    std::int32_t number = 0;
    // Wide numbers are cut to 16 bits before they are shown: 70000 becomes 70000 - 65536 = 4464.
    if (record.Wide != 0)
    {
        // The second set: the low 16 bits of the 32-bit fields.
        PanelValue = Wrap16(record.Total32[slot]);
        PanelKind = record.Total32Kind[slot];
        number = Wrap16(record.Amount32[slot]);
    }
    else
    {
        PanelValue = record.Total16[slot];
        PanelKind = record.Total16Kind[slot];
        number = record.Amount16[slot];
    }
    ShowNumber(sprite, number, record.ResultKind[slot]);
    // The 16-bit field is the shown mark in wide mode as well, because the callers test only that
    // field. The slot is used up even when ShowNumber returned early, so the number is not tried
    // again.
    record.Amount16[slot] = ShownValue;
}

void FNumberPopups::ShowRecordNumbers(FPerformanceRecord& record, const std::array<FSprite*, 11>& actors,
                                      const FSprite* currentActor)
{
    // From the first slot of kind 7 onwards, that slot included, the current actor's sprite is
    // passed over; slots before it are not affected. The flag is set ahead of the null test, so an
    // empty slot of kind 7 counts too.
    bool pastKind7 = false;
    for (std::size_t slot = 0; slot < actors.size(); ++slot)
    {
        const std::uint8_t kind = record.ResultKind[slot];
        if (kind == 7)
            pastKind7 = true;
        FSprite* actor = actors[slot];
        if (actor == nullptr || (pastKind7 && actor == currentActor) || kind == NoKind ||
            record.Amount16[slot] == ShownValue)
            continue;
        // With several slots shown in one call, the panel value and kind are left at those of the
        // last one.
        ShowSlot(record, slot, *actor);
    }
}

void FNumberPopups::ShowSlotNumber(FPerformanceRecord& record, std::int32_t slot, FSprite* sprite)
{
    // The range test must come before the cast, since a negative slot would turn into a huge
    // index.
    if (slot < 0 || slot >= static_cast<std::int32_t>(BattleSlotCount) || sprite == nullptr)
        return;
    const auto index = static_cast<std::size_t>(slot);
    if (record.ResultKind[index] == NoKind || record.Amount16[index] == ShownValue)
        return;
    ShowSlot(record, index, *sprite);
}

void FNumberPopups::UpdatePanel()
{
    // Only the value is compared, so a new kind with an unchanged total leaves the panel's colour
    // as it was.
    if (Panel.Shown == 0 || PanelOff != 0 || PanelValue == LastPanelValue)
        return;
    // Recorded before the search, so a full pool does not lead to a new attempt at each tick. The
    // panel below is still redrawn without its burst.
    LastPanelValue = PanelValue;

    const auto free = std::find_if(DigitTasks.begin(), DigitTasks.end(),
                                   [](const FNumberDigitTask& task) { return task.Active == 0; });
    if (free == DigitTasks.end())
    {
        Failed = 1;
    }
    else
    {
        FNumberDigitTask& burst = *free;
        burst.Active = 1;
        burst.Serial = NextSerial();
        Engine->AddTask(burst, nullptr);
        // Two bits of the draw pick one of the four spins. The seed advances only when a burst
        // starts, so changing when bursts start shifts later draws from the same seed. Without a
        // seed the first spin is used.
        const std::uint32_t draw = Seed != nullptr ? (AdvanceRandomSeed(*Seed) >> 16) & 3 : 0;
        burst.SpinSpeed = DigitBurstSpins[draw];
        burst.Counter = DigitBurstTicks;
        burst.Colour = PanelKindColour(PanelKind, 0x2E);
        burst.Scales = UnitScales;
        burst.Angles = {};
        burst.Parts.clear();
        ShowDigits(PanelValue, PanelRowY, burst.Parts);
        // Only the burst's copies shrink by one; the panel's parts, built separately below, keep
        // their size. The bytes must be at least 1 here, as 0 would wrap to 255.
        for (FSheetSprite& part : burst.Parts)
        {
            part.Width = static_cast<std::uint8_t>(part.Width - 1);
            part.Height = static_cast<std::uint8_t>(part.Height - 1);
        }
    }

    Panel.Scales = UnitScales;
    Panel.Angles = {};
    Panel.Colour = PanelKindColour(PanelKind, 0x2C);
    Panel.Parts.clear();
    ShowDigits(PanelValue, PanelRowY, Panel.Parts);
}

std::int32_t FNumberPopups::ActiveTasks() const noexcept
{
    // The panel stays in the engine between numbers, so counting it would keep the result from
    // reaching 0 after the pop-ups and bursts have ended.
    return Panel.Shown != 0 ? Sub32(Engine->ActiveEntries, 1) : Engine->ActiveEntries;
}

void FNumberPopups::RemovePanel()
{
    if (Panel.Shown == 0)
        return;
    // PanelOff is left alone, so the next number brings the panel back unless that byte is set.
    Panel.Shown = 0;
    Engine->RemoveTask(Panel);
}

void FNumberPopups::ReserveParts()
{
    // Clearing a vector keeps its capacity, so a list of up to 16 parts is later filled without an
    // allocation during the show.
    for (FNumberPopup& popup : Popups)
        popup.Parts.reserve(NumberPartRoom);
    for (FNumberDigitTask& task : DigitTasks)
        task.Parts.reserve(NumberPartRoom);
    Panel.Parts.reserve(NumberPartRoom);
}

void FNumberPopups::Reset()
{
    for (FNumberPopup& popup : Popups)
        popup.End();
    for (FNumberDigitTask& task : DigitTasks)
        task.End();
    RemovePanel();
    // A panel the engine let go of without telling it.
    Engine->RemoveTask(Panel);
    // Numbers stay off until this byte is set from outside. The seed, the sheet and the cleared
    // byte's pointer are kept across the reset.
    Enabled = 0;
    PanelValue = 0;
    PanelKind = 0;
    PanelOff = 0;
    LastPanelValue = 0;
    Failed = 0;
    SerialCounter = 0;
}

// --- The target markers ------------------------------------------------------------------------------------

void FTargetMarker::Tick()
{
    FSprite* sprite = Sprite.Get();
    // Once the sprite is gone the marker keeps its last position and phase, and stays active until
    // it is released.
    if (sprite == nullptr || Owner == nullptr)
        return;
    X = FixedIntegerPart(sprite->X);
    // A sprite at height 100 with a half size of 24 puts the marker at 100 - 24 - 32 = 44.
    Y = Sub32(Sub32(FixedIntegerPart(sprite->Y), HeightOffset), MarkerRise);
    Z = FixedIntegerPart(sprite->Z);
    // The phase moves before the sine is taken, so the first level comes from one step and not
    // from angle 0; the acting pulse below does it the other way round.
    Phase = Add32(Phase, 1);
    const std::uint8_t level = PulseLevel(SinFixed(Mul32(Phase, PulseAngleStep)));
    sprite->Red = sprite->Green = sprite->Blue = level;
    Owner->Engine->ApplyColour(*sprite);
    Spin = Add16(Spin, MarkerSpinStep);
}

void FTargetMarker::Release()
{
    Active = 0;
    FSprite* sprite = Sprite.Get();
    if (sprite == nullptr)
        return;
    Retint(*sprite);
    if (Owner != nullptr)
        Owner->Engine->ApplyColour(*sprite);
}

void FActingPulse::Tick()
{
    FSprite* sprite = Sprite.Get();
    if (sprite == nullptr || Owner == nullptr)
        return;
    const std::int32_t angle = Mul32(Phase, PulseAngleStep);
    // Red follows the sine while green and blue follow the cosine, a quarter turn apart, so the
    // sprite shifts in hue and not just in brightness.
    sprite->Red = PulseLevel(SinFixed(angle));
    sprite->Green = sprite->Blue = PulseLevel(CosFixed(angle));
    Owner->Engine->ApplyColour(*sprite);
    Phase = Add32(Phase, 1);
}

void FActingPulse::Release()
{
    Active = 0;
    if (FSprite* sprite = Sprite.Get())
        Retint(*sprite);
    // MarkTargets calls this while the engine still holds the task, so the entry is taken out
    // here; the test covers a call made after it has gone.
    if (Owner != nullptr && Owner->Engine->HasTask(*this))
        Owner->Engine->RemoveTask(*this);
}

FTargetMarkers::FTargetMarkers(FSpriteEngine& engine) : Engine(&engine)
{
    for (FTargetMarker& marker : Markers)
        marker.Owner = this;
    Pulse.Owner = this;
}

FTargetMarkers::~FTargetMarkers()
{
    for (FTargetMarker& marker : Markers)
        Engine->RemoveTask(marker);
    Engine->RemoveTask(Pulse);
}

void FTargetMarkers::MarkTargets(std::uint16_t mask, std::int32_t actingSlot,
                                 const std::array<FSprite*, 11>& actors)
{
    Mask = mask;
    if (mask != 0)
    {
        // A change of acting slot ends the old pulse first, which clears Active and lets the block
        // below start on the new sprite. The same slot leaves the running pulse and its phase
        // untouched.
        if (Pulse.Active != 0 && Pulse.Slot != actingSlot)
            Pulse.Release();
        // A slot outside 0-10 or without a sprite gives no pulse, but the targets are still
        // marked.
        FSprite* acting = actingSlot >= 0 && actingSlot < static_cast<std::int32_t>(actors.size())
                              ? actors[static_cast<std::size_t>(actingSlot)]
                              : nullptr;
        if (acting != nullptr && Pulse.Active == 0)
        {
            Pulse.Phase = 0;
            Pulse.Active = 1;
            Pulse.Sprite = acting;
            Pulse.Slot = static_cast<std::uint8_t>(actingSlot);
            // In the engine's tick order, but never among the tasks the engine waits for.
            Engine->AddTask(Pulse, acting);
            Engine->DeactivateTask(Pulse);
            Untint(*acting);
        }
    }
    else if (Pulse.Active != 0)
    {
        Pulse.Release();
    }

    // Only differences from the current state act, so repeating a mask does not restart the
    // markers. A mask of 0x0005 marks slots 0 and 2; bits above 10 have no marker.
    for (std::size_t i = 0; i < Markers.size(); ++i)
    {
        FTargetMarker& marker = Markers[i];
        FSprite* sprite = actors[i];
        const bool marked = ((mask >> i) & 1u) != 0;
        if (marked && sprite != nullptr && marker.Active == 0)
        {
            marker.X = marker.Y = marker.Z = 0;
            marker.Spin = 0;
            marker.Phase = 0;
            marker.Active = 1;
            SerialCounter += 1;
            marker.Serial = SerialCounter;
            marker.Sprite = sprite;
            // Read once when the marker starts, so a later change of the sprite's half size does
            // not move the marker. It must be set before the tick below uses it.
            marker.HeightOffset = sprite->HalfSize;
            Engine->AddTask(marker, sprite);
            Engine->DeactivateTask(marker);
            Untint(*sprite);
            Engine->ApplyColour(*sprite);
            // Ticking at once gives the marker its real position and first brightness before
            // anything can draw it at 0, 0, 0.
            marker.Tick();
        }
        else if (!marked && marker.Active != 0)
        {
            // Also for a slot whose sprite has left it: the marker still tints the sprite it took.
            Engine->RemoveTask(marker);
            marker.Release();
        }
    }
}

void FTargetMarkers::Reset()
{
    // The engine drops its entries at battle begin without telling the tasks; any still held go too.
    for (FTargetMarker& marker : Markers)
    {
        Engine->RemoveTask(marker);
        // The fields are cleared directly and not through Release, so the sprites' tint bits are
        // not touched here. Spin, phase and height offset can keep old values, since MarkTargets
        // sets them when it takes a marker.
        marker.Active = 0;
        marker.Sprite.Reset();
        marker.Serial = 0;
        marker.X = marker.Y = marker.Z = 0;
    }
    Engine->RemoveTask(Pulse);
    Pulse.Active = 0;
    Pulse.Sprite.Reset();
    Pulse.Slot = 0;
    Mask = 0;
    SerialCounter = 0;
}

const FTargetMarker* FTargetMarkers::MarkerOfTask(const ISpriteTask* task) const noexcept
{
    // Compares addresses, so a null task or the acting pulse matches nothing, and a marker that
    // has been released is not reported even if its task is passed in.
    for (const FTargetMarker& marker : Markers)
        if (task == &marker && marker.Active != 0)
            return &marker;
    return nullptr;
}

// --- Links -------------------------------------------------------------------------------------------------

std::array<FSprite*, 11> LiveSprites(const std::array<FSpriteHandle, 11>& slots) noexcept
{
    // The plain pointers hold only for the moment of the call, so fetch them anew for each use and
    // keep the handles across ticks.
    std::array<FSprite*, 11> sprites{};
    for (std::size_t i = 0; i < slots.size(); ++i)
        sprites[i] = slots[i].Get();
    return sprites;
}

} // namespace Varnoth
