// Reads a motion pack built from the input (parsed when it parses, else its bytes with a bank of offsets
// at and past its end) at positions and record numbers from the input: words, bytes, writes, record
// headers and the three record look-ups, with the pack let go and taken back. Every value read lies inside
// the pack, every absent answer comes with a fault, and the first fault never changes.

#include "core/gear/GearMotionPack.h"
#include "core/gear/SequenceReads.h"
#include "fuzz/GearFuzzing.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/TestModelModule.h"

#include <memory>
#include <string>

using namespace Varnoth;

namespace
{

// An absent record must equal a default one, so a failed look-up hands out no half-filled fields.
// A present one must read from this very pack, compared by address, with its whole header inside
// the bytes.
void CheckRecord(const FModelRecord& record, const FGearMotionPack& pack)
{
    if (!record.Present)
    {
        FuzzCheck(record == FModelRecord{});
        return;
    }
    FuzzCheck(record.Reader.Pack == &pack);
    // Summed in 64 bits, because a position near 0xFFFFFFFF would wrap in 32 bits and pass.
    FuzzCheck(std::uint64_t{record.Reader.Position} + ModelRecordHeaderBytes <= pack.Bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const Test::FGearReadFuzzInput input = Test::SplitGearReadFuzzInput(FByteSpan(data, size));
    TResult<FGearMotionPack> parsed = ParseGearMotionPack(input.Pack);
    FGearMotionPack pack;
    if (parsed)
        pack = std::move(parsed).Value();
    else
    {
        pack.Bytes = input.Pack;
        const std::uint32_t end = static_cast<std::uint32_t>(pack.Bytes.size());
        // end - 24 wraps for a pack shorter than 24 bytes: 10 bytes give 0xFFFFFFF2, one more
        // offset past the end.
        pack.Bank = {0, end / 2, end - 24, end, 0xFFFFFFF0u};
    }
    const std::size_t bytes = pack.Bytes.size();

    auto module = std::make_unique<Test::FTestModelModule>();
    module->Owned = {&pack};
    std::string first;
    for (const Test::FGearReadFuzzOperation& operation : input.Operations)
    {
        const FSequenceReader reader{&pack, operation.Value32};
        // Both answers are worked out before the operation runs, so a change of ownership counts
        // from the next operation on. In an owned pack of 10 bytes, position 8 holds a word and
        // position 9 only a byte; a pack the module does not own holds neither.
        const bool inside2 = module->IsOwnModel(&pack) && std::uint64_t{operation.Value32} + 2 <= bytes;
        const bool inside1 = module->IsOwnModel(&pack) && std::uint64_t{operation.Value32} + 1 <= bytes;
        // Gives -128 to 383, so the look-ups also get negative numbers and numbers on both sides
        // of 254.
        const std::int32_t record = operation.Value16 % 512 - 128;
        bool repeat = false;
        switch (operation.Operation % Test::GearReadFuzzOperation::Count)
        {
        case Test::GearReadFuzzOperation::ReadU16:
        {
            const std::uint16_t value = ReadSequenceU16(*module, reader);
            // An inside read must be right even when an earlier operation left a fault. The low
            // byte comes first: 34 12 reads as 0x1234.
            FuzzCheck(inside2 ? value ==
                                    (pack.Bytes[operation.Value32] | (pack.Bytes[operation.Value32 + 1] << 8))
                              : value == 0 && module->HasFault());
            break;
        }
        case Test::GearReadFuzzOperation::ReadU8:
        {
            const std::int8_t value = ReadSequenceU8(*module, reader);
            // The byte comes back signed, so 0xFF must read as -1.
            FuzzCheck(inside1 ? value == static_cast<std::int8_t>(pack.Bytes[operation.Value32])
                              : value == 0 && module->HasFault());
            break;
        }
        case Test::GearReadFuzzOperation::WriteU16:
            WriteSequenceU16(*module, reader, operation.Value16);
            // A write changes the pack for the rest of the run, so later reads are compared with
            // the bytes as they then stand.
            FuzzCheck(!inside2 || (pack.Bytes[operation.Value32] |
                                   (pack.Bytes[operation.Value32 + 1] << 8)) == operation.Value16);
            FuzzCheck(inside2 || module->HasFault());
            break;
        case Test::GearReadFuzzOperation::RecordHeader:
            CheckRecord(ReadModelRecordHeader(*module, reader), pack);
            break;
        case Test::GearReadFuzzOperation::ModelRecord:
        {
            const FModelRecord found = FindModelRecord(*module, &pack, operation.Selector, record, repeat);
            CheckRecord(found, pack);
            // The repeat flag may come back true only for record numbers from 254 up. An absent
            // record need not bring a fault here, unlike in the two look-ups below.
            FuzzCheck(!repeat || record >= 254);
            break;
        }
        case Test::GearReadFuzzOperation::GearRecord:
        {
            const FModelRecord found = FindGearRecord(*module, &pack, operation.Selector, record, repeat);
            CheckRecord(found, pack);
            FuzzCheck(found.Present || module->HasFault());
            break;
        }
        case Test::GearReadFuzzOperation::PackRecord:
        {
            const FModelRecord found =
                FindPackRecord(*module, pack, static_cast<std::int32_t>(operation.Value32));
            CheckRecord(found, pack);
            FuzzCheck(found.Present || module->HasFault());
            break;
        }
        case Test::GearReadFuzzOperation::Ownership:
            // Bit 1 replaces the module and with it the fault, so the remembered text must go too,
            // or the next fault would be compared with a stale one. Bit 0 then settles ownership:
            // 2 gives a new module that owns the pack, 3 one that does not.
            if (operation.Selector & 2)
            {
                module = std::make_unique<Test::FTestModelModule>();
                first.clear();
            }
            module->Owned.clear();
            if (!(operation.Selector & 1))
                module->Owned = {&pack};
            break;
        }
        FuzzCheck(pack.Bytes.size() == bytes);
        if (module->HasFault())
        {
            if (first.empty())
            {
                first = *module->Fault();
                FuzzCheck(first.starts_with("the gears' models: "));
            }
            FuzzCheck(*module->Fault() == first);
        }
    }
    return 0;
}
