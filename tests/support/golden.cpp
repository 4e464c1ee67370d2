// Golden files of bytes and pictures.
#include "tests/support/golden.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace cvn::testing {

namespace {

// Answers nullopt only when the file cannot be opened. An empty golden comes back as an empty
// string, so callers can tell it from a missing one.
std::optional<std::string> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_file(const std::filesystem::path& p, std::string_view bytes) {
  // With the error code a directory that cannot be made does not throw; the stream then fails to
  // open and the function answers false.
  std::error_code ec;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

::testing::AssertionResult rewritten(const std::filesystem::path& golden, std::string_view bytes) {
  if (!write_file(golden, bytes)) return ::testing::AssertionFailure() << "cannot rewrite the golden " << golden;
  return ::testing::AssertionSuccess() << "rewrote " << golden;
}

std::string missing(const std::filesystem::path& golden) {
  return "missing golden " + golden.string() + " (CVN_UPDATE_GOLDENS=1 writes it)";
}

}  // namespace

// The buffer gets its full size before the loop, because `set` writes into bytes that must already
// exist. The width is widened first so that the product is computed as size_t.
Picture::Picture(int w, int h, uint32_t fill) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) set(x, y, fill);
}

// Nothing checks the range: x must lie in 0..width-1 and y in 0..height-1. In a picture 3 wide,
// (1, 1) is pixel 4 and starts at byte 12.
uint32_t Picture::at(int x, int y) const {
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
}

// The casts keep the low 24 bits, so 0xFF102030 stores 10 20 30. The range rule of `at` holds here
// too.
void Picture::set(int x, int y, uint32_t color) {
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  rgb[i] = static_cast<uint8_t>(color >> 16);
  rgb[i + 1] = static_cast<uint8_t>(color >> 8);
  rgb[i + 2] = static_cast<uint8_t>(color);
}

std::string ppm_bytes(const Picture& p) {
  std::string out = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  out.append(p.rgb.begin(), p.rgb.end());
  return out;
}

Picture picture_from_ppm(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  std::string magic;
  int w = 0, h = 0, max = 0;
  // The size limits are tested before the resize, so a damaged header cannot ask for a huge
  // buffer: 16384 x 16384 is the largest picture accepted.
  if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255 || w <= 0 || h <= 0 || w > 1 << 14 ||
      h > 1 << 14)
    return {};
  // `>>` stops in front of this byte; left unread, it would become the first pixel's red and shift
  // every colour.
  in.get();  // the one blank after the header
  Picture p;
  p.width = w;
  p.height = h;
  p.rgb.resize(static_cast<size_t>(w) * h * 3);
  // Too few pixel bytes refuse the whole picture; bytes after the last pixel are ignored.
  if (!in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()))) return {};
  return p;
}

// Unset, empty and "0" all mean no; any other value means yes, even "false".
bool updating_goldens() {
  const char* v = std::getenv("CVN_UPDATE_GOLDENS");
  return v && *v && std::string_view(v) != "0";
}

::testing::AssertionResult matches_golden(const std::filesystem::path& golden, std::string_view actual) {
  const std::optional<std::string> want = read_file(golden);
  // The comparison comes before the update check, so a golden that already matches is not written
  // again.
  if (want && *want == actual) return ::testing::AssertionSuccess();
  if (updating_goldens()) return rewritten(golden, actual);
  if (!want) return ::testing::AssertionFailure() << missing(golden);
  // `mismatch` stops at the end of the shorter side. If the actual bytes only add to an 18-byte
  // golden, the difference is reported at byte 18.
  const auto diff = std::mismatch(want->begin(), want->end(), actual.begin(), actual.end());
  const size_t at = static_cast<size_t>(diff.first - want->begin());
  // The excerpt begins up to 40 bytes before the difference: byte 100 shows bytes 60 to 139. As
  // `at` is within both sizes, neither substr can start past its end.
  const size_t from = at < 40 ? 0 : at - 40;
  return ::testing::AssertionFailure() << golden << " differs at byte " << at << " (golden " << want->size()
                                       << " bytes, actual " << actual.size() << " bytes)\ngolden: "
                                       << ::testing::PrintToString(want->substr(from, 80)) << "\nactual: "
                                       << ::testing::PrintToString(std::string(actual.substr(from, 80)));
}

Picture difference(const Picture& expected, const Picture& actual) {
  // The result covers the larger width and height and starts all red; the loop only repaints
  // pixels that agree.
  Picture d(std::max(expected.width, actual.width), std::max(expected.height, actual.height), 0xFF0000);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      const bool in_both = x < expected.width && y < expected.height && x < actual.width && y < actual.height;
      // `in_both` has to be tested first, because `at` must not be asked for a pixel outside its
      // picture.
      if (!in_both || expected.at(x, y) != actual.at(x, y)) continue;
      const uint32_t c = actual.at(x, y);
      // The channel average is halved and raised by 64, so black becomes 64 and white 127 + 64 =
      // 191. Equal channels in that range can never look like the red marker.
      const uint32_t grey = ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3 / 2 + 64;
      d.set(x, y, grey << 16 | grey << 8 | grey);
    }
  return d;
}

::testing::AssertionResult matches_golden(const std::filesystem::path& golden, const Picture& actual) {
  const std::optional<std::string> bytes = read_file(golden);
  // A golden that exists but is no readable PPM becomes a 0 x 0 picture, so it is reported as a
  // difference and not as missing.
  const Picture want = bytes ? picture_from_ppm(*bytes) : Picture();
  if (bytes && want == actual) return ::testing::AssertionSuccess();
  if (updating_goldens()) return rewritten(golden, ppm_bytes(actual));
  if (!bytes) return ::testing::AssertionFailure() << missing(golden);
  const std::string stem = golden.stem().string();
  const std::filesystem::path got = std::filesystem::current_path() / (stem + ".actual.ppm");
  const std::filesystem::path diff = std::filesystem::current_path() / (stem + ".diff.ppm");
  const Picture d = difference(want, actual);
  write_file(got, ppm_bytes(actual));
  write_file(diff, ppm_bytes(d));
  // Counting red pixels is exact because `difference` paints agreeing pixels grey, even where both
  // pictures are red.
  int differing = 0;
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) differing += d.at(x, y) == 0xFF0000;
  return ::testing::AssertionFailure() << golden << ": " << want.width << "x" << want.height << " expected, "
                                       << actual.width << "x" << actual.height << " came, " << differing
                                       << " pixels differ; see " << got << " and " << diff;
}

}  // namespace cvn::testing
