/*
 * Writes decoded field instructions as text and reads single operands back from the same
 * spellings. AppendFieldOperandText lays out a whole instruction and leaves most operands to
 * AppendFieldOperandValue, while ParseFieldOperand takes one operand's text with its kind code.
 * Both directions share the tables of actor names and comparison texts, so a changed spelling
 * there changes writing and reading together. The other spellings, such as msg, script and #,
 * stand in both directions separately and have to be changed in both. Text that does not fit its
 * kind gives none and records no fault.
 */
#include "core/fieldscript/FieldOperandText.h"

#include "core/base/NumberText.h"
#include "core/base/Text.h"
#include "core/fieldscript/FieldScriptFault.h"

#include <array>

namespace Varnoth
{
namespace
{

constexpr std::uint16_t IfOpcode = 0x02;

// The index is the comparison code. The testN entries keep all sixteen codes distinct, so that
// FindFieldComparison can turn any written text back into its code.
constexpr std::array<std::string_view, 16> ComparisonTexts = {
    "==", "!=",    ">",  "<",      ">=",     "<=",     "&",      "test7",
    "|",  "test9", "~&", "test11", "test12", "test13", "test14", "test15",
};

struct FActorName
{
    std::uint8_t Code;
    std::string_view Name;
};
// These are the codes that ResolveActorCode treats specially. Code 252 has no name and is written
// as actor252.
constexpr std::array<FActorName, 4> ActorNames = {{
    {255, "party0"},
    {254, "party1"},
    {253, "party2"},
    {251, "self"},
}};

// The 64-bit parameter takes both signed values and unsigned 32-bit ones without changing them.
void AppendDecimal(std::string& text, std::int64_t value)
{
    AppendPaddedInteger(text, value, 10, 1);
}

// A number read with ParseNumber that lies in the range, or none.
std::optional<std::int64_t> NumberIn(std::string_view text, std::int64_t low, std::int64_t high) noexcept
{
    const std::optional<std::int64_t> number = ParseNumber(text);
    // Both ends of the range are included.
    if (!number || *number < low || *number > high)
        return std::nullopt;
    return number;
}

// The text after a fixed word that must begin it, or none.
std::optional<std::string_view> After(std::string_view text, std::string_view word) noexcept
{
    if (!text.starts_with(word))
        return std::nullopt;
    return text.substr(word.size());
}

// Passes a missing number on as none, so that callers can hand over NumberIn's result untested.
// The number has to lie in 0 to 4,294,967,295 to survive the cast.
std::optional<FParsedFieldOperand> Plain(std::optional<std::int64_t> number) noexcept
{
    if (!number)
        return std::nullopt;
    return FParsedFieldOperand{static_cast<std::uint32_t>(*number), false};
}

// The limit depends on the operand's encoding: a Value operand has 15 bits for the address, the
// other variable operands 16.
std::optional<FParsedFieldOperand> VariableUpTo(std::string_view text, std::uint32_t highest) noexcept
{
    const std::optional<std::uint32_t> address = ParseVariableOperand(text);
    if (!address || *address > highest)
        return std::nullopt;
    return FParsedFieldOperand{*address, false};
}

// A reserved code may also be given by number: actor255 reads as 255, the same as party0, and is
// written back as party0.
std::optional<FParsedFieldOperand> ParseActor(std::string_view text) noexcept
{
    for (const FActorName& actor : ActorNames)
        if (text == actor.Name)
            return FParsedFieldOperand{actor.Code, false};
    const auto number = After(text, "actor");
    if (!number)
        return std::nullopt;
    return Plain(NumberIn(*number, 0, 255));
}

std::optional<FParsedFieldOperand> ParseScript(std::string_view text) noexcept
{
    const auto rest = After(text, "script");
    if (!rest)
        return std::nullopt;
    const std::size_t at = rest->find('@');
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto entry = NumberIn(rest->substr(0, at), 0, 31);
    const auto level = NumberIn(rest->substr(at + 1), 0, 7);
    if (!entry || !level)
        return std::nullopt;
    // The entry takes the low five bits and the level the three above: script3@5 gives 5 * 32 + 3
    // = 163, which fits in a byte.
    return FParsedFieldOperand{static_cast<std::uint32_t>(*level * 32 + *entry), false};
}

} // namespace

void AppendVariableOperand(std::string& text, std::uint32_t address)
{
    text += "var[";
    AppendHexDigits(text, address, 3);
    text += ']';
}

std::string_view FieldComparisonText(std::uint32_t code) noexcept
{
    // The mask lets the whole flag byte of an If be passed: 0x83 gives code 3, the text <.
    return ComparisonTexts[code & 15];
}

std::optional<std::uint8_t> FindFieldComparison(std::string_view text) noexcept
{
    for (std::size_t code = 0; code < ComparisonTexts.size(); ++code)
        if (ComparisonTexts[code] == text)
            return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

// The low byte of kindCode is the operand's kind and the high byte is its mask in the flag byte,
// which matters here just for FlaggedValue. The text is appended, so what the string already holds
// stays.
void AppendFieldOperandValue(std::string& text, std::uint16_t kindCode, std::int32_t value,
                             std::uint8_t flagByte)
{
    // The unsigned copy keeps a Long with its top bit set from printing as negative and makes the
    // shifts below bring in zeros.
    const auto bits = static_cast<std::uint32_t>(value);
    const auto mask = static_cast<std::uint8_t>(kindCode >> 8);
    switch (static_cast<EFieldOperandKind>(kindCode & 0xFF))
    {
    case EFieldOperandKind::Byte:
    case EFieldOperandKind::SignedWord:
        // The value is printed as it stands, so a negative SignedWord must arrive already
        // sign-extended.
        AppendDecimal(text, value);
        return;
    case EFieldOperandKind::Word:
    case EFieldOperandKind::Long:
        text += "0x";
        AppendHexDigits(text, bits, 1);
        return;
    case EFieldOperandKind::Value:
        // Bit 15 marks an immediate: 0x8005 is written as #5, while 0x0005 is variable 5.
        if ((bits & 0x8000) != 0)
        {
            text += '#';
            AppendDecimal(text, bits & 0x7FFF);
        }
        else
            AppendVariableOperand(text, bits);
        return;
    case EFieldOperandKind::Variable:
        AppendVariableOperand(text, bits);
        return;
    case EFieldOperandKind::Actor:
        // Names are tried first, so 255 becomes party0 and not actor255.
        for (const FActorName& actor : ActorNames)
            if (bits == actor.Code)
            {
                text += actor.Name;
                return;
            }
        text += "actor";
        AppendDecimal(text, bits);
        return;
    case EFieldOperandKind::Script:
        text += "script";
        // This undoes ParseScript's packing: 163 gives entry 3 and level 5.
        AppendDecimal(text, bits & 31);
        text += '@';
        AppendDecimal(text, bits >> 5);
        return;
    case EFieldOperandKind::Message:
        text += "msg";
        AppendDecimal(text, bits);
        return;
    case EFieldOperandKind::FlaggedValue:
        // All 16 bits belong to the number here, so the flag byte has to tell an immediate from a
        // variable.
        if ((flagByte & mask) != 0)
        {
            text += '#';
            // The cast restores the sign: 0xFFFF is written as #-1.
            AppendDecimal(text, static_cast<std::int16_t>(bits));
        }
        else
            AppendVariableOperand(text, bits);
        return;
    case EFieldOperandKind::JumpTarget:
    case EFieldOperandKind::Flags:
        // Nothing is appended for these two: AppendFieldOperandText writes jump targets itself and
        // shows the flag byte through the comparison and the flags suffix.
        return;
    }
}

// Appends one instruction as an indented mnemonic and its operands. The two writers are optional;
// without them a jump target becomes @0x with hex digits and a message its msg number. An
// instruction without Info or Layout appends nothing.
void AppendFieldOperandText(std::string& text, const FDecodedFieldInstruction& instruction,
                            const FJumpTargetWriter& jumpTargetWriter, const FMessageWriter& messageWriter)
{
    if (instruction.Info == nullptr || instruction.Layout == nullptr)
        return;
    const FFieldOperandLayout& layout = *instruction.Layout;
    const bool isIf = instruction.Info->Opcode == IfOpcode;
    const std::uint8_t flagByte = instruction.FlagByte();
    text += "    ";
    text += instruction.Info->Mnemonic;

    // Counts the operands shown, which differs from the index i once a Flags operand has been
    // skipped. The places of an If's comparison and its else depend on this count.
    std::int32_t written = 0;
    for (std::int32_t i = 0; i < layout.Count; ++i)
    {
        const EFieldOperandKind kind = layout.Kind(i);
        if (kind == EFieldOperandKind::Flags)
            continue;
        ++written;
        text += ' ';
        // An If reads as first operand, comparison, second operand, else and the third operand.
        // The comparison has no operand of its own and comes from the flag byte.
        if (isIf && written == 2)
        {
            text += FieldComparisonText(flagByte);
            text += ' ';
        }
        else if (isIf && written == 3)
            text += "else ";
        const std::int32_t value = instruction.Operands[static_cast<std::size_t>(i)];
        if (kind == EFieldOperandKind::JumpTarget)
        {
            const auto target = static_cast<std::uint16_t>(value);
            if (jumpTargetWriter)
                jumpTargetWriter(text, target);
            else
            {
                text += "@0x";
                AppendHexDigits(text, target, 4);
            }
        }
        else if (kind == EFieldOperandKind::Message && messageWriter)
            messageWriter(text, static_cast<std::uint16_t>(value));
        else
            AppendFieldOperandValue(text, layout.Kinds[static_cast<std::size_t>(i)], value, flagByte);
    }

    // Bits of the flag byte that no operand accounts for (for If, of its high half: the low half is the
    // comparison).
    std::uint8_t unaccounted = isIf ? static_cast<std::uint8_t>(flagByte & 0xF0) : flagByte;
    // With a FlagMask of 0xC0, an If whose flag byte is 0xE3 keeps 0xE0 from its high half and is
    // left with 0x20, written as flags=0x20. Without this suffix those bits would vanish from the
    // text.
    unaccounted = static_cast<std::uint8_t>(unaccounted & ~layout.FlagMask);
    if (unaccounted != 0)
    {
        text += " flags=0x";
        AppendHexDigits(text, unaccounted, 2);
    }
}

// Only the kind in the low byte counts here; the mask is ignored. The second member of the result
// is true just for a FlaggedValue immediate, because its 16 bits alone look the same as a
// variable's address: #5 and var[005] both give 5.
std::optional<FParsedFieldOperand> ParseFieldOperand(std::uint16_t kindCode, std::string_view text) noexcept
{
    switch (kindCode & 0xFF)
    {
    case static_cast<std::uint8_t>(EFieldOperandKind::Byte):
        return Plain(NumberIn(text, 0, 255));
    case static_cast<std::uint8_t>(EFieldOperandKind::Word):
        return Plain(NumberIn(text, 0, 65535));
    case static_cast<std::uint8_t>(EFieldOperandKind::Long):
        return Plain(NumberIn(text, 0, 4294967295LL));
    case static_cast<std::uint8_t>(EFieldOperandKind::SignedWord):
    {
        const auto number = NumberIn(text, -32768, 32767);
        if (!number)
            return std::nullopt;
        // The number is cut to its 16-bit encoding: -1 gives 0xFFFF.
        return FParsedFieldOperand{static_cast<std::uint32_t>(*number) & 0xFFFF, false};
    }
    case static_cast<std::uint8_t>(EFieldOperandKind::Value):
        // Once the # is there the text has to be an immediate; a bad number gives none and is not
        // tried as a variable.
        if (const auto immediate = After(text, "#"))
        {
            const auto number = NumberIn(*immediate, 0, 32767);
            if (!number)
                return std::nullopt;
            // Bit 15 is the immediate mark, so #5 gives 0x8005 and the number itself cannot pass
            // 32,767.
            return FParsedFieldOperand{static_cast<std::uint32_t>(*number) | 0x8000, false};
        }
        // A higher address would set bit 15 and be taken for an immediate.
        return VariableUpTo(text, 0x7FFF);
    case static_cast<std::uint8_t>(EFieldOperandKind::Variable):
        return VariableUpTo(text, 0xFFFF);
    case static_cast<std::uint8_t>(EFieldOperandKind::Actor):
        return ParseActor(text);
    case static_cast<std::uint8_t>(EFieldOperandKind::Script):
        return ParseScript(text);
    case static_cast<std::uint8_t>(EFieldOperandKind::Message):
    {
        const auto number = After(text, "msg");
        if (!number)
            return std::nullopt;
        return Plain(NumberIn(*number, 0, 65535));
    }
    case static_cast<std::uint8_t>(EFieldOperandKind::FlaggedValue):
        if (const auto immediate = After(text, "#"))
        {
            const auto number = NumberIn(*immediate, -32768, 32767);
            if (!number)
                return std::nullopt;
            return FParsedFieldOperand{static_cast<std::uint32_t>(*number) & 0xFFFF, true};
        }
        // The full 16 bits are allowed, since the mark of an immediate is kept outside the value.
        return VariableUpTo(text, 0xFFFF);
    default:
        // Jump targets and the flag byte are never read here.
        return std::nullopt;
    }
}

// Reads var[ with hex digits and a closing bracket; var[1A4] runs through 1, 26 and 420. The
// result may be any 32-bit value, and callers such as VariableUpTo set the limit for their
// operand.
std::optional<std::uint32_t> ParseVariableOperand(std::string_view text) noexcept
{
    if (text.size() < 4 || !text.starts_with("var[") || !text.ends_with(']'))
        return std::nullopt;
    // Text that passed the test above has at least five characters, since var[ alone does not end
    // in a closing bracket, so the subtraction cannot wrap.
    const std::string_view digits = text.substr(4, text.size() - 5);
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits)
    {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        // Checked at every digit, so that a long run of digits gives none rather than a wrapped value.
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // The value is at most 32 bits wide before each step, so multiplying by 16 cannot overflow
        // the 64-bit sum.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace Varnoth
