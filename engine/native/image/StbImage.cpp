// The one translation unit that compiles stb_image (Debian's libstb-dev):
// from memory only, and only the formats games use. Built without the
// engine's warning flags, as third-party code.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_PSD
#define STBI_NO_PIC
#define STBI_NO_PNM
#include <stb_image.h>
