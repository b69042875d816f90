// Opening and closing the field's message windows: the text opcodes open a window for the current script's
// message, placed above or below the speaker on screen (or at a fixed place) and growing open from the
// speaker over MessageSpeed frames; a fifth window closes the oldest first, one window opens a frame, and a
// speaker's face waits until its portrait slot has loaded. The windows' frames are in
// FieldMessageWindowTick.cpp.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldMap.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageOverrides.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth
{
namespace
{

using FieldScript::Advance;
using FieldScript::ExtendRunBudget;
using FieldScript::OperandByte;
using FieldScript::OperandWord;

// These four are bits of a window's own Flags, not of the script's flags word, where the same
// values mean other things: there 0x20 belongs to the placement band 0x30 and bit 0x4 can force
// the face to the right.
constexpr std::uint16_t WindowAlways = 0x01;
constexpr std::uint16_t WindowBelow = 0x80;
constexpr std::uint16_t WindowNoArrow = 0x40;
constexpr std::uint16_t WindowFaceRight = 0x20;
// It equals the face number of an empty portrait slot, so it must be ruled out before
// ClaimFacePortrait, whose search would otherwise match an empty slot.
constexpr std::int32_t NoFace = 255;

// The box corner's x and y for an anchor point, held on the screen: x 12 to 308 and y 16 to 212.
std::int32_t ClampBoxX(std::int64_t anchorX, std::int64_t width)
{
    // The box is 4 * width + 16 wide, so half of it lies left of the anchor. Anchor 300 with width
    // 24 gives 244, whose right edge 356 passes 308, so x becomes 196. The right limit comes last
    // and wins: width 72 gives x = 4.
    std::int64_t x = std::max<std::int64_t>(anchorX - (2 * width + 8), 12);
    if (x + 4 * width + 16 > 308)
        x = 292 - 4 * width;
    return Wrap32(x);
}
std::int32_t ClampBoxY(std::int64_t anchorY, std::int64_t lines)
{
    // This y is the top of the text; PrepareMessageWindow puts the box 8 higher, which is why only
    // 8 is added below the lines. Four lines at 148 end exactly at 212 and stay, while five move
    // up to 134.
    std::int64_t y = std::max<std::int64_t>(anchorY, 16);
    if (y + 14 * lines + 8 > 212)
        y = 204 - 14 * lines;
    return Wrap32(y);
}

// The speaker's octant as the camera sees it, before the AND 7: the axis word's or the facing's octant less
// the NOT of the camera's wanted yaw octant.
std::int32_t ViewOctant(std::int32_t octant, std::uint16_t wantedViewYaw)
{
    // Subtracting the NOT of n adds n + 1, which rounds the yaw to the nearest octant of 512
    // units: yaw 0 to 255 adds nothing, 256 to 767 adds 1.
    return octant - ~((std::int32_t{wantedViewYaw} - 256) >> 9);
}

// The checker takes what the map's text overrides kept.
FOverriddenTable CheckerTable(const FFieldMessageOverrides& overrides)
{
    FOverriddenTable table;
    table.Overrides = overrides.Overrides;
    table.TableName = overrides.TableId;
    table.Replaced = overrides.Replaced;
    // The need record takes the pair's second element first, and the packed sizes keep the order
    // of WindowSizes.
    for (const std::array<std::int32_t, 2>& size : overrides.WindowSizes)
        table.DiscSizes.push_back(
            FMessageWindowNeed{static_cast<std::uint32_t>(size[1]), static_cast<std::uint32_t>(size[0])}
                .Packed());
    return table;
}

std::int32_t Negate(std::int32_t value)
{
    // The widening comes before the minus because the lowest 32-bit value has no 32-bit opposite,
    // and negating it directly would be undefined.
    return Wrap32(-std::int64_t{value});
}

} // namespace

std::uint64_t FFieldMessageWindow::ClampPlacement(std::int32_t x, std::int32_t y) const noexcept
{
    // The distances 48 below and 14 * Lines + 36 above match those OpenMessageWindow uses for kind
    // 0, and must stay equal to them or a window would be placed differently here than at its
    // opening.
    const std::int64_t anchorY =
        Below ? std::int64_t{y} + 48 : std::int64_t{y} - (14 * std::int64_t{Lines} + 36);
    // Both corners become unsigned before they are packed, so that a negative x cannot extend its
    // sign into the half that holds y.
    const auto boxX = static_cast<std::uint32_t>(ClampBoxX(x, Width));
    const auto boxY = static_cast<std::uint32_t>(ClampBoxY(anchorY, Lines));
    return std::uint64_t{boxX} | (std::uint64_t{boxY} << 32);
}

std::int32_t FindMessageWindow(std::span<const FFieldMessageWindow> windows, std::int32_t actor) noexcept
{
    // A window marked Closing is still found until ReleaseMessageWindow clears InUse. The InUse
    // test also keeps free slots, whose Owner is 255, from matching an actor numbered 255.
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i].InUse && windows[i].Owner == actor)
            return static_cast<std::int32_t>(i);
    return -1;
}

