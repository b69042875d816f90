#include "tests/support/field/FieldFixtures.h"

namespace Varnoth::Test
{

FFieldStateFixture::FFieldStateFixture(const FBytes& bytecode, std::uint32_t actors)
    : State(std::make_unique<FFieldState>())
{
    FBytes section(EventScriptHeaderBytes + std::size_t{actors} * EventScriptEntryCount * 2, 0);
    StoreU32Le(section.data() + EventScriptBitsetBytes, actors);
    section.insert(section.end(), bytecode.begin(), bytecode.end());
    TResult<FEventScripts> parsed = ParseEventScripts(section);
    if (parsed)
        Scripts = std::move(parsed).Value();
    State->EventScripts = &Scripts;
    State->ActorScripts.resize(actors);
    State->Actors.resize(actors);
}

} // namespace Varnoth::Test
