// The renderer's shaders, in GLSL ES 1.00 within WebGL 1's limits (the tests check them with
// glslangValidator). Texture times a premultiplied vertex colour, the texture alone for quads
// drawn untinted, and the vertex colour alone for a quad of one colour.
#pragma once

namespace engine::shaders {

// Attribute locations are fixed before linking, never queried.
inline constexpr int kPositionLocation = 0;
inline constexpr int kUvLocation = 1;
inline constexpr int kColorLocation = 2;

inline constexpr const char* kVertex = R"(#version 100
#ifdef GL_ES
precision highp float;
#endif
attribute vec2 aPosition;
attribute vec2 aUv;
attribute vec4 aColor;
uniform mat4 uViewProjection;
varying vec2 vUv;
varying vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// Texture coordinates into a 2048-pixel atlas need more than mediump's 10 bits, so the fragment
// shaders ask for highp where the device has it.
#define PAIRS_FRAGMENT_PRECISION        \
  "#version 100\n"                      \
  "#ifdef GL_ES\n"                      \
  "#ifdef GL_FRAGMENT_PRECISION_HIGH\n" \
  "precision highp float;\n"            \
  "#else\n"                             \
  "precision mediump float;\n"          \
  "#endif\n"                            \
  "#endif\n"

inline constexpr const char* kFragment = PAIRS_FRAGMENT_PRECISION R"(
uniform sampler2D uTexture;
uniform vec4 uAdd;  // 0 but while a fade is applied in a copy
varying vec2 vUv;
varying vec4 vColor;
void main() {
  gl_FragColor = texture2D(uTexture, vUv) * vColor + uAdd;
}
)";

inline constexpr const char* kPlainFragment = PAIRS_FRAGMENT_PRECISION R"(
uniform sampler2D uTexture;
varying vec2 vUv;
void main() {
  gl_FragColor = texture2D(uTexture, vUv);
}
)";

inline constexpr const char* kSolidFragment = PAIRS_FRAGMENT_PRECISION R"(
varying vec4 vColor;
void main() {
  gl_FragColor = vColor;
}
)";

#undef PAIRS_FRAGMENT_PRECISION

}  // namespace engine::shaders
