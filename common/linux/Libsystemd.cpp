/*
 * Looks functions up with dlopen and dlsym; a failed load is not retried.
 */
#include "common/linux/Libsystemd.h"

#include <dlfcn.h>

namespace morvex {

void* LibsystemdFunction(const char* name) {
    static void* const library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    return library != nullptr ? dlsym(library, name) : nullptr;
}

} // namespace morvex
