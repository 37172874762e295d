#pragma once
// Voice lines spoken by espeak-ng (a content-build tool only; the game plays the .ogg files):
//   voices/taunt_0..2, voices/alert_0..2          enemies (gruff male voices)
//   voices/ally_follow_0..1, ally_stay_0..1, ally_move_0..1, ally_joke_0..1   the companion
// espeak-ng runs with a fixed argument list (never through a shell) and writes a WAV file
// into a private temporary folder, which is read back, cleaned and levelled.
#include <string>
#include <vector>

#include "tools/soundgen/Music.h"

namespace soundgen {

/// The voice lines; throws std::runtime_error when espeak-ng is missing or fails.
std::vector<NamedSound> voiceLines();

}  // namespace soundgen
