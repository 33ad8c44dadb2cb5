// pairs: the memory card game.
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Program.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Large blocks (decoded pictures and sound, the GL driver's textures) are mapped on their own
  // and go back to the system when freed. glibc's adaptive threshold would serve them from the
  // heap after the first such free, and a heap keeps the pages of a picture freed after upload.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    }
  ProgramOptions options;
  std::string error;
  if (!ParseOptions(args, options, error)) {
    std::fprintf(stderr, "pairs: %s\n%s", error.c_str(), UsageText().c_str());
    return 2;
  }
  return RunProgram(options);
}
