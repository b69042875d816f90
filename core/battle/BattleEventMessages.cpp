// The battle events' message window: opening the box with its delay, typing the message, the page
// cursor and the close; and the page timers that the input wait steps while the input goes to the event.
//
// The machine only queues the text and watches the window's flag word: the show types the window every
// frame. The message is queued as the table's view gives it (from its offset to the table's end); the
// window stops typing at the message's end byte.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRulesState.h"
#include "core/kernel/ConsoleContext.h"
#include "core/text/MessageOverrides.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The message flags.
constexpr std::uint16_t KeepTextBesidePortrait = 0x01;
constexpr std::uint16_t NoPortrait = 0x02;
constexpr std::uint16_t PlaceLow = 0x04;
constexpr std::uint16_t NoBox = 0x08;
constexpr std::uint16_t NoOpeningDelay = 0x10;

// The message's sub-steps (InstructionStep).
constexpr std::uint8_t StepBegin = 0;
constexpr std::uint8_t StepOpening = 1;
constexpr std::uint8_t StepOpened = 2;
constexpr std::uint8_t StepShowing = 3;
constexpr std::uint8_t StepClosing = 4;
constexpr std::uint8_t StepDone = 5;

// Show and HUD command kinds.
constexpr std::uint8_t ShowBox = 29;
constexpr std::uint8_t ShowPortrait = 30;
constexpr std::uint8_t CloseBox = 31;
constexpr std::uint8_t HudMessageOpened = 39;
constexpr std::uint8_t HudPageCursor = 40;

constexpr std::uint8_t NoSpeaker = 255;
constexpr std::uint8_t ConfirmChoice = 4;
constexpr std::uint8_t NoInputChoice = 255;
constexpr std::int32_t CursorBlinkLast = 4;
constexpr std::int32_t ScreenCentre = 160;
constexpr std::int16_t LowPlace = 140;
constexpr std::int16_t HighPlace = 16;
constexpr std::int32_t BoxMargin = 24;
constexpr std::int32_t PortraitRoom = 64;
constexpr std::int32_t LineHeight = 13;
constexpr std::int32_t BoxFrameHeight = 20;
constexpr std::int32_t OpeningPixelsPerCall = 32;
constexpr std::int32_t CursorLineHeight = 14;

// The defaults step 5 puts back.
constexpr std::uint16_t DefaultWidth = 16;
constexpr std::uint16_t DefaultLines = 8;
constexpr std::uint16_t DefaultFlags = 496;

std::uint16_t Low16(std::int64_t value) noexcept
{
    return static_cast<std::uint16_t>(Wrap16(value));
}

bool IsMessageMissing(const FBattleEventMachine& events, std::uint32_t message) noexcept
{
    if (!events.Messages || message >= events.Messages->Count())
        return true;
    return events.Messages->StartsPastEnd(static_cast<std::int32_t>(message));
}

// The box's left edge when the machine places it: centred on the screen.
std::int16_t CentredX(std::int32_t boxWidth) noexcept
{
    return Wrap16(std::int64_t{ScreenCentre} - boxWidth / 2);
}

// The lines the box shows; variants 1 and 2 may shrink WindowLines for the portrait.
std::int32_t BoxLines(FBattleEventMachine& events, bool portrait, std::uint8_t speaker) noexcept
{
    switch (events.TextVariant)
    {
    case 0:
        return std::min<std::int32_t>(events.WindowLines, 4);
    case 1:
        if (portrait)
            events.WindowLines = 4;
        return events.WindowLines;
    default:
        if (speaker != NoSpeaker || events.WindowLines >= 5)
            events.WindowLines = 4;
        return events.WindowLines;
    }
}

// Places the text and queues the message in the window; the box (if any) is open.
std::int32_t OpenText(FBattleRulesState& state, std::uint32_t message)
{
    FBattleEventMachine& events = state.Events;
    events.TextY = std::int32_t{static_cast<std::int16_t>(events.MessageY)} + 8;
    events.TextX = std::int32_t{static_cast<std::int16_t>(events.MessageX)} + 12;
    if (!events.Window)
        events.Window.emplace(0, 0);
    FMessageWindow& window = *events.Window;
    const std::int32_t lineWidth = std::int32_t{events.WindowWidth} * (events.TextVariant == 0 ? 3 : 1);
    window.Reinitialize(lineWidth, events.WindowLines);
    const FByteSpan bytes = events.Messages->GetMessage(static_cast<std::int32_t>(message));
    if (events.MessageOverride != nullptr)
        CheckMessageFitsWindow(*events.MessageOverride, static_cast<std::int32_t>(message), bytes, lineWidth,
                               events.WindowLines);
    state.SendHudCommand(HudMessageOpened);
    window.Flags = static_cast<std::uint16_t>(window.Flags | WindowOwnerBit);
    window.Acknowledge();
    window.QueueText(bytes);
    events.TextQueued = 1;
    events.MessageOpen = 1;
    events.InstructionStep = StepShowing;
    return -1;
}

