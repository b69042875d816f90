// The session's record: its construction from the host's environment, the field's disc-file reader, and
// the host's small operations (the settings, the disc number, the view, the state captured on leaving).

#include "core/field/FieldSession.h"

#include "core/disc/DiscFileIndex.h"
#include "core/field/ActorModelSystem.h"
#include "core/graphics/SpriteEngine.h"
#include "core/kernel/ProgramRequest.h"

#include <utility>

namespace Varnoth
{

FFieldDiscFileReader::FFieldDiscFileReader(const FIso9660* disc, const FDiscFileIndex* index,
                                           const FDiscFileRecord* watched, std::uint8_t* notice) noexcept
    : Disc(disc), Index(index), Watched(watched), Notice(notice)
{
}

bool FFieldDiscFileReader::ReadFile(std::int32_t directory, std::int32_t file,
                                    std::vector<std::uint8_t>& bytes)
{
    if (Disc == nullptr || Index == nullptr)
        return false;
    const FDiscFileRecord* record = Index->Find(directory, file);
    if (record == nullptr)
        return false;
    TResult<FBytes> read = ReadIndexedFileSectors(*Disc, *record);
    if (!read)
        return false;
    bytes = std::move(*read);
    // The host watches one record of the index: a read of it is noticed (the host clears the notice).
    if (record == Watched && Notice != nullptr)
        *Notice = 1;
    return true;
}

FFieldSession::FFieldSession(const FFieldEnvironment& environment)
    : Environment(environment),
      FileReader(environment.DiscSource, environment.FileIndex, environment.WatchedFile, &FileReadNotice)
{
}

// The snapshot and the gear source go first. The actor model system goes before the field state: it works
// on the state's actor script states, which must outlive it (as they do at every map entry).
FFieldSession::~FFieldSession()
{
    Snapshot = FFieldSnapshot{};
    HasSnapshot = false;
    GearSource.reset();
    State.ActorModels = nullptr;
    ActorModels.reset();
}

FOptionalError FFieldSession::Enter(std::uint32_t mapWord, const FFieldResume* returnState,
                                    FFieldEntryEffect effect)
{
    return EnterMap(mapWord, returnState, false, effect);
}

FOptionalError FFieldSession::ReturnToSavedState(std::uint32_t mapWord, const FFieldResume& returnState,
                                                 FFieldEntryEffect effect, bool saveState)
{
    if (GetFieldSnapshot(returnState.Snapshot) == nullptr)
        return DescribeEntryFault(mapWord, "the field comes back to a state it never saved");
    SaveStateEntry = saveState;
    FOptionalError entered = EnterMap(mapWord, &returnState, true, effect);
    SaveStateEntry = false;
    return entered;
}

void FFieldSession::SetFixFlags(const std::array<std::uint8_t, FieldFixFlagCount>& flags)
{
    Environment.FixFlags = flags;
    State.FixFlags = flags;
    if (ActorModels != nullptr)
        ActorModels->Engine().SpriteFramesFix = flags[FieldFixSpriteFrames];
}

void FFieldSession::SetDiscNumber(std::uint8_t number)
{
    Environment.DiscNumber = number;
    State.DiscNumber = number;
}

void FFieldSession::SetHostView(const FFieldHostView& view)
{
    if (!(view == LightView))
        ViewValid = false;
    LightView = view;
    RefreshLightView();
}

void FFieldSession::CaptureState(FFieldResume& out) const
{
    out = FFieldResume{};
    out.FieldBytes = State.EncounterWeights;
    out.BattleSet = State.BattleNumber;
    out.WorldMapFlag = State.OnFoot;
    out.Byte18 = State.BattleResult;
    out.Value19 = static_cast<std::uint32_t>(State.Timer.Time);
    out.Byte23 = State.Timer.State;
    out.MenuParameter = static_cast<std::uint8_t>(State.MenuKind & 0xFF);
    out.MenuScreenRequests = static_cast<std::uint32_t>(State.MenuCount);
    if (ActorModels != nullptr)
        out.FollowedValues = ActorModels->Engine().KeptWords;
    if (HasSnapshot)
        out.Snapshot.Reset(std::make_unique<FHeldFieldSnapshot>(Snapshot));
}

} // namespace Varnoth
