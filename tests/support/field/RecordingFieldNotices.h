#pragma once

// The field's note list as tests see it: every text offered is recorded, and the list keeps each text
// once while it is open.

#include "core/field/FieldServices.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

class FRecordingFieldNotices : public IFieldNotices
{
  public:
    bool AddUniqueString(std::string_view text) override
    {
        Offered.emplace_back(text);
        if (Closed)
            return false;
        if (std::find(Kept.begin(), Kept.end(), text) == Kept.end())
            Kept.emplace_back(text);
        return true;
    }

    std::vector<std::string> Offered; // every call's text, in order
    std::vector<std::string> Kept;    // the list: each text once
    bool Closed = false;              // refuses every text
};

} // namespace Varnoth::Test
