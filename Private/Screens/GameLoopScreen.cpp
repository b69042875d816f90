#include "Private/Screens/GameLoopScreen.h"

#include "core/programs/FieldGameProgram.h"

#include <utility>

namespace Varnoth
{

FGameLoopScreen::FGameLoopScreen(Gpu::FRenderCommandQueue& queue, std::string versionText)
    : Queue(queue), FieldPictures(queue), PlaceNameBuilder(queue),
      CaptionBuilder(queue, std::move(versionText)), SpeedBadgeBuilder(queue), NoticeLineBuilder(queue),
      DialogueLog(queue), FallbackPicture(std::make_shared<FFallbackPicture>())
{
}

FGameLoopScreen::~FGameLoopScreen() = default;

void FGameLoopScreen::UpdatePictures(bool programChanged)
{
    // The builders of the programs that have pictures of their own reset on a program change.

    // The runner's boot notice. A builder made for another notice (another runner's) decoded the wrong
    // texels, so it is made again.
    if (Runner && Runner->Mode() == RunnerBootNotice)
        if (const FBootNotice* notice = Runner->BootNotice())
        {
            if (!BootNoticeBuilder || !BootNoticeBuilder->IsMadeFor(*notice))
                BootNoticeBuilder = std::make_unique<FNoticePictureBuilder>(Queue, *notice);
            BootNoticeBuilder->Update(*notice);
        }

    // The Field program's own notice (the translation's credits), while it shows one.
    const auto* field = Runner ? dynamic_cast<const FFieldGameProgram*>(Runner->GetFieldProgram()) : nullptr;
    if (field && field->Notice)
    {
        if (!FieldNoticeBuilder || !FieldNoticeBuilder->IsMadeFor(*field->Notice))
            FieldNoticeBuilder = std::make_unique<FNoticePictureBuilder>(Queue, *field->Notice);
        FieldNoticeBuilder->Update(*field->Notice);
    }
    else
        FieldNoticeBuilder.reset();

    // The field's pictures follow its frames; the settings' field bytes are taken whenever they change.
    if (const auto* query =
            Runner ? dynamic_cast<const IFieldPictureQuery*>(Runner->GetFieldProgram()) : nullptr)
    {
        if (Console && (!FieldSettingsTaken || Console->SettingsChanges != FieldSettingsSeen))
        {
            FieldPictures.ApplySettings(Console->Settings);
            FieldSettingsSeen = Console->SettingsChanges;
            FieldSettingsTaken = true;
        }
        FieldPictures.SetGlyphSource(ButtonGlyphs);
        FieldPictures.Update(*query, programChanged, LastPicture);
    }
}

float FGameLoopScreen::PictureFraction() const
{
    if (!Runner || Runner->Mode() == RunnerFaulted)
        return 1.0f;
    const std::int32_t vblanks = Runner->GetFrameVBlanks();
    if (vblanks < 1)
        return 1.0f;
    const double elapsed = Clock.Period > 0.0 ? Clock.Remainder / Clock.Period : 0.0;
    const float fraction = (static_cast<float>(FirstPortQueue.size()) + static_cast<float>(elapsed)) /
                           static_cast<float>(vblanks);
    // Written so that a fraction that is not a number gives 0.
    if (!(fraction > 0.0f))
        return 0.0f;
    return fraction < 1.0f ? fraction : 1.0f;
}

std::shared_ptr<IScreenPicture> FGameLoopScreen::ChooseProgramPicture()
{
    if (!Runner)
        return FallbackPicture;
    const float fraction = PictureFraction();

    if (Runner->Mode() == RunnerBootNotice)
    {
        if (BootNoticeBuilder)
            if (std::shared_ptr<FScreenListPicture> notice = BootNoticeBuilder->GetPicture(fraction))
                return notice;
        return FallbackPicture;
    }

    // The Movie program: the movie slot's picture, 320 x 240 with the movie at (0, 10) 320 x 216, once
    // the slot is built.
    if (Runner->GetMovieProgram())
        return FallbackPicture;

    if (IGameProgram* program = Runner->GetFieldProgram())
        if (const auto* field = dynamic_cast<const FFieldGameProgram*>(program))
        {
            if (FieldNoticeBuilder && field->Notice)
                if (std::shared_ptr<FScreenListPicture> notice = FieldNoticeBuilder->GetPicture(fraction))
                    return notice;
            // With the in-game menu open the menu's picture over the field's still picture (with the
            // caption behind the menu) comes first; that step joins with the menu picture builder.
            // The field's live picture; the fallback stands in before its first frame.
            std::shared_ptr<IScreenPicture> scene = FallbackPicture;
            if (const auto* query = dynamic_cast<const IFieldPictureQuery*>(program))
                if (std::shared_ptr<FFieldPicture> picture = FieldPictures.GetPicture(*query, fraction))
                    scene = std::move(picture);
            if (!Console)
                return scene;
            return CaptionBuilder.GetPicture(*Console, *field, PlaceNameBuilder.GetPicture(*Console, scene),
                                             0);
        }

    if (Runner->GetWorldMapProgram())
    {
        // With the in-game menu open the menu's picture over the world map comes first; that step joins
        // with the menu picture builder. The world map's scene picture (which may hold LastPicture), once
        // its builder is built; the fallback stands in for it.
        std::shared_ptr<IScreenPicture> scene = FallbackPicture;
        if (!Console)
            return scene;
        return PlaceNameBuilder.GetPicture(*Console, scene);
    }

    // The battle's and the arena's pictures join with their builders.
    return FallbackPicture;
}

std::shared_ptr<IScreenPicture> FGameLoopScreen::GetPicture()
{
    std::shared_ptr<IScreenPicture> picture = ChooseProgramPicture();
    LastPicture = picture;
    if (!Console)
        return picture;
    if (Runner)
        picture = SpeedBadgeBuilder.GetPicture(Runner->FreeRoamValue(Console->Settings), Console->Font,
                                               std::move(picture));
    picture = NoticeLineBuilder.GetPicture(Console->Font, std::move(picture));
    picture = DialogueLog.GetPicture(ButtonGlyphs, std::move(picture));
    return picture;
}

void FGameLoopScreen::SetSecondPortInput(const FSecondPortInput& input)
{
    if (!Console)
        return;
    Console->PortOnePresent = input.PortOneConnected;
    // The programs hold their frames while the pad queue's port 1 has no pad.
    FPadQueue& pads = Console->PadQueue;
    pads.Port1.Connected = input.PortOneConnected;
    pads.Port1.VibrationPresent = input.PortOneVibration;
    pads.Port2.Connected = input.PortTwoAssigned;
    pads.Port2.VibrationPresent = input.PortTwoAssigned;
}

} // namespace Varnoth
