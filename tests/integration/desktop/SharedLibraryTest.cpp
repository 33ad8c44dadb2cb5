// Libraries opened when first used: a function found by name is the library's own, and a
// missing library or function is a reason that names it, not a crash later.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/backend/desktop/SharedLibrary.h"

using engine::desktop::SharedLibrary;

TEST(SharedLibraryTest, FindsFunctionsAndNamesWhatIsMissing) {
  SharedLibrary math("libm.so.6");
  ASSERT_TRUE(math.loaded()) << math.error();
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(math.Find(cosine, "cos"));
  EXPECT_DOUBLE_EQ(cosine(0.5), std::cos(0.5));
  EXPECT_TRUE(math.error().empty());
  EXPECT_FALSE(math.Find(cosine, "no_such_function"));
  EXPECT_EQ(cosine, nullptr);
  EXPECT_EQ(math.error(), "libm.so.6 has no function no_such_function");

  SharedLibrary missing("libpairs-not-installed.so.1");
  EXPECT_FALSE(missing.loaded());
  EXPECT_NE(missing.error().find("libpairs-not-installed.so.1 cannot be loaded ("),
            std::string::npos);
  EXPECT_FALSE(missing.Find(cosine, "cos"));
}
