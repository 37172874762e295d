// krv-soundgen: the game's sounds as Ogg Vorbis under content/sounds/: a music loop per mode
// and for the menus, interface chimes, each gun class's shot, reload and empty click, impacts,
// footsteps, the car's engine loop and tyre squeal, the head-shot sting, and the voice lines
// (spoken by espeak-ng). Mono at 22 050 Hz; deterministic, so a rerun writes the same bytes.
//
//   krv-soundgen [--no-voices] [CONTENT_DIR]     (default: the source tree's content/)
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/assets/VorbisWriter.h"
#include "tools/soundgen/Effects.h"
#include "tools/soundgen/Music.h"
#include "tools/soundgen/Voices.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  bool voices = true;
  fs::path content = KRV_CONTENT_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-voices") {
      voices = false;
    } else if (a == "-h" || a == "--help" || a.rfind("--", 0) == 0) {
      std::cerr << "usage: krv-soundgen [--no-voices] [CONTENT_DIR]\n";
      return 2;
    } else {
      content = a;
    }
  }
  std::vector<soundgen::NamedSound> sounds = soundgen::musicLoops();
  for (auto& s : soundgen::effectSounds()) sounds.push_back(std::move(s));
  bool ok = true;
  if (voices) {
    try {
      for (auto& s : soundgen::voiceLines()) sounds.push_back(std::move(s));
    } catch (const std::exception& e) {
      std::cerr << "krv-soundgen: " << e.what() << "; the voice lines under " << (content / "sounds" / "voices").string()
                << " are left as they are\n";
    }
  }
  size_t bytes = 0;
  for (const auto& s : sounds) {
    const fs::path file = content / "sounds" / s.file;
    try {
      fs::create_directories(file.parent_path());
      engine::VorbisWriter::writeFile(file, 1, soundgen::kRate, s.sound.pcm());
      bytes += static_cast<size_t>(fs::file_size(file));
    } catch (const std::exception& e) {
      std::cerr << "krv-soundgen: cannot write " << file.string() << ": " << e.what() << '\n';
      ok = false;
    }
  }
  std::cout << "krv-soundgen: " << sounds.size() << " sounds, " << bytes / 1024 << " KB under "
            << (content / "sounds").string() << (ok ? "" : " (with errors)") << '\n';
  return ok ? 0 : 1;
}
