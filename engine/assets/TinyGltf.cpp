// Debian's tinygltf is a header with its implementation behind a macro; it is built here once,
// inside the engine (so the sanitizer builds check it too). Images are never decoded by it and
// it gets no file access of its own: engine::Model hands it the content folder's files.
#include <fstream>  // its writer uses file streams without including them when the file system is off

#define TINYGLTF_IMPLEMENTATION
#include "engine/assets/TinyGltfConfig.h"
