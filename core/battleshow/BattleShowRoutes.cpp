#include "core/battleshow/BattleShow.h"

namespace Varnoth
{

void FBattleShow::RunCommand(const FBattleShowCommand&)
{
    // Will carry out the show command in the command processor.
}

} // namespace Varnoth
