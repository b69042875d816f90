#pragma once

// The script graph of a map's bytecode: one node per instruction that a script reaches, with the offsets
// control may go to next and a shape that leaves out jump targets and message numbers, so that the same
// code moved elsewhere, or naming a renumbered message, has the same shape. The map-source tools align
// the graphs of a disc's bytecode and a patched copy (ScriptAlignment.h) to write a patch as a shareable
// text that applies again.
//
// The shape of an instruction is its own bytes with both bytes of every jump target and message operand
// set to 0; then, per message operand in order, the caller's mapped value of the message number as four
// bytes little-endian; then, for JumpTable, its row count as four bytes little-endian. A shape table
// shared by the graphs being compared gives each new shape the next id, so equal shapes in either get
// equal ids.

#include "core/fieldscript/EventScripts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Varnoth
{

struct FScriptNode
{
    std::uint16_t Offset = 0;
    std::uint16_t Length = 0;
    bool IsJump = false; // the instruction is Jump
    // The next instruction (unless the instruction ends its thread), then each jump target in operand
    // order, then for JumpTable each row of its table. In 32 bits: the instruction that ends a 65,536-byte
    // bytecode falls through to 0x10000, where no node is.
    std::vector<std::uint32_t> Successors;
    std::uint32_t TableRows = 0; // JumpTable's rows, else 0
    std::uint32_t Shape = 0;     // the id of its shape in the shape table
};

// Shapes by their bytes, with ids in the order they were first seen.
class FScriptShapeTable
{
  public:
    // The shape's id, giving a new shape the table's size as its id.
    std::uint32_t Intern(std::string_view shape);
    std::size_t Size() const noexcept { return Ids.size(); }

  private:
    std::unordered_map<std::string, std::uint32_t> Ids;
};

// The value a message number stands for in shapes (two messages of equal values make equal shapes).
using FMessageMapper = std::function<std::uint32_t(std::uint16_t message)>;

class FScriptOffsetMap
{
  public:
    // Walks the bytecode from every actor's entries and makes a node of every reached instruction, in
    // ascending offset order, its shape interned in the table. An empty mapper leaves message numbers as
    // they are. Building again replaces what the map held.
    void Build(const FEventScripts& scripts, FScriptShapeTable& shapes, const FMessageMapper& mapper);

    // The index of the node at the offset, or -1 when the offset is above 0xFFFF or no reached
    // instruction starts there.
    std::int32_t Lookup(std::uint64_t offset) const noexcept;

    // The scripts the map was built from (a copy, so that the map never outlives them).
    const FEventScripts& Scripts() const noexcept { return Source; }
    const std::vector<FScriptNode>& Nodes() const noexcept { return NodeList; }

  private:
    FEventScripts Source;
    std::vector<FScriptNode> NodeList;
    std::unordered_map<std::uint16_t, std::int32_t> IndexByOffset;
};

} // namespace Varnoth
