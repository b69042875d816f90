// Services over all frames of a sprite file: each frame laid out in video memory as the engine lays it
// out, and the texture region of a built part.

#include "core/graphics/SpriteEngine.h"

#include <algorithm>

namespace Varnoth
{

void ForEachSpriteFileFrame(const FSpriteFile& file, const FSpriteFilePlace& place, std::uint32_t paletteSet,
                            const std::function<void(const FVramImage&)>& sink,
                            const std::function<void(std::uint32_t, std::span<const FSpritePart>)>& callback,
                            bool uploadPalette)
{
    std::uint32_t seed = 0;
    FSpriteEngine engine;
    engine.ExtraSteps = 1;
    engine.Seed = &seed;
    FSprite sprite;
    engine.InitSprite(sprite, &file, static_cast<std::int16_t>(place.PaletteX),
                      static_cast<std::int16_t>(place.PaletteY), static_cast<std::int16_t>(place.CellAreaX),
                      static_cast<std::int16_t>(place.CellAreaY), paletteSet);
    if (!uploadPalette)
        sprite.Flags &= ~SpriteFlags::PaletteUpload;
    engine.SetPartCapacity(sprite, SpritePartCount);
    // Whatever frame the first animation chose, the first build is of no frame: it only sends the palette
    // set, also for a file without frames.
    engine.SetFrame(sprite, 0);
    engine.BuildPendingFrames();
    engine.DrainCellQueue(sink);

    const std::uint32_t frames = static_cast<std::uint32_t>(file.FrameCount());
    for (std::uint32_t frame = 1; frame <= frames; ++frame)
    {
        engine.ClearFault();
        engine.SetFrame(sprite, frame);
        engine.BuildPendingFrames();
        engine.DrainCellQueue(sink);
        if (engine.FaultCode == 0 && callback)
            callback(frame, std::span<const FSpritePart>(sprite.Parts.data(),
                                                         static_cast<std::size_t>(sprite.BuiltParts())));
    }
    engine.Unqueue(sprite);
}

FTextureRegion MakeSheetPartRegion(const FSpritePart& part) noexcept
{
    const TextureKey key = EncodeTextureKey(DecodeTexpageWord(part.Texpage), DecodeClutWord(part.Clut));
    const std::uint32_t lastU =
        std::min<std::uint32_t>(part.U + std::max<std::uint32_t>(part.Width, 1) - 1, 255);
    const std::uint32_t lastV =
        std::min<std::uint32_t>(part.V + std::max<std::uint32_t>(part.Height, 1) - 1, 255);
    return FTextureRegion(key, part.U, part.V, static_cast<std::uint8_t>(lastU),
                          static_cast<std::uint8_t>(lastV));
}

} // namespace Varnoth
