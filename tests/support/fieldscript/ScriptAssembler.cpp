/*
 * Builds bytecode by appending to one growing buffer, whose size is the current offset. Emit
 * checks operands against the instruction's layout and writes them; a label operand leaves zero
 * bytes and a patch entry, so a jump may name a label that Bind sets later. Finish resolves the
 * patches once everything is emitted. Calls chain and do not report faults themselves: the first
 * one is kept and makes Finish fail. The two functions at the end wrap finished bytecode in a
 * section and, if wanted, parse it back.
 */
#include "tests/support/fieldscript/ScriptAssembler.h"

#include "core/fieldscript/FieldInstructionSet.h"

namespace Varnoth::Test
{
namespace
{

// Both bounds are inclusive.
struct FRange
{
    std::int64_t Low = 0;
    std::int64_t High = 0;
};

// The range depends on the operand's size except where sign matters. A Long accepts signed and
// unsigned readings alike: -1 and 4294967295 both write FF FF FF FF.
FRange NumberRange(EFieldOperandKind kind)
{
    switch (kind)
    {
    case EFieldOperandKind::SignedWord:
        return {-32768, 32767};
    case EFieldOperandKind::Long:
        return {-2147483648LL, 4294967295LL};
    default:
        return FieldOperandSize(static_cast<std::uint8_t>(kind)) == 1 ? FRange{0, 255} : FRange{0, 65535};
    }
}

// Writes the low `size` bytes, lowest first. The unsigned cast keeps the two's complement bits of
// a negative value, so -2 in two bytes gives FE FF.
void Put(FBytes& code, std::uint32_t size, std::int64_t value)
{
    for (std::uint32_t i = 0; i < size; ++i)
        code.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

} // namespace

// Later faults are dropped, as they may only follow from the first.
void FScriptAssembler::Fail(std::string text)
{
    if (!FirstFault)
        FirstFault = FError(std::move(text));
}

FScriptAssembler& FScriptAssembler::Emit(std::string_view mnemonic,
                                         std::initializer_list<FScriptOperand> operands,
                                         std::string_view label)
{
    return Emit(mnemonic, std::vector<FScriptOperand>(operands), label);
}

// Works in three passes: match operands to layout places, compute the flag byte, write the bytes.
// An unknown mnemonic or a wrong operand count returns before anything is written; a bad single
// operand is written as zeros instead.
FScriptAssembler& FScriptAssembler::Emit(std::string_view mnemonic, const std::vector<FScriptOperand>& given,
                                         std::string_view label)
{
    const FFieldInstructionInfo* info = FindFieldInstructionByName(mnemonic);
    if (info == nullptr)
    {
        Fail(JoinText("no instruction is called ", mnemonic));
        return *this;
    }
    // The label argument becomes the last operand, so a Flags operand has to be given before it,
    // inside the list.
    std::vector<FScriptOperand> operands = given;
    if (!label.empty())
        operands.push_back(Label(std::string(label)));

    // The first operand chooses the layout, as the decoder reads the byte after the opcode.
    std::uint8_t selector = 0;
    // Only a plain number can choose; with any other form, or no operand, the selector stays 0.
    if (!operands.empty() && operands.front().Form == FScriptOperand::EForm::Number)
        selector = static_cast<std::uint8_t>(operands.front().Value);
    const FFieldOperandLayout& layout = info->SelectLayout(selector);

    // Match the given operands to the layout, leaving the flag byte for the assembler unless given.
    std::vector<const FScriptOperand*> slots(static_cast<std::size_t>(layout.Count), nullptr);
    std::size_t next = 0;
    std::int64_t extraFlags = 0;
    for (std::int32_t i = 0; i < layout.Count; ++i)
    {
        if (layout.Kind(i) == EFieldOperandKind::Flags)
        {
            // Flags is accepted only at the flag byte's own place. Given elsewhere it fills an
            // operand's slot, where no kind takes its form, or makes the count wrong.
            if (next < operands.size() && operands[next].Form == FScriptOperand::EForm::Flags)
                extraFlags = operands[next++].Value;
            continue;
        }
        if (next >= operands.size())
        {
            Fail(JoinText(mnemonic, " takes ", layout.Count,
                          " operands with its flag byte; too few were given"));
            return *this;
        }
        // Slots point into `operands`, which must not change from here on. The flag byte's slot
        // stays null, and both later loops pass over it by kind.
        slots[static_cast<std::size_t>(i)] = &operands[next++];
    }
    if (next != operands.size())
    {
        Fail(JoinText(mnemonic, " is given more operands than its layout holds"));
        return *this;
    }

    // Computed before any byte is written, so the flag byte can be put in its place directly. If
    // with Var(0x40), Imm(9), Flags(3) gets 0x40 | 3 = 0x43.
    std::uint8_t flagByte = static_cast<std::uint8_t>(extraFlags);
    for (std::int32_t i = 0; i < layout.Count; ++i)
        if (layout.Kind(i) == EFieldOperandKind::FlaggedValue &&
            slots[static_cast<std::size_t>(i)]->Form == FScriptOperand::EForm::Immediate)
            flagByte |= layout.Mask(i);

    // Recorded before the 0xFE prefix, so an extended instruction starts at its prefix.
    Starts.push_back(Offset());
    if (info->IsExtended())
        Code.push_back(0xFE);
    Code.push_back(static_cast<std::uint8_t>(info->Opcode));
    for (std::int32_t i = 0; i < layout.Count; ++i)
    {
        const EFieldOperandKind kind = layout.Kind(i);
        const std::uint32_t size = FieldOperandSize(static_cast<std::uint8_t>(kind));
        if (kind == EFieldOperandKind::Flags)
        {
            Code.push_back(flagByte);
            continue;
        }
        const FScriptOperand& operand = *slots[static_cast<std::size_t>(i)];
        std::int64_t value = operand.Value;
        using EForm = FScriptOperand::EForm;
        // Zeros of the operand's size keep the following offsets where a good operand would have
        // put them.
        const auto fault = [&](std::string_view why)
        {
            Fail(JoinText(mnemonic, " operand ", i + 1, ": ", why));
            Put(Code, size, 0);
        };
        if (kind == EFieldOperandKind::Value)
        {
            // Bit 15 marks an immediate in the word itself, which leaves 15 bits for the value:
            // Imm(5) becomes 0x8005, written 05 80, while Var(0x40) stays 0x0040.
            if (operand.Form == EForm::Immediate && value >= 0 && value <= 0x7FFF)
                value |= 0x8000;
            else if (operand.Form != EForm::Variable || value < 0 || value > 0x7FFF)
            {
                fault("a value operand takes Imm of 0 to 32767 or Var of 0 to 0x7FFF");
                continue;
            }
        }
        else if (kind == EFieldOperandKind::FlaggedValue)
        {
            // The mark sits in the flag byte here, so the word keeps all 16 bits: Imm(-1) is
            // written FF FF.
            if (operand.Form == EForm::Immediate
                    ? (value < -32768 || value > 32767)
                    : (operand.Form != EForm::Variable || value < 0 || value > 0xFFFF))
            {
                fault("a flagged operand takes Imm of -32768 to 32767 or Var of 0 to 0xFFFF");
                continue;
            }
        }
        else if (kind == EFieldOperandKind::Variable)
        {
            if (operand.Form != EForm::Variable || value < 0 || value > 0xFFFF)
            {
                fault("a variable operand takes Var of 0 to 0xFFFF");
                continue;
            }
        }
        else if (operand.Form == EForm::Label)
        {
            if (kind != EFieldOperandKind::JumpTarget)
            {
                fault("only a jump target takes a label");
                continue;
            }
            // The patch takes the offset of the placeholder, so it must be recorded before the
            // zeros are appended.
            Patches.push_back({Code.size(), operand.LabelName});
            Put(Code, size, 0);
            continue;
        }
        else if (operand.Form != EForm::Number)
        {
            fault("this kind takes a plain number");
            continue;
        }
        else
        {
            // A jump target given as a number also comes here and is written as it stands, without
            // a patch.
            const FRange range = NumberRange(kind);
            if (value < range.Low || value > range.High)
            {
                fault("the number does not fit the operand");
                continue;
            }
        }
        Put(Code, size, value);
    }
    return *this;
}

FScriptAssembler& FScriptAssembler::Bind(std::string_view name)
{
    // emplace leaves an existing entry alone, so a second binding is a fault and the first offset
    // stays.
    if (!Labels.emplace(std::string(name), Offset()).second)
        Fail(JoinText("label ", name, " is bound twice"));
    return *this;
}

FScriptAssembler& FScriptAssembler::EntranceTable(const std::vector<FFieldEntrance>& entrances)
{
    if (!Code.empty())
    {
        Fail("an entrance table must begin the bytecode");
        return *this;
    }
    Code.push_back(EntranceTableMark);
    for (const FFieldEntrance& e : entrances)
    {
        // Each record takes 2 + 2 + 1 + 1 + 1 = 7 bytes; with two entrances the first instruction
        // starts at offset 15.
        Put(Code, 2, e.X);
        Put(Code, 2, e.Z);
        Code.push_back(e.Layer);
        Code.push_back(e.CameraDirection);
        Code.push_back(e.Facing);
    }
    return *this;
}

FScriptAssembler& FScriptAssembler::Raw(FByteSpan bytes)
{
    // Raw bytes move the offset but add nothing to the instruction starts.
    Code.insert(Code.end(), bytes.begin(), bytes.end());
    return *this;
}

FScriptAssembler& FScriptAssembler::Raw(std::initializer_list<std::uint8_t> bytes)
{
    Code.insert(Code.end(), bytes.begin(), bytes.end());
    return *this;
}

std::optional<std::uint16_t> FScriptAssembler::LabelOffset(std::string_view name) const
{
    // The map's std::less<> lets a string_view be looked up without building a string.
    const auto found = Labels.find(name);
    if (found == Labels.end())
        return std::nullopt;
    return found->second;
}

TResult<FBytes> FScriptAssembler::Finish() const
{
    if (FirstFault)
        return *FirstFault;
    // Offset() narrows the size to 16 bits while code is emitted, so bytecode that has grown too
    // long is reported only here.
    if (Code.size() > EventScriptMaxBytecode)
        return MakeError("the bytecode is ", Code.size(), " bytes, past what 16-bit offsets reach");
    // Patching a copy leaves the assembler as it was, so more can be emitted and Finish called
    // again.
    FBytes bytes = Code;
    for (const FPatch& patch : Patches)
    {
        const auto target = LabelOffset(patch.Name);
        if (!target)
            return MakeError("label ", patch.Name, " is never bound");
        StoreU16Le(bytes.data() + patch.At, *target);
    }
    return bytes;
}

TResult<FBytes> MakeEventScriptSection(std::int32_t actors, const std::vector<FEventScriptEntry>& entries,
                                       const FBytes& bytecode,
                                       const std::vector<std::uint16_t>& unsignedVariables)
{
    FEventScriptParts parts;
    parts.ActorCount = actors;
    parts.Entries = entries;
    parts.UnsignedVariables = unsignedVariables;
    parts.Bytecode = bytecode;
    return WriteEventScriptSection(parts);
}

TResult<FEventScripts> MakeEventScripts(std::int32_t actors, const std::vector<FEventScriptEntry>& entries,
                                        const FBytes& bytecode)
{
    // No unsigned variables are passed, so this section has an empty list of them.
    const TResult<FBytes> section = MakeEventScriptSection(actors, entries, bytecode);
    if (!section)
        return section.Error();
    return ParseEventScripts(*section);
}

} // namespace Varnoth::Test
