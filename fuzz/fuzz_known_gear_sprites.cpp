// The known gear sprites over any map sprite section container and any file records (inside the session's
// array or not), with rows keyed from the container's own sections, new map entries and changed bytes
// between the looks; and the four sprite animation readers over any sprite file with any table offsets,
// sequences and directions. A row found is one of the catalogue's, for a record among the first 32 of the
// session's, whose entry's offset lies inside the container and whose section there has the row's key;
// the cache never holds more than 32 places, nor more than the container's offset slots. The readers'
// durations are bytes: the average and the smallest lie in 0-255.
//
// Input layout: fuzz/GearPerformerInput.h.

#include "core/base/Bytes.h"
#include "core/field/FieldSession.h"
#include "core/fielddraw/GearPerformers.h"
#include "core/graphics/Sprite.h"
#include "fuzz/FuzzReader.h"
#include "fuzz/GearFuzzing.h"
#include "fuzz/GearPerformerInput.h"

#include <memory>

using namespace Varnoth;

namespace
{

constexpr int MaxOperations = 64;

std::uint64_t EntryKey(const FBytes& container, std::size_t entry, bool& inside)
{
    inside = false;
    if (container.size() < 8 + 4 * std::uint64_t{entry})
        return 0;
    const std::uint64_t offset = LoadU32Le(container.data() + 4 + 4 * entry);
    if (offset >= container.size())
        return 0;
    inside = true;
    return KnownGearSpriteKey(FByteSpan(container).subspan(static_cast<std::size_t>(offset)));
}

void CheckReaders(const FSpriteAnimationBytes& bytes, std::int32_t sequence, std::int32_t k)
{
    (void)SequenceDataStart(bytes, sequence);
    const std::int32_t frame = SequenceFirstFrame(bytes, sequence, k);
    FuzzCheck(frame >= 0 && frame <= 0x1FF);
    const std::int32_t average = AverageFrameDuration(bytes, sequence);
    FuzzCheck(average >= 0 && average <= 255);
    const std::int32_t smallest = MinFrameDuration(bytes);
    FuzzCheck(smallest >= 0 && smallest <= 255);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FFieldSession session{FFieldEnvironment{}};
    FGearPerformerFuzzInput input = SplitGearPerformerFuzzInput({data, size}, KnownGearSpritesFuzzFiles);
    FFuzzReader in{input.Stream.data(), input.Stream.size()};

    session.Map = std::make_unique<FFieldMap>();
    session.Map->SpriteSection = input.Section;
    session.SpriteFiles.assign(in.Byte() % 41, FSpriteFile{});
    ++session.EntryCount;

    std::vector<FKnownGearSprite> rows(in.Byte() % 5);
    for (FKnownGearSprite& row : rows)
    {
        bool inside = false;
        row.Key = EntryKey(input.Section, in.Byte(), inside);
        row.Gear = static_cast<std::int16_t>(&row - rows.data());
    }
    FGearPerformers performers(nullptr, nullptr, rows);

    FSpriteFile file;
    file.Bytes = input.Files[0];
    file.AnimationTable = file.U32(4);
    file.FrameTable = file.U32(8);
    const FSpriteFile outside;
    FSprite sprite;

    for (int op = 0; op < MaxOperations && !in.Empty(); ++op)
    {
        switch (in.Byte() % KnownGearSpritesOperation::Count)
        {
        case KnownGearSpritesOperation::Look:
        {
            const std::size_t index = in.Byte();
            sprite.OwnFile = index < session.SpriteFiles.size() ? &session.SpriteFiles[index] : &outside;
            const FKnownGearSprite* row = performers.KnownSpriteOf(session, sprite);
            const FBytes& section = session.Map->SpriteSection;
            const std::uint64_t slots = section.size() >= 4 ? (section.size() - 4) / 4 : 0;
            FuzzCheck(performers.KnownSprites.size() <= KnownGearSpriteSections);
            FuzzCheck(performers.KnownSprites.size() <= slots);
            FuzzCheck(section.size() < 4 || performers.KnownSprites.size() <= LoadU32Le(section.data()));
            if (row == nullptr)
                break;
            FuzzCheck(row >= rows.data() && row < rows.data() + rows.size());
            FuzzCheck(index < session.SpriteFiles.size() && index < KnownGearSpriteSections);
            bool inside = false;
            const std::uint64_t key = EntryKey(session.Map->SpriteSection, index, inside);
            FuzzCheck(inside && row->Key == key);
            break;
        }
        case KnownGearSpritesOperation::NewEntry:
            ++session.EntryCount;
            break;
        case KnownGearSpritesOperation::Replace:
        {
            FBytes& section = session.Map->SpriteSection;
            const std::uint32_t at = in.Word();
            const auto value = static_cast<std::uint8_t>(in.Byte());
            if (!section.empty())
                section[at % section.size()] = value;
            ++session.EntryCount;
            break;
        }
        case KnownGearSpritesOperation::Readers:
        {
            const std::int32_t sequence = in.Signed();
            const std::int32_t k = in.Signed();
            CheckReaders({&file, file.AnimationTable, file.FrameTable}, sequence, k);
            // Tables at the end of the 32-bit range read past the file, never back into it.
            CheckReaders({&file, 0xFFFFFFFFu - (file.AnimationTable & 0xFF), file.FrameTable}, sequence, k);
            break;
        }
        default:
            break;
        }
    }
    return 0;
}
