#pragma once

// An OpenGL 4.5 core context without a window, on EGL's surfaceless platform (Mesa): what the tests, the
// benchmarks and a run without a display draw with. It is current on the thread that made it.

#include "core/base/Result.h"

#include <memory>

namespace Varnoth::Gpu
{

class FHeadlessGlContext
{
  public:
    // Fails with a text that says why when no EGL display opens or no 4.5 core context can be made.
    static TResult<std::unique_ptr<FHeadlessGlContext>> Create();
    ~FHeadlessGlContext();
    FHeadlessGlContext(const FHeadlessGlContext&) = delete;
    FHeadlessGlContext& operator=(const FHeadlessGlContext&) = delete;

    // Makes the context current on the calling thread (it is current where it was made), or releases it.
    FOptionalError MakeCurrent();
    void ReleaseCurrent();

  private:
    FHeadlessGlContext() = default;
    void* Display = nullptr;
    void* Context = nullptr;
};

} // namespace Varnoth::Gpu
