// Feeds arbitrary text to the cue sheet reader and its token, file-name and time helpers: none of them
// may crash, read out of bounds or loop, and what they return must hold together.

#include "core/disc/CueSheet.h"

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

bool Inside(std::string_view outer, std::string_view inner)
{
    return inner.data() >= outer.data() && inner.data() + inner.size() <= outer.data() + outer.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const TResult<std::vector<FCueTrack>> tracks = ParseCueSheet(text, "/games/sheet");
    if (tracks)
    {
        Check(!tracks->empty());
        for (const FCueTrack& track : *tracks)
        {
            Check(!track.Mode.empty());
            Check(track.SectorSize >= 0);
            Check(track.Start >= 0);
        }
    }
    else
        Check(!tracks.Error().What().empty());

    // Walk the whole text as one line of tokens: each call must consume something until the rest is
    // empty, and each token must lie inside the text.
    std::string_view rest = text;
    for (;;)
    {
        const std::size_t before = rest.size();
        const std::string_view token = NextCueToken(rest);
        Check(Inside(text, token) || token.empty());
        Check(Inside(text, rest) || rest.empty());
        if (token.empty())
        {
            Check(rest.empty());
            break;
        }
        Check(rest.size() < before);
        const std::optional<std::uint32_t> frames = ParseCueTime(token);
        (void)frames;
    }

    Check(ParseCueFileName(text).size() <= text.size());
    // A time has exactly three fields of digits.
    if (ParseCueTime(text))
    {
        std::size_t colons = 0;
        for (char c : text)
        {
            Check(c == ':' || (c >= '0' && c <= '9'));
            colons += c == ':';
        }
        Check(colons == 2);
    }
    return 0;
}
