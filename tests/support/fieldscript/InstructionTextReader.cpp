/*
 * Turns one line of instruction text into bytes. The mnemonic picks the instruction; the parts of
 * the line that are not operands (If's comparison, the word else, a last flags=) are then taken
 * out of the word list, so that what is left matches the layout word for word. The layout loop
 * writes the operands and gathers their immediate marks in the flag byte, which is filled in last.
 * Offset labels have their own writer and reader, and the reader fits the jumpTargets parameter.
 */
#include "tests/support/fieldscript/InstructionTextReader.h"

#include "core/base/NumberText.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldOperandText.h"
#include "core/fieldscript/FieldScriptFault.h"

#include <string>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// Splits at spaces only, so a tab stays inside its word; leading, trailing or repeated spaces make
// no empty words. The views point into the line, which must outlive them.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size())
    {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos)
            break;
        // For the last word find gives npos, which min turns into the line's end.
        const std::size_t end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

constexpr std::uint16_t IfOpcode = 0x02;

} // namespace

TResult<FBytes> ReadFieldInstructionText(std::string_view line, const FJumpTargetReader& jumpTargets)
{
    std::vector<std::string_view> words = Words(line);
    if (words.empty())
        return MakeError("the line holds no instruction");
    const FFieldInstructionInfo* info = FindFieldInstructionByName(words.front());
    if (info == nullptr)
        return MakeError("no instruction is named '", words.front(), "'");
    words.erase(words.begin());

    std::uint8_t flagByte = 0;
    std::uint8_t givenFlags = 0;
    if (info->Opcode == IfOpcode)
    {
        if (words.size() < 5 || words[3] != "else")
            return MakeError("If reads 'If a comparison b else target'");
        const std::optional<std::uint8_t> comparison = FindFieldComparison(words[1]);
        if (!comparison)
            return MakeError("no comparison is named '", words[1], "'");
        flagByte = *comparison;
        // The later word goes first, so that index 1 still names the comparison: "a > b else
        // target" becomes "a b target".
        words.erase(words.begin() + 3);
        words.erase(words.begin() + 1);
    }
    if (!words.empty() && words.back().size() >= 6 && words.back().starts_with("flags="))
    {
        const std::optional<std::int64_t> bits = ParseNumber(words.back().substr(6));
        if (!bits || *bits < 0 || *bits > 255)
            return MakeError("flags= takes a byte, not '", words.back(), "'");
        givenFlags = static_cast<std::uint8_t>(*bits);
        words.pop_back();
    }

    const FFieldOperandLayout* layout = &info->Layout;
    if (info->HasVariant)
    {
        // The selector is only looked at here; its word stays in the list, because the loop below
        // writes it as an operand too.
        const std::optional<std::int64_t> selector =
            words.empty() ? std::nullopt : ParseNumber(words.front());
        if (!selector || *selector < 0 || *selector > 255)
            return MakeError(info->Mnemonic, "'s first operand is the byte that chooses its layout");
        layout = &info->SelectLayout(static_cast<std::uint8_t>(*selector));
    }
    // A flag bit may have one source only: the layout's mask belongs to the operands' immediate
    // marks, and If's low four bits hold the comparison.
    if ((givenFlags & layout->FlagMask) != 0 || (info->Opcode == IfOpcode && (givenFlags & 0x0F) != 0))
        return MakeError("flags= gives bits that the operands give");
    flagByte |= givenFlags;

    FBytes bytes;
    if (info->IsExtended())
        bytes.push_back(0xFE);
    bytes.push_back(static_cast<std::uint8_t>(info->Opcode));
    std::optional<std::size_t> flagAt;
    std::uint8_t claimed = 0; // flag bits an earlier operand has chosen
    std::size_t next = 0;
    for (std::int32_t i = 0; i < layout->Count; ++i)
    {
        const std::uint16_t kindCode = layout->Kinds[static_cast<std::size_t>(i)];
        const EFieldOperandKind kind = layout->Kind(i);
        if (kind == EFieldOperandKind::Flags)
        {
            // The flag byte's place is held with 0, since operands behind it can still change its
            // value.
            flagAt = bytes.size();
            bytes.push_back(0);
            continue;
        }
        if (next >= words.size())
            return MakeError(info->Mnemonic, " takes more operands");
        const std::string_view word = words[next++];
        std::uint32_t value = 0;
        if (kind == EFieldOperandKind::JumpTarget)
        {
            const std::optional<std::uint16_t> target = jumpTargets ? jumpTargets(word) : std::nullopt;
            if (!target)
                return MakeError("no jump target is named '", word, "'");
            value = *target;
        }
        else
        {
            const std::optional<FParsedFieldOperand> operand = ParseFieldOperand(kindCode, word);
            if (!operand)
                return MakeError("'", word, "' is not what ", info->Mnemonic, " takes there");
            value = operand->Value;
            if (kind == EFieldOperandKind::FlaggedValue)
            {
                const std::uint8_t bit = layout->Mask(i);
                const bool set = (flagByte & bit) != 0;
                // An operand that shares its bit with an earlier one must agree with it, as one
                // bit cannot mark both an immediate and a variable.
                if ((claimed & bit) != 0 && set != operand->Immediate)
                    return MakeError(
                        "two operands of one flag bit are not both immediates or both variables");
                claimed |= bit;
                flagByte = static_cast<std::uint8_t>(operand->Immediate ? flagByte | bit : flagByte & ~bit);
            }
        }
        // Low byte first: target 0x0040 becomes 40 00.
        for (std::uint32_t b = 0; b < FieldOperandSize(static_cast<std::uint8_t>(kindCode)); ++b)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
    }
    if (next != words.size())
        return MakeError(info->Mnemonic, " takes fewer operands");
    // Without a flag byte there is nowhere to keep flag bits, so a nonzero value is refused
    // instead of dropped.
    if (flagAt)
        bytes[*flagAt] = flagByte;
    else if (givenFlags != 0 || flagByte != 0)
        return MakeError(info->Mnemonic, " has no flag byte");
    return bytes;
}

void WriteOffsetLabel(std::string& text, std::uint16_t target)
{
    text += 'L';
    AppendHexDigits(text, target, 4);
}

std::optional<std::uint16_t> ReadOffsetLabel(std::string_view word)
{
    if (word.size() != 5 || word.front() != 'L')
        return std::nullopt;
    // Five characters leave at most four digits, so the value fits 16 bits: L0040 reads as 0x0040.
    const std::optional<std::int64_t> number = ParseNumber(JoinText("0x", word.substr(1)));
    if (!number)
        return std::nullopt;
    return static_cast<std::uint16_t>(*number);
}

} // namespace Varnoth::Test
