#pragma once
// Keyboard and gamepad, from GLFW's codes to the engine's raw device state.
#include "engine/input/InputDevices.h"

namespace host::window {

/// The engine key for a GLFW key code; Key::None for keys the game has no name for.
engine::Key keyFromGlfw(int glfwKey);

/// Copies the first connected gamepad's buttons and axes (GLFW's mapping) into `devices`;
/// marks it disconnected when there is none.
void pollGamepad(engine::InputDevices& devices);

}  // namespace host::window
