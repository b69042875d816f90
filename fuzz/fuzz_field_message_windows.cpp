// The field's message windows over a message table of random texts (mods carry their own), window
// records and a MessageSpeed from random bytes (as a save state may bring them back), and one to three
// actors' script states that open windows of every kind from random operands. Each frame is the close
// step, an opening at times, then the tick with random pad words, for a bounded number of frames; the
// table lives in an allocation of its own size, so nothing may read past it.
//
// Checked after every tick: the ages 0 to 3 are renumbered without gaps or repeats; a wait arrow and a
// choice cursor show only in the newest fully open window (or a pinned one, whose frame came before the
// renumbering), the arrow without a choice and with arrows allowed, the cursor with a choice; the
// open-window mask follows the records in use. After every close step: a window not in use has no text
// window.
//
// Input, little-endian; past the end every value reads as 0:
//   the message count (byte, mod 9), per message its length (byte, mod 65), its bytes, its width and
//   lines (bytes); MessageSpeed (16-bit); the text options (byte: bits 0-1 the text speed, 2-4 the
//   auto-advance mode, 5-6 the font: none, fixed, proportional); the actor count (byte, mod 3, plus 1)
//   and 32 bytes of bytecode; per window its flags byte (in use, pinned, closing, choice, face, waiting,
//   a text window), its 16- and 32-bit members in the record's order, its face and face slot bytes, the
//   text window's width and lines (bytes, lines mod 8 plus 1), state word and column (16-bit); per actor
//   its face (byte, 255 when odd), window width and lines (bytes), window flags (32-bit), window x and y,
//   axis word (16-bit each), second flag word (32-bit), pc (byte, mod 32); the frame count (byte, mod 40,
//   plus 1); per frame the pad's pressed and repeat words, the frame length (byte, mod 4, plus 1) and the
//   opening (byte: bit 7 opens, bits 0-1 the actor, bits 2-3 the kind).

#include "FuzzReader.h"

#include "core/field/FieldState.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/text/WindowFixtures.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::uint32_t MostMessages = 8;
constexpr std::uint32_t MostMessageBytes = 64;
constexpr std::uint32_t BytecodeBytes = 32;
constexpr std::uint32_t MostFrames = 40;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadWindow(FFuzzReader& in, FFieldState& field, std::int32_t index)
{
    FFieldMessageWindow& w = field.MessageWindows[static_cast<std::size_t>(index)];
    const std::uint32_t bits = in.Byte();
    w.InUse = (bits & 0x01) != 0;
    w.Pinned = (bits & 0x02) != 0;
    w.Closing = (bits & 0x04) != 0;
    w.ChoiceActive = (bits & 0x08) != 0;
    w.FaceShown = (bits & 0x10) != 0;
    w.WaitingForInput = (bits & 0x20) != 0;
    w.Order = static_cast<std::int16_t>(in.Word());
    w.Owner = static_cast<std::int16_t>(in.Word());
    w.MessageNumber = static_cast<std::uint16_t>(in.Word());
    w.OpenFrames = static_cast<std::int16_t>(in.Word());
    w.Flags = static_cast<std::uint16_t>(in.Word());
    w.X = static_cast<std::int16_t>(in.Word());
    w.Y = static_cast<std::int16_t>(in.Word());
    w.BoxWidth = static_cast<std::int16_t>(in.Word());
    w.BoxHeight = static_cast<std::int16_t>(in.Word());
    w.TextX = static_cast<std::int16_t>(in.Word());
    w.TextY = static_cast<std::int16_t>(in.Word());
    w.StartOffsetX = in.Signed();
    w.StartOffsetY = in.Signed();
    w.StepX = in.Signed();
    w.StepY = in.Signed();
    w.ChoiceFirstLine = static_cast<std::int16_t>(in.Word());
    w.ChoiceCount = static_cast<std::int16_t>(in.Word());
    w.ChoiceIndex = static_cast<std::int16_t>(in.Word());
    w.WaitArrowDelay = static_cast<std::int16_t>(in.Word());
    w.Face = static_cast<std::uint8_t>(in.Byte());
    w.FaceSlot = static_cast<std::uint8_t>(in.Byte());
    const std::uint32_t width = in.Byte();
    const std::uint32_t lines = in.Byte() % 8 + 1;
    if (w.InUse && (bits & 0x40) != 0)
    {
        w.Text.emplace(static_cast<std::int32_t>(width), static_cast<std::int32_t>(lines));
        w.Text->Flags = static_cast<std::uint16_t>(in.Word());
        w.Text->CursorX = static_cast<std::int16_t>(in.Word() % 256);
        if (field.Messages)
            w.Message = field.Messages->GetMessage(w.MessageNumber);
    }
    if (w.InUse)
        field.OpenWindowMask = static_cast<std::uint16_t>(field.OpenWindowMask | (1u << index));
}

