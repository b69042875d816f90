/*
 * Builds heap-held field states whose pointers lead into the fixture that owns them. Both
 * constructors wrap the bytecode in an event script section, parse it into Scripts, point State at
 * it and size the per-actor lists. The With functions then fill or reuse a member, store its
 * address in State and return the fixture for chaining, so State's pointers hold only while the
 * fixture lives.
 */
#include "tests/support/field/FieldFixtures.h"

#include "core/fieldscript/FieldScriptSlots.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/graphics/ArctangentFixture.h"

namespace Varnoth::Test
{

FFieldStateFixture::FFieldStateFixture(const FBytes& bytecode, std::uint32_t actors)
    : State(std::make_unique<FFieldState>())
{
    // The header and the two-byte entry offsets start as zeros, so each entry of each actor has
    // offset 0; only the actor count is then written, just behind the bitset.
    FBytes section(EventScriptHeaderBytes + std::size_t{actors} * EventScriptEntryCount * 2, 0);
    StoreU32Le(section.data() + EventScriptBitsetBytes, actors);
    section.insert(section.end(), bytecode.begin(), bytecode.end());
    TResult<FEventScripts> parsed = ParseEventScripts(section);
    // A section that fails to parse raises no error here: Scripts stays default-constructed and
    // State still points at it.
    if (parsed)
        Scripts = std::move(parsed).Value();
    State->EventScripts = &Scripts;
    State->ActorScripts.resize(actors);
    State->Actors.resize(actors);
}

FFieldStateFixture::FFieldStateFixture(std::uint32_t actors, const FBytes& bytecode,
                                       const std::vector<FEventScriptEntry>& entries,
                                       const std::vector<std::uint16_t>& unsignedVariables)
    : State(std::make_unique<FFieldState>()), Models(actors)
{
    const TResult<FBytes> section =
        MakeEventScriptSection(static_cast<std::int32_t>(actors), entries, bytecode, unsignedVariables);
    // A section that cannot be made or parsed likewise leaves Scripts empty, while the lists below
    // still get one element per actor.
    if (section)
    {
        TResult<FEventScripts> parsed = ParseEventScripts(*section);
        if (parsed)
            Scripts = std::move(parsed).Value();
    }
    State->EventScripts = &Scripts;
    State->ActorScripts.resize(actors);
    State->Actors.resize(actors);
    // As a map entry leaves them: every thread slot free.
    for (FFieldActorScript& script : State->ActorScripts)
        for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
            FreeSlot(script, slot);
    MakeActorsRun();
}

FFieldStateFixture& FFieldStateFixture::WithModels()
{
    State->ActorModels = &Models;
    return *this;
}

FFieldStateFixture& FFieldStateFixture::WithWalkmesh(FWalkmesh walkmesh)
{
    Walkmesh = std::move(walkmesh);
    State->Walkmesh = &Walkmesh;
    return *this;
}

FFieldStateFixture& FFieldStateFixture::WithGameState()
{
    State->GameState = &Game;
    return *this;
}

FFieldStateFixture& FFieldStateFixture::WithSeed(std::uint32_t seed)
{
    // State gets the member's address, not its value, so a later write to Seed is seen through
    // State as well.
    Seed = seed;
    State->RandomSeed = &Seed;
    return *this;
}

FFieldStateFixture& FFieldStateFixture::WithArctangentTable()
{
    Arctangent = MakeTestArctangentTable();
    State->ArctanTable = &Arctangent;
    return *this;
}

void FFieldStateFixture::MakeActorsRun()
{
    for (FFieldActor& actor : State->Actors)
        actor.Flags |= 0x200;
}

} // namespace Varnoth::Test
