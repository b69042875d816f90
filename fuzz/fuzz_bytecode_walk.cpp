// Walks random event-script sections and builds their script graphs. The walk's starts ascend, lie
// inside the bytecode and decode; its messages are sorted, each once, and of the three kinds; one actor's
// starts are among all actors'. The graph has a node at every start and nothing else, finds each by its
// offset, lists the fall-through first unless the instruction ends its thread, and gives the same shape
// ids when built again over the same table.

#include "core/fieldscript/BytecodeWalk.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/ScriptOffsetMap.h"
#include "fuzz/ScriptSectionFuzzing.h"

#include <algorithm>
#include <cstdint>

using namespace Varnoth;
using Varnoth::Fuzzing::Check;

namespace
{

bool IsWalkMessage(const std::string& text)
{
    const std::size_t colon = text.find(": ");
    if (colon < 4 || colon == std::string::npos)
        return false;
    const std::string_view what = std::string_view(text).substr(colon + 2);
    return what == "a thread leaves the bytecode" || what == "a thread reaches what is no instruction" ||
           what.starts_with("reached inside the instruction at ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FEventScripts scripts = Fuzzing::SectionOrBytecode(FByteSpan(data, size));
    const FByteSpan code = AddressableBytecode(scripts);

    const FBytecodeWalk walk = WalkFieldBytecodeThreads(scripts);
    Check(std::adjacent_find(walk.Starts.begin(), walk.Starts.end(), std::greater_equal<>()) ==
          walk.Starts.end());
    for (const std::uint16_t start : walk.Starts)
        Check(start < code.size() && DecodeFieldInstruction(code, start).has_value());
    Check(std::adjacent_find(walk.Messages.begin(), walk.Messages.end(), std::greater_equal<>()) ==
          walk.Messages.end());
    for (const std::string& message : walk.Messages)
        Check(IsWalkMessage(message));

    if (!scripts.Entries.empty())
    {
        const auto actor =
            static_cast<std::int32_t>((size > 0 ? data[size - 1] : 0) % scripts.Entries.size());
        const FBytecodeWalk one = WalkFieldBytecodeThreads(scripts, actor);
        Check(std::includes(walk.Starts.begin(), walk.Starts.end(), one.Starts.begin(), one.Starts.end()));
    }

    FScriptShapeTable shapes;
    FScriptOffsetMap map;
    const FMessageMapper halves = [](std::uint16_t message) { return std::uint32_t{message} / 2u; };
    map.Build(scripts, shapes, halves);
    Check(map.Nodes().size() == walk.Starts.size());
    for (std::size_t i = 0; i < map.Nodes().size(); ++i)
    {
        const FScriptNode& node = map.Nodes()[i];
        Check(node.Offset == walk.Starts[i]);
        Check(map.Lookup(node.Offset) == static_cast<std::int32_t>(i));
        // An offset inside the instruction finds a node only where another reached instruction starts.
        for (std::uint32_t inside = node.Offset + 1u; inside < std::uint32_t{node.Offset} + node.Length;
             ++inside)
        {
            const std::int32_t found = map.Lookup(inside);
            Check(found < 0 || map.Nodes()[static_cast<std::size_t>(found)].Offset == inside);
        }
        Check(node.Shape < shapes.Size());
        const auto decoded = DecodeFieldInstruction(code, node.Offset);
        Check(decoded && decoded->Length == node.Length);
        Check(node.IsJump == (decoded->Info->Opcode == FieldJumpOpcode));
        if (!decoded->Info->EndsThread)
            Check(!node.Successors.empty() &&
                  node.Successors.front() == std::uint32_t{node.Offset} + node.Length);
        Check((node.TableRows != 0) <= (decoded->Info->Opcode == FieldJumpTableOpcode));
    }
    Check(map.Lookup(0x10000) == -1);

    FScriptOffsetMap again;
    again.Build(scripts, shapes, halves);
    const std::size_t known = shapes.Size();
    Check(again.Nodes().size() == map.Nodes().size());
    for (std::size_t i = 0; i < map.Nodes().size(); ++i)
        Check(again.Nodes()[i].Shape == map.Nodes()[i].Shape &&
              again.Nodes()[i].Successors == map.Nodes()[i].Successors);
    Check(shapes.Size() == known);
    return 0;
}
