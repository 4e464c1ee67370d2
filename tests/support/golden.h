// Golden files: the bytes or the picture a test expects, kept beside the test.
// With CVN_UPDATE_GOLDENS=1 in the environment a mismatch (or a missing golden)
// rewrites the golden and passes. A picture that differs leaves two pictures in
// the current directory, what came and where it differs, and the failure names
// them. Pictures are raw RGB and their goldens binary PPM files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cvn::testing {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, row by row from the top
  Picture() = default;
  Picture(int w, int h, uint32_t fill = 0);
  uint32_t at(int x, int y) const;  // 0xRRGGBB
  void set(int x, int y, uint32_t color);
  bool operator==(const Picture&) const = default;
};

// A picture as a binary PPM file, and back (nullopt-like: width 0 when unreadable).
std::string ppm_bytes(const Picture& p);
Picture picture_from_ppm(std::string_view bytes);

// Whether the golden environment variable asks for goldens to be rewritten.
bool updating_goldens();

::testing::AssertionResult matches_golden(const std::filesystem::path& golden, std::string_view actual);
::testing::AssertionResult matches_golden(const std::filesystem::path& golden, const Picture& actual);

// Where two pictures differ: red where they differ (or only one has a pixel),
// the actual picture dimmed to grey elsewhere.
Picture difference(const Picture& expected, const Picture& actual);

}  // namespace cvn::testing