void ReadScript(FFuzzReader& in, FFieldActorScript& script)
{
    const std::uint32_t face = in.Byte();
    script.SetMessageFace(static_cast<std::uint8_t>((face & 1) != 0 ? 255 : face));
    script.SetWindowWidth(static_cast<std::uint8_t>(in.Byte()));
    script.SetWindowLines(static_cast<std::uint8_t>(in.Byte()));
    script.SetWindowFlags(in.Long());
    script.SetWindowX(static_cast<std::uint16_t>(in.Word()));
    script.SetWindowY(static_cast<std::uint16_t>(in.Word()));
    script.SetMiscFlags(static_cast<std::uint16_t>(in.Word()));
    script.SetStatusFlags(in.Long());
    script.SetPc(static_cast<std::uint16_t>(in.Byte() % BytecodeBytes));
    script.SetChoiceResult(255);
}

void CheckWindows(const FFieldState& field)
{
    std::array<int, FieldMessageWindowCount> ages{};
    std::int32_t aged = 0;
    for (std::int32_t i = 0; i < FieldMessageWindowCount; ++i)
    {
        const FFieldMessageWindow& w = field.MessageWindows[static_cast<std::size_t>(i)];
        if (w.Order >= 0 && w.Order < FieldMessageWindowCount)
        {
            ++ages[static_cast<std::size_t>(w.Order)];
            ++aged;
        }
        Check(w.InUse == ((field.OpenWindowMask >> i) & 1));
        if (!w.InUse)
            continue;
        // A pinned window has its frame before the ages are renumbered: the age it had then is not known.
        const bool newest = w.Pinned || w.Order == 0;
        if (w.WaitArrowShown)
            Check(newest && w.OpenFrames == 0 && !w.ChoiceActive && (w.Flags & 0x40) == 0 &&
                  w.WaitingForInput);
        if (w.CursorShown)
            Check(newest && w.OpenFrames == 0 && w.ChoiceActive);
    }
    for (std::int32_t age = 0; age < FieldMessageWindowCount; ++age)
        Check(ages[static_cast<std::size_t>(age)] == (age < aged ? 1 : 0));
}

// After the close step: a window not in use has no text window left.
void CheckReleased(const FFieldState& field)
{
    for (const FFieldMessageWindow& w : field.MessageWindows)
        if (!w.InUse)
            Check(!w.Text.has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};

    std::vector<FEncodedMessage> messages(in.Byte() % (MostMessages + 1));
    for (FEncodedMessage& message : messages)
    {
        message.Bytes.resize(in.Byte() % (MostMessageBytes + 1));
        for (std::uint8_t& byte : message.Bytes)
            byte = static_cast<std::uint8_t>(in.Byte());
        message.WindowWidth = static_cast<std::uint8_t>(in.Byte());
        message.WindowLines = static_cast<std::uint8_t>(in.Byte());
    }
    // The table in an allocation of exactly its size.
    FBytes table = MakeMessageTable(messages).value_or(FBytes{});
    table.shrink_to_fit();

    FBytes bytecode(BytecodeBytes);
    const std::int16_t speed = static_cast<std::int16_t>(in.Word());
    const std::uint32_t options = in.Byte();

    const std::uint32_t actors = 1 + in.Byte() % 3;
    for (std::uint8_t& byte : bytecode)
        byte = static_cast<std::uint8_t>(in.Byte());
    Test::FFieldStateFixture fixture(bytecode, actors);
    FFieldState& field = *fixture.State;
    field.ResetMessageWindows();
    if (const TResult<FMessageTable> parsed = FMessageTable::Parse(table); parsed)
        field.Messages = *parsed;
    field.MessageSpeed = speed;
    field.TextOptions.TextSpeed = static_cast<std::uint8_t>(options & 3);
    field.TextOptions.AutoAdvance = static_cast<std::uint8_t>((options >> 2) & 7);
    switch ((options >> 5) & 3)
    {
    case 1:
        field.TextOptions.Font = &Test::WindowFont();
        break;
    case 2:
        field.TextOptions.Font = &Test::ProportionalWindowFont();
        break;
    default:
        break;
    }
    for (std::int32_t i = 0; i < FieldMessageWindowCount; ++i)
        ReadWindow(in, field, i);
    for (FFieldActorScript& script : field.ActorScripts)
        ReadScript(in, script);

    const std::uint32_t frames = 1 + in.Byte() % MostFrames;
    for (std::uint32_t frame = 0; frame < frames; ++frame)
    {
        const auto pressed = static_cast<std::uint16_t>(in.Word());
        const auto repeat = static_cast<std::uint16_t>(in.Word());
        const std::int32_t frameLength = 1 + static_cast<std::int32_t>(in.Byte() % 4);
        const std::uint32_t opening = in.Byte();

        field.WindowsOpenedThisFrame = 0;
        field.StepMessageWindowClosing();
        CheckReleased(field);
        if ((opening & 0x80) != 0)
        {
            const std::int32_t actor = static_cast<std::int32_t>((opening & 3) % actors);
            field.CurrentActor = actor;
            field.CurrentScript = &field.ActorScripts[static_cast<std::size_t>(actor)];
            field.OpenMessageWindow(actor, static_cast<std::int32_t>((opening >> 2) & 3));
            field.CurrentScript = nullptr;
        }
        field.TickMessageWindows(pressed, repeat, frameLength);
        CheckWindows(field);
    }
    return 0;
}
