#pragma once

// The overlays the game screen lays over the program's picture: the place-name banner, the title
// screen's caption, the speed badge, the notice line and the dialogue log. Each draws its text into a
// video memory of its own, follows it with an FVramTexture and hands out pooled overlay pictures that
// hold the picture below; with nothing to show it passes the picture below on unchanged. Game thread.

#include "Private/Rendering/ScreenPictures.h"
#include "Private/Screens/PicturePool.h"
#include "core/kernel/DialogueLog.h"
#include "core/kernel/NoticeLine.h"
#include "core/kernel/ScreenNotices.h"
#include "platform/Gpu/RenderCommands.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{

class FConsoleContext;
class FFieldGameProgram;
class FMesFont;
class IButtonGlyphs;

// The place-name banner's state in the console context: the chapter card.
std::string GetPlaceName(const FConsoleContext& console);
std::int32_t PlaceNameBrightness(const FChapterCard& banner) noexcept;

class FPlaceNameBuilder
{
  public:
    explicit FPlaceNameBuilder(Gpu::FRenderCommandQueue& queue);
    std::shared_ptr<IScreenPicture> GetPicture(const FConsoleContext& console, std::shared_ptr<IScreenPicture> below);

    FNoticeLine Line; // the banner's text and its video memory
    std::shared_ptr<FVramTexture> Vram;

  private:
    TPicturePool<FPlaceNamePicture> Pictures;
};
// Empties the list and, for a positive brightness, draws the banner and the name into it.
void DrawPlaceNameBanner(FPlaceNameBuilder& builder, const std::string& name, std::int32_t brightness,
                         const FMesFont& font, std::vector<FScreenPrimitive>& list);

// The title screen's caption: "Varnoth " and the version, on field map 490.
class FCaptionBuilder
{
  public:
    FCaptionBuilder(Gpu::FRenderCommandQueue& queue, std::string captionText);
    // The caption shows on the title screen's map while the field runs no sub-program and is not in its
    // movie draw mode, in the field screen's caption opacity (`behindMenu`: the menu's fade is not the
    // field's own); otherwise the picture below is returned.
    std::shared_ptr<IScreenPicture> GetPicture(const FConsoleContext& console, const FFieldGameProgram& field,
                                               std::shared_ptr<IScreenPicture> below, std::uint8_t behindMenu);

    std::string CaptionText;
    FNoticeLine Line;
    std::shared_ptr<FVramTexture> Vram;

  private:
    TPicturePool<FCaptionPicture> Pictures;
};

// The fast-forward badge. Its drawing belongs to the arena's badge (not built yet): until then every value
// passes the picture below on.
class FSpeedBadgeBuilder
{
  public:
    explicit FSpeedBadgeBuilder(Gpu::FRenderCommandQueue& queue);
    std::shared_ptr<IScreenPicture> GetPicture(std::uint8_t value, const FMesFont& font,
                                               std::shared_ptr<IScreenPicture> below);

  private:
    FVram Image;
    std::shared_ptr<FVramTexture> Vram;
    TPicturePool<FSpeedBadgePicture> Pictures;
};

class FNoticeLineBuilder
{
  public:
    explicit FNoticeLineBuilder(Gpu::FRenderCommandQueue& queue);
    std::shared_ptr<IScreenPicture> GetPicture(const FMesFont& font, std::shared_ptr<IScreenPicture> below);

    FNotice Notice{std::string(), NoticeGoneSeconds}; // the text and its age; nothing shown at first
    FNoticeLine Line;
    std::shared_ptr<FVramTexture> Vram;

  private:
    TPicturePool<FNoticeLinePicture> Pictures;
};

class FDialogueLogHolder
{
  public:
    explicit FDialogueLogHolder(Gpu::FRenderCommandQueue& queue);
    std::shared_ptr<IScreenPicture> GetPicture(IButtonGlyphs* glyphs, std::shared_ptr<IScreenPicture> below);

    std::unique_ptr<FDialogueLog> Log; // the open log, or none
    std::shared_ptr<FVramTexture> LogVram;
    FVram GlyphImage;
    std::shared_ptr<FVramTexture> GlyphVram;
    std::vector<FButtonGlyphPlace> ButtonPictures;

  private:
    TPicturePool<FDialogueLogPicture> Pictures;
};

} // namespace Varnoth
