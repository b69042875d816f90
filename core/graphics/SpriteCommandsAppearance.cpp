// Appearance commands: the file in use, colours and blending, the direction index, hidden anchor groups,
// rotations and scales of the sprite and its anchors, heights, tags, models and image tables.

#include "core/graphics/SpriteCommands.h"
#include "core/graphics/SpriteEngineDetail.h"

#include <algorithm>

namespace Varnoth::SpriteCommands
{
namespace
{

using namespace SpriteDetail;

void TransformChanged(FSprite& sprite)
{
    sprite.Flags |= SpriteFlags::TransformChanged;
}

// Stores the area in the engine, not in the sprite, until UseModel takes it. Without a binding the
// area is 0, 0 and still counts as set.
EFlow RememberCellArea(FContext& c) // 0x8D: for the next 0xF5
{
    const FSequenceBinding* binding = c.Sprite.ActiveBinding();
    c.Engine.ModelCellAreaX = binding != nullptr ? binding->CellAreaX : std::int16_t{0};
    c.Engine.ModelCellAreaY = binding != nullptr ? binding->CellAreaY : std::int16_t{0};
    c.Engine.ModelCellsSet = 1;
    return EFlow::Advance;
}

// Toggles on the file in use: any file other than the sprite's own leads back to its own. The flag
// is changed along with the file so that it tells which one is attached.
EFlow SwitchFiles(FContext& c) // 0x90
{
    FSprite& s = c.Sprite;
    if (s.File == s.OwnFile)
    {
        c.Engine.AttachFile(s, s.AltFile);
        s.ReleaseFlags |= SpriteReleaseFlags::AltFileAttached;
    }
    else
    {
        c.Engine.AttachFile(s, s.OwnFile);
        s.ReleaseFlags &= ~SpriteReleaseFlags::AltFileAttached;
    }
    return EFlow::Advance;
}

// Bit 0 of the GPU code selects raw texels: 0x2C becomes 0x2D with 0x92, and 0x91 turns it back.
// Each part carries the code in its own Colour word, hence the call after the change.
EFlow TextureByColour(FContext& c) // 0x91 modulated, 0x92 raw
{
    if (c.Code == 0x91)
        c.Sprite.PrimitiveCode &= static_cast<std::uint8_t>(~1u);
    else
        c.Sprite.PrimitiveCode |= 1;
    c.Engine.ApplyColour(c.Sprite);
    return EFlow::Advance;
}

// Applies to models (part class 2) and is skipped for others. A model whose parent is absent or
// has ended its life raises a fault, but the program still goes on.
EFlow TurnWithParent(FContext& c) // 0x94
{
    FSprite& s = c.Sprite;
    if (s.PartClass() != 2)
        return EFlow::Advance;
    const FSprite* parent = s.Parent.Get();
    if (parent == nullptr)
        return c.Unsupported();
    s.RotationY = parent->MoveDirection;
    TransformChanged(s);
    return EFlow::Advance;
}

// Replaces the whole mask: operand 5 sets bits 8 and 10 and clears the other six, and operand 0
// hides nothing.
EFlow HideAnchorGroups(FContext& c) // 0xA2
{
    c.Sprite.Flags = (c.Sprite.Flags & ~(0xFFu << SpriteFlags::HiddenGroupsShift)) |
                     (std::uint32_t{c.Operands.O0} << SpriteFlags::HiddenGroupsShift);
    return EFlow::Advance;
}

// The signed operand counts steps of 16, so 64 gives 1,024, a quarter turn. A mirrored facing
// negates the value for both adding and setting.
EFlow RotateZ(FContext& c) // 0xAE adds, 0xAF sets
{
    FSprite& s = c.Sprite;
    if (!s.HasRotation)
        return EFlow::Advance;
    std::int32_t v = 16 * c.O0s();
    if (s.FacingMirrored())
        v = -v;
    s.RotationZ = c.Code == 0xAE ? Wrap16(s.RotationZ + v) : Wrap16(v);
    TransformChanged(s);
    return EFlow::Advance;
}

EFlow SetDirectionIndex(FContext& c) // 0xB3
{
    c.Sprite.SetDirectionIndex(c.Operands.O0 & 63);
    return EFlow::Advance;
}

// Operand 16 gives 4,096, which is scale 1.0. The operand is signed, so 0x80 and above give
// negative scales.
EFlow ScaleByOperand(FContext& c) // 0xB5
{
    const std::uint32_t partClass = c.Sprite.PartClass();
    if (partClass == 1 || partClass == 2)
        c.Engine.SetScale(c.Sprite, ShiftLeft32(c.O0s(), 8));
    return EFlow::Advance;
}

// Same steps of 16 as RotateZ, but it can only add, and a mirrored facing does not change the
// sign.
EFlow RotateXY(FContext& c) // 0xB6 x, 0xB7 y
{
    FSprite& s = c.Sprite;
    if (!s.HasRotation)
        return EFlow::Advance;
    std::int16_t& rotation = c.Code == 0xB6 ? s.RotationX : s.RotationY;
    rotation = Wrap16(rotation + 16 * c.O0s());
    TransformChanged(s);
    return EFlow::Advance;
}

EFlow Blend(FContext& c) // 0xBA
{
    c.Engine.SetBlend(c.Sprite, c.Operands.O0);
    return EFlow::Advance;
}

EFlow SetHeightTop(FContext& c) // 0xBF
{
    c.Sprite.HeightTop = c.Operands.O0;
    return EFlow::Advance;
}

// The byte form is unsigned and the word form signed: 0xFF stores 255, 0xFFFF stores -1. Without
// the NoHost flag the tag is left alone.
EFlow SetTag(FContext& c) // 0xC6 byte, 0xC9 word
{
    if (c.Sprite.StepFlags & SpriteStepFlags::NoHost)
        c.Sprite.Tag = c.Code == 0xC6 ? std::int16_t{c.Operands.O0} : Wrap16(c.S16());
    return EFlow::Advance;
}

// The operand word packs the angle in bits 0-8 (steps of 8, 512 to a turn), the target group in
// bits 9-11 and "set instead of add" in bit 12. Word 0x1480 sets group 2 to 128 * 8 = 1,024, a
// quarter turn. The angle field has no sign, so a small backward turn is written as nearly a full
// one: 511 gives 4,088, the same as -8.
EFlow RotateByWord(FContext& c) // 0xCD x, 0xCE y, 0xCF z: the sprite, or an anchor group's angle
{
    FSprite& s = c.Sprite;
    if (!s.HasRotation)
        return EFlow::Advance;
    const std::uint32_t word = c.Operands.O0 | (std::uint32_t{c.Operands.O1} << 8);
    std::int32_t v = 8 * static_cast<std::int32_t>(word & 0x1FF);
    // Mirroring left to right reverses turns about y and z but not about x, so 0xCD keeps its
    // sign.
    if (c.Code != 0xCD && s.FacingMirrored())
        v = -v;
    const bool add = (word & 0x1000) == 0;
    const std::uint32_t group = (word >> 9) & 7;
    // Group 0 means the sprite itself, so these commands cannot reach Anchors[0].
    if (group == 0)
    {
        std::int16_t& rotation = c.Code == 0xCD ? s.RotationX : c.Code == 0xCE ? s.RotationY : s.RotationZ;
        rotation = Wrap16(v + (add ? rotation : 0));
        TransformChanged(s);
        return EFlow::Advance;
    }
    // Missing anchors are a fault only when a model has taken their place (see UseModel);
    // otherwise the command does nothing.
    if (!s.AnchorsPresent)
    {
        if (s.Model != nullptr)
            c.Engine.SetFault(SpriteFault::AnchorsReplaced, group);
        return EFlow::Advance;
    }
    FSpriteAnchor& anchor = s.Anchors[group];
    std::int16_t& angle = c.Code == 0xCD ? anchor.AngleX : c.Code == 0xCE ? anchor.AngleY : anchor.AngleZ;
    angle = Wrap16(v + (add ? angle : 0));
    return EFlow::Advance;
}

// The signed word is doubled, so 2,048 adds 1.0 to the scale. Unlike ScaleByOperand, this does not
// look at the part class.
EFlow GrowScale(FContext& c) // 0xE7
{
    c.Engine.SetScale(c.Sprite, c.Sprite.Scale + 2 * c.S16());
    return EFlow::Advance;
}

EFlow GrowAxisScale(FContext& c) // 0xE9 x, 0xEA y, 0xEB z
{
    FSprite& s = c.Sprite;
    if (!s.HasRotation)
        return EFlow::Advance;
    std::int16_t& scale = c.Code == 0xE9 ? s.ScaleX : c.Code == 0xEA ? s.ScaleY : s.ScaleZ;
    scale = Wrap16(scale + 2 * c.S16());
    TransformChanged(s);
    return EFlow::Advance;
}

// Part class 2 takes its colour from ModelColour, and class 1 has it applied through the engine.
// Class 0 just keeps the three bytes.
EFlow SetColour(FContext& c) // 0xF1
{
    FSprite& s = c.Sprite;
    s.Red = c.Operands.O0;
    s.Green = c.Operands.O1;
    s.Blue = c.Operands.O2;
    if (s.PartClass() == 2)
        s.ModelColour = {c.Operands.O0, c.Operands.O1, c.Operands.O2};
    else if (s.PartClass() == 1)
        c.Engine.ApplyColour(s);
    return EFlow::Advance;
}

// The colour bytes are clamped to 0-255 but ModelColour is not, so the two can drift apart: from
// 250, adding 10 gives 255 and 260, and taking 10 away again gives 245 and 250.
EFlow AddColour(FContext& c) // 0xF2
{
    FSprite& s = c.Sprite;
    const std::int32_t add[3] = {c.O0s(), c.O1s(), c.O2s()};
    std::uint8_t* channel[3] = {&s.Red, &s.Green, &s.Blue};
    for (int i = 0; i < 3; ++i)
        *channel[i] = static_cast<std::uint8_t>(std::clamp(*channel[i] + add[i], 0, 255));
    if (s.PartClass() == 2)
    {
        for (int i = 0; i < 3; ++i)
            s.ModelColour[static_cast<std::size_t>(i)] =
                Wrap16(s.ModelColour[static_cast<std::size_t>(i)] + add[i]);
    }
    else if (s.PartClass() == 1)
    {
        c.Engine.ApplyColour(s);
    }
    if (s.Kind() == 15 && s.Model != nullptr && (s.BuildFlags & SpriteBuildFlags::ModelColourPrivate) == 0)
    {
        // The copy is made before the host is called, so the host finds the new colour in it.
        s.ModelColourCopy = s.ModelColour;
        if (c.Engine.Host != nullptr)
            c.Engine.Host->ModelColourChanged(s);
    }
    return EFlow::Advance;
}

// Needs a stream position and a sprite with rotation values, and raises a fault without either,
// where the rotation commands just skip. With the anchors gone, a later RotateByWord on a group
// raises a fault as well.
EFlow UseModel(FContext& c) // 0xF5: a model in the program's file replaces the anchors
{
    FSprite& s = c.Sprite;
    if (!c.Operands.HasPosition || !s.HasRotation)
        return c.Unsupported();
    s.Model = s.ProgramFile;
    // The signed 24-bit offset is added in unsigned arithmetic, so it can point backwards:
    // position 0x1000 with bytes F0 FF FF (-16) gives 0xFF0.
    s.ModelPos = c.Operands.Position + static_cast<std::uint32_t>(c.S24());
    s.ModelCellsSet = c.Engine.ModelCellsSet;
    s.ModelCellAreaX = c.Engine.ModelCellAreaX;
    s.ModelCellAreaY = c.Engine.ModelCellAreaY;
    // Clearing the mark makes one 0x8D serve one 0xF5; the next model gets no cell area unless
    // 0x8D runs again.
    c.Engine.ModelCellsSet = 0;
    s.AnchorsPresent = 0;
    s.PartCapacity = 0;
    return EFlow::Advance;
}

EFlow ImageTable(FContext& c) // 0xFC
{
    if (!c.Operands.HasPosition)
        return c.Unsupported();
    c.Engine.LoadImageTable(c.Sprite, c.Operands.Position + static_cast<std::uint32_t>(c.S24()));
    return EFlow::Advance;
}

} // namespace

// Codes that share a handler are told apart inside it by c.Code, with the last one as the
// fallback. Another code put on RotateByWord, for example, would turn z, so extend the handler's
// own test along with the table.
void AddAppearanceCommands(FTable& table)
{
    Slot(table, 0x8D) = &RememberCellArea;
    Slot(table, 0x90) = &SwitchFiles;
    Slot(table, 0x91) = &TextureByColour;
    Slot(table, 0x92) = &TextureByColour;
    Slot(table, 0x94) = &TurnWithParent;
    Slot(table, 0xA2) = &HideAnchorGroups;
    Slot(table, 0xAE) = &RotateZ;
    Slot(table, 0xAF) = &RotateZ;
    Slot(table, 0xB3) = &SetDirectionIndex;
    Slot(table, 0xB5) = &ScaleByOperand;
    Slot(table, 0xB6) = &RotateXY;
    Slot(table, 0xB7) = &RotateXY;
    Slot(table, 0xBA) = &Blend;
    Slot(table, 0xBF) = &SetHeightTop;
    Slot(table, 0xC6) = &SetTag;
    Slot(table, 0xC9) = &SetTag;
    Slot(table, 0xCD) = &RotateByWord;
    Slot(table, 0xCE) = &RotateByWord;
    Slot(table, 0xCF) = &RotateByWord;
    Slot(table, 0xE7) = &GrowScale;
    Slot(table, 0xE9) = &GrowAxisScale;
    Slot(table, 0xEA) = &GrowAxisScale;
    Slot(table, 0xEB) = &GrowAxisScale;
    Slot(table, 0xF1) = &SetColour;
    Slot(table, 0xF2) = &AddColour;
    Slot(table, 0xF5) = &UseModel;
    Slot(table, 0xFC) = &ImageTable;
}

} // namespace Varnoth::SpriteCommands
