/*
 * Builds the node list of a bytecode and finds nodes by offset. Each start from the walk is
 * decoded once, and its operands supply both the successors and the bytes of the shape, which the
 * shared table turns into an id. Successors stay offsets, and callers turn them into node indices
 * through the lookup, so the map must be built first. Those indices hold until the next build.
 */
#include "core/fieldscript/ScriptOffsetMap.h"

#include "core/fieldscript/BytecodeWalk.h"
#include "core/fieldscript/FieldInstructionSet.h"

namespace Varnoth
{
namespace
{

// Lowest byte first: 300 is appended as 2C 01 00 00.
void AppendU32Le(std::string& shape, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        shape.push_back(static_cast<char>(static_cast<std::uint8_t>(value >> (8 * i))));
}

} // namespace

std::uint32_t FScriptShapeTable::Intern(std::string_view shape)
{
    // The size is taken before the insertion, so new shapes get 0, 1, 2 and so on, while a known
    // shape keeps its first id.
    const auto next = static_cast<std::uint32_t>(Ids.size());
    return Ids.try_emplace(std::string(shape), next).first->second;
}

void FScriptOffsetMap::Build(const FEventScripts& scripts, FScriptShapeTable& shapes,
                             const FMessageMapper& mapper)
{
    // The copy comes first because the walk and the decoding below read it and not the caller's
    // object.
    Source = scripts;
    NodeList.clear();
    IndexByOffset.clear();
    IndexByOffset.max_load_factor(1.0f);

    const FByteSpan code = AddressableBytecode(Source);
    const FBytecodeWalk walk = WalkFieldBytecodeThreads(Source);
    NodeList.reserve(walk.Starts.size());
    IndexByOffset.reserve(walk.Starts.size());
    std::string shape;
    for (const std::uint16_t start : walk.Starts)
    {
        // Every start the walk gives decodes, over the same bytes.
        const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(code, start);
        if (!decoded)
            continue;
        const FFieldOperandLayout& layout = *decoded->Layout;
        FScriptNode node;
        node.Offset = start;
        node.Length = static_cast<std::uint16_t>(decoded->Length);
        node.IsJump = decoded->Info->Opcode == FieldJumpOpcode;
        const auto next = static_cast<std::uint32_t>(start + decoded->Length);
        if (!decoded->Info->EndsThread)
            node.Successors.push_back(next);

        shape.assign(reinterpret_cast<const char*>(code.data() + start),
                     static_cast<std::size_t>(decoded->Length));
        for (std::int32_t i = 0; i < layout.Count; ++i)
        {
            const EFieldOperandKind kind = layout.Kind(i);
            if (kind != EFieldOperandKind::JumpTarget && kind != EFieldOperandKind::Message)
                continue;
            const std::uint32_t at = decoded->OperandOffset(i);
            shape[at] = 0;
            shape[at + 1] = 0;
            if (kind == EFieldOperandKind::JumpTarget)
                node.Successors.push_back(
                    static_cast<std::uint16_t>(decoded->Operands[static_cast<std::size_t>(i)]));
        }
        for (std::int32_t i = 0; i < layout.Count; ++i)
            if (layout.Kind(i) == EFieldOperandKind::Message)
            {
                const auto message =
                    static_cast<std::uint16_t>(decoded->Operands[static_cast<std::size_t>(i)]);
                AppendU32Le(shape, mapper ? mapper(message) : message);
            }
        if (decoded->Info->Opcode == FieldJumpTableOpcode)
        {
            // The rows lie after the instruction, outside the bytes copied into its shape. The
            // count keeps a table of 3 rows apart from one of 4 when the instructions' own bytes
            // are equal.
            node.TableRows = CollectJumpTableRows(code, next, node.Successors);
            AppendU32Le(shape, node.TableRows);
        }
        node.Shape = shapes.Intern(shape);
        // The list's size before the node is added is that node's index.
        IndexByOffset.emplace(start, static_cast<std::int32_t>(NodeList.size()));
        NodeList.push_back(std::move(node));
    }
}

std::int32_t FScriptOffsetMap::Lookup(std::uint64_t offset) const noexcept
{
    // This must come before the narrowing: 0x10000 would become 0 and find the node at the start
    // of the bytecode.
    if (offset > 0xFFFF)
        return -1;
    const auto found = IndexByOffset.find(static_cast<std::uint16_t>(offset));
    return found == IndexByOffset.end() ? -1 : found->second;
}

} // namespace Varnoth
