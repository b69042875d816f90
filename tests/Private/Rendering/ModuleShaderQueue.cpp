#include "tests/Private/Rendering/ModuleShaderQueue.h"

#include "Private/Rendering/ModuleShaders.h"

namespace Varnoth::RenderingTest
{

Varnoth::Test::FTestQueue& ModuleShaderGlQueue()
{
    // Kept to the end of the program: its context outlives every test that draws with it.
    static auto* queue = new Varnoth::Test::FTestQueue(
        Varnoth::Test::StartGlQueue(false, ModuleShaderDeclarations(), ModuleShaderSources()));
    return *queue;
}

} // namespace Varnoth::RenderingTest
