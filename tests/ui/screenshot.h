#pragma once
// Screenshots for people to look at: the X server's picture of a screen
// rectangle (the toolkit's screen context shows a stale picture on GTK 3).
#include <gtest/gtest.h>
#include <wx/gdicmn.h>

#include <cstdlib>
#include <string>

inline void captureScreen(const wxRect& r, const std::string& file) {
    const std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                            "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " '" + file + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}
