// Keeps a layer library non-empty while its folders are still filling up.
namespace engine::detail { [[maybe_unused]] static int emptyLayer = 0; }