// The box has finished opening: the text moves right of the portrait unless the flags keep it.
std::int32_t ContinueOpened(FBattleRulesState& state, std::uint32_t message)
{
    FBattleEventMachine& events = state.Events;
    if (events.PortraitShown != 0)
    {
        events.TextBesidePortrait = 1;
        if ((events.MessageFlags & KeepTextBesidePortrait) == 0)
            events.MessageX = static_cast<std::uint16_t>(events.MessageX + PortraitRoom);
    }
    return OpenText(state, message);
}

// Step 0 with no message open: the flags, the geometry, the box and its opening delay.
std::int32_t BeginMessage(FBattleRulesState& state, std::uint32_t message, std::uint8_t speaker,
                          std::uint16_t flags)
{
    FBattleEventMachine& events = state.Events;
    events.MessageFlags = flags != 0 ? flags : events.WindowFlags;
    const std::uint16_t used = events.MessageFlags;
    events.CursorBlink = CursorBlinkLast;
    const bool portrait = (used & NoPortrait) == 0 && speaker != NoSpeaker;
    const std::int32_t textWidth = std::int32_t{events.WindowWidth} * (events.TextVariant == 0 ? 12 : 4);
    const std::int32_t lines = BoxLines(events, portrait, speaker);
    std::int32_t boxWidth = textWidth + BoxMargin;
    const bool automaticX = events.WindowX == FBattleEventMachine::AutomaticPlace;
    std::int16_t y = events.WindowY;
    if (y == FBattleEventMachine::AutomaticPlace)
        y = (used & PlaceLow) != 0 ? LowPlace : HighPlace;
    std::int16_t x = automaticX ? CentredX(boxWidth) : events.WindowX;
    events.MessageX = static_cast<std::uint16_t>(x);
    events.MessageY = static_cast<std::uint16_t>(y);
    events.PortraitShown = 0;

    if ((used & NoBox) != 0)
        return OpenText(state, message);

    const std::int32_t height = lines * LineHeight + BoxFrameHeight;
    if (portrait)
    {
        boxWidth = textWidth + BoxMargin + PortraitRoom;
        events.PortraitShown = 1;
        if (automaticX)
        {
            x = CentredX(boxWidth);
            events.MessageX = static_cast<std::uint16_t>(x);
        }
        SendShowCommand(
            state, ShowPortrait,
            {speaker, used, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), Low16(boxWidth)});
    }
    const bool animated = (used & NoOpeningDelay) == 0;
    SendShowCommand(state, ShowBox,
                    {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), Low16(boxWidth),
                     Low16(height), static_cast<std::uint16_t>(animated ? 1 : 0)});
    if (animated)
    {
        state.Flow.WindowOpened = 0;
        const std::int64_t delay = std::max<std::int64_t>(
            {(std::int64_t{boxWidth} + OpeningPixelsPerCall - 1) / OpeningPixelsPerCall,
             (std::int64_t{height} + OpeningPixelsPerCall - 1) / OpeningPixelsPerCall, 1});
        events.Countdown = static_cast<std::uint16_t>(std::min<std::int64_t>(delay - 1, 0xFFFF));
        if (events.Countdown == 0)
            state.Flow.WindowOpened = 1;
        events.InstructionStep = StepOpening;
    }
    else
        events.InstructionStep = StepOpened;
    return -1;
}