void CloseMessageWindowOf(std::span<FFieldMessageWindow> windows, std::int32_t actor) noexcept
{
    // The window is only marked here; StepMessageWindowClosing releases it. An actor without a
    // window changes nothing.
    const std::int32_t index = FindMessageWindow(windows, actor);
    if (index >= 0)
        windows[static_cast<std::size_t>(index)].Closing = true;
}

// Returns true only when the window is set up and the pc has moved on. The waiting paths return
// false with the pc still on the opcode, so the same message can be tried again later. The `actor`
// speaks, while CurrentActor, whose script runs, becomes the window's owner.
bool FFieldState::OpenMessageWindow(std::int32_t actor, std::int32_t kind)
{
    ExtendRunBudget(*this, 32);
    // The text opcodes run only inside a script; without one there is no pc to read the operands at.
    if (CurrentScript == nullptr)
    {
        Fault.Record(EFieldFault::NoScriptState, CurrentActor);
        return false;
    }
    FFieldActorScript& script = *CurrentScript;

    // One window a frame, none while the map is entered, and a face only once its portrait is ready.
    if (Entering || WindowsOpenedThisFrame != 0)
        return false;
    // A new face needs several tries: the first call claims a slot, the second and third step its
    // loading state, and the fourth finds it ready. This wait comes before the frame's window is
    // counted, so it does not use it up.
    if (script.MessageFace() != NoFace && !ClaimFacePortrait(script.MessageFace()))
        return false;
    // Counted before the checks below, so a try that merely marks an old window for closing also
    // uses up this frame's opening.
    WindowsOpenedThisFrame += 1;

    // The same actor's next message: its window closes first.
    if (const std::int32_t own = FindMessageWindow(MessageWindows, CurrentActor); own >= 0)
    {
        MessageWindows[static_cast<std::size_t>(own)].Closing = true;
        return false;
    }

    ExtendRunBudget(*this, 8);
    std::int32_t index = -1;
    // An Order of -1, not InUse, is what marks a slot as free here; the lowest free index wins.
    for (std::int32_t i = 0; i < FieldMessageWindowCount && index < 0; ++i)
        if (MessageWindows[static_cast<std::size_t>(i)].Order == -1)
            index = i;
    if (index < 0)
    {
        // A fifth window: the oldest (on equal ages the later one) closes first.
        std::int32_t oldest = 0;
        for (std::int32_t i = 1; i < FieldMessageWindowCount; ++i)
            if (MessageWindows[static_cast<std::size_t>(i)].Order >=
                MessageWindows[static_cast<std::size_t>(oldest)].Order)
                oldest = i;
        MessageWindows[static_cast<std::size_t>(oldest)].Closing = true;
        return false;
    }

    // The windows already open each age by one to leave 0 for the new one, and their flags are
    // merged so that the placement can tell whether one of them is already below its anchor.
    std::uint16_t openFlags = 0;
    std::int32_t openCount = 0;
    for (FFieldMessageWindow& open : MessageWindows)
        if (open.InUse)
        {
            open.Order = Wrap16(std::int32_t{open.Order} + 1);
            openFlags |= open.Flags;
            ++openCount;
        }
    FFieldMessageWindow& window = MessageWindows[static_cast<std::size_t>(index)];
    window.Order = 0;

    // The instruction is four bytes: the opcode, the message number as a word at 1 and the flags
    // byte at 3, which is the length passed to Advance at the end.
    const std::uint16_t message = OperandWord(*this, 1);
    const std::uint8_t flagsByte = OperandByte(*this, 3);
    if (!Messages || message >= Messages->Count())
    {
        Fault.Record(EFieldFault::IndexPastTable, message);
        return false;
    }
    if (actor < 0 || static_cast<std::size_t>(actor) >= ActorScripts.size())
    {
        Fault.Record(EFieldFault::NoScriptState, actor);
        return false;
    }
    // From here `script` supplies the window settings and the face, and `speaker` the facing that
    // picks the face's side; they differ when one actor's script opens a window for another.
    FFieldActorScript& speaker = ActorScripts[static_cast<std::size_t>(actor)];

    // Kinds 0 and 3 obey the script's own position and size, where 0 means not given; the other
    // kinds ignore them.
    const bool scriptPlaced = kind == 0 || kind == 3;
    std::int32_t width = Messages->WindowWidth(message);
    std::int32_t lines = Messages->WindowLines(message);
    if (scriptPlaced && script.WindowWidth() != 0)
        width = script.WindowWidth();
    if (scriptPlaced && script.WindowLines() != 0)
        lines = script.WindowLines();

    // The flags word's low half is the script's default; this message's flags byte goes into the high half.
    const std::uint32_t word = script.WindowFlags();
    std::uint32_t flags = word & 0xFFFF;
    if (flagsByte != 0)
    {
        // Only the low byte is replaced: a default of 0x0800 with the byte 0x21 gives 0x0821, and
        // the script's word becomes 0x08210800. A zero byte leaves the default in force and the
        // word unchanged.
        flags = (flags & 0xFF00) | flagsByte;
        script.SetWindowFlags((word & 0xFFFF) | (flags << 16));
    }
    const bool face = script.MessageFace() != NoFace && (flags & 0x2) == 0;
    const std::int32_t scriptX = script.WindowX();
    const std::int32_t scriptY = script.WindowY();

    // The two bits choose the placement: 0x00 automatic, 0x10 above, 0x20 below, 0x30 by the
    // script's coordinates alone.
    const std::uint32_t band = flags & 0x30;
    bool below = band == 0x20;
    if (band == 0)
    {
        // MiscFlags octant 3 at yaw 300 gives 4. Sectors 0 to 4 go below unless an open window
        // already does; 5 to 7 go above unless any window is open.
        const std::int32_t sector = ViewOctant(script.MiscFlags() >> 9, Camera.WantedViewYaw) & 7;
        below = sector < 5 ? (openFlags & WindowBelow) == 0 : openCount > 0;
    }
    std::int32_t anchorX = 160;
    std::int32_t anchorY = 16;
    // ReleaseMessageWindow leaves these three as they were, so a reused slot would otherwise keep
    // following its previous speaker.
    window.FollowX = false;
    window.FollowY = false;
    window.Below = false;
    if (band == 0x30)
    {
        // Placed by the script alone: its x must be given.
        if (!scriptPlaced || scriptX == 0)
        {
            Fault.Record(EFieldFault::WindowNotPlaced, message);
            return false;
        }
        below = false;
    }
    else
    {
        window.Flags = below ? WindowBelow | WindowAlways : WindowAlways;
        if (kind == 0)
        {
            const std::array<std::int16_t, 2> point =
                BuildMessageWindowAtActor(actor, Camera.DerivedViews[0], ProjectionDistance);
            // With three lines and the speaker's point at y 150, the text starts at 72 above, or
            // at 198 below, which the clamp then lifts to 162.
            anchorX = point[0];
            anchorY = below ? point[1] + 48 : point[1] - 14 * lines - 36;
            // An axis fixed by the script does not follow the speaker, nor does y with a face,
            // since face windows use fixed rows.
            window.FollowX = scriptX == 0;
            window.FollowY = !face && scriptY == 0;
            window.Below = below;
        }
        else if (kind == 3)
            anchorY = below ? 148 : 20;
        else
        {
            width = 72;
            lines = 4;
            anchorY = below ? 148 : 16;
        }
    }
    if (scriptPlaced && face)
    {
        lines = 4;
        // The 17 extra units are 68 pixels, the distance PrepareMessageWindow shifts the text
        // right of a face on the left. A width of 20 becomes 41.
        width = std::max(width, 24) + 17;
        anchorY = below ? 148 : 16;
    }
    window.Width = Wrap16(width);
    window.Lines = Wrap16(lines);
    std::int32_t x = ClampBoxX(anchorX, width);
    std::int32_t y = ClampBoxY(anchorY, lines);
    if (scriptPlaced)
    {
        // Script coordinates replace the clamped ones and are not held on the screen themselves.
        if (scriptX != 0)
            x = scriptX;
        if (scriptY != 0)
            y = scriptY;
        if (script.WindowWidth() != 0)
            width = script.WindowWidth();
        if (face)
            lines = 4;
        else if (script.WindowLines() != 0)
            lines = script.WindowLines();
    }

    if (MessageOverrides != nullptr && !MessageOverrides->Empty())
    {
        const FOverriddenTable checker = CheckerTable(*MessageOverrides);
        CheckMessageFitsWindow(checker, message, Messages->GetMessage(message), width, lines);
        if (!scriptPlaced || script.WindowWidth() == 0)
            CheckMessageFitsScreen(checker, message, width, 70);
    }

    if (flags & 0x40)
        window.Flags |= WindowNoArrow;
    // The side of the box the face and tail take: forced by bits 0x4 and 0x8, else from the speaker's
    // facing as the camera sees it.
    std::uint32_t side = 0;
    // Bit 0x4 forces the right side and wins over 0x8, which forces the left. Otherwise the octant
    // difference plus one is tested for its bit 4, so differences 3 to 6 (modulo 8) give the
    // right: at yaw 0, octant 4 makes 0x500 and sets 0x400, while octant 0 makes 0x100 and does
    // not.
    if (flags & 0x4)
        side = 0x400;
    else if ((flags & 0x8) == 0)
        side = static_cast<std::uint32_t>(
                   ((speaker.ShownFacing() >> 9) - (~((std::int32_t{Camera.WantedViewYaw} - 256) >> 9) & 7)) *
                       256 +
                   256) &
               0x400;
    // A 0x400 already in the script's word is dropped, so PrepareMessageWindow sees only the side
    // chosen here.
    flags = (flags & ~0x400u) | side;

    FMessageWindowPlacement placement;
    placement.Kind = kind;
    placement.Message = message;
    placement.Flags = flags;
    placement.Width = width;
    placement.Lines = lines;
    placement.X = x;
    placement.Y = y;
    placement.Face = face;
    PrepareMessageWindow(index, placement, actor);
    OpenWindowMask = static_cast<std::uint16_t>(OpenWindowMask | (1u << index));
    speaker.SetHeading(static_cast<std::uint16_t>(speaker.Heading() | 0x8000));
    Advance(*this, 4);
    return true;
}

