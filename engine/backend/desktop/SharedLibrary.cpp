// Opening libraries at run time with the dynamic loader.
#include "engine/backend/desktop/SharedLibrary.h"

#include <dlfcn.h>

#include "engine/core/Log.h"

namespace engine::desktop {

// Both ways of opening end in one dlopen call whose failure becomes text in error_, and Symbol
// then looks functions up through the kept handle.
SharedLibrary::SharedLibrary(const char* fileName) : SharedLibrary(fileName, RTLD_LOCAL) {}

SharedLibrary SharedLibrary::IfLoaded(const char* fileName) {
  return SharedLibrary(fileName, RTLD_NOLOAD);
}

SharedLibrary::SharedLibrary(const char* fileName, int openFlags) : fileName_(fileName) {
  handle_ = dlopen(fileName, RTLD_NOW | openFlags);
  if (handle_ == nullptr) {
    // dlerror may return null, for example when RTLD_NOLOAD finds nothing loaded, so the text
    // needs a fallback.
    const char* why = dlerror();
    error_ = Format("{0} cannot be loaded ({1})", fileName_, why ? why : "no reason given");
  }
}

void* SharedLibrary::Symbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  dlerror();
  void* symbol = dlsym(handle_, name);
  // The first failure is kept: later missing names don't overwrite it.
  if (symbol == nullptr && error_.empty()) {
    error_ = Format("{0} has no function {1}", fileName_, name);
  }
  return symbol;
}

}  // namespace engine::desktop
