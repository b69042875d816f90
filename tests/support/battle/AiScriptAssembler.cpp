/*
 * Builds a script body by appending, with calls that chain, and works out where an enemy's entries
 * lie within a finished scene. Entry words count from the script's start, header included, while
 * the rules state holds offsets from the scene's start, so LinkAiScript adds the script's own
 * position to each.
 */
#include "tests/support/battle/AiScriptAssembler.h"

namespace Varnoth::Test
{

FAiScriptAssembler& FAiScriptAssembler::Op(std::uint8_t opcode, std::uint8_t a, std::uint8_t b,
                                           std::uint8_t c)
{
    Body.insert(Body.end(), {opcode, a, b, c});
    return *this;
}

FAiScriptAssembler& FAiScriptAssembler::OpWord(std::uint8_t opcode, std::uint8_t a, std::uint16_t bc)
{
    // Low byte first: 0x1234 gives B = 0x34 and C = 0x12.
    return Op(opcode, a, static_cast<std::uint8_t>(bc), static_cast<std::uint8_t>(bc >> 8));
}

FAiScriptAssembler& FAiScriptAssembler::If(std::uint8_t opcode, std::uint8_t a, std::uint8_t b,
                                           std::uint8_t c)
{
    return Op(opcode, a, b, c);
}

FAiScriptAssembler& FAiScriptAssembler::AnyOf(std::initializer_list<FAiInstructionSpec> entries)
{
    // The marker is a full instruction with zero operands, so two entries take 12 bytes.
    Op(AiOp::Or);
    for (const FAiInstructionSpec& entry : entries)
        Op(entry.Op, entry.A, entry.B, entry.C);
    return *this;
}

FAiScriptAssembler& FAiScriptAssembler::End()
{
    return Op(AiOp::End);
}

FAiScriptAssembler& FAiScriptAssembler::Bytes(std::initializer_list<std::uint8_t> bytes)
{
    Body.insert(Body.end(), bytes);
    return *this;
}

FAiScriptAssembler& FAiScriptAssembler::Padding(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        Op(AiOp::SetByte, 0, 0);
    return *this;
}

FAiScriptAssembler& FAiScriptAssembler::Entry(std::size_t k)
{
    // After two instructions the word is 8 + 8 = 16. A `k` above 3 is ignored.
    if (k < EntryWords.size())
        EntryWords[k] = static_cast<std::uint16_t>(HeaderBytes + Body.size());
    return *this;
}

FBytes FAiScriptAssembler::Script() const
{
    return MakeEnemyScript(EntryWords, Body);
}

void LinkAiScript(FBattleRulesState& rules, FByteSpan file, const FBattleSceneSpec& spec, std::size_t type,
                  std::size_t enemy)
{
    rules.SceneBytes = file;
    const FBytes& script = spec.Scripts.at(type);
    const auto word = [&](std::size_t w) -> std::uint16_t
    {
        // Word `w` needs 2w + 2 bytes, so a script cut inside its header reads as having no entry
        // there.
        if (script.size() < 2 * w + 2)
            return FAiScriptAssembler::NoEntry;
        return static_cast<std::uint16_t>(script[2 * w] | (script[2 * w + 1] << 8));
    };
    const std::uint32_t at = SceneScriptOffset(spec, type);
    FEnemyAiMemory& memory = rules.EnemyScripts.at(enemy);
    memory.ActionEntry = at + word(0);
    memory.SpareEntry = at + word(1);
    // The absent value must be tested before `at` is added, or it would become an ordinary-looking
    // offset.
    memory.ReactionEntry = word(2) != FAiScriptAssembler::NoEntry ? at + word(2) : 0;
    memory.CounterEntry = word(3) != FAiScriptAssembler::NoEntry ? at + word(3) : 0;
    rules.AiHasReaction.at(enemy) = word(2) != FAiScriptAssembler::NoEntry ? 1 : 0;
    rules.AiHasCounter.at(enemy) = word(3) != FAiScriptAssembler::NoEntry ? 1 : 0;
}

FBytes BuildAiScene(const FAiScriptAssembler& script, FBattleSceneSpec& spec)
{
    // The caller's spec is changed, since LinkAiScript later needs the same script sizes to find
    // the offsets.
    spec.Scripts[0] = script.Script();
    return BuildBattleScene(spec);
}

} // namespace Varnoth::Test
