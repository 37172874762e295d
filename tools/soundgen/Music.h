#pragma once
// The music: one loop for the menus and one per game mode, four bars each of drums, bass,
// chords and an arpeggio, rendered so that the end runs seamlessly into the start.
#include <string>
#include <vector>

#include "tools/soundgen/Synth.h"

namespace soundgen {

struct NamedSound {
  std::string file;  ///< under content/sounds/, e.g. "music/menu.ogg"
  Sound sound;
};

/// music/menu.ogg and music/mode_1..4.ogg (1 Squad, 2 Robbery, 3 Investigation, 4 Mafia).
std::vector<NamedSound> musicLoops();

}  // namespace soundgen
