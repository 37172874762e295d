// The stb decoders compiled here, with the fuzzers' instrumentation, instead of taken from the
// system's prebuilt library: a read past a buffer inside them is then reported, not missed.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
