#include "TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstdlib>
#include <system_error>

namespace cs {

namespace {

// The running test's name, made safe for a file name, so a kept folder tells its origin.
std::string TestLabel() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string label = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  for (char& c : label)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  return label;
}

} // namespace

TempDir::TempDir() {
  const char* root = std::getenv("CS_TEST_TMP");
  std::filesystem::path base = root && *root ? root : "/tmp";
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  std::string pattern = (base / (TestLabel() + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data())) {
    path_ = pattern;
    owned_ = true;
  } else {
    // Never fall back to the shared root itself: the destructor would empty it.
    ADD_FAILURE() << "cannot make a temporary folder under " << base;
    path_ = base / "unusable-temp-dir";
  }
}

TempDir::~TempDir() {
  if (!owned_ || std::getenv("CS_KEEP_TEST_TMP")) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

} // namespace cs
