// The Field program beside the audio thread: the host registers and removes the resident effect set, and
// the field's music and sounds reach the driver, only under the sound host's lock, which the audio thread
// takes for every render.

#include "core/programs/FieldGameProgram.h"

#include "tests/support/programs/FieldProgramFixtures.h"
#include "tests/support/sound/RenderingAudioThread.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

using namespace Test;

TEST(FieldProgramThreads, TheAudioThreadRendersWhileTheHostIsMadeFramedAndDestroyed)
{
    auto console = MakeFieldProgramConsole();
    FRenderingAudioThread audio(console->Host());
    for (int round = 0; round < 3; ++round)
    {
        TResult<std::unique_ptr<FFieldGameProgram>> program = FFieldGameProgram::Create(console->Context());
        ASSERT_TRUE(program) << program.ErrorText();
        for (int frame = 0; frame < 40; ++frame)
            ASSERT_EQ(StepFieldProgram(**program), std::nullopt) << frame;
        // The field's song plays through the driver beside the renders; the second round leaves the field.
        ASSERT_TRUE(console->Console->Session->FieldSongPlayer().PlaySong(round));
        if (round == 1)
        {
            ASSERT_EQ((*program)->LeaveField({.Kind = 2, .Target = 3}), std::nullopt);
        }
    }
    audio.Stop();
    EXPECT_FALSE(console->EffectSetRegistered());
}

} // namespace
} // namespace Varnoth
