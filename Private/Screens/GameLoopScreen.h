#pragma once

// The game screen's picture side: the builders that turn the running program's output into pictures
// after each game frame (UpdatePictures), and the choice of the picture to draw at a moment between two
// game frames with the overlays laid over it (GetPicture). The screen owns the console context and the
// runner; its frame loop (the engine tick, the pad records and the game frames) and its start from a
// disc join it here. Game thread only; pictures leave it by shared pointer.

#include "Private/Rendering/ScreenPictures.h"
#include "Private/Screens/FieldPictureBuilder.h"
#include "Private/Screens/NoticePictureBuilder.h"
#include "Private/Screens/ScreenOverlays.h"
#include "core/input/PadPorts.h"
#include "core/input/PadQueue.h"
#include "core/kernel/ConsoleContext.h"
#include "core/kernel/GameRunner.h"
#include "core/state/GameClocks.h"
#include "platform/Gpu/RenderCommands.h"

#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{

class IButtonGlyphs;

class FGameLoopScreen
{
  public:
    // `versionText` is the project's version, which the title screen's caption shows.
    FGameLoopScreen(Gpu::FRenderCommandQueue& queue, std::string versionText);
    ~FGameLoopScreen();

    // After a game frame or a start: the builders of the running program follow its output.
    void UpdatePictures(bool programChanged);

    // The picture to draw now, with the overlays; never none.
    std::shared_ptr<IScreenPicture> GetPicture();
    // The running program's picture without overlays.
    std::shared_ptr<IScreenPicture> ChooseProgramPicture();
    // Where the moment lies between the last game frame (0) and the next (1).
    float PictureFraction() const;

    // The tick's second-port input: the console keeps whether the first pad is present.
    void SetSecondPortInput(const FSecondPortInput& input);

    Gpu::FRenderCommandQueue& Queue;
    std::unique_ptr<FConsoleContext> Console;
    std::unique_ptr<FGameRunner> Runner; // only while Console exists
    FVblankClock Clock;
    std::vector<FPadSample> FirstPortQueue;
    IButtonGlyphs* ButtonGlyphs = nullptr;

    std::unique_ptr<FNoticePictureBuilder> BootNoticeBuilder;
    std::unique_ptr<FNoticePictureBuilder> FieldNoticeBuilder;
    FFieldPictureBuilder FieldPictures;
    std::uint32_t FieldSettingsSeen = 0; // the console's settings changes the field pictures took
    bool FieldSettingsTaken = false;
    FPlaceNameBuilder PlaceNameBuilder;
    FCaptionBuilder CaptionBuilder;
    FSpeedBadgeBuilder SpeedBadgeBuilder;
    FNoticeLineBuilder NoticeLineBuilder;
    FDialogueLogHolder DialogueLog;
    std::shared_ptr<IScreenPicture> FallbackPicture;
    std::shared_ptr<IScreenPicture> LastPicture;
};

} // namespace Varnoth
