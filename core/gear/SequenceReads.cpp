#include "core/gear/SequenceReads.h"

#include "core/base/Result.h"
#include "core/gear/GearMotionPack.h"

namespace Varnoth
{
namespace
{

// Only ever called once the bytes have been tested.
std::uint16_t LoadWord(const FSequenceReader& reader) noexcept
{
    const FBytes& bytes = reader.Pack->Bytes;
    return static_cast<std::uint16_t>(bytes[reader.Position] | (bytes[reader.Position + 1] << 8));
}

} // namespace

std::uint16_t ReadSequenceU16(FNamedModule& module, const FSequenceReader& reader)
{
    return module.CanReadSequence(reader, 2) ? LoadWord(reader) : 0;
}

std::int8_t ReadSequenceU8(FNamedModule& module, const FSequenceReader& reader)
{
    return module.CanReadSequence(reader, 1) ? static_cast<std::int8_t>(reader.Pack->Bytes[reader.Position])
                                             : 0;
}

void WriteSequenceU16(FNamedModule& module, const FSequenceReader& reader, std::uint16_t value)
{
    if (!module.CanReadSequence(reader, 2))
        return;
    reader.Pack->Bytes[reader.Position] = static_cast<std::uint8_t>(value & 0xFF);
    reader.Pack->Bytes[reader.Position + 1] = static_cast<std::uint8_t>(value >> 8);
}

FBone* FindModelBone(FNamedModule& module, FSequencedModel& model, std::int32_t bone)
{
    if (bone < 0 || static_cast<std::size_t>(bone) >= model.Skeleton.size())
    {
        module.Fail(JoinText("a model's script names bone ", bone, ", which its skeleton does not have"));
        return nullptr;
    }
    return &model.Skeleton[static_cast<std::size_t>(bone)];
}

FModelRecord ReadModelRecordHeader(FNamedModule& module, const FSequenceReader& reader)
{
    if (!module.CanReadSequence(reader, ModelRecordHeaderBytes))
        return {};
    const auto field = [&](std::uint32_t offset)
    { return static_cast<std::int16_t>(ReadSequenceU16(module, AdvancedReader(reader, offset))); };
    FModelRecord record;
    record.Reader = reader;
    record.Duration = field(2);
    record.Flags = field(4);
    record.SinglePose = field(6) != 0;
    record.RotationKeys = field(12);
    record.TranslationKeys = field(14);
    record.Length = field(16);
    record.KeptValue16 = field(18);
    if (module.CanReadSequence(AdvancedReader(reader, 20), 4))
        record.KeptValue32 = static_cast<std::int32_t>(
            std::uint32_t{ReadSequenceU16(module, AdvancedReader(reader, 20))} |
            std::uint32_t{ReadSequenceU16(module, AdvancedReader(reader, 22))} << 16);
    record.Present = true;
    return record;
}

FModelRecord FindModelRecord(FNamedModule& module, FGearMotionPack* pack, std::uint8_t defaultRecord,
                             std::int32_t record, bool& repeat)
{
    repeat = false;
    if (record == 254 || record == 255)
    {
        repeat = (defaultRecord & 0x80) != 0;
        record = defaultRecord & 0x7F;
    }
    if (record >= ModelRecordLimit || pack == nullptr)
        return {};
    const std::optional<std::uint32_t> offset = pack->RecordOffset(record);
    if (!offset)
        return {};
    return ReadModelRecordHeader(module, {pack, *offset});
}

FModelRecord FindGearRecord(FNamedModule& module, FGearMotionPack* pack, std::uint8_t defaultRecord,
                            std::int32_t record, bool& repeat)
{
    FModelRecord found = FindModelRecord(module, pack, defaultRecord, record, repeat);
    if (!found.Present && !module.HasFault())
        module.Fail(JoinText("a gear plays record ", record,
                             ", which is past its bank (or in a second bank no model has)"));
    return found;
}

FModelRecord FindPackRecord(FNamedModule& module, FGearMotionPack& pack, std::int32_t record)
{
    const std::optional<std::uint32_t> offset = pack.RecordOffset(record);
    if (!offset)
    {
        module.Fail(JoinText("record ", record, " is past the pack's bank"));
        return {};
    }
    return ReadModelRecordHeader(module, {&pack, *offset});
}

} // namespace Varnoth
