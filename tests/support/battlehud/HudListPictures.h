#pragma once

// Pictures of the HUD's menus and result screen for their tests: the sheets' plain textures the pictures
// show the sheet frames with, and a frame's draw list painted and compared with its reviewed picture (for
// the HUD tests, whose target names the reviewed pictures' folder in VARNOTH_REVIEWED_PICTURES).

#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/battlehud/HudPictures.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace Varnoth::Test
{

// The HUD sheet's frames drawn as solid squares: page (640, 256) all palette index 1, and each of the
// sheet's CLUT rows (0, 480 + k) gives index 1 its own colour.
inline void UploadSolidSheet(FVram& vram)
{
    FillVram(vram, 640, 256, 64, 64, 0x1111);
    for (std::int32_t k = 0; k < 16; ++k)
    {
        FVramImage clut;
        clut.X = 0;
        clut.Y = static_cast<std::uint16_t>(480 + k);
        clut.Width = 16;
        clut.Height = 1;
        clut.Units.assign(16, 0);
        clut.Units[1] = static_cast<std::uint16_t>((8 + k) | ((24 - k) << 5) | (12 << 10));
        vram.Upload(clut);
    }
}

// The result sheet's grid CLUTs (0, 464) to (0, 471): index 1 white, every other index transparent.
inline void UploadResultGridCluts(FVram& vram)
{
    FVramImage cluts;
    cluts.X = 0;
    cluts.Y = 464;
    cluts.Width = 16;
    cluts.Height = 8;
    for (std::int32_t i = 0; i < 16 * 8; ++i)
        cluts.Units.push_back(i % 16 == 1 ? 0x7FFF : 0);
    vram.Upload(cluts);
}

// The draw list painted over a ground colour into a 320-pixel-wide picture of `height` lines and compared
// with the reviewed picture `name`.png (a missing one is written for review).
inline void ExpectHudPicture(const FBattleHudQuads& list, const FVram& vram, std::uint16_t ground,
                             const std::string& name, std::int32_t height = 240)
{
    FSoftwareRasteriser raster(320, height);
    raster.Clear(ground);
    PaintHudList(raster, list, vram);
    const FOptionalError difference = CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / (name + ".png"), name,
        testing::TempDir());
    EXPECT_FALSE(difference) << difference.ErrorText();
}

} // namespace Varnoth::Test
