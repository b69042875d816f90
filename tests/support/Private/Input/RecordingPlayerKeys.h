#pragma once

// Player 1's key input as a test sees it: every key event handed to the first player controller, in
// order.

#include "platform/InputApplication.h"
#include "tests/support/input/KeyListenerFakes.h"

#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

class FRecordingPlayerKeys final : public IPlayerKeyInput
{
  public:
    void InputKey(std::string_view key, std::int32_t device, EKeyEventKind kind, float amount) override
    {
        Keys.push_back({std::string(key), device, kind, amount});
    }

    std::vector<FForwardedKey> Keys;
};

} // namespace Varnoth::Test
