// A shared library the program does not link but opens when a feature first needs it (the
// network stack, the keyring), so that a run which never uses the feature never maps it and its
// dependencies.
#pragma once

#include <string>

namespace engine::desktop {

class SharedLibrary final {
 public:
  // Opens the library by its file name (found as the dynamic loader finds any); it stays open
  // for the rest of the process, as libraries with threads and global state must.
  explicit SharedLibrary(const char* fileName);
  // The library if the process has loaded it already (another library did), without loading it.
  static SharedLibrary IfLoaded(const char* fileName);

  bool loaded() const { return handle_ != nullptr; }
  // Why the library or one of its functions could not be found; empty while all went well.
  const std::string& error() const { return error_; }

  // Points `function` at the library's function of that name (declared by the library's own
  // header, so its type is checked there); false, and error() says which, when it has none.
  template <typename F>
  bool Find(F*& function, const char* name) {
    function = reinterpret_cast<F*>(Symbol(name));
    return function != nullptr;
  }

 private:
  SharedLibrary(const char* fileName, int openFlags);
  void* Symbol(const char* name);

  std::string fileName_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace engine::desktop
