// The session's record: its construction from the host's environment, the field's disc-file reader, and
// the host's small operations (the settings, the disc number, the view, the state captured on leaving).

#include "core/field/FieldSession.h"

#include "core/field/ActorModelSystem.h"

namespace Varnoth
{

FFieldDiscFileReader::FFieldDiscFileReader(const FIso9660* disc, const FDiscFileIndex* index,
                                           const FDiscFileRecord* watched, std::uint8_t* notice) noexcept
    : Disc(disc), Index(index), Watched(watched), Notice(notice)
{
}

bool FFieldDiscFileReader::ReadFile(std::int32_t, std::int32_t, std::vector<std::uint8_t>&)
{
    return false;
}

FFieldSession::FFieldSession(const FFieldEnvironment& environment)
    : Environment(environment),
      FileReader(environment.DiscSource, environment.FileIndex, environment.WatchedFile, &FileReadNotice)
{
}

FFieldSession::~FFieldSession() = default;

} // namespace Varnoth
