#pragma once

// The battle-event machine as the rules state holds it: the running event's script and messages, its
// sixteen actors, the event message window and what the event's instructions leave for the battle end.
// This is its record only; the machine's steps work on it.

#include "core/base/Bytes.h"
#include "core/text/MessageOverrides.h"
#include "core/text/MessageTable.h"
#include "core/text/MessageWindow.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth
{

inline constexpr std::size_t BattleEventActorCount = 16;
inline constexpr std::size_t BattleEventScriptSlots = 8;

struct FBattleEventActor
{
    std::array<std::uint16_t, BattleEventScriptSlots> Pc{};        // 0xFFFF: the slot is empty
    std::array<std::uint8_t, BattleEventScriptSlots> Precedence{}; // 0xFF: the slot is free
    std::array<std::uint8_t, BattleEventScriptSlots> SlotScript{};
    std::uint8_t CurrentSlot = 0;
    std::uint8_t CurrentScript = 0;
    std::uint8_t OrderMark = 0;
    std::uint8_t PendingScript = 0; // 0xFF: no request
    std::uint8_t PendingTarget = 0;
    std::uint8_t Speaker = 0; // 0xFF: none
    std::int16_t WaitFrames = 0;
    std::uint8_t Waiting = 0;
    std::uint8_t Handshake = 0;
    std::uint8_t Shown = 0;

    friend bool operator==(const FBattleEventActor&, const FBattleEventActor&) = default;
};

struct FBattleEventMachine
{
    static constexpr std::int16_t AutomaticPlace = 0x7FFF;

    FByteSpan Script;
    std::optional<FMessageTable> Messages;             // none when the table did not parse
    const FOverriddenTable* MessageOverride = nullptr; // the events' archive keeps it
    std::uint8_t TextVariant = 0;
    std::uint32_t ActorCount = 0;
    std::uint64_t CodeStart = 0;
    std::array<FBattleEventActor, BattleEventActorCount> Actors{};
    std::array<std::uint16_t, 8> Operands{};
    std::array<std::uint8_t, BattleEventActorCount> ActorOrder{};
    std::int16_t WindowX = AutomaticPlace;
    std::int16_t WindowY = AutomaticPlace;
    std::uint16_t WindowWidth = 16;
    std::uint16_t WindowLines = 8;
    std::uint16_t WindowFlags = 496;
    std::uint8_t EventsStopped = 0;
    std::uint8_t PassesLeft = 0;
    std::uint8_t MessageOpen = 0;
    std::array<std::uint8_t, 16> SlotBusy{};
    std::array<std::uint8_t, 16> SlotRequested{};
    std::uint8_t OverlayOpen = 0;
    std::uint16_t OverlayValue = 0;
    std::uint8_t OverlayLevel = 0;
    std::uint8_t FinishCommandDue = 0;
    std::optional<FMessageWindow> Window; // made on first use

    // The message display.
    std::uint8_t TextBesidePortrait = 0;
    std::uint8_t TextQueued = 0;
    std::uint8_t CursorShown = 0;
    std::int32_t CursorBlink = 0;
    std::int16_t CursorX = 0;
    std::int16_t CursorY = 0;
    std::int32_t TextX = 0;
    std::int32_t TextY = 0;
    std::uint8_t AwaitingAdvance = 0;
    std::int32_t AutoAdvanceFrames = 0;
    std::uint8_t TimersLive = 0;

    // What the instructions leave for the battle end and the battle result.
    std::uint8_t EndPassWanted = 0;
    std::uint8_t NoResultScreen = 0;
    std::uint8_t EventEndsBattle = 0;
    std::uint8_t DefeatScripted = 0;
    std::array<std::uint8_t, 2> ChainedBattle{}; // formation number + 1, battle kind
    std::uint8_t ChainedBattleSet = 0;
    std::array<std::uint8_t, 4> ExitRequestBytes{};
    std::uint16_t ExitRequestWord = 0;
    std::uint8_t ExitRequestSet = 0;
    std::uint8_t GameStateWordsSet = 0;
    std::uint8_t AfterBattleValue = 0;
    std::uint8_t AfterBattleValueSet = 0;

    // The runner.
    std::uint8_t Mode = 0; // 0 idle, 1 start, 2 run a pass, 3 finish
    std::uint8_t Step = 0;
    std::uint8_t ActorIndex = 0;
    std::uint8_t CurrentActor = 0;
    std::uint8_t InstructionsLeft = 0;
    std::uint8_t InstructionStep = 0;
    std::uint16_t Countdown = 0;
    std::uint16_t MessageX = 0;
    std::uint16_t MessageY = 0;
    std::uint16_t MessageFlags = 0;
    std::uint8_t PortraitShown = 0;
};

} // namespace Varnoth
