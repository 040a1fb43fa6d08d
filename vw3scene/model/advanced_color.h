// Colours and materials of parts: the packed colour with its six visual properties, the density
// with its range, and the named material; their text parsers and stream forms.
//
// Text forms (the host's lines):
//   colour      "<r,g,b> a,d,s,h,t,e": any of ` ,;<#(` before red; red and green each followed by
//               one separator character; any of ` ,;>#)` after blue; then the six properties, each
//               number followed by one separator character.
//   density     "7.85" or "7.8-7.9" (a range: the value is the mean of its bounds).
//   material    "name = density".
// Numbers are decimal, with an optional sign; an integer keeps its low byte (so -1 gives 255). A
// parser stops at the end of the text and never reads past it: values the text does not hold keep
// what they were.
//
// Stream forms:
//   AdvancedColor          packed colour (uint32), then the six property bytes in their order.
//   MaterialProperties3D   name (string), then value, lower bound and upper bound (doubles). A
//                          non-finite number is damage (tapeBadObject) and leaves the material as it
//                          was.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vw3doc/tape.h"

// The six visual properties of a colour, in their stored order. Rendering takes each as a signed
// byte (so the stored 255 counts as -1) and the transparency as an opacity percentage.
struct FaceVisualProperties {
  uint8_t ambient = 255;
  uint8_t diffuse = 255;
  uint8_t specular = 255;
  uint8_t shininess = 255;
  uint8_t transparency = 255;
  uint8_t emission = 255;

  // Reads up to six integers in the order above, each followed by one separator character, which
  // is stepped over unless it is the text's end. The position just after the last number's digits
  // (the start when none was found).
  const char* ReadLine(const char* p);

  bool operator==(const FaceVisualProperties& o) const {
    return ambient == o.ambient && diffuse == o.diffuse && specular == o.specular &&
           shininess == o.shininess && transparency == o.transparency && emission == o.emission;
  }
  bool operator!=(const FaceVisualProperties& o) const { return !(*this == o); }
};

// A packed colour (red in bits 0 to 7, green 8 to 15, blue 16 to 23) and its visual properties.
class AdvancedColor {
public:
  // Colour 0, every property 255.
  AdvancedColor() : color(0) {}
  explicit AdvancedColor(uint32_t packed) : color(packed) {}

  uint32_t GetColor() const { return color; }
  void SetColor(uint32_t packed) { color = packed; }
  const FaceVisualProperties& GetProperties() const { return properties; }
  FaceVisualProperties& GetProperties() { return properties; }

  // Parses the colour form above; a component the text does not hold keeps its byte. The position
  // after the properties.
  const char* ReadLine(const char* s);
  // True when the transparency, taken as a signed byte, lies strictly between 0 and 100.
  bool IsExistTransparent() const;
  // Without asMaterial: the current OpenGL colour (Call_glColor3fv), false. With it: the material of
  // both faces, each of ambient, diffuse, specular and emission the colour times 0.01 times that
  // property (a signed byte) with alpha 0.01 times the transparency, and the shininess 1.28 times
  // its property (refused by OpenGL outside 0 to 128, without an error left); IsExistTransparent().
  // Defined with the viewer's OpenGL set-up.
  bool Render(bool asMaterial) const;

  bool operator==(const AdvancedColor& o) const { return color == o.color && properties == o.properties; }
  bool operator!=(const AdvancedColor& o) const { return !(*this == o); }

  uint32_t color;
  FaceVisualProperties properties;
};

// A density: its value and the bounds of its range (both 0 when it is no range).
struct Density {
  double value;
  double lowerBound = 0.0;
  double upperBound = 0.0;

  explicit Density(double v = 1.0) : value(v) {}

  // Reads a number as the value, both bounds 0; after spaces a `-` and a second number make a
  // range (the value their mean). Then steps over any of ` ,;<#(`; the position there. A number
  // missing or not finite leaves what it would have set.
  const char* ReadLine(const char* s);
};

// A named physical property: the name and a density.
class PhysicalPropreties3D {
public:
  // No name, density 1 without a range.
  PhysicalPropreties3D() = default;
  virtual ~PhysicalPropreties3D() = default;
  PhysicalPropreties3D(const PhysicalPropreties3D&) = default;
  PhysicalPropreties3D& operator=(const PhysicalPropreties3D&) = default;

  // Parses "name = density" in place: the spaces before `=` and the `=` itself become zeros. Null,
  // the line and the object unchanged, for a line of spaces only or without `=`; otherwise the
  // position after the density and any of ` ,;>#)`.
  char* ReadLine(char* s);

  std::string name;
  Density density;
};

class MaterialProperties3D : public PhysicalPropreties3D {
public:
  MaterialProperties3D() = default;
  // Null for a line of spaces only; otherwise PhysicalPropreties3D::ReadLine.
  char* ReadLine(char* s);
};

writer& operator<<(writer& out, const AdvancedColor& color);
reader& operator>>(reader& in, AdvancedColor& color);
writer& operator<<(writer& out, const MaterialProperties3D& material);
reader& operator>>(reader& in, MaterialProperties3D& material);