// Step 3: the page cursor while the window waits, the player's advance, and the close once the text is
// off.
std::int32_t ShowingMessage(FBattleRulesState& state)
{
    FBattleEventMachine& events = state.Events;
    FMessageWindow* window = events.Window ? &*events.Window : nullptr;
    if (window != nullptr && (window->Flags & WindowWaiting) != 0)
    {
        if ((events.MessageFlags & NoBox) == 0)
        {
            events.CursorBlink = events.CursorBlink - 1 < 0 ? CursorBlinkLast : events.CursorBlink - 1;
            // The window's column is its cursor's x in width units (pixels for the proportional variant 2);
            // its line is the row of the line being typed, counted from the top line shown.
            const std::int64_t column = window->CursorX;
            const std::int64_t line = window->LinesShown();
            std::int64_t extra = 0;
            if (events.TextVariant >= 2)
            {
                events.CursorX = Wrap16(column + events.TextX + 4);
                extra = 4;
            }
            else
            {
                const std::int64_t units = events.TextVariant == 0 ? ((column * 4) | 2) : column * 4;
                events.CursorX = Wrap16(units + events.TextX);
                extra = events.TextVariant == 1 ? 4 : 5;
            }
            events.CursorY = Wrap16(line * CursorLineHeight + events.TextY + extra);
            events.CursorShown = 1;
            state.SendHudCommand(HudPageCursor, 0, 1);
        }
        events.AwaitingAdvance = 1;
        if (state.Flow.FlowChoice == ConfirmChoice)
        {
            window->ClearEdgeFlags();
            events.AwaitingAdvance = 0;
            events.CursorShown = 0;
            state.SendHudCommand(HudPageCursor, 0, 0);
        }
    }
    if (window != nullptr && (window->Flags & WindowShown) != 0)
    {
        events.InstructionStep = StepBegin;
        return 0;
    }
    events.TextQueued = 0;
    if (window != nullptr)
        window->Reset();
    events.InstructionStep = StepClosing;
    return -1;
}

std::int32_t FinishMessage(FBattleEventMachine& events)
{
    events.MessageOpen = 0;
    events.WindowX = FBattleEventMachine::AutomaticPlace;
    events.WindowY = FBattleEventMachine::AutomaticPlace;
    events.WindowWidth = DefaultWidth;
    events.WindowLines = DefaultLines;
    events.WindowFlags = DefaultFlags;
    events.InstructionStep = StepBegin;
    return 1;
}

} // namespace

std::int32_t ShowBattleEventMessage(FBattleRulesState& state, std::uint32_t message, std::uint8_t speaker,
                                    std::uint16_t flags)
{
    FBattleEventMachine& events = state.Events;
    if (IsMessageMissing(events, message))
    {
        if (state.HostBlock != nullptr && state.HostBlock->AddUniqueString(MissingEventMessageNotice))
            return 1;
        state.SetFault(EBattleFault::EventMessageMissing);
        return 0;
    }

    switch (events.InstructionStep)
    {
    case StepBegin:
        if (events.MessageOpen != 0)
            return ShowingMessage(state);
        return BeginMessage(state, message, speaker, flags);
    case StepOpening:
        if (events.Countdown != 0)
        {
            --events.Countdown;
            if (events.Countdown == 0)
                state.Flow.WindowOpened = 1;
            return -1;
        }
        return ContinueOpened(state, message);
    case StepOpened:
        if (state.Flow.WindowOpened == 0)
        {
            state.SetFault(EBattleFault::EventActorSlot);
            return 0;
        }
        return ContinueOpened(state, message);
    case StepShowing:
        return ShowingMessage(state);
    case StepClosing:
        events.TextBesidePortrait = 0;
        if ((events.MessageFlags & NoBox) == 0)
        {
            SendShowCommand(state, CloseBox, {});
            events.InstructionStep = StepDone;
            return -1;
        }
        return FinishMessage(events);
    default:
        // Step 5, and any step the message never sets: the message ends.
        return FinishMessage(events);
    }
}

bool StepBattleEventTimers(FBattleRulesState& state, bool confirm)
{
    FBattleEventMachine& events = state.Events;
    if (events.TimersLive != 0)
        for (FBattleEventActor& actor : events.Actors)
            if (actor.Waiting != 0)
                actor.WaitFrames = static_cast<std::int16_t>(std::max(actor.WaitFrames - 1, 0));

    const std::uint8_t speed = state.FixSwitches.AutoAdvance();
    bool fired = false;
    if (events.AwaitingAdvance == 0)
    {
        state.Flow.FlowChoice = NoInputChoice;
        AdvanceAutoTimer(events.AutoAdvanceFrames, speed, false, 0, 1);
    }
    else if (events.TextQueued != 0 && events.Window && (events.Window->Flags & WindowWaiting) != 0)
        fired = AdvanceAutoTimer(events.AutoAdvanceFrames, speed, true, events.Window->CountGlyphs(), 1);
    else
        AdvanceAutoTimer(events.AutoAdvanceFrames, speed, false, 0, 1);
    if (fired || confirm)
        state.Flow.FlowChoice = ConfirmChoice;
    return fired;
}

} // namespace Varnoth
