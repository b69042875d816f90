#pragma once

// A real field drawing over a running session, for the tests of the drawing's passes: the session fixture
// on a map (the smallest map unless given), a drawing made by its constructor (without the system images)
// as the step's sink, and one frame buffer. The session's own actor model system is the fixtures' fake,
// whose sprites have no parts; GiveSpritePart gives one its frame's part.
//
// Also the smallest map with scenery: the smallest map with a floor drawn before everything and a
// textured wall behind the walker's start.
#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/field/FieldSession.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/graphics/Sprite.h"
#include "tests/support/field/SessionFixtures.h"

#include <cstdint>
#include <memory>

namespace Varnoth::Test
{

class FDrawnFieldSession
{
  public:
    explicit FDrawnFieldSession(const FBytes& archive = MakeSmallestMapArchive());

    // The entry and the scenery build; both throw their error.
    void Enter();
    void Build();
    // One drawn frame with as many samples of the pad holding the buttons as the frame lasts.
    FOptionalError Draw(std::uint16_t gameButtons = 0);
    // Draws until the session runs (its entry's fade and frozen frames are over); throws after a fault or
    // 100 frames.
    void DrawUntilRunning();

    FFieldSession& Session() { return Field.Session(); }
    FFieldState& State() { return Field.State(); }

    FFieldSessionFixture Field;
    std::unique_ptr<FFieldDrawing> Drawing;
    std::unique_ptr<FFieldFrameBuffer> Frame;
};

// Entered, built and running.
std::unique_ptr<FDrawnFieldSession> RunningDrawnField(const FBytes& archive = MakeSmallestMapArchive());

// The smallest map with scenery. Actor 0 is the smallest map's walker; actor 1 places the wall at
// (SmallestMapStartX, 0, SmallestMapStartZ + WallBehind), a textured quad (kind 13, drawn raw) 128 units
// wide and 96 tall standing on the floor and facing the walker, its 64 x 64 4-bit texels at (0, 0) of
// page WallTexpage through the palette WallClut; actor 2 places the floor, a flat grey-green quad over
// the whole walled square laid in the walking plane, of a part drawn before everything else. The two
// model actors' init scripts turn them by nothing, which builds their models' rotations from their
// definitions' angles.
inline constexpr std::int16_t WallBehind = 64;
inline constexpr std::uint16_t WallTexpage = 0x0004; // x 256, y 0, 4-bit
inline constexpr std::uint16_t WallClut = 480 << 6;  // (0, 480)
FBytes MakeSmallestMapWithSceneryArchive();

// The sprite shows one part (its built part count 1), as a sprite's frame would build it.
void GiveSpritePart(FSprite& sprite, const FSpritePart& part);

} // namespace Varnoth::Test
