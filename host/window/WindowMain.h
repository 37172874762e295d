#pragma once
// `krv` in a window: the game, or a screenshot of it.
#include <string>
#include <vector>

namespace host::window {

/// Runs the game with the command line's arguments (after the program name); the exit status.
int windowMain(const std::vector<std::string>& args);

}  // namespace host::window
