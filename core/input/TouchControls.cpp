/*
 * Turns fingers on the screen into console pad bits, pad samples and overlay items. Touch events
 * maintain the list of fingers, and the pressed bits are worked out anew from that list whenever
 * they are asked for. Two stored bit sets link events to samples: latched bits carry a press that
 * moved or ended before the next ReadPad, and suppressed bits hold back a button that finished a
 * command chord. ApplyTouchInput has to run after the touch event, because it compares the earlier
 * bits with the current ones. The movement control must stay first in the list, as the methods
 * look for it there.
 */
#include "core/input/TouchControls.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Varnoth
{
namespace
{

// Bits 4 to 7, from UpBit to LeftBit: 0x10 + 0x20 + 0x40 + 0x80.
constexpr std::uint16_t DirectionBits = 0x00F0;
constexpr int UpBit = 4;
constexpr int RightBit = 5;
constexpr int DownBit = 6;
constexpr int LeftBit = 7;

// A finger counts on a control up to this many radii from its centre.
constexpr float ReachRadii = 1.25f;
// Within this fraction of the movement control's radius a finger presses no direction.
constexpr float DeadZone = 0.2f;

// Indexed by pad bit, so the order must not change.
constexpr std::string_view PadKeyNames[16] = {
    "Gamepad_Special_Left",    "Gamepad_LeftThumbstick",   "Gamepad_RightThumbstick",
    "Gamepad_Special_Right",   "Gamepad_DPad_Up",          "Gamepad_DPad_Right",
    "Gamepad_DPad_Down",       "Gamepad_DPad_Left",        "Gamepad_LeftTrigger",
    "Gamepad_RightTrigger",    "Gamepad_LeftShoulder",     "Gamepad_RightShoulder",
    "Gamepad_FaceButton_Top",  "Gamepad_FaceButton_Right", "Gamepad_FaceButton_Bottom",
    "Gamepad_FaceButton_Left",
};

// Same clockwise order as bits 4 to 7, because GetKeyName indexes it with the bit minus UpBit: bit
// 6 gives entry 2, Down.
constexpr std::string_view StickKeyNames[4] = {
    "Gamepad_LeftStick_Up",
    "Gamepad_LeftStick_Right",
    "Gamepad_LeftStick_Down",
    "Gamepad_LeftStick_Left",
};

struct FLayoutEntry
{
    std::uint8_t Bit;
    bool FromRight; // x counts from the right edge (a - x)
    float X;
    float Y;
    float Radius;
};

// Neighbouring face buttons stand 0.17 apart while each reaches 1.25 x 0.075 = 0.094, so their
// reaches overlap and GetTouchBits has to pick the nearest.
constexpr FLayoutEntry ButtonLayout[] = {
    {12, true, 0.24f, 0.58f, 0.075f}, // Triangle
    {13, true, 0.12f, 0.7f, 0.075f},  // Circle
    {14, true, 0.24f, 0.82f, 0.075f}, // Cross
    {15, true, 0.36f, 0.7f, 0.075f},  // Square
    {8, false, 0.1f, 0.09f, 0.065f},  // L2
    {10, false, 0.1f, 0.26f, 0.065f}, // L1
    {9, true, 0.1f, 0.09f, 0.065f},   // R2
    {11, true, 0.1f, 0.26f, 0.065f},  // R1
    {0, false, 0.3f, 0.09f, 0.05f},   // Select
    {3, true, 0.3f, 0.09f, 0.05f},    // Start
};

// Expects 0 to 15: the cast cuts 16 to 31 down to 0, and a shift by 32 or more is undefined.
std::uint16_t BitOf(int bit)
{
    return static_cast<std::uint16_t>(1u << bit);
}

bool IsMovementKind(ETouchControlKind kind)
{
    return kind == ETouchControlKind::DPad || kind == ETouchControlKind::Stick;
}

// The touch's offset from the control's centre in units of its radius, cut to length 1; (0, 0) when the
// position is not a finite number.
std::array<float, 2> UnitOffset(const FTouch& touch, const FTouchControl& control)
{
    float nx = (touch.X - control.X) / control.Radius;
    float ny = (touch.Y - control.Y) / control.Radius;
    // NaN must stop here: ReadPad hands the result to StickByte, where casting NaN to a byte is
    // undefined.
    if (!std::isfinite(nx) || !std::isfinite(ny))
        return {0.0f, 0.0f};
    const float length = std::hypot(nx, ny);
    if (length > 1.0f)
    {
        nx /= length;
        ny /= length;
    }
    return {nx, ny};
}

// Maps -1..1 to a byte centred on 128: -1 gives 0, 0.5 gives 192, and 1 gives 256, which the clamp
// lowers to 255.
std::uint8_t StickByte(float unit)
{
    const float value = std::floor(128.0f + 128.0f * unit);
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

ETouchOverlayKind OverlayKindOf(const FTouchControl& control)
{
    switch (control.Kind)
    {
    case ETouchControlKind::DPad:
        return ETouchOverlayKind::DPad;
    case ETouchControlKind::Stick:
        return ETouchOverlayKind::Stick;
    case ETouchControlKind::Button:
        break;
    }
    switch (control.Bit)
    {
    case 12:
        return ETouchOverlayKind::Triangle;
    case 13:
        return ETouchOverlayKind::Circle;
    case 14:
        return ETouchOverlayKind::Cross;
    case 15:
        return ETouchOverlayKind::Square;
    case 10:
        return ETouchOverlayKind::L1;
    case 8:
        return ETouchOverlayKind::L2;
    case 11:
        return ETouchOverlayKind::R1;
    case 9:
        return ETouchOverlayKind::R2;
    case 0:
        return ETouchOverlayKind::Select;
    // Of the bits in ButtonLayout, only 3 (Start) gets here.
    default:
        return ETouchOverlayKind::Start;
    }
}

} // namespace

// Positions are in viewport heights, so aspect is the x of the right edge: at 1.78, Circle lands
// at 1.78 - 0.12 = 1.66. Any mode other than TouchMovementStick gives a d-pad.
FTouchControls::FTouchControls(float aspect, std::uint8_t movementMode)
{
    Controls.reserve(1 + std::size(ButtonLayout));
    Controls.push_back(
        {movementMode == TouchMovementStick ? ETouchControlKind::Stick : ETouchControlKind::DPad,
         static_cast<std::uint8_t>(UpBit), 0.24f, 0.7f, 0.17f});
    for (const FLayoutEntry& entry : ButtonLayout)
        Controls.push_back({ETouchControlKind::Button, entry.Bit,
                            entry.FromRight ? aspect - entry.X : entry.X, entry.Y, entry.Radius});
}

// A finger that began on the movement control keeps steering however far it slides, and never
// presses a button. Any other finger may slide from button to button, but presses only one at a
// time.
std::uint16_t FTouchControls::GetTouchBits(const FTouch& touch) const
{
    if (touch.OnStick && !Controls.empty())
    {
        const FTouchControl& m = Controls.front();
        const float dx = touch.X - m.X;
        const float dy = touch.Y - m.Y;
        const float length = std::hypot(dx, dy);
        // Also false for a position that is not a number: no direction then.
        if (!(length > DeadZone * m.Radius))
            return 0;
        // The d-pad presses a direction lying within 60 degrees of the finger, so two are down
        // around each diagonal. The stick compares each axis with the fixed dead zone instead. For
        // an offset of (0.1, 0.04) on radius 0.17 the length is 0.108: the d-pad needs 0.054 and
        // gives Right, while the stick needs 0.034 and gives Right and Down.
        const float hi = m.Kind == ETouchControlKind::Stick ? DeadZone * m.Radius : 0.5f * length;
        const float lo = -hi;
        std::uint16_t bits = 0;
        if (dx > hi)
            bits |= BitOf(RightBit);
        if (dx < lo)
            bits |= BitOf(LeftBit);
        if (dy > hi)
            bits |= BitOf(DownBit);
        if (dy < lo)
            bits |= BitOf(UpBit);
        return bits;
    }
    const FTouchControl* nearest = nullptr;
    float nearestRatio = 0.0f;
    for (const FTouchControl& control : Controls)
    {
        if (control.Kind != ETouchControlKind::Button)
            continue;
        const float ratio = std::hypot(touch.X - control.X, touch.Y - control.Y) / control.Radius;
        // Negated so that a NaN ratio is skipped too.
        if (!(ratio <= ReachRadii))
            continue;
        // On an exact tie the control later in the list wins.
        if (!nearest || ratio <= nearestRatio)
        {
            nearest = &control;
            nearestRatio = ratio;
        }
    }
    return nearest && nearest->Bit < 16 ? BitOf(nearest->Bit) : std::uint16_t{0};
}

// Suppressed bits are included: ReadPad takes them out itself, and the event methods need them to
// see which suppressed buttons are still down.
std::uint16_t FTouchControls::GetPadBits() const
{
    std::uint16_t bits = 0;
    for (const FTouch& touch : Touches)
        bits |= GetTouchBits(touch);
    return bits;
}

std::uint16_t FTouchControls::GetControlBits(std::size_t control) const
{
    if (control >= Controls.size())
        return 0;
    const FTouchControl& c = Controls[control];
    std::uint16_t bits = 0;
    if (IsMovementKind(c.Kind))
    {
        // Movement touches are measured from the first control, so one elsewhere in the list has
        // nothing to report.
        if (control != 0)
            return 0;
        for (const FTouch& touch : Touches)
            if (touch.OnStick)
                bits |= GetTouchBits(touch) & DirectionBits;
        return bits;
    }
    if (c.Bit >= 16)
        return 0;
    const std::uint16_t own = BitOf(c.Bit);
    for (const FTouch& touch : Touches)
        if (!touch.OnStick && GetTouchBits(touch) == own)
            return own;
    return 0;
}

std::string_view FTouchControls::GetKeyName(int bit) const
{
    if (bit < 0 || bit > 15)
        return {};
    // In stick mode the directions go by stick keys, so their bindings are looked up apart from
    // those of the d-pad keys.
    if (bit >= UpBit && bit <= LeftBit && !Controls.empty() &&
        Controls.front().Kind == ETouchControlKind::Stick)
        return StickKeyNames[bit - UpBit];
    return PadKeyNames[bit];
}

std::optional<std::array<float, 2>> FTouchControls::GetStickOffset() const
{
    if (Controls.empty() || Controls.front().Kind != ETouchControlKind::Stick)
        return std::nullopt;
    for (const FTouch& touch : Touches)
        if (touch.OnStick)
            return UnitOffset(touch, Controls.front());
    return std::nullopt;
}

bool FTouchControls::OnTouchStarted(std::uint64_t id, float x, float y)
{
    // A start for a finger already down replaces it; what it pressed still reaches the next sample.
    const auto same = [id](const FTouch& touch) { return touch.Id == id; };
    for (const FTouch& touch : Touches)
        if (same(touch))
            LatchedBits |= static_cast<std::uint16_t>(GetTouchBits(touch) & ~SuppressedBits);
    std::erase_if(Touches, same);
    // Suppression lasts only while the button stays pressed. This runs before the new touch is
    // added, so a fresh press of the same button counts again.
    if (SuppressedBits != 0)
        SuppressedBits &= GetPadBits();

    FTouch touch{id, x, y, false};
    if (!Controls.empty())
    {
        const FTouchControl& m = Controls.front();
        // Decided once per touch, as OnTouchMoved leaves it alone. Where the movement control and
        // a button are both in reach, the movement control wins.
        touch.OnStick = std::hypot(x - m.X, y - m.Y) <= ReachRadii * m.Radius;
    }
    Touches.push_back(touch);
    // True also for a finger resting in the dead zone, which presses nothing yet.
    return touch.OnStick || GetTouchBits(touch) != 0;
}

void FTouchControls::OnTouchMoved(std::uint64_t id, float x, float y)
{
    const auto found =
        std::find_if(Touches.begin(), Touches.end(), [id](const FTouch& touch) { return touch.Id == id; });
    if (found == Touches.end())
        return;
    // Latch the old position's bits before overwriting it, or a slide across a button between two
    // samples would be lost. Suppressed bits must be removed here, since ReadPad does not filter
    // latched ones again.
    LatchedBits |= static_cast<std::uint16_t>(GetTouchBits(*found) & ~SuppressedBits);
    found->X = x;
    found->Y = y;
    if (SuppressedBits != 0)
        SuppressedBits &= GetPadBits();
}

// A tap that starts and ends between two samples survives only through the latch, so its bits are
// taken before the touch is erased.
void FTouchControls::OnTouchEnded(std::uint64_t id)
{
    const auto same = [id](const FTouch& touch) { return touch.Id == id; };
    for (const FTouch& touch : Touches)
        if (same(touch))
            LatchedBits |= static_cast<std::uint16_t>(GetTouchBits(touch) & ~SuppressedBits);
    std::erase_if(Touches, same);
    if (SuppressedBits != 0)
        SuppressedBits &= GetPadBits();
}

// Follows each pressed bit to its key name, to the action bound to that key, and to that action's
// pad bit; a gap in this chain presses nothing. If Triangle's key is bound to the action of bit
// 14, touch bit 0x1000 becomes button 0x4000. Call it once per sample, because a second call finds
// the latch empty.
FPadSample FTouchControls::ReadPad(const FControlSettings& controls)
{
    // No buttons, the stick centred, not analog.
    FPadSample sample;

    // Latched bits join after the mask: a tap made before its button was suppressed still counts.
    const auto down = static_cast<std::uint16_t>((GetPadBits() & ~SuppressedBits) | LatchedBits);
    LatchedBits = 0;
    const bool stick = !Controls.empty() && Controls.front().Kind == ETouchControlKind::Stick;
    for (int i = 0; i < 16; ++i)
    {
        if ((down & BitOf(i)) == 0)
            continue;
        const std::optional<FKeyPosition> bound = controls.FindKey(GetKeyName(i));
        if (!bound)
            continue;
        const std::optional<int> padBit = PadBitOfAction(bound->Action);
        if (!padBit)
            continue;
        sample.Buttons |= BitOf(*padBit);
        if (stick && i >= UpBit && i <= LeftBit)
            sample.StickOnly |= BitOf(*padBit);
    }
    if (stick)
    {
        sample.Analog = 1;
        for (const FTouch& touch : Touches)
        {
            if (!touch.OnStick)
                continue;
            const std::array<float, 2> offset = UnitOffset(touch, Controls.front());
            sample.StickX = StickByte(offset[0]);
            sample.StickY = StickByte(offset[1]);
            break;
        }
    }
    return sample;
}

// Unlike OnTouchEnded this latches nothing, so buttons held until now do not reach the next
// sample.
void FTouchControls::DropTouches()
{
    Touches.clear();
    LatchedBits = 0;
    SuppressedBits = 0;
}

// Suppression is ignored here, so a chord's finishing button is still marked as pressed.
void AddTouchOverlayItems(const FTouchControls& touch, float height, FTouchOverlay& overlay)
{
    overlay.Items.clear();
    overlay.Items.reserve(touch.Controls.size());
    for (std::size_t i = 0; i < touch.Controls.size(); ++i)
    {
        const FTouchControl& control = touch.Controls[i];
        FTouchOverlayItem item;
        item.X = control.X * height;
        item.Y = control.Y * height;
        item.Radius = control.Radius * height;
        item.Kind = OverlayKindOf(control);
        const std::uint16_t bits = touch.GetControlBits(i);
        switch (control.Kind)
        {
        case ETouchControlKind::Button:
            item.State = bits != 0 ? 1 : 0;
            break;
        case ETouchControlKind::DPad:
            item.State = (bits & DirectionBits) >> UpBit;
            break;
        case ETouchControlKind::Stick:
            // GetStickOffset speaks for the first control only, hence the index test.
            if (const std::optional<std::array<float, 2>> offset = touch.GetStickOffset(); offset && i == 0)
            {
                item.State = 1;
                item.KnobX = (*offset)[0];
                item.KnobY = (*offset)[1];
            }
            break;
        }
        overlay.Items.push_back(item);
    }
}

// With L1 down and Triangle then touched, before is 0x0400 and the current bits are 0x1400, so
// held is 0x0400 and added is 0x1000. An event that adds no bit, or several at once, finishes
// nothing.
void ApplyTouchInput(FKeyListenerState& listener, FTouchControls& touch, std::uint16_t before,
                     const FControlSettings& controls)
{
    const std::uint16_t now = touch.GetPadBits();
    const auto held = static_cast<std::uint16_t>(before & now & ~touch.SuppressedBits);
    const auto added = static_cast<std::uint16_t>(now & ~before);
    // Runs ahead of the early returns, so that lifting the first button drops the half-captured
    // combination.
    listener.TouchChord &= held;
    if (std::popcount(added) != 1)
        return;
    const std::string_view addedName = touch.GetKeyName(std::countr_zero(added));

    if (listener.Listening)
    {
        if (!listener.CombinationsAllowed)
            return;
        if (listener.TouchChord != 0)
        {
            listener.RecordListenedCombination(touch.GetKeyName(std::countr_zero(listener.TouchChord)),
                                               addedName);
            listener.TouchChord = 0;
        }
        else
            listener.TouchChord = added;
        return;
    }
    // A chord needs an earlier button still held. Suppressed ones are not in held, so the finisher
    // of one chord cannot act as the holder of the next.
    if (held == 0 || listener.WaitForRelease)
        return;
    FKeySet heldKeys;
    for (int i = 0; i < 16; ++i)
        if ((held & BitOf(i)) != 0)
            heldKeys.emplace(touch.GetKeyName(i));
    // Has to be set before the next ReadPad, or the finishing button would reach the pad as well.
    if (MatchTouchHotkeyChord(listener, addedName, heldKeys, controls))
        touch.SuppressedBits |= added;
}

} // namespace Varnoth
