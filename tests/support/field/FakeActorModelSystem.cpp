/*
 * Keeps one heap-allocated sprite per actor and hides it from SpriteOf until CreateSprite has set
 * it up. Extra animation sets take two steps: LoadExtraAnimationSet makes the file and
 * AttachExtraAnimationSet points the sprite at it. Both calls are recorded before any check, so
 * refused ones show up in the lists too.
 */
#include "tests/support/field/FakeActorModelSystem.h"

#include <utility>

namespace Varnoth::Test
{

FFakeActorModelSystem::FFakeActorModelSystem(std::size_t actors)
    : ExtraSetFiles(actors, -1), SetUp(actors, false), ExtraSets(actors)
{
    for (std::size_t i = 0; i < actors; ++i)
        Sprites.push_back(std::make_unique<FSprite>());
}

std::optional<FActorSpriteResult> FFakeActorModelSystem::CreateSprite(const FActorSpriteRequest& request)
{
    Requests.push_back(request);
    if (Refuse || request.Actor < 0 || static_cast<std::size_t>(request.Actor) >= Sprites.size())
        return std::nullopt;
    FSprite& sprite = *Sprites[static_cast<std::size_t>(request.Actor)];
    sprite.X = request.Position[0];
    sprite.Y = request.Position[1];
    sprite.Z = request.Position[2];
    // The floor is the whole part of the 16.16 height: 0x00050000 gives 5.
    sprite.Floor = static_cast<std::int16_t>(request.Position[1] >> 16);
    SetUp[static_cast<std::size_t>(request.Actor)] = true;
    return FActorSpriteResult{Height, static_cast<std::uint8_t>(EndsAtOnce ? 1 : 0)};
}

FSprite* FFakeActorModelSystem::SpriteOf(std::int32_t actor)
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= Sprites.size() ||
        !SetUp[static_cast<std::size_t>(actor)])
        return nullptr;
    return Sprites[static_cast<std::size_t>(actor)].get();
}

void FFakeActorModelSystem::SwapSprites(std::int32_t a, std::int32_t b)
{
    // Both actors are set up here, so the SetUp flags need no exchange. Only the owning pointers
    // move: an FSprite pointer taken earlier stays valid but now belongs to the other actor.
    if (SpriteOf(a) == nullptr || SpriteOf(b) == nullptr)
        return;
    std::swap(Sprites[static_cast<std::size_t>(a)], Sprites[static_cast<std::size_t>(b)]);
}

bool FFakeActorModelSystem::LoadExtraAnimationSet(std::int32_t actor, std::int32_t file)
{
    ExtraSetLoads.push_back({actor, file});
    if (Refuse || RefuseExtraSets || actor < 0 || static_cast<std::size_t>(actor) >= Sprites.size() ||
        std::find(RefusedFiles.begin(), RefusedFiles.end(), file) != RefusedFiles.end())
        return false;
    // This frees the actor's previous set, so a sprite still pointing at it must be attached again
    // before its AltFile is read.
    ExtraSets[static_cast<std::size_t>(actor)] = std::make_unique<FSpriteFile>();
    ExtraSetFiles[static_cast<std::size_t>(actor)] = file;
    return true;
}

void FFakeActorModelSystem::AttachExtraAnimationSet(std::int32_t actor)
{
    ExtraSetAttaches.push_back(actor);
    // An actor that is set up but has no loaded set gets a null AltFile.
    if (FSprite* sprite = SpriteOf(actor))
        sprite->AltFile = ExtraSets[static_cast<std::size_t>(actor)].get();
}

FSprite* FFakeActorModelSystem::Sprite(std::int32_t actor) const
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= Sprites.size())
        return nullptr;
    return Sprites[static_cast<std::size_t>(actor)].get();
}

} // namespace Varnoth::Test
