/*
 * Follows event-script bytecode from its entry offsets to find where instructions start. A stack
 * holds offsets still to be followed, and a byte per code offset records the length of the
 * instruction found there, so the two together decide what is left to visit. Once the stack is
 * empty, one ascending pass over those lengths gives the sorted starts and finds instructions that
 * overlap. Malformed places become messages and end only the thread that met them.
 */
#include "core/fieldscript/BytecodeWalk.h"

#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldScriptFault.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

std::string OffsetMessage(std::uint32_t offset, std::string_view what)
{
    std::string text;
    AppendHexDigits(text, offset, 4);
    text += ": ";
    text += what;
    return text;
}

} // namespace

FByteSpan AddressableBytecode(const FEventScripts& scripts) noexcept
{
    return scripts.Code().first(static_cast<std::size_t>(std::min(scripts.Length, EventScriptMaxBytecode)));
}

std::uint32_t CollectJumpTableRows(FByteSpan bytecode, std::uint64_t after, std::vector<std::uint32_t>& rows)
{
    std::uint32_t count = 0;
    // The range test has to come before the opcode read, since the row after the last one may lie
    // past the end.
    for (std::uint64_t row = after; RangeInside(bytecode.size(), row, 3) && bytecode[row] == FieldJumpOpcode;
         row += 3)
    {
        rows.push_back(static_cast<std::uint32_t>(row));
        ++count;
    }
    return count;
}

FBytecodeWalk WalkFieldBytecodeThreads(const FEventScripts& scripts, std::optional<std::int32_t> actor)
{
    const FByteSpan code = AddressableBytecode(scripts);
    const auto length = static_cast<std::uint32_t>(code.size());
    // Per byte: 0 where no reached instruction starts, else that instruction's length.
    std::vector<std::uint8_t> marks(length, 0);
    std::vector<std::uint32_t> stack;
    std::vector<std::string> messages;

    const auto actors = static_cast<std::int32_t>(scripts.Entries.size());
    for (std::int32_t a = 0; a < actors; ++a)
    {
        if (actor && *actor != a)
            continue;
        for (std::int32_t e = 0; e < static_cast<std::int32_t>(EventScriptEntryCount); ++e)
            if (scripts.HasEntry(a, e))
                stack.push_back(scripts.Entries[static_cast<std::size_t>(a)][static_cast<std::size_t>(e)]);
    }

    while (!stack.empty())
    {
        std::uint32_t p = stack.back();
        stack.pop_back();
        for (;;)
        {
            if (p >= length)
            {
                messages.push_back(OffsetMessage(p, "a thread leaves the bytecode"));
                break;
            }
            // An offset already marked has had its continuation followed, so stopping here is what
            // ends a script that loops backwards.
            if (marks[p] != 0)
                break;
            const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(code, p);
            if (!decoded)
            {
                messages.push_back(OffsetMessage(p, "a thread reaches what is no instruction"));
                break;
            }
            // The mark must be nonzero, or the offset would count as unreached and a loop through
            // it would never end.
            marks[p] = static_cast<std::uint8_t>(decoded->Length);
            const FFieldOperandLayout& layout = *decoded->Layout;
            for (std::int32_t i = 0; i < layout.Count; ++i)
                if (layout.Kind(i) == EFieldOperandKind::JumpTarget)
                    stack.push_back(
                        static_cast<std::uint16_t>(decoded->Operands[static_cast<std::size_t>(i)]));
            const auto next = static_cast<std::uint32_t>(p + decoded->Length);
            // The rows are queued before the EndsThread test, so they are followed whether or not
            // the table instruction ends its thread. Each row is a Jump, whose own target is
            // queued when the row is decoded.
            if (decoded->Info->Opcode == FieldJumpTableOpcode)
                CollectJumpTableRows(code, next, stack);
            if (decoded->Info->EndsThread)
                break;
            p = next;
        }
    }

    FBytecodeWalk walk;
    // The instruction that reaches furthest so far: a start before its end lies inside it.
    std::uint32_t coverStart = 0;
    std::uint32_t coverEnd = 0;
    for (std::uint32_t i = 0; i < length; ++i)
    {
        if (marks[i] == 0)
            continue;
        walk.Starts.push_back(static_cast<std::uint16_t>(i));
        // With a 4-byte instruction at 0010, the cover ends at 0014, so a start at 0012 is
        // reported as inside 0010. If that inner one is 5 bytes long, it ends at 0017 and becomes
        // the cover for later starts.
        if (i < coverEnd)
        {
            std::string text = OffsetMessage(i, "reached inside the instruction at ");
            AppendHexDigits(text, coverStart, 4);
            messages.push_back(std::move(text));
        }
        if (i + marks[i] > coverEnd)
        {
            coverStart = i;
            coverEnd = i + marks[i];
        }
    }
    // A bad offset is never marked, so each thread arriving there adds the same text; sorting puts
    // equal texts side by side for unique to drop.
    std::sort(messages.begin(), messages.end());
    messages.erase(std::unique(messages.begin(), messages.end()), messages.end());
    walk.Messages = std::move(messages);
    return walk;
}

} // namespace Varnoth
