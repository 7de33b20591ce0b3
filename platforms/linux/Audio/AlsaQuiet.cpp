#include "Audio/AlsaQuiet.h"

#include <dlfcn.h>

namespace Dadez
{

namespace
{

// The library's error handler type: file, line, function, error number, printf format and values.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void _quietHandler(const char*, int, const char*, int, const char*, ...)
{
}

} // namespace

void quietAlsaLibraryMessages()
{
    // The handle stays open for the process: SDL loads the same library, and the handler lives in it.
    // The handler is set again on every call, so a caller that put the library's own one back gets
    // the quiet one again.
    static void* const library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr)
        return;
    auto setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (setHandler != nullptr)
        setHandler(&_quietHandler);
}

} // namespace Dadez
