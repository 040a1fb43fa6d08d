// The OpenGL side of AdvancedColor: its material.
#include "vw3scene/model/advanced_color.h"

#include "vw3scene/view/detail/gl_calls.h"
#include "vw3scene/view/opengl_setup.h"

bool AdvancedColor::Render(bool asMaterial) const {
  if (!asMaterial) {
    Call_glColor3fv(&color);
    return false;
  }
  FloatingPointGuard guard;
  const detail::GLCalls& gl = detail::Gl();
  constexpr float byteToIntensity = 0.00392156862745098f;
  const float r = static_cast<float>(color & 0xFF) * byteToIntensity;
  const float g = static_cast<float>((color >> 8) & 0xFF) * byteToIntensity;
  const float b = static_cast<float>((color >> 16) & 0xFF) * byteToIntensity;
  // The properties are signed bytes: the stored default 255 is -1.
  auto term = [](uint8_t property) { return 0.01f * static_cast<float>(static_cast<int8_t>(property)); };
  const float alpha = 0.01f * static_cast<float>(static_cast<int8_t>(properties.transparency));
  const uint8_t terms[4] = {properties.ambient, properties.diffuse, properties.specular, properties.emission};
  const GLenum names[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
  for (int i = 0; i < 4; ++i) {
    const float k = term(terms[i]);
    const GLfloat value[4] = {r * k, g * k, b * k, alpha};
    gl.Materialfv(GL_FRONT_AND_BACK, names[i], value);
  }
  const float shininess = static_cast<float>(static_cast<int8_t>(properties.shininess)) * 1.28f;
  gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
  // OpenGL refuses a shininess outside 0 to 128 and keeps the one it had; the refusal is no
  // error of the caller's drawing.
  if (shininess < 0.0f || shininess > 128.0f) gl.GetError();
  return IsExistTransparent();
}
