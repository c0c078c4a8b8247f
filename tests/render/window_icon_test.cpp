// The window's icon comes from the game's data: the shipped picture reads as a square with
// see-through corners (the rounded square), and a bad picture is refused with a message.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/render/WindowIcon.h"
#include "support/TempDir.h"

using namespace cs;

namespace {

TEST(WindowIcon, TheShippedIconReads) {
  Log log;
  const std::string file = WindowIconFile(CS_DATA_DIR);
  std::optional<IconPixels> icon = LoadIconPixels(file, log);
  ASSERT_TRUE(icon) << (log.Lines().empty() ? "" : log.Lines().back().text);
  EXPECT_EQ(icon->width, 128);
  EXPECT_EQ(icon->height, 128);
  ASSERT_EQ(icon->rgba.size(), size_t(128 * 128 * 4));
  EXPECT_EQ(icon->rgba[3], 0) << "the corner lies outside the rounded square";
  const size_t middle = (size_t(64) * 128 + 64) * 4;
  EXPECT_EQ(icon->rgba[middle + 3], 255);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(WindowIcon, ABadPictureIsRefusedWithAMessage) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // A valid PNG header of 600 x 20 pixels (nothing after it is needed to refuse it).
  std::string wide("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x02\x58\0\0\0\x14\x08\x06\0\0\0\0\0\0\0", 33);
  const Case cases[] = {{"missing", "", "cannot be read"},
                        {"text.png", "not a picture", "is not a PNG picture"},
                        {"wide.png", wide, "is 600x20 pixels"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(c.name);
    if (std::string(c.name) != "missing") std::ofstream(file, std::ios::binary) << c.bytes;
    Log log;
    EXPECT_FALSE(LoadIconPixels(file, log));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find(file), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find(c.message), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find("keeps the default icon"), std::string::npos);
    EXPECT_FALSE(SetWindowIcon(nullptr, file, log));
  }
}

} // namespace
