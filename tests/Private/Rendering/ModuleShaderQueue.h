#pragma once

// One headless OpenGL start with every module shader, shared by the test program's GPU tests (the 29
// variants compile once); empty, with the reason, where no EGL display opens.

#include "tests/support/platform/Gpu/GpuTestSupport.h"

namespace Varnoth::RenderingTest
{

Varnoth::Test::FTestQueue& ModuleShaderGlQueue();

} // namespace Varnoth::RenderingTest
