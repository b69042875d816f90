/*
 * Builds a descriptor table of the script instructions from the opcode, variant and thread-ending
 * rows, and decodes bytecode against it. Layout texts are parsed once, while the table is built,
 * into operand kinds, sizes and flag masks. Decoding then joins the opcode bytes, looks up the
 * descriptor, picks a layout by the following byte and reads the operands in order. A decoded
 * instruction points at its descriptor and layout in the shared table and copies only the operand
 * values.
 */
#include "core/fieldscript/FieldInstructionSet.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// The numbers must equal the values of EFieldOperandKind, since layouts store them and Kind()
// casts them back. The letter b has no case of its own and takes the default.
std::uint8_t KindCodeOfLetter(char letter) noexcept
{
    switch (letter)
    {
    case 'w':
        return 1;
    case 'h':
        return 2;
    case 'l':
        return 3;
    case 'v':
        return 4;
    case 'V':
        return 5;
    case 'a':
        return 6;
    case 's':
        return 7;
    case 'j':
        return 8;
    case 'm':
        return 9;
    case 'f':
        return 10;
    case 'o':
        return 11;
    default:
        return 0;
    }
}

std::uint8_t UpperHexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    return 0;
}

} // namespace

FFieldOperandLayout ParseOperandLayout(std::string_view text) noexcept
{
    FFieldOperandLayout layout;
    while (!text.empty())
    {
        const std::size_t space = text.find(' ');
        const std::string_view token = text.substr(0, space);
        // The text is shortened before the checks below, so a skipped token still moves the loop
        // on. After the last token nothing is left and the loop ends.
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        // Two spaces in a row give an empty token, on which front() must not be called.
        if (token.empty() || layout.Count >= FFieldOperandLayout::MaxOperands)
            continue;
        const std::uint8_t code = KindCodeOfLetter(token.front());
        std::uint8_t mask = 0;
        // Only kind 11 (oNN) carries a mask. For o80 the digits 8 and 0 give 0x80, and the stored
        // entry is 0x800B.
        if (code == 11)
        {
            const char high = token.size() > 1 ? token[1] : '0';
            const char low = token.size() > 2 ? token[2] : '0';
            mask = static_cast<std::uint8_t>(UpperHexDigit(high) << 4 | UpperHexDigit(low));
        }
        layout.Kinds[static_cast<std::size_t>(layout.Count)] = static_cast<std::uint16_t>(code | mask << 8);
        ++layout.Count;
        // "o80 o40 f j" adds up to 2 + 2 + 1 + 2 = 7 bytes, with a FlagMask of 0xC0.
        layout.Size += static_cast<std::int32_t>(FieldOperandSize(code));
        layout.FlagMask |= mask;
    }
    return layout;
}

const FFieldOperandLayout& FFieldInstructionInfo::SelectLayout(std::uint8_t nextByte) const noexcept
{
    if (HasVariant && Predicate != nullptr && Predicate(nextByte))
        return VariantLayout;
    return Layout;
}

void BuildFieldInstructionSet(FFieldInstructionSet& set)
{
    set.Descriptors.fill(FFieldInstructionInfo{});
    set.ByName.clear();
    set.ByName.reserve(FFieldInstructionSet::InstructionCount);
    for (const auto table : {GetPrimaryOpcodeTable(), GetExtendedOpcodeTable()})
        for (const FFieldOpcodeRow& row : table)
        {
            FFieldInstructionInfo& info = set.Descriptors[FieldInstructionIndex(row.Opcode)];
            info.Opcode = row.Opcode;
            info.Mnemonic = row.Mnemonic;
            info.Layout = ParseOperandLayout(row.Layout);
            info.VariantLayout = info.Layout;
            set.ByName.push_back(&info);
        }
    // Runs after the loop above, which sets VariantLayout to a copy of the normal layout and would
    // overwrite these.
    for (const FFieldVariantRow& row : GetVariantLayoutTable())
    {
        FFieldInstructionInfo& info = set.Descriptors[FieldInstructionIndex(row.Opcode)];
        info.HasVariant = true;
        info.VariantLayout = ParseOperandLayout(row.Layout);
        info.Predicate = row.Predicate;
    }
    for (const std::uint16_t opcode : GetThreadEndingOpcodes())
        set.Descriptors[FieldInstructionIndex(opcode)].EndsThread = true;
    // FindFieldInstructionByName searches by halving, so it depends on this order and on the same
    // comparison.
    std::sort(set.ByName.begin(), set.ByName.end(),
              [](const FFieldInstructionInfo* a, const FFieldInstructionInfo* b)
              { return a->Mnemonic < b->Mnemonic; });
}

