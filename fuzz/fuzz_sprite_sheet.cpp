// Feeds arbitrary bytes to the sprite-sheet reader, then draws every frame of a sheet it reads, plain
// and mirrored whole at several scales, describes it, builds the texture regions of its parts, and
// draws the input as text with the message font. Drawing appends one packet a part and names only the
// sheet's pictures; every region stays inside its page.

#include "core/graphics/SpriteSheet.h"
#include "tests/support/text/WindowFixtures.h"

#include <algorithm>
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
    const TResult<FSpriteSheet> parsed = FSpriteSheet::Parse(FByteSpan(data, size));
    const std::string_view text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 64));
    const FSheetPicture picture =
        BuildTextSheetFrame(Test::WindowFont(), std::vector<std::uint16_t>{0, 0x7FFF, 0x8000, 1}, text);
    Check(picture.Height == 13 && picture.Texels.size() == static_cast<std::size_t>(picture.Width) *
                                                               static_cast<std::size_t>(picture.Height));
    if (!parsed)
        return 0;
    FSpriteSheet sheet = *parsed;
    Check(sheet.AddPicture(picture) == 0);
    if (!sheet.Frames.empty() && !sheet.Frames[0].empty())
        sheet.Frames[0].back().Picture = static_cast<std::int16_t>(size % 2 == 0 ? 0 : -1);

    std::vector<FGpuPacket> packets;
    const std::int32_t frames = static_cast<std::int32_t>(sheet.Frames.size());
    for (std::int32_t frame = -1; frame <= frames; ++frame)
    {
        const std::size_t parts = sheet.GetFrameParts(frame).size();
        for (const std::int32_t scale : {4096, 2048, -4096, 0x7FFFFFFF, -0x7FFFFFFF - 1})
        {
            packets.clear();
            Check(sheet.DrawFrame(frame, data[0] * 7 - 900, size > 1 ? data[1] : 0, scale, packets) ==
                  static_cast<std::int32_t>(parts));
            Check(packets.size() == parts);
            for (const bool mirrorX : {false, true})
                for (const bool mirrorY : {false, true})
                    Check(sheet.DrawFrameEx(frame, -32768, 32767, scale, mirrorX, mirrorY, packets) ==
                          static_cast<std::int32_t>(parts));
            for (const FGpuPacket& packet : packets)
            {
                Check(packet.Code == 0x2D);
                Check(packet.GlyphCode == 0 || packet.GlyphCode == 512 ||
                      (packet.GlyphCode & (packet.GlyphCode - 1)) == 0);
                if (packet.GlyphCode >= 512)
                    Check(sheet.Picture(packet.GlyphCode - 512) != nullptr);
            }
        }
        const FSheetFrameInfo info = sheet.DescribeFrame(frame);
        Check(info.PartCount == static_cast<std::int32_t>(parts));
    }
    for (const FTextureRegion& region : BuildSpriteSheets(std::span<const FSpriteSheet>(&sheet, 1)))
        Check(region.Width >= 1 && region.Height >= 1 && region.U + region.Width <= 256 &&
              region.V + region.Height <= 256);
    return 0;
}