// Composes the camera's view with the actor's matrix and position and projects one point above its
// origin. The geometry state is a local one, so no shared projection settings change. An index
// outside Actors gives the point 0, 0.
std::array<std::int16_t, 2> FFieldState::BuildMessageWindowAtActor(std::int32_t actor,
                                                                   const FFixedTransform& view,
                                                                   std::int32_t projectionDistance) const
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= Actors.size())
        return {0, 0};
    const FFieldActor& record = Actors[static_cast<std::size_t>(actor)];
    FFixedTransform placed;
    placed.Matrix = record.Matrix;
    placed.Translation = record.Position;
    FGeometryState geometry;
    geometry.Transform = ComposeTransforms(view, placed);
    // The screen offsets are 16.16 fixed point, hence the shifts.
    geometry.ScreenOffsetX = 160 << 16;
    geometry.ScreenOffsetY = 112 << 16;
    geometry.ProjectionDistance = static_cast<std::uint16_t>(projectionDistance);
    // The field's y grows downward: 64 units above the origin is y = -64.
    const FProjectedVertex point = ProjectToScreen(geometry, FShortVector{0, -64, 0});
    return {point.ScreenX, point.ScreenY};
}

// Fills the slot from the placement but leaves Order and OpenWindowMask to the caller, which must
// set them for the slot to count as taken. An index outside the four windows changes nothing.
void FFieldState::PrepareMessageWindow(std::int32_t index, const FMessageWindowPlacement& placement,
                                       std::int32_t actor)
{
    if (index < 0 || index >= FieldMessageWindowCount)
        return;
    FFieldMessageWindow& window = MessageWindows[static_cast<std::size_t>(index)];
    // Held in 64 bits so that the products below cannot overflow before they are wrapped to the
    // window's 16-bit fields.
    const std::int64_t width = placement.Width;
    const std::int64_t lines = placement.Lines;
    const std::int32_t x = placement.X;
    const std::int32_t y = placement.Y;
    const std::uint32_t flags = placement.Flags;

    // Where the box grows from.
    std::int64_t anchorX = 0;
    std::int64_t anchorY = 0;
    if (placement.Kind == 2)
    {
        anchorX = 160;
        anchorY = std::int64_t{y} + 24;
    }
    else if (placement.Kind == 3)
    {
        // This is the centre of the finished box, so both start offsets come out as 0 and a kind 3
        // window opens in place.
        anchorX = x + 2 * width + 8;
        anchorY = y + 7 * lines;
    }
    else
    {
        const std::array<std::int16_t, 2> point =
            BuildMessageWindowAtActor(actor, Camera.DerivedViews[0], ProjectionDistance);
        anchorX = point[0];
        anchorY = point[1];
    }

    const bool faceRight = (flags & 0x400) != 0;
    if (placement.Face && (flags & 0x2) == 0 && CurrentScript != nullptr)
    {
        window.FaceShown = true;
        window.Face = CurrentScript->MessageFace();
        // Bits 2 to 4 hold the portrait slot that ClaimFacePortrait stored. Each slot has two
        // numbers, even for the right side and odd for the left: slot 2 on the left is 5.
        const std::int32_t slot = (CurrentScript->MiscFlags() >> 2) & 7;
        window.FaceSlot = static_cast<std::uint8_t>(2 * slot + (faceRight ? 0 : 1));
    }
    else
    {
        window.FaceShown = false;
        window.Face = 128;
    }
    window.ChoiceActive = false;

    window.X = Wrap16(x);
    // The box has a margin of 8 on every side of the text: width 24 and 3 lines at 104, 72 give a
    // box at 104, 64 of 112 by 58.
    window.Y = Wrap16(std::int64_t{y} - 8);
    window.BoxWidth = Wrap16(4 * width + 16);
    window.BoxHeight = Wrap16(14 * lines + 16);
    window.Text.reset();
    FMessageWindow& text =
        window.Text.emplace(static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 0, 0xFFFF)),
                            static_cast<std::int32_t>(std::clamp<std::int64_t>(lines, 0, 0xFFFF)));

    // The text's number codes read variables 11 to 14, and its 16-bit number variable 14.
    for (std::uint32_t i = 0; i < 4; ++i)
        text.Numbers[i] = ReadFieldVariable(*this, 2 * (11 + i));
    text.ItemCode = static_cast<std::int16_t>(Variables[14]);

    window.TextX = Wrap16(std::int64_t{x} + 8 + (window.FaceShown && !faceRight ? 68 : 0));
    window.TextY = Wrap16(y);
    if (faceRight)
        window.Flags |= WindowFaceRight;
    text.Flags |= WindowOwnerBit;
    text.Speed = MessageSpeed == 8 ? 1 : 2;
    text.StepBudget = text.Speed;
    // The text is not queued yet; UpdateMessageWindow does that from this span once the box is
    // fully open.
    window.Message = Messages ? Messages->GetMessage(placement.Message) : FByteSpan{};
    window.InUse = true;
    // The owner is the running script's actor, not the speaker: it receives the choice result, and
    // the searches by actor go by it.
    window.Owner = Wrap16(CurrentActor);
    window.OpenCount = static_cast<std::uint16_t>(window.OpenCount + 1);
    window.MessageNumber = placement.Message;
    // StepMessageWindowClosing counts this down, and the text and input start only at 0.
    window.OpenFrames = MessageSpeed;
    window.Pinned = (flags & 0x800) != 0;

    // The growing box starts centred on the anchor and reaches its place in MessageSpeed steps (one with
    // bit 0x100).
    const std::int32_t cx = Wrap32((anchorX - (2 * width + 8)) * 65536);
    const std::int32_t cy = Wrap32((anchorY + 8 - 7 * lines) * 65536);
    // With x 104, width 24 and an anchor at 200 the box starts 40 pixels to the right; at speed 8
    // each step is -5, so the offset reaches 0 as the box reaches full size.
    window.StartOffsetX = Wrap32(std::int64_t{cx} - std::int64_t{x} * 65536);
    window.StartOffsetY = Wrap32(std::int64_t{cy} - (std::int64_t{y} + 8) * 65536);
    if (flags & 0x100)
    {
        // The single step is the whole offset negated, so the first geometry update already brings
        // the offset to 0.
        window.StepX = Negate(window.StartOffsetX);
        window.StepY = Negate(window.StartOffsetY);
        window.OpenFrames = 1;
    }
    else
    {
        // ConsoleDivide stands in for the plain operator because the speed can be 0, and dividing
        // by that is undefined in C++.
        window.StepX = Negate(ConsoleDivide(window.StartOffsetX, MessageSpeed));
        window.StepY = Negate(ConsoleDivide(window.StartOffsetY, MessageSpeed));
    }

    // With status bit 0x200 on the speaker the window is released at the next closing step, still
    // growing or not, unless the message's bit 0x1 is set. The script moves on either way.
    if (actor >= 0 && static_cast<std::size_t>(actor) < ActorScripts.size() &&
        (ActorScripts[static_cast<std::size_t>(actor)].StatusFlags() & 0x200) != 0 && (flags & 0x1) == 0)
        window.Closing = true;
}

