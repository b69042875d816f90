#pragma once

// Battle sequences on the objects fixture: motion packs assembled from sequences and animation records,
// object slots made with a root bone that run them, and where an object's sequence stands. The runs use
// the process-wide handler table unless a test lends another.

#include "core/battledraw/BattleObjects.h"
#include "core/gear/GearMotionPack.h"

#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/gear/SequenceAssembler.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

// A motion pack of the given sequences and animation records (one empty record when none is given) and
// three sound sections.
FGearMotionPack MakeSequenceMotionPack(const std::vector<FSequenceAssembler>& sequences,
                                       const std::vector<FBytes>& records = {});

// The objects' fault text of a message.
std::string ObjectsFault(std::string_view message);

struct FSequenceRunFixture : FBattleObjectsFixture
{
    // A motion record of the module holding the pack.
    FGearMotionPack* AddPack(const std::vector<FSequenceAssembler>& sequences,
                             const std::vector<FBytes>& records = {});

    // Slot n in use with `bones` bones (identity matrices, at the origin, bone 0 the root of the others),
    // model scale 1, its own number and the motion pack.
    FBattleObject& MakeSlot(std::int32_t n, FGearMotionPack* motion, std::size_t bones = 1);
    FBattleObject& Slot(std::int32_t n);

    // Starts sequence s of slot n's own tables (the run at once).
    void Start(std::int32_t n, std::int32_t s = 0) { Objects.StartSequence(n, n, s); }
    // One later run of slot n with the event bits and frames.
    void Run(std::int32_t n, std::int32_t eventBits = 0, std::int32_t frames = 1)
    {
        Objects.RunSequence(n, eventBits, frames, 0);
    }

    // The main reader of slot n as an offset from the start of sequence s of its pack; -1 for another pack
    // or none.
    std::int64_t Where(std::int32_t n, std::int32_t s = 0);
};

// The reader at the start of sequence s of the pack.
FSequenceReader SequenceEntry(FGearMotionPack* pack, std::int32_t s);

} // namespace Varnoth::Test
