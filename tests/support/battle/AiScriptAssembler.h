#pragma once

// A small assembler of enemy AI scripts for tests: it writes instructions (opcode, A, B, C) and condition
// groups into a script body, marks the four entries (action, spare, reaction, counter) at the places the
// test chooses, and gives the script in the form the scene writer takes (MakeEnemyScript: the four entry
// words, then the body), ready for FBattleSceneSpec::Scripts and BuildBattleScene.
//
// Usage:
//   FAiScriptAssembler script;
//   script.If(AiOp::ByteEquals, 0, 5).Op(AiOp::SetByte, 1, 9).End();
//   spec.Scripts[0] = script.Script();
//   const FBytes file = BuildBattleScene(spec);
//   LinkAiScript(f.Rules(), file, spec, 0, 0); // enemy 0 runs type 0's script
//
// An entry that is not marked is written as the scene's "none" (0xFFFF), except the action entry, which
// defaults to the body's first instruction.

#include "core/base/Bytes.h"
#include "core/battle/BattleRulesState.h"
#include "tests/support/battle/BattleFileWriters.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace Varnoth::Test
{

// The opcodes the tests name.
namespace AiOp
{
inline constexpr std::uint8_t Raw = 0;            // any opcode of no group: a raw command entry
inline constexpr std::uint8_t CommandByte = 1;    // byte A of the current entry = B (A = 0 completes it)
inline constexpr std::uint8_t CommandWord = 61;   // bytes A, A + 1 = B, C
inline constexpr std::uint8_t SetByte = 4;        // byte[A] = B
inline constexpr std::uint8_t SetWord = 5;        // word[A] = u16(B, C)
inline constexpr std::uint8_t ByteOperation = 8;  // + operation: byte[A] = byte[A] op B
inline constexpr std::uint8_t WordOperation = 16; // + operation: word[A] = word[A] op u16(B, C)
inline constexpr std::uint8_t SetOwnByteProperty = 40;
inline constexpr std::uint8_t GetByteProperty = 42;
inline constexpr std::uint8_t PutByteProperty = 43;
inline constexpr std::uint8_t GetWordProperty = 44;
inline constexpr std::uint8_t PutGearHp = 47;
inline constexpr std::uint8_t RandomByte = 62;
inline constexpr std::uint8_t RandomWord = 63;
inline constexpr std::uint8_t LowestCountdownMember = 69;
inline constexpr std::uint8_t DrawByKind = 84;
inline constexpr std::uint8_t Passed = 98;
inline constexpr std::uint8_t ForceNext = 115;
inline constexpr std::uint8_t True = 0x80;
inline constexpr std::uint8_t ByteEquals = 129;  // byte[A] = B
inline constexpr std::uint8_t ByteHasBits = 139; // byte[A] AND B != 0
inline constexpr std::uint8_t Or = 0x99;
inline constexpr std::uint8_t Stop = 0xFD;
inline constexpr std::uint8_t End = 0xFF;
} // namespace AiOp

struct FAiInstructionSpec
{
    std::uint8_t Op = 0;
    std::uint8_t A = 0;
    std::uint8_t B = 0;
    std::uint8_t C = 0;
};

class FAiScriptAssembler
{
  public:
    static constexpr std::uint16_t NoEntry = 0xFFFF;
    static constexpr std::uint16_t HeaderBytes = 8;

    FAiScriptAssembler& Op(std::uint8_t opcode, std::uint8_t a = 0, std::uint8_t b = 0, std::uint8_t c = 0);
    // An instruction whose B and C hold a little-endian word.
    FAiScriptAssembler& OpWord(std::uint8_t opcode, std::uint8_t a, std::uint16_t bc);
    // A one-entry condition group; consecutive ones are ANDed by the machine.
    FAiScriptAssembler& If(std::uint8_t opcode, std::uint8_t a = 0, std::uint8_t b = 0, std::uint8_t c = 0);
    // An OR group: 0x99, then the entries.
    FAiScriptAssembler& AnyOf(std::initializer_list<FAiInstructionSpec> entries);
    FAiScriptAssembler& End();
    // Bytes as they are (any length: a test of scripts that end inside an instruction).
    FAiScriptAssembler& Bytes(std::initializer_list<std::uint8_t> bytes);
    // `count` instructions that change nothing (byte variable 0 = 0).
    FAiScriptAssembler& Padding(std::size_t count);
    // Entry k (0 action, 1 spare, 2 reaction, 3 counter) begins at the next byte written.
    FAiScriptAssembler& Entry(std::size_t k);

    // The body's size, and the entry words as written.
    std::size_t Size() const noexcept { return Body.size(); }
    const std::array<std::uint16_t, 4>& Entries() const noexcept { return EntryWords; }
    const FBytes& BodyBytes() const noexcept { return Body; }
    // MakeEnemyScript(entries, body).
    FBytes Script() const;

  private:
    FBytes Body;
    std::array<std::uint16_t, 4> EntryWords{HeaderBytes, HeaderBytes, NoEntry, NoEntry};
};

// The rules state's scene bytes become the file (which must outlive the state's use of it); enemy E's
// four entry offsets come from script `type` of the spec as the set-up takes them (an absent reaction or
// counter entry leaves 0), and its AiHasReaction and AiHasCounter follow them.
void LinkAiScript(FBattleRulesState& rules, FByteSpan file, const FBattleSceneSpec& spec, std::size_t type,
                  std::size_t enemy);

// A scene file with type 0's script from the assembler (the other types have none) linked to enemy 0:
// the file is kept by the caller.
FBytes BuildAiScene(const FAiScriptAssembler& script, FBattleSceneSpec& spec);

} // namespace Varnoth::Test
