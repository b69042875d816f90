#include "core/battledraw/BattleEventProgram.h"

namespace Varnoth
{

TResult<FBattleEventProgram> ReadBattleEventProgram(const FIso9660&, const FDiscFileIndex&,
                                                    const FEventVoiceSetTable&)
{
    return FError("the battle events' files cannot be read");
}

FEventVoiceSetTable MakeEventVoiceSetTable(const std::array<std::uint16_t, 2 * EventVoiceSetCount>&) noexcept
{
    return {};
}

TResult<FBytes> ReadBattlePortrait(const FBattleEventProgram&, std::int32_t, std::int32_t)
{
    return FError("to come");
}

TResult<FBytes> ReadVoiceSetBase(const FBattleEventProgram&, std::int32_t)
{
    return FError("to come");
}

TResult<FBytes> ReadVoiceSetBank(const FBattleEventProgram&, std::int32_t, std::int32_t)
{
    return FError("to come");
}

TResult<FBytes> ReadEventObject(const FBattleEventProgram&, std::int32_t)
{
    return FError("to come");
}

TResult<FBattleStartSounds> ReadBattleStartSounds(const FBootExecutable&)
{
    return FError("the executable holds no battle start sounds");
}

} // namespace Varnoth
