// The Ogg Vorbis decoder's implementation, compiled once, here (its header is
// included everywhere else with STB_VORBIS_HEADER_ONLY). The library does no
// file I/O for us: files are read by the engine and decoded from memory.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>
