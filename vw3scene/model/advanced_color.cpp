/*
 * Turns host text lines into colours, densities and named materials, and moves the same values
 * through tape streams. Each text parser takes a position in a zero-terminated string and returns
 * the position where it stopped, so parsers chain: the material line hands the text after `=` to
 * the density, and the colour line hands what follows blue to the six properties. The small
 * readers move the caller's pointer only on success, which lets a caller probe ahead and fall
 * back. Stream readers and writers must list their fields in the same order.
 */
#include "vw3scene/model/advanced_color.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The zero test must come first: strchr also finds the terminator of `set`, so without it the scan
// would run past the end of the text.
const char* SkipAny(const char* p, const char* set) {
  while (*p != '\0' && std::strchr(set, *p) != nullptr) ++p;
  return p;
}

const char* SkipSpaces(const char* p) { return SkipAny(p, " "); }

// A decimal integer after spaces, with an optional sign, accumulated modulo 2^32 so that no value
// overflows and the low byte is that of the number written. False, p unchanged, without digits.
bool ReadInteger(const char*& p, uint32_t& value) {
  const char* q = SkipSpaces(p);
  bool negative = false;
  if (*q == '-' || *q == '+') negative = *q++ == '-';
  if (*q < '0' || *q > '9') return false;
  uint32_t v = 0;
  for (; *q >= '0' && *q <= '9'; ++q) v = v * 10u + static_cast<uint32_t>(*q - '0');
  // Unsigned negation wraps: -300 becomes 0xFFFFFED4, whose low byte is 212.
  value = negative ? 0u - v : v;
  p = q;
  return true;
}

bool ReadByte(const char*& p, uint8_t& byte) {
  uint32_t v = 0;
  if (!ReadInteger(p, v)) return false;
  byte = static_cast<uint8_t>(v);
  return true;
}

// One separator character, unless the text ends here.
const char* StepSeparator(const char* p) { return *p != '\0' ? p + 1 : p; }

// A finite decimal number after spaces; false, p and value unchanged, otherwise.
bool ReadNumber(const char*& p, double& value) {
  const char* q = SkipSpaces(p);
  // from_chars takes a leading minus but no plus, so the plus is stepped over here.
  if (*q == '+') ++q;
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(q, q + std::strlen(q), v, std::chars_format::general);
  // from_chars also accepts "inf" and "nan", hence the finite test.
  if (r.ec != std::errc() || !std::isfinite(v)) return false;
  value = v;
  p = r.ptr;
  return true;
}

} // namespace

const char* FaceVisualProperties::ReadLine(const char* p) {
  uint8_t* const fields[6] = {&ambient, &diffuse, &specular, &shininess, &transparency, &emission};
  for (int i = 0; i < 6; ++i) {
    if (!ReadByte(p, *fields[i])) break;
    if (i < 5) {
      // Just one separator is stepped over, and ReadInteger then skips spaces only: "10, 20" gives
      // two values, while "10 ,20" stops after 10.
      const char* next = StepSeparator(p);
      // The position to give back stays after the digits until another number follows.
      const char* probe = next;
      uint32_t unused = 0;
      if (!ReadInteger(probe, unused)) break;
      p = next;
    }
  }
  return p;
}

const char* AdvancedColor::ReadLine(const char* s) {
  const char* p = SkipAny(s, " ,;<#(");
  uint8_t rgb[3] = {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                    static_cast<uint8_t>(color >> 16)};
  for (int i = 0; i < 3; ++i) {
    if (!ReadByte(p, rgb[i])) break;
    if (i < 2) p = StepSeparator(p);
  }
  // The top byte of the packed colour is carried over; the text sets only the lower three.
  color = (color & 0xFF000000u) | rgb[0] | (uint32_t(rgb[1]) << 8) | (uint32_t(rgb[2]) << 16);
  p = SkipAny(p, " ,;>#)");
  return properties.ReadLine(p);
}

bool AdvancedColor::IsExistTransparent() const {
  // The default 255 becomes -1 here and so does not count as transparent.
  const int t = static_cast<int8_t>(properties.transparency);
  return t > 0 && t < 100;
}

const char* Density::ReadLine(const char* s) {
  const char* p = s;
  double first = value;
  if (ReadNumber(p, first)) {
    value = first;
    // Clears a range left by an earlier line before looking for a new one.
    lowerBound = upperBound = 0.0;
    // Works on a copy, so "7.8-" without a second number keeps 7.8 and leaves the position before
    // the `-`. In "1e-3" the minus belongs to the exponent and starts no range.
    const char* q = SkipSpaces(p);
    if (*q == '-') {
      ++q;
      double second = 0.0;
      if (ReadNumber(q, second)) {
        lowerBound = first;
        upperBound = second;
        value = (first + second) / 2.0;
        p = q;
      }
    }
  }
  return SkipAny(p, " ,;<#(");
}

char* PhysicalPropreties3D::ReadLine(char* s) {
  char* start = s;
  while (*start == ' ') ++start;
  if (*start == '\0') return nullptr;
  char* eq = std::strchr(start, '=');
  if (eq == nullptr) return nullptr;
  // The name is cut off in the buffer before it is copied: "Steel = 7.85" yields "Steel".
  for (char* q = eq; q > start && q[-1] == ' ';) *--q = '\0';
  *eq = '\0';
  name = start;
  const char* p = SkipAny(eq + 1, " ,;<#(");
  p = density.ReadLine(p);
  p = SkipAny(p, " ,;>#)");
  // Rebuilds a writable pointer from the offset, since the density parser returns a const one.
  return s + (p - s);
}

char* MaterialProperties3D::ReadLine(char* s) {
  char* p = s;
  while (*p == ' ') ++p;
  if (*p == '\0') return nullptr;
  return PhysicalPropreties3D::ReadLine(s);
}

writer& operator<<(writer& out, const AdvancedColor& color) {
  const FaceVisualProperties& v = color.properties;
  return out << color.color << v.ambient << v.diffuse << v.specular << v.shininess << v.transparency
             << v.emission;
}

reader& operator>>(reader& in, AdvancedColor& color) {
  FaceVisualProperties& v = color.properties;
  return in >> color.color >> v.ambient >> v.diffuse >> v.specular >> v.shininess >> v.transparency >>
         v.emission;
}

writer& operator<<(writer& out, const MaterialProperties3D& material) {
  const Density& d = material.density;
  return out << material.name << d.value << d.lowerBound << d.upperBound;
}

reader& operator>>(reader& in, MaterialProperties3D& material) {
  // Read into locals first, so that a failed read cannot leave the material half changed.
  std::string name;
  Density d;
  in >> name >> d.value >> d.lowerBound >> d.upperBound;
  if (!in.Good()) return in;
  if (!std::isfinite(d.value) || !std::isfinite(d.lowerBound) || !std::isfinite(d.upperBound)) {
    in.SetError(tapeBadObject);
    return in;
  }
  material.name = std::move(name);
  material.density = d;
  return in;
}
