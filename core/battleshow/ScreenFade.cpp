#include "core/battleshow/ScreenFade.h"

namespace Varnoth
{

void FScreenFade::Start(std::int32_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}

void FScreenFade::Step() {}

void FScreenShake::Start(const FShortVector&, std::int32_t) {}

void FScreenShake::Step() {}

FScreenFadeTask::~FScreenFadeTask() = default;

void FScreenFadeTask::Start(std::int32_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}

void FScreenFadeTask::Tick() {}

void FScreenFadeTask::Release() {}

FScreenShakeTask::~FScreenShakeTask() = default;

void FScreenShakeTask::Start(const FShortVector&, std::int32_t) {}

void FScreenShakeTask::Tick() {}

void FScreenShakeTask::Release() {}

} // namespace Varnoth
