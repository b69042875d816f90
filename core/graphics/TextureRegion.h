#pragma once

// The part of a texture page that a picture occupies, and the regions that the video memory's upload log
// gives: the texture catalogue, the texture packs and the game modes that list their uploads describe
// textures by key and region.

#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

// A box of texels inside a page's 256 x 256 window. When WideWidth is not zero the wide form describes
// the region instead (relative to the page's top-left, in texels and rows; it may start left of or above
// the page and reach past it): so a picture larger than its part inside one page keeps its full extent.
// Regions order by their fields in this order.
struct FTextureRegion
{
    TextureKey Key = 0;
    std::uint8_t U = 0;
    std::uint8_t V = 0;
    std::uint16_t Width = 0;  // texels
    std::uint16_t Height = 0; // rows
    std::int16_t WideX = 0;
    std::int16_t WideY = 0;
    std::uint16_t WideWidth = 0;
    std::uint16_t WideHeight = 0;

    FTextureRegion() = default;
    // The box from (u0, v0) to (u1, v1), both included; a corner below the first gives a size of 1.
    FTextureRegion(TextureKey key, std::uint8_t u0, std::uint8_t v0, std::uint8_t u1,
                   std::uint8_t v1) noexcept;

    static FTextureRegion WholePage(TextureKey key) noexcept;

    // The region's rectangle in units (not wrapped).
    FVramRect VramRect() const noexcept;

    friend auto operator<=>(const FTextureRegion&, const FTextureRegion&) = default;
};

// One texture that something draws: its region, the palette it is drawn through when that is known
// apart from video memory (shared by the uses on the same palette; none for a direct-colour region, for
// one whose palette the sources do not wholly hold, and for a use whose palette video memory holds), and
// the key a replacement picture is asked for under when its maker computed one (0 when none was).
struct FTextureUse
{
    FTextureRegion Region;
    std::shared_ptr<const std::vector<std::uint16_t>> Palette;
    std::uint64_t OwnKey = 0;
};

// A view of upload-log entries: as a rule a video memory's log; the texture catalogue also passes a view
// of one image it has just uploaded.
class FUploadLog
{
  public:
    FUploadLog() = default;
    FUploadLog(const FVram& vram) noexcept : Items(vram.UploadLog) {}
    FUploadLog(std::span<const FUploadLogEntry> entries) noexcept : Items(entries) {}

    std::span<const FUploadLogEntry> Entries() const noexcept { return Items; }

    // Appends the parts of the entries of the key's colour depth that lie in the key's page window, each
    // with the key (its CLUT bits included). Nothing for pages in rows 512 and up.
    static void RegionsInPage(FUploadLog log, TextureKey key, std::vector<FTextureRegion>& out);
    // One region per entry, in the page that holds the entry's top-left corner, with the entry's palette.
    static void CollectRegions(FUploadLog log, std::vector<FTextureUse>& out);

  private:
    std::span<const FUploadLogEntry> Items;
};

// The part of an upload rectangle (units) inside a page's window, as a region with key 0; none when they
// do not meet. Only an upload at a negative x reaches a page across the 1,024-unit wrap.
std::optional<FTextureRegion> ClipUploadToPage(const FVramRect& upload, const FTexturePage& page) noexcept;

// Regions of one key that overlap or touch (also at a corner) become their bounding region; the result is
// sorted. The wide form is not looked at.
std::vector<FTextureRegion> MergeTextureRegions(std::vector<FTextureRegion> regions);

// One bounding region per key, sorted.
std::vector<FTextureRegion> UnionTextureRegionsByKey(std::span<const FTextureRegion> regions);

} // namespace Varnoth
