// The scripted headless run of the shatter lab scene.
#include <gtest/gtest.h>

#include <sstream>

#include "game/shatter/lab/ShatterLab.h"

TEST(ShatterLab, ScriptedRunBreaksTheTower) {
  std::ostringstream out;
  EXPECT_EQ(Orvane::Shatter::RunShatterLabHeadless(out), 0);
  const std::string report = out.str();
  EXPECT_NE(report.find("broke Piece"), std::string::npos) << report;
  EXPECT_NE(report.find("group fell:"), std::string::npos) << report;
}