const FFieldInstructionSet& GetFieldInstructionSet()
{
    static const FFieldInstructionSet set = []
    {
        FFieldInstructionSet built;
        BuildFieldInstructionSet(built);
        return built;
    }();
    return set;
}

const FFieldInstructionInfo* FindFieldInstruction(std::uint16_t opcode)
{
    // FieldInstructionIndex keeps only the low byte of such an opcode, so without this check
    // 0x0171 would find the instruction 0x71.
    if (opcode > 0xFF && opcode < 0xFE00)
        return nullptr;
    const FFieldInstructionInfo& info = GetFieldInstructionSet().Descriptors[FieldInstructionIndex(opcode)];
    return info.Mnemonic.empty() ? nullptr : &info;
}

const FFieldInstructionInfo* FindFieldInstructionByName(std::string_view mnemonic)
{
    const auto& byName = GetFieldInstructionSet().ByName;
    const auto found = std::lower_bound(byName.begin(), byName.end(), mnemonic,
                                        [](const FFieldInstructionInfo* info, std::string_view text)
                                        { return info->Mnemonic < text; });
    // The search gives the first name not less than the text, which for an unknown name is its
    // neighbour or the end.
    if (found == byName.end() || (*found)->Mnemonic != mnemonic)
        return nullptr;
    return *found;
}

std::uint8_t FDecodedFieldInstruction::FlagByte() const noexcept
{
    if (Layout == nullptr)
        return 0;
    for (std::int32_t i = 0; i < Layout->Count; ++i)
        if (Layout->Kind(i) == EFieldOperandKind::Flags)
            return static_cast<std::uint8_t>(Operands[static_cast<std::size_t>(i)]);
    return 0;
}

// For a two-byte opcode with layout "o80 o40 f j", operand 3 lies at 2 + 2 + 2 + 1 = 7. An index
// at or past Count gives the offset just after the last operand.
std::uint32_t FDecodedFieldInstruction::OperandOffset(std::int32_t operand) const noexcept
{
    std::uint32_t offset = Info != nullptr ? Info->OpcodeBytes() : 0;
    if (Layout == nullptr)
        return offset;
    for (std::int32_t i = 0; i < operand && i < Layout->Count; ++i)
        offset += FieldOperandSize(static_cast<std::uint8_t>(Layout->Kinds[static_cast<std::size_t>(i)]));
    return offset;
}

std::optional<FDecodedFieldInstruction> DecodeFieldInstruction(FByteSpan bytecode, std::uint64_t offset)
{
    const std::uint64_t n = bytecode.size();
    if (offset >= n)
        return std::nullopt;
    std::uint16_t opcode = bytecode[offset];
    std::uint64_t next = offset + 1;
    if (opcode == 0xFE)
    {
        if (next >= n)
            return std::nullopt;
        opcode = static_cast<std::uint16_t>(0xFE00 | bytecode[next]);
        ++next;
    }
    const FFieldInstructionInfo* info = FindFieldInstruction(opcode);
    if (info == nullptr)
        return std::nullopt;
    const FFieldOperandLayout& layout = info->SelectLayout(next < n ? bytecode[next] : 0);
    // next is at most n here, so the unsigned subtraction cannot wrap. This one check covers every
    // operand read below.
    if (n - next < static_cast<std::uint64_t>(layout.Size))
        return std::nullopt;

    FDecodedFieldInstruction decoded;
    decoded.Info = info;
    decoded.Layout = &layout;
    decoded.Offset = offset;
    decoded.Length = next - offset + static_cast<std::uint64_t>(layout.Size);
    const std::uint8_t* p = bytecode.data() + next;
    for (std::int32_t i = 0; i < layout.Count; ++i)
    {
        // The cast drops the mask in the high byte, so 0x800B becomes kind 11.
        const auto code = static_cast<std::uint8_t>(layout.Kinds[static_cast<std::size_t>(i)]);
        std::int32_t value = 0;
        switch (FieldOperandSize(code))
        {
        case 1:
            value = *p;
            break;
        case 4:
            value = LoadI32Le(p);
            break;
        default:
            // The bytes FF FF read as -1 for h, but as 65,535 for the other two-byte kinds.
            value = code == static_cast<std::uint8_t>(EFieldOperandKind::SignedWord) ? LoadI16Le(p)
                                                                                     : LoadU16Le(p);
            break;
        }
        decoded.Operands[static_cast<std::size_t>(i)] = value;
        p += FieldOperandSize(code);
    }
    return decoded;
}

} // namespace Varnoth
