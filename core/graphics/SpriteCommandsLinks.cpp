// Commands between sprites and with the host: the parent's anchors, group release, the link's
// animation, reference points, spawns, sound effects and the two commands the engine never ran.

#include "core/graphics/SpriteCommands.h"
#include "core/graphics/SpriteEngineDetail.h"

namespace Varnoth::SpriteCommands
{
namespace
{

using namespace SpriteDetail;

EFlow TakeParentAnchors(FContext& c) // 0x93
{
    c.Engine.AdoptParentAnchors(c.Sprite);
    return EFlow::Advance;
}

EFlow ReleaseOwnGroup(FContext& c) // 0x96
{
    if (c.Engine.GuardTaskAccess(c.Sprite, c.Code))
        c.Engine.ReleaseGroup(c.Sprite);
    return EFlow::Advance;
}

EFlow LinkPlays(FContext& c) // 0xA4
{
    FSprite* link = c.Sprite.Link.Get();
    if (link == nullptr)
        return c.Unsupported();
    c.Engine.PlayAnimation(*link, c.O0s());
    return EFlow::Advance;
}

EFlow PlaySound(FContext& c) // 0xB0 the host's bank, 0xB9 the sprite's
{
    if (c.Engine.Host == nullptr)
        return c.Unsupported();
    c.Engine.Host->PlaySound(c.Sprite, c.Operands.O0, c.Code == 0xB0);
    return EFlow::Advance;
}

EFlow ReferencePoint(FContext& c) // 0xBC
{
    c.Engine.MoveToReferencePoint(c.Sprite, c.Operands.O0);
    return EFlow::Advance;
}

EFlow SpawnFromHostFile(FContext& c) // 0xBD: an animation of the host's kind-5 file
{
    FSequenceBinding* binding = c.Engine.Host != nullptr ? c.Engine.Host->BindingForKind(5) : nullptr;
    if (binding == nullptr || binding->File == nullptr)
        return c.Unsupported();
    const std::uint64_t entry = std::uint64_t{binding->AnimationTable} + 2 + 2 * std::uint64_t{c.Operands.O0};
    const std::uint32_t record = binding->AnimationTable + binding->File->U16(entry);
    c.Engine.SpawnFromCommand(c.Sprite, binding->File, record, c.Sprite.ShareBinding());
    return EFlow::Advance;
}

EFlow SpawnFromProgram(FContext& c) // 0xE0: a record inside the program
{
    if (!c.Operands.HasPosition)
        return c.Unsupported();
    c.Engine.SpawnFromCommand(c.Sprite, c.Sprite.ProgramFile,
                              c.Operands.Position + static_cast<std::uint32_t>(c.S16()),
                              c.Sprite.ShareBinding());
    return EFlow::Advance;
}

EFlow NotSupported(FContext& c) // 0xF6, 0xF7
{
    return c.Unsupported();
}

} // namespace

void AddLinkCommands(FTable& table)
{
    Slot(table, 0x93) = &TakeParentAnchors;
    Slot(table, 0x96) = &ReleaseOwnGroup;
    Slot(table, 0xA4) = &LinkPlays;
    Slot(table, 0xB0) = &PlaySound;
    Slot(table, 0xB9) = &PlaySound;
    Slot(table, 0xBC) = &ReferencePoint;
    Slot(table, 0xBD) = &SpawnFromHostFile;
    Slot(table, 0xE0) = &SpawnFromProgram;
    Slot(table, 0xF6) = &NotSupported;
    Slot(table, 0xF7) = &NotSupported;
}

} // namespace Varnoth::SpriteCommands
