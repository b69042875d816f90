/*
 * Opens an EGL display that needs no window system and makes a desktop OpenGL 4.5 core context on
 * it. Creation runs as a chain of checks, each ending with its own error text, and hands the
 * display and context to an owning object before making the context current. The destructor and
 * the two methods for switching threads work from those two stored handles.
 */
#include "platform/Gpu/HeadlessGlContext.h"

#include <dlfcn.h>
#include <epoxy/egl.h>

#include <cstring>
#include <string_view>

namespace Varnoth::Gpu
{
namespace
{

// Compares whole space-separated names, so a name that is just the start of a longer one does not
// match. A null list, which eglQueryString returns on failure, counts as having no extensions.
bool HasExtension(const char* list, std::string_view name)
{
    if (!list)
        return false;
    std::string_view rest(list);
    while (!rest.empty())
    {
        const std::size_t end = rest.find(' ');
        if (rest.substr(0, end) == name)
            return true;
        // The last name has no space after it. Going on would remove npos + 1, which wraps to 0
        // characters, and the loop would never end.
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

} // namespace

TResult<std::unique_ptr<FHeadlessGlContext>> FHeadlessGlContext::Create()
{
    // The dispatch library ends the process when it cannot load EGL, so look for it first.
    if (!dlopen("libEGL.so.1", RTLD_LAZY | RTLD_GLOBAL))
        return MakeError("no EGL display opens: libEGL.so.1 is not installed (libegl1)");
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return MakeError(
            "no EGL display opens: the EGL library offers no surfaceless platform (is Mesa's EGL, "
            "libegl-mesa0, installed?)");
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return MakeError("no EGL display opens: the surfaceless platform has no display (error ",
                         eglGetError(), ")");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return MakeError("no EGL display opens: the surfaceless display does not initialise (error ",
                         eglGetError(), "; is libgl1-mesa-dri installed?)");
    const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
    // The first extension allows making a context current with EGL_NO_SURFACE, the second allows
    // creating it with EGL_NO_CONFIG_KHR.
    if (!HasExtension(displayExtensions, "EGL_KHR_surfaceless_context") ||
        !HasExtension(displayExtensions, "EGL_KHR_no_config_context"))
        return MakeError("the EGL display makes no context without a surface and a configuration");
    // EGL starts each thread with OpenGL ES bound, so this must come before eglCreateContext for
    // the attributes to mean desktop OpenGL.
    if (!eglBindAPI(EGL_OPENGL_API))
        return MakeError("the EGL display offers no desktop OpenGL (error ", eglGetError(), ")");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return MakeError("the EGL display makes no OpenGL 4.5 core context (error ", eglGetError(), ")");
    // The constructor is private, so std::make_unique cannot reach it. From here the object owns
    // the context, and a failing MakeCurrent destroys it on return.
    std::unique_ptr<FHeadlessGlContext> made(new FHeadlessGlContext());
    made->Display = display;
    made->Context = context;
    if (FOptionalError error = made->MakeCurrent())
        return std::move(*error);
    return made;
}

FHeadlessGlContext::~FHeadlessGlContext()
{
    if (!Context)
        return;
    EGLDisplay display = static_cast<EGLDisplay>(Display);
    // EGL puts off destroying a context while it is current, so it is released first if this
    // thread holds it.
    if (eglGetCurrentContext() == static_cast<EGLContext>(Context))
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, static_cast<EGLContext>(Context));
    eglReleaseThread();
}

// A context can be current on one thread at a time: to move it, call ReleaseCurrent on the old
// thread before calling this on the new one.
FOptionalError FHeadlessGlContext::MakeCurrent()
{
    if (!eglMakeCurrent(static_cast<EGLDisplay>(Display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(Context)))
        return MakeError("the OpenGL context cannot be made current (error ", eglGetError(), ")");
    return std::nullopt;
}

void FHeadlessGlContext::ReleaseCurrent()
{
    eglMakeCurrent(static_cast<EGLDisplay>(Display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace Varnoth::Gpu
