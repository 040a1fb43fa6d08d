/*
 * Shortens a path by trying candidates from the longest to the shortest and returning the first
 * that fits. Directories go first, then characters of the name, then the dots themselves. The
 * window overload only finds the width and font and hands over to the measuring one.
 */
#include "platform/vrtsys/dialogs/compress_path.h"

#include <vector>

#include "platform/winui/window/window.h"

namespace {

bool Fits(std::string_view text, int32_t width, const TFontMetrics& font) {
  return GetTextExtent(font, text).cx <= width;
}

// The byte lengths of the text's first 0, 1, 2 ... code points.
std::vector<size_t> CharEnds(std::string_view text) {
  // The leading 0 stands for the empty prefix, so that "..." alone is among the candidates.
  std::vector<size_t> ends{0};
  size_t pos = 0;
  while (pos < text.size()) {
    // Steps over the lead byte, then over its continuation bytes (10xxxxxx): "aя" gives 0, 1, 3.
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    ends.push_back(pos);
  }
  return ends;
}

} // namespace

std::string CompressPath(std::string_view path, int32_t width, const TFontMetrics& font) {
  if (Fits(path, width, font)) return std::string(path);
  const size_t lastSlash = path.find_last_of('/');
  const std::string_view name = lastSlash == std::string_view::npos ? path : path.substr(lastSlash + 1);
  if (lastSlash != std::string_view::npos) {
    // The head is everything up to the end of the first directory ("/home" of "/home/a/b.qla",
    // "a" of "a/b/c.qla"); the middle directories follow it up to the name.
    const size_t start = path.find_first_not_of('/');
    const size_t headEnd = start == std::string_view::npos ? std::string_view::npos : path.find('/', start);
    // There must be a directory between the head and the name. In "/home/a.qla" the head ends at
    // the last slash, so the name is tried next.
    if (headEnd != std::string_view::npos && headEnd < lastSlash) {
      const std::string_view head = path.substr(0, headEnd);
      std::string_view rest = path.substr(headEnd + 1); // "a/b/name"
      // Each pass drops one more directory from the left of rest; the last candidate holds the
      // name alone after the dots.
      for (size_t slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
        rest.remove_prefix(slash + 1);
        const std::string candidate = std::string(head) + "/.../" + std::string(rest);
        if (Fits(candidate, width, font)) return candidate;
      }
    }
  }
  if (Fits(name, width, font)) return std::string(name);
  const std::vector<size_t> ends = CharEnds(name);
  // The decrement in the condition skips the uncut name, which is already known not to fit:
  // "types" starts at "type..." and ends at "...".
  for (size_t n = ends.size() - 1; n-- > 0;) {
    const std::string candidate = std::string(name.substr(0, ends[n])) + "...";
    if (Fits(candidate, width, font)) return candidate;
  }
  for (std::string dots = "..."; !dots.empty(); dots.pop_back())
    if (Fits(dots, width, font)) return dots;
  // Not even one dot fits.
  return std::string();
}

std::string CompressPath(std::string_view path, HWND label) {
  if (!IsWindow(label)) return std::string(path);
  TRect client;
  GetClientRect(label, client);
  return CompressPath(path, client.Width(), GetDialogFontMetrics());
}
