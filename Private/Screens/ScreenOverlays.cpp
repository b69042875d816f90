#include "Private/Screens/ScreenOverlays.h"

#include "core/kernel/ConsoleContext.h"
#include "core/programs/FieldGameProgram.h"
#include "core/programs/TitleCaption.h"

#include <utility>

namespace Varnoth
{
namespace
{

// The field session's draw mode while a movie holds the screen (the last movie picture stays).
constexpr std::uint8_t FieldMovieDrawMode = 5;

// A pooled overlay picture that samples the builder's texture; the caller fills its list.
template <class TPicture>
std::shared_ptr<TPicture> TakeOverlay(TPicturePool<TPicture>& pool, const std::shared_ptr<FVramTexture>& vram,
                                      std::shared_ptr<IScreenPicture> below)
{
    std::shared_ptr<TPicture> picture = pool.Take(
        [&vram]
        {
            auto made = std::make_shared<TPicture>();
            made->Vram = vram;
            return made;
        });
    picture->Vram = vram;
    picture->Inner = std::move(below);
    return picture;
}

} // namespace

std::string GetPlaceName(const FConsoleContext& console)
{
    return console.GetChapterCardTitle();
}

std::int32_t PlaceNameBrightness(const FChapterCard& banner) noexcept
{
    return banner.Brightness();
}

FPlaceNameBuilder::FPlaceNameBuilder(Gpu::FRenderCommandQueue& queue) : Vram(MakeVramTexture(queue))
{
}

std::shared_ptr<IScreenPicture> FPlaceNameBuilder::GetPicture(const FConsoleContext& console,
                                                              std::shared_ptr<IScreenPicture> below)
{
    const std::string name = GetPlaceName(console);
    if (name.empty())
        return below;
    const std::int32_t brightness = PlaceNameBrightness(console.ChapterCard);
    if (brightness <= 0)
        return below;
    std::shared_ptr<FPlaceNamePicture> picture = TakeOverlay(Pictures, Vram, std::move(below));
    DrawPlaceNameBanner(*this, name, brightness, console.Font, picture->List);
    FollowVram(*Vram, Line.Image);
    return picture;
}

void DrawPlaceNameBanner(FPlaceNameBuilder& builder, const std::string& name, std::int32_t brightness,
                         const FMesFont& font, std::vector<FScreenPrimitive>& list)
{
    list.clear();
    if (brightness > 0)
        FChapterCard::Draw(name, brightness, font, builder.Line, list);
}

FCaptionBuilder::FCaptionBuilder(Gpu::FRenderCommandQueue& queue, std::string captionText)
    : CaptionText(std::move(captionText)), Vram(MakeVramTexture(queue))
{
}

std::shared_ptr<IScreenPicture> FCaptionBuilder::GetPicture(const FConsoleContext& console,
                                                            const FFieldGameProgram& field,
                                                            std::shared_ptr<IScreenPicture> below,
                                                            std::uint8_t behindMenu)
{
    const FFieldSession* session = field.Session.get();
    if (!session || session->State.MapNumber != TitleScreenMap || field.SubProgram ||
        session->PhaseDrawMode == FieldMovieDrawMode)
        return below;
    std::shared_ptr<FCaptionPicture> picture = TakeOverlay(Pictures, Vram, std::move(below));
    const std::int32_t brightness = GetTitleCaptionOpacity(session->State.Screen, behindMenu != 0);
    DrawProgramCaption(CaptionText, brightness, console.Font, Line, picture->List);
    FollowVram(*Vram, Line.Image);
    return picture;
}

FSpeedBadgeBuilder::FSpeedBadgeBuilder(Gpu::FRenderCommandQueue& queue) : Vram(MakeVramTexture(queue))
{
}

std::shared_ptr<IScreenPicture> FSpeedBadgeBuilder::GetPicture(std::uint8_t value, const FMesFont& font,
                                                               std::shared_ptr<IScreenPicture> below)
{
    // The badge ("2x" for 1, "4x" for 2) is drawn by the arena's badge drawing, which is not built yet:
    // until it is, every value shows the picture below as it is.
    (void)value;
    (void)font;
    return below;
}

FNoticeLineBuilder::FNoticeLineBuilder(Gpu::FRenderCommandQueue& queue) : Vram(MakeVramTexture(queue))
{
}

std::shared_ptr<IScreenPicture> FNoticeLineBuilder::GetPicture(const FMesFont& font,
                                                               std::shared_ptr<IScreenPicture> below)
{
    // An age that is not a number counts as gone, like one past the notice's time.
    if (Notice.Text.empty() || !(Notice.Seconds < NoticeGoneSeconds))
        return below;
    std::shared_ptr<FNoticeLinePicture> picture = TakeOverlay(Pictures, Vram, std::move(below));
    DrawNoticeLine(Notice, font, Line, picture->List);
    FollowVram(*Vram, Line.Image);
    return picture;
}

FDialogueLogHolder::FDialogueLogHolder(Gpu::FRenderCommandQueue& queue)
    : LogVram(MakeVramTexture(queue)), GlyphVram(MakeVramTexture(queue))
{
}

std::shared_ptr<IScreenPicture> FDialogueLogHolder::GetPicture(IButtonGlyphs* glyphs,
                                                               std::shared_ptr<IScreenPicture> below)
{
    if (!Log)
        return below;
    std::shared_ptr<FDialogueLogPicture> picture = TakeOverlay(Pictures, LogVram, std::move(below));
    Log->Draw(picture->List, ButtonPictures);
    // The button pictures are drawn over the log's lines from the glyph image once the button glyphs'
    // drawing is built; until then their records are kept and the picture has no glyph texture.
    (void)glyphs;
    picture->ButtonPictures = nullptr;
    FollowVram(*LogVram, Log->Vram());
    return picture;
}

} // namespace Varnoth