// Frees the slot for reuse but keeps its position, size and flags. Releasing twice does no harm,
// which StepMessageWindowClosing relies on when both its conditions hold. The other windows' ages
// are closed up later, by TickMessageWindows.
void FFieldState::ReleaseMessageWindow(std::int32_t index)
{
    if (index < 0 || index >= FieldMessageWindowCount)
        return;
    FFieldMessageWindow& window = MessageWindows[static_cast<std::size_t>(index)];
    window.Text.reset();
    window.ChoiceActive = false;
    window.InUse = false;
    window.Closing = false;
    window.Pinned = false;
    window.Order = -1;
    window.Owner = 255;
    OpenWindowMask = static_cast<std::uint16_t>(OpenWindowMask & ~(1u << index));
}

// Releases at once instead of marking the windows Closing, so the slots are free on return.
void FFieldState::CloseAllMessageWindows()
{
    for (std::int32_t i = 0; i < FieldMessageWindowCount; ++i)
        if (MessageWindows[static_cast<std::size_t>(i)].InUse)
            ReleaseMessageWindow(i);
}

void FFieldState::ResetMessageWindows()
{
    for (FFieldMessageWindow& window : MessageWindows)
    {
        window = FFieldMessageWindow{};
        // The same value as WaitArrowFrames in the tick; the record's own default is 0, which
        // would show the arrow without its delay.
        window.WaitArrowDelay = 2;
    }
    ResetFacePortraits();
    FaceSlotNext = 0;
    OpenWindowMask = 0;
    MessageSpeed = 8;
}

