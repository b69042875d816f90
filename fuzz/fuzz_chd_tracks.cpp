// Feeds arbitrary text to the CHD track metadata reader: it may not crash or read out of bounds, and a
// track it accepts must have a type and a size from the type table.

#include "core/chd/ChdTracks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Varnoth;

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FChdTrack track;
    if (ParseChdTrackMetadata(text, track))
    {
        Check(track.BytesPerSector == 2048 || track.BytesPerSector == 2352 || track.BytesPerSector == 2336 ||
              track.BytesPerSector == 2324);
        Check(static_cast<int>(track.Type) <= static_cast<int>(EChdTrackType::Audio));
        Check(text.find("TRACK:") != std::string_view::npos &&
              text.find("FRAMES:") != std::string_view::npos);
    }
    return 0;
}
