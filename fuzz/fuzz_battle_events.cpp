// The battle-event machine over random events: a script either taken whole from the input or built from
// it (an actor count of 0 to 16, the actors' entry points, then instructions with their operands, tamed
// or not), a small fixed message table or the input's bytes as one, the game state, generator seed and
// console context linked or not. The event is started, then the machine stepped for a bounded count of
// frames with passes and finishes requested, the show busy or not at random, its handshake calls made at
// random (slots past the sixteen too) and the page timers stepped. No step may read outside the script,
// and the only faults are those the machine names.

#include "FuzzReader.h"
#include "core/base/Bytes.h"
#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSetup.h"
#include "core/kernel/ConsoleContext.h"
#include "core/text/MessageTable.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/kernel/ConsoleFixtures.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr int Frames = 400;
constexpr std::uint32_t MostCodeBytes = 2048;

// The lengths of the runner's own instructions, opcodes 0 to 23.
constexpr std::array<std::uint8_t, 24> FlowLengths{1, 3, 8, 3, 3, 3, 6, 3, 3, 6, 6, 6,
                                                   6, 3, 3, 6, 6, 6, 5, 5, 3, 5, 6, 6};

// The faults the machine sets; the scripted boarding may also meet those of the gear places.
bool IsEventFault(std::uint8_t fault)
{
    switch (static_cast<EBattleFault>(fault))
    {
    case EBattleFault::None:
    case EBattleFault::BadSlot:
    case EBattleFault::PerformanceOverflow:
    case EBattleFault::StackOrRange:
    case EBattleFault::EventScriptEnd:
    case EBattleFault::EventVariableNumber:
    case EBattleFault::EventActorNumber:
    case EBattleFault::EventOpcode:
    case EBattleFault::EventMessageMissing:
    case EBattleFault::EventActorSlot:
    case EBattleFault::BadFormationPlace:
    case EBattleFault::NoGearPlace:
        return true;
    default:
        return false;
    }
}

const FBytes& FixedMessages()
{
    static const FBytes table = []
    {
        std::vector<FEncodedMessage> messages;
        for (std::uint8_t i = 0; i < 4; ++i)
            messages.push_back({{static_cast<std::uint8_t>(0x21 + i), 0x21, 0}, 10, 2});
        return MakeMessageTable(messages).value_or(FBytes{});
    }();
    return table;
}

// Instructions from the input: an opcode (folded below 24 when asked), then its operand bytes. Tamed
// operands keep variable numbers below 256 and actor bytes below 17.
void AppendCode(FFuzzReader& in, FBytes& code, std::uint32_t length, bool fold, bool tame)
{
    while (code.size() < length && !in.Empty())
    {
        std::uint8_t opcode = static_cast<std::uint8_t>(in.Byte());
        if (fold)
            opcode = static_cast<std::uint8_t>(opcode % FlowLengths.size());
        code.push_back(opcode);
        const std::uint32_t operands =
            opcode < FlowLengths.size() ? FlowLengths[opcode] - 1u : in.Byte() % 12;
        for (std::uint32_t i = 1; i <= operands; ++i)
        {
            auto b = static_cast<std::uint8_t>(in.Byte());
            if (tame && opcode >= 3 && opcode <= 5 && i == 1)
                b = static_cast<std::uint8_t>(b % 17);
            else if (tame && opcode != 3 && opcode != 4 && opcode != 5 && (i == 2 || i == 4 || i == 7))
                b = static_cast<std::uint8_t>(b & 0x81);
            code.push_back(b);
        }
    }
    if (code.size() > length)
        code.resize(length);
}

FBytes BuildScript(FFuzzReader& in, std::uint32_t shape)
{
    if ((shape & 0xC0) == 0xC0)
    {
        // The rest of the input, whole.
        FBytes script(in.Data + in.At, in.Data + in.Size);
        in.At = in.Size;
        return script;
    }
    FBytes script(64, 0);
    // Now and then an actor count past 16, or a header cut short.
    const std::uint32_t count = (shape & 0x70) == 0x70 ? in.Byte() : in.Byte() % 17;
    AppendU32Le(script, count);
    const std::uint32_t length = in.Word() % MostCodeBytes;
    const std::uint32_t tables = count % 17;
    for (std::uint32_t i = 0; i < 8 * tables; ++i)
        AppendU16Le(script, static_cast<std::uint16_t>(in.Word() % (length + 8)));
    FBytes code;
    AppendCode(in, code, length, (shape & 1) != 0, (shape & 2) != 0);
    script.insert(script.end(), code.begin(), code.end());
    if ((shape & 0x0C) == 0x0C)
        script.resize(in.Byte() % (script.size() + 1));
    return script;
}

void Check(const FBattleRulesState& s)
{
    if (!IsEventFault(s.FaultCode))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    auto fixture = std::make_unique<Test::FRulesFixture>(in.Long());
    Test::FRulesFixture& f = *fixture;
    FBattleRulesState& s = f.Rules();

    const std::uint32_t links = in.Byte();
    s.GameState = (links & 1) != 0 ? &f.Game : nullptr;
    if ((links & 2) == 0)
        s.Random = nullptr;
    s.Show = (links & 4) != 0 ? &f.Show : nullptr;
    static const FMesFont font = Test::MakeOverlayFont();
    std::optional<FConsoleContext> context;
    if ((links & 8) != 0)
    {
        context.emplace(font);
        if ((links & 16) != 0)
            context->OpenFrameTexts();
        s.HostBlock = &*context;
    }

    FBattleSetup setup;
    for (std::size_t i = 0; i < FBattleSetup::SwitchBytes; ++i)
        setup.Record()[FBattleSetup::SwitchesAt + i] = static_cast<std::uint8_t>(in.Byte());
    s.FixSwitches = FBattleFixSwitches(setup);
    for (std::uint8_t& member : s.PartyMembers)
        member = static_cast<std::uint8_t>(in.Byte());

    const auto textVariant = static_cast<std::uint8_t>(in.Byte() % 3);
    const std::uint32_t messageShape = in.Byte();
    FBytes messages;
    if ((messageShape & 1) != 0)
    {
        const std::uint32_t length = in.Word() % 256;
        for (std::uint32_t i = 0; i < length; ++i)
            messages.push_back(static_cast<std::uint8_t>(in.Byte()));
    }
    else
        messages = FixedMessages();

    const FBytes script = BuildScript(in, in.Byte());
    StartBattleEvents(s, script, messages, textVariant, nullptr);

    // Past the input's end the frames go on with zero bytes: passes requested, the show idle.
    for (int frame = 0; frame < Frames; ++frame)
    {
        const std::uint32_t act = in.Byte();
        f.Show.Performing = (act & 1) != 0;
        if ((act & 0x0E) == 0x02)
            FBattleRules::MarkSlot(s, in.Byte() % 20);
        else if ((act & 0x0E) == 0x04)
            FBattleRules::ClearSlotFlag(s, in.Byte() % 20);
        if ((act & 0xF0) == 0xF0)
            RequestBattleEventFinish(s);
        else if (s.Events.Mode == BattleEventMode::Idle)
            RequestBattleEventPass(s);
        StepBattleEvents(s);
        Check(s);
        if ((act & 0x10) != 0)
            StepBattleEventTimers(s, (act & 0x20) != 0);
        Check(s);
        f.Show.Clear();
        if (s.HasFault())
            break;
    }
    return 0;
}
