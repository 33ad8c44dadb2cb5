// The renderer's shaders pass glslangValidator with WebGL 1's smallest limits (webgl1.conf
// beside this file), which catches what Mesa accepts and browsers refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/draw/detail/Shaders.h"
#include "tests/support/TempContent.h"

namespace {

// Exit status of glslangValidator on one shader file, with its output in *log.
int Validate(const testsupport::TempContent& dir, const std::string& name, const char* source,
             std::string* log) {
  dir.Write(name, source);
  std::string out = dir.dir() + "/" + name + ".log";
  std::string command = std::string("'") + PAIRS_GLSLANG_VALIDATOR + "' '" + PAIRS_WEBGL1_LIMITS +
                        "' '" + dir.dir() + "/" + name + "' > '" + out + "' 2>&1";
  int status = std::system(command.c_str());
  std::ifstream in(out);
  log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return status;
}

}  // namespace

TEST(Shaders, PassWebGl1Limits) {
  testsupport::TempContent dir;
  std::string log;
  EXPECT_EQ(Validate(dir, "sprite.vert", engine::shaders::kVertex, &log), 0) << log;
  EXPECT_EQ(Validate(dir, "sprite.frag", engine::shaders::kFragment, &log), 0) << log;
  EXPECT_EQ(Validate(dir, "plain.frag", engine::shaders::kPlainFragment, &log), 0) << log;
  EXPECT_EQ(Validate(dir, "solid.frag", engine::shaders::kSolidFragment, &log), 0) << log;
  // The limits bite: a loop bounded by a uniform is refused.
  const char* uniformLoop =
      "#version 100\nprecision mediump float;\nuniform int n;\n"
      "void main() { float a = 0.0; for (int i = 0; i < n; i++) a += 1.0;"
      " gl_FragColor = vec4(a); }\n";
  EXPECT_NE(Validate(dir, "loop.frag", uniformLoop, &log), 0) << log;
}