void FFieldState::ResetFacePortraits()
{
    // Face 255 marks an empty slot and state 255 one that is not loading, so ClaimFacePortrait
    // steps over it.
    FacePortraits.fill(FFacePortrait{255, 255, 0});
}

// True only when the face is in a slot that has finished loading, with the slot's number left in
// the running script's MiscFlags. While any slot is loading each call just advances it and returns
// false, whichever face was asked for, so the search below sees no half-loaded slot.
bool FFieldState::ClaimFacePortrait(std::int32_t face)
{
    // A slot still loading passes on one state a call: 1 to 2, 2 to 0.
    for (FFacePortrait& portrait : FacePortraits)
    {
        if (portrait.State == 2)
        {
            portrait.State = 0;
            return false;
        }
        if (portrait.State == 1)
        {
            portrait.State = 2;
            return false;
        }
    }
    const auto setSlotBits = [this](std::int32_t slot)
    {
        if (CurrentScript != nullptr)
            CurrentScript->SetMiscFlags(static_cast<std::uint16_t>((CurrentScript->MiscFlags() & ~0x1Cu) |
                                                                   (static_cast<std::uint32_t>(slot) << 2)));
    };
    for (std::int32_t slot = 0; slot < 3; ++slot)
        if (FacePortraits[static_cast<std::size_t>(slot)].Face == face)
        {
            setSlotBits(slot);
            return true;
        }
    for (std::int32_t attempt = 0; attempt < 3; ++attempt)
    {
        // The remainder is taken twice because C++ keeps the sign: a FaceSlotNext of -1 gives slot
        // 2 instead of a negative index.
        const std::int32_t slot = ((FaceSlotNext % 3) + 3) % 3;
        FaceSlotNext = (slot + 1) % 3;
        FFacePortrait& portrait = FacePortraits[static_cast<std::size_t>(slot)];
        // A portrait that an open window still shows must not be overwritten, so its slot is
        // passed over.
        const bool shown = std::any_of(MessageWindows.begin(), MessageWindows.end(),
                                       [&](const FFieldMessageWindow& w)
                                       { return w.InUse && w.FaceShown && w.Face == portrait.Face; });
        if (shown)
            continue;
        portrait.Face = Wrap16(face);
        portrait.State = 1;
        FaceStamp = Wrap32(std::int64_t{FaceStamp} + 1);
        portrait.Stamp = FaceStamp;
        setSlotBits(slot);
        return false;
    }
    // All three slots are on screen; nothing was claimed, and the caller has to try again after a
    // window is released.
    return false;
}

} // namespace Varnoth
