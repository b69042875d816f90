// The field's shown image and portrait passes over random TIM files and placements (see
// ReadFieldImagesFuzzInput): each step runs one pass over a disc of the input's files in directory 4,
// with the input's portrait placements and face files, and the caller's write tag from the input.
// Nothing may crash, read out of bounds or allocate without a bound; after every step the caller's tag
// is back and the drawing's record says what the pass did:
//   - the shown image: the shown byte is taken; the same byte as before writes nothing; a new image saves
//     the 160 x 256 area at (768, 256) as it was; image 0 writes that save back exactly;
//   - the portraits: a slot's stamp changes only to the slot's own stamp, only for a slot in state 0 or 2
//     with a face and a new stamp, and every such slot is loaded when the pass succeeds;
//   - every fault has one of the passes' texts (or the disc's).

#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldImages.h"
#include "tests/support/field/FieldMapDisc.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace Varnoth;

void Check(bool condition, int line)
{
    if (!condition)
    {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define CHECK(condition) Check((condition), __LINE__)

constexpr FVramRect ShownArea{768, 256, 160, 256};

// One drawing for every run, its records reset: the texels that earlier runs left in its video memory are
// only ever copied, so they change nothing that a run decides.
FFieldDrawing& SharedDrawing()
{
    static FFieldDrawing drawing(FFieldDrawingTables{}, nullptr, nullptr);
    return drawing;
}

std::vector<std::uint16_t> Area(const FVram& vram)
{
    FVramImage image;
    vram.ReadRectInto(ShownArea, image);
    return std::move(image.Units);
}

bool IsImageText(std::string_view text)
{
    return text.starts_with("the disc lacks field image file ") || text.starts_with("field image file ") ||
           text.starts_with("index record at sector ") ||
           text == "a field image's CLUT is smaller than its place";
}

bool Eligible(const FFacePortrait& slot, std::uint32_t stamp)
{
    return (slot.State == 0 || slot.State == 2) && slot.Face != 255 &&
           static_cast<std::uint32_t>(slot.Stamp) != stamp;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Test::FFieldImagesFuzzInput input = Test::ReadFieldImagesFuzzInput(FByteSpan(data, size));
    const Test::FFieldFileDisc disc(input.Files);
    FFieldDrawing& drawing = SharedDrawing();
    drawing.Tables = Test::FieldImagesFuzzTables(input);
    drawing.Disc = &disc.Disc;
    drawing.FileIndex = &disc.Index;
    drawing.ShownImage = 0;
    drawing.ImageSave = {};
    drawing.PortraitStamps = {};
    FVram& vram = drawing.Vram;
    vram.RecordedRects.clear();
    vram.DefaultTag = input.Tag;

    FFieldState state;
    for (const Test::FFieldImagesFuzzStep& step : input.Steps)
    {
        vram.RecordedRects.clear();
        if (!step.Portraits)
        {
            const std::uint8_t before = drawing.ShownImage;
            const std::uint32_t writes = vram.WriteCount;
            const std::vector<std::uint16_t> area = Area(vram);
            const FOptionalError error = ShowFieldImage(drawing, step.Image);
            CHECK(vram.DefaultTag == input.Tag);
            CHECK(drawing.ShownImage == step.Image.Shown);
            CHECK(!error || IsImageText(error.ErrorText()));
            if (step.Image.Shown == before)
                CHECK(!error && vram.WriteCount == writes);
            else if (step.Image.Shown == 0)
                CHECK(!error && (before == 0 || Area(vram) == drawing.ImageSave.Units));
            else
                CHECK(ImageRect(drawing.ImageSave) == ShownArea && drawing.ImageSave.Units == area);
            continue;
        }

        state.FacePortraits = step.Slots;
        const std::array<std::uint32_t, 3> stamps = drawing.PortraitStamps;
        const FOptionalError error = LoadPortraits(drawing, state);
        CHECK(vram.DefaultTag == input.Tag);
        for (std::size_t slot = 0; slot < stamps.size(); ++slot)
        {
            const FFacePortrait& portrait = step.Slots[slot];
            const std::uint32_t now = drawing.PortraitStamps[slot];
            CHECK(now == stamps[slot] ||
                  (Eligible(portrait, stamps[slot]) && now == static_cast<std::uint32_t>(portrait.Stamp)));
            CHECK(error || !Eligible(portrait, stamps[slot]) ||
                  now == static_cast<std::uint32_t>(portrait.Stamp));
        }
        if (error)
        {
            const std::string_view text = error.ErrorText();
            bool known = IsImageText(text);
            for (const FFacePortrait& portrait : step.Slots)
                known = known || text == "portrait " + std::to_string(portrait.Face) + " has no faces' files";
            CHECK(known);
        }
    }
    return 0;
}
