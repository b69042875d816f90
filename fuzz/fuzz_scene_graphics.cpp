// Feeds the battle scene graphics checks whole files and reads every entry (and the numbers just past
// them) as a scene model: a model that reads has its motion pack inside the kept data and its model pack
// inside the file.

#include "core/battle/BattleSceneGraphics.h"
#include "core/gear/SceneModels.h"
#include "fuzz/GearFuzzing.h"

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const TResult<FBattleSceneGraphics> graphics = ParseBattleSceneGraphics(FBytes(data, data + size));
    if (!graphics)
        return 0;
    FuzzCheck(graphics->Bytes.size() == size && graphics->KeptDataEnd <= size);
    FuzzCheck(graphics->Entries.size() == data[0]);
    const auto count = static_cast<std::int64_t>(graphics->Entries.size());
    for (std::int64_t entry = -1; entry <= count; ++entry)
    {
        const TResult<FBattleModel> model = ReadSceneModelEntry(*graphics, entry);
        if (entry < 0 || entry == count)
        {
            FuzzCheck(!model);
            continue;
        }
        if (!model)
            continue;
        const FBattleSceneGraphicsEntry& record = graphics->Entries[static_cast<std::size_t>(entry)];
        FuzzCheck(record.ModelFlag() != 0 && record.ImageSetOffset() > FBattleSceneGraphicsEntry::NoOffset);
        FuzzCheck(model->MotionPack.Bytes.size() == graphics->KeptDataEnd - record.DataOffset());
        CheckBattleModel(*model);
    }
    return 0;
}
