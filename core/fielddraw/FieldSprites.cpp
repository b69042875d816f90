#include "core/fielddraw/FieldSprites.h"

#include "core/base/ConsoleMath.h"
#include "core/fielddraw/PartySprites.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/fieldscript/FieldActorScript.h"

#include <functional>
#include <utility>

namespace Varnoth
{
namespace
{

// What a new sprite of an actor starts with: offsets in eighths, three quarters of the unit scale, and the
// motion unit its animations' gravity steps are taken at.
constexpr std::uint32_t FieldSpriteOffsetShift = 3;
constexpr std::int16_t FieldSpriteScale = 3072;
constexpr std::int16_t FieldSpriteWeight = 8192;
constexpr std::int32_t FieldSpriteGravity = 0x10000; // 1.0 a step
// The sprite's fog flag, of its flags word.
constexpr std::uint32_t FieldSpriteFogFlag = 0x40000;
// The animation code that a sequence which ended at once leaves behind.
constexpr std::uint32_t EndedAnimationCode = 255;

// Which file a request names, and where in video memory its palettes and cells go.
struct FSpriteSource
{
    const FSpriteFile* File = nullptr;
    std::int16_t PaletteX = 0;
    std::int16_t PaletteY = 0;
    std::int16_t CellX = 0;
    std::int16_t CellY = 0;
    std::uint32_t PaletteSet = 0;
    bool PartySprite = false;
};

void PlaceAt(FSprite& sprite, const std::array<std::int32_t, 3>& position) noexcept
{
    sprite.X = position[0];
    sprite.Y = position[1];
    sprite.Z = position[2];
}

} // namespace

FFieldSprites::FFieldSprites(std::span<const FSpriteFile> mapFiles,
                             const std::array<FSpriteSlotPlacement, FieldSpriteSlotCount>& placements,
                             FPartySprites* partySprites, std::span<FFieldActorScript> scripts,
                             const FIso9660* disc, const FDiscFileIndex* index)
    : MapFiles(mapFiles), Placements(placements), PartySprites(partySprites), Scripts(scripts),
      Sprites(std::make_unique<FSprite[]>(scripts.size())), Alive(scripts.size(), 0),
      Owners(scripts.size(), 0), SpriteIndex(scripts.size()), Disc(disc), Index(index),
      ExtraSets(scripts.size(), nullptr)
{
    for (std::size_t n = 0; n < SpriteIndex.size(); ++n)
        SpriteIndex[n] = n;
}

FFieldSprites::~FFieldSprites() = default;

FSprite* FFieldSprites::ObjectOf(std::int32_t actor) noexcept
{
    if (actor < 0 || static_cast<std::uint64_t>(actor) >= SpriteIndex.size())
        return nullptr;
    return &Sprites[static_cast<std::size_t>(SpriteIndex[static_cast<std::size_t>(actor)])];
}

std::optional<FActorSpriteResult> FFieldSprites::CreateSprite(const FActorSpriteRequest& request)
{
    // 1. The actor.
    const std::int32_t n = request.Actor;
    if (n < 0 || static_cast<std::uint64_t>(n) >= Scripts.size())
        return std::nullopt;

    // 2. The file and its places.
    const std::int32_t f = request.File;
    FSpriteSource source;
    if (request.Kind == 0)
    {
        if (f < 0 || static_cast<std::uint64_t>(f) >= MapFiles.size() ||
            static_cast<std::uint64_t>(f) >= FieldSpriteSlotCount)
            return std::nullopt;
        const FSpriteSlotPlacement& placement = Placements[static_cast<std::size_t>(f)];
        source.File = &MapFiles[static_cast<std::size_t>(f)];
        source.PaletteX = Wrap16(FieldSpritePaletteX + 16 * std::int64_t{request.Palette});
        source.PaletteY = Wrap16(FieldSpritePaletteY + f);
        source.CellX = placement.X;
        source.CellY = placement.Y;
        source.PaletteSet = static_cast<std::uint32_t>(request.Palette);
    }
    else if (request.Kind == 1 || request.Kind == 2)
    {
        if (PartySprites == nullptr || f < 0 || f > 2)
            return std::nullopt;
        const FSpriteFile& slot = PartySprites->Slots[static_cast<std::size_t>(f)];
        if (static_cast<std::uint32_t>(slot.Bytes.size()) == 0)
            return std::nullopt;
        const bool copy = request.Kind == 2;
        source.File = &slot;
        source.PaletteX = FieldSpritePaletteX;
        source.PaletteY = Wrap16((copy ? PartySpriteCopyPaletteY : PartySpritePaletteY) + f);
        source.CellX = copy ? PartySpriteCopyCellX : PartySpriteCellX;
        source.CellY = Wrap16(PartySpriteCellY + PartySpriteCellRows * f);
        source.PartySprite = true;
    }
    else
    {
        return std::nullopt; // no other kind names a sprite file
    }

    // 3. The actor's object, out of the rebuild queue when it was set up before.
    const std::size_t k = static_cast<std::size_t>(SpriteIndex[static_cast<std::size_t>(n)]);
    FSprite& sprite = Sprites[k];
    if (Alive[k] != 0)
        SpriteEngine.Unqueue(sprite);

    // 4. Bound to the file at its places.
    SpriteEngine.InitSprite(sprite, source.File, source.PaletteX, source.PaletteY, source.CellX, source.CellY,
                            source.PaletteSet);
    if (source.PartySprite)
        SpriteEngine.SetPartCapacity(sprite, PartySpritePartCapacity);

    // 5. Set up; its height as the file's first frame measures it.
    Alive[k] = 1;
    const std::int32_t height = SpriteEngine.FirstFrameExtent(sprite).Y;

    // 6. The field's offsets, scale and weight; standing at the requested place.
    SpriteEngine.SetOffsetShift(sprite, FieldSpriteOffsetShift);
    sprite.Scale = FieldSpriteScale;
    sprite.MotionUnit = FieldSpriteWeight;
    PlaceAt(sprite, request.Position);
    sprite.SpeedX = sprite.SpeedY = sprite.SpeedZ = 0;

    // 7. Falling onto the requested floor, unless the fall is kept as the engine left it.
    if (request.KeepFall == 0)
    {
        sprite.Gravity = FieldSpriteGravity;
        sprite.Floor = request.Floor;
    }
    if (request.Fog != 0)
        sprite.Flags |= FieldSpriteFogFlag;

    // 8. Animation 0, moving nowhere, owned by the actor and heard by this object.
    SpriteEngine.PlayAnimation(sprite, 0);
    SpriteEngine.SetMoveDirection(sprite, 0);
    Owners[k] = Wrap16(n);
    sprite.Listener = this;

    // 9. The first step, unless asked not to take it now.
    bool ended = false;
    if (request.NoStart == 0)
    {
        SpriteEngine.AdvanceWait(sprite);
        SpriteEngine.Tick();
        ended = (sprite.AnimFlags >> SpriteAnimFlags::AnimationShift) == EndedAnimationCode;
    }

    // 10. The floor under the requested place whatever step 7 did, and the place again.
    sprite.Floor = Wrap16(ShiftRightArithmetic(request.Position[1], 16));
    PlaceAt(sprite, request.Position);

    // 11. The height and whether the sequence ended at once.
    return FActorSpriteResult{height, static_cast<std::uint8_t>(ended ? 1 : 0)};
}

FSprite* FFieldSprites::SpriteOf(std::int32_t actor)
{
    FSprite* sprite = ObjectOf(actor);
    if (sprite == nullptr ||
        Alive[static_cast<std::size_t>(SpriteIndex[static_cast<std::size_t>(actor)])] == 0)
        return nullptr;
    return sprite;
}

FSpriteEngine& FFieldSprites::Engine()
{
    return SpriteEngine;
}

void FFieldSprites::SwapSprites(std::int32_t a, std::int32_t b)
{
    if (ObjectOf(a) == nullptr || ObjectOf(b) == nullptr)
        return;
    std::swap(SpriteIndex[static_cast<std::size_t>(a)], SpriteIndex[static_cast<std::size_t>(b)]);
}

bool FFieldSprites::LoadExtraAnimationSet(std::int32_t actor, std::int32_t file)
{
    if (actor < 0 || static_cast<std::uint64_t>(actor) >= ExtraSets.size() || Disc == nullptr ||
        Index == nullptr)
        return false;
    TResult<FSpriteFile> loaded = LoadSpriteFile(*Disc, *Index, ExtraAnimationSetDirectory, file);
    if (!loaded)
        return false; // the reason is not the caller's to report
    OwnedExtraFiles.push_back(std::make_unique<FSpriteFile>(std::move(*loaded)));
    ExtraSets[static_cast<std::size_t>(actor)] = OwnedExtraFiles.back().get();
    return true;
}

void FFieldSprites::AttachExtraAnimationSet(std::int32_t actor)
{
    if (FSprite* sprite = SpriteOf(actor))
        sprite->AltFile = ExtraSets[static_cast<std::size_t>(actor)];
}

void FFieldSprites::AnimationEvent(FSprite& sprite)
{
    // Only this object's sprites have an owner; the engine's own sprites and others' have none here.
    const FSprite* first = Sprites.get();
    const FSprite* end = first + SpriteIndex.size();
    if (std::less<const FSprite*>{}(&sprite, first) || !std::less<const FSprite*>{}(&sprite, end))
        return;
    const std::int32_t owner = Owners[static_cast<std::size_t>(&sprite - first)];
    if (owner < 0 || static_cast<std::uint64_t>(owner) >= Scripts.size())
        return;
    FFieldActorScript& script = Scripts[static_cast<std::size_t>(owner)];
    script.SetStatusFlags(script.StatusFlags() | ActorAnimationEndedFlag);
}

} // namespace Varnoth
