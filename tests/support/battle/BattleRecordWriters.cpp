/*
 * Converts battle records through the core code's field visitors, which hand over a field together
 * with its disc offset. Writing stores the fields into a zeroed buffer, and making a test record
 * loads them from pattern bytes, so both directions follow the same field layout.
 */
#include "tests/support/battle/BattleRecordWriters.h"

#include "core/battle/RecordFields.h"
#include "tests/support/base/SampleBytes.h"

namespace Varnoth::Test
{

namespace
{

template <class TRecord, class TVisitFields>
FBytes WriteRecord(const TRecord& record, std::size_t bytes, TVisitFields visitFields)
{
    FBytes out(bytes, 0);
    visitFields(record, [&out](std::size_t at, const auto& field)
                { RecordFields::StoreField(out.data(), at, field); });
    return out;
}

// Every field from the pattern at its disc position, so that two fields never share a value by accident.
template <class TRecord, class TVisitFields> TRecord MakeRecord(std::uint32_t seed, TVisitFields visitFields)
{
    TRecord record;
    visitFields(
        record,
        [seed](std::size_t at, auto& field)
        {
            // The field's own type sets how many pattern bytes are drawn: a two-byte field at
            // offset 6 takes pattern bytes 6 and 7. The parameter is a reference, which has to be
            // stripped before its size is looked up.
            std::array<std::uint8_t, RecordFields::FieldBytes<std::remove_reference_t<decltype(field)>>>
                bytes{};
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = PatternByte(at + i, seed);
            RecordFields::LoadField(bytes.data(), 0, field);
        });
    return record;
}

// The visitors accept const and mutable records alike, so their bare names cannot be passed as an
// argument; a generic lambda can, and it leaves the choice to the call.
const auto VisitAbility = [](auto& record, auto&& visit) { VisitAbilityFields(record, visit); };
const auto VisitItem = [](auto& record, auto&& visit) { VisitItemFields(record, visit); };
const auto VisitCombatant = [](auto& record, auto&& visit) { VisitCombatantFields(record, visit); };

} // namespace

FBytes WriteAbilityRecord(const FAbilityRecord& record)
{
    return WriteRecord(record, FAbilityRecord::DiscBytes, VisitAbility);
}

FBytes WriteItemRecord(const FItemRecord& record)
{
    return WriteRecord(record, FItemRecord::DiscBytes, VisitItem);
}

FBytes WriteCombatantRecord(const FCombatant& combatant)
{
    return WriteRecord(combatant, FCombatant::SourceBytes, VisitCombatant);
}

FAbilityRecord MakeTestAbility(std::uint32_t seed)
{
    return MakeRecord<FAbilityRecord>(seed, VisitAbility);
}

FItemRecord MakeTestItem(std::uint32_t seed)
{
    return MakeRecord<FItemRecord>(seed, VisitItem);
}

FCombatant MakeTestCombatant(std::uint32_t seed)
{
    return MakeRecord<FCombatant>(seed, VisitCombatant);
}

} // namespace Varnoth::Test
