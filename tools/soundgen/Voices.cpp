/*
 * Makes the spoken lines by running the espeak-ng program once per line and reading back the WAV
 * file it writes. Each recording passes through speak, readWav and clean in turn: spoken to a
 * temporary file, resampled to kRate, then trimmed, filtered and levelled. The files live in a
 * directory named after the process, which is removed on return or on an exception. Any failure to
 * run the program or parse its output throws, so the caller gets all the lines or none.
 */
#include "tools/soundgen/Voices.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Passed on to the child so that it runs with this process's environment.
extern char** environ;

namespace soundgen {

namespace {

struct Line {
  std::string file;
  std::string voice;  // espeak-ng voice and variant
  int pitch;          // 0..99
  int speed;          // words per minute
  std::string text;
};

const std::vector<Line> kLines = {
    {"voices/taunt_0.ogg", "en-us+m3", 30, 160, "You picked the wrong street, cop!"},
    {"voices/taunt_1.ogg", "en-us+m7", 25, 150, "Is that all you got?"},
    {"voices/taunt_2.ogg", "en+m1", 35, 170, "Come out and fight!"},
    {"voices/alert_0.ogg", "en-us+m3", 30, 175, "Over there!"},
    {"voices/alert_1.ogg", "en-us+m7", 25, 150, "What was that noise?"},
    {"voices/alert_2.ogg", "en+m1", 35, 180, "Get him!"},
    {"voices/ally_follow_0.ogg", "en-us+f3", 60, 165, "Right behind you."},
    {"voices/ally_follow_1.ogg", "en-us+f3", 60, 165, "Lead the way."},
    {"voices/ally_stay_0.ogg", "en-us+f3", 60, 160, "I'll wait here."},
    {"voices/ally_stay_1.ogg", "en-us+f3", 60, 160, "Holding this spot."},
    {"voices/ally_move_0.ogg", "en-us+f3", 62, 175, "On my way!"},
    {"voices/ally_move_1.ogg", "en-us+f3", 62, 175, "Moving up!"},
    {"voices/ally_joke_0.ogg", "en-us+f3", 58, 160, "Do you ever feel like someone is watching us play?"},
    {"voices/ally_joke_1.ogg", "en-us+f3", 58, 160, "Relax. We have a checkpoint."},
};

// Runs espeak-ng with a fixed argument list; the texts are ours, and no shell sees them.
void speak(const Line& line, const std::filesystem::path& wav) {
  const std::string pitch = std::to_string(line.pitch), speed = std::to_string(line.speed), out = wav.string();
  // The \"--\" ends the options, so a text starting with a dash would still be read as text.
  std::vector<std::string> args = {"espeak-ng", "-v", line.voice, "-p", pitch, "-s", speed, "-w", out, "--", line.text};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change or go out of scope before the
  // spawn; the null pointer added below marks the end of the list.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Looks the program up in PATH and returns an error number rather than setting errno, hence the
  // test against 0.
  if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot run espeak-ng (install the espeak-ng package to make voice lines)");
  int status = 0;
  // Waits until the child has ended, so the WAV file is finished before it is read. Death by a
  // signal counts as failure just like a non-zero exit code.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("espeak-ng failed on \"" + line.text + "\"");
}

// A 16-bit PCM WAV file's first channel, resampled to kRate.
Sound readWav(const std::filesystem::path& file) {
  // A file that cannot be opened gives an empty string, which the header check below rejects.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Copying bytes avoids unaligned reads. The value takes the host's byte order, which must be
  // little-endian to match WAV, and there is no bounds check, so callers must test the size first.
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    throw std::runtime_error(file.string() + " is not a WAV file");
  int channels = 1, rate = kRate, bits = 16;
  // Chunks start after the 12-byte header, so a real dataAt is never 0 and 0 can mean that no data
  // was found.
  size_t at = 12, dataAt = 0, dataSize = 0;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    size_t size = u32(at + 4);
    // espeak-ng writing to a file leaves the streamed sizes unset: the data runs to the end.
    if (id == "data" && (size == 0 || size == 0xffffffffu || at + 8 + size > bytes.size())) size = bytes.size() - at - 8;
    // Stops at a chunk that claims more bytes than the file holds; what was found before it still
    // counts.
    if (at + 8 + size > bytes.size()) break;
    if (id == "fmt " && size >= 16) {
      // Offsets count from the chunk's start, including its 8 bytes of id and size.
      channels = u16(at + 10);
      rate = static_cast<int>(u32(at + 12));
      bits = u16(at + 22);
    } else if (id == "data") {
      dataAt = at + 8;
      dataSize = size;
    }
    // Chunks are padded to an even length: one of 5 bytes moves on by 14.
    at += 8 + size + (size & 1);
  }
  if (!dataAt || bits != 16 || channels < 1 || rate <= 0) throw std::runtime_error(file.string() + ": not 16-bit PCM");
  // A frame is one 16-bit sample per channel; an incomplete one at the end is left out.
  const size_t frames = dataSize / (2u * static_cast<size_t>(channels));
  Sound s(static_cast<double>(frames) / rate);
  for (size_t i = 0; i < s.samples.size(); ++i) {
    // Finds the position in the source and blends its two neighbours: at 11025 Hz, output sample 3
    // falls at 1.5, halfway between frames 1 and 2.
    const double src = static_cast<double>(i) * rate / kRate;
    const auto k = static_cast<size_t>(src);
    // The last frame has no right neighbour, so the remaining output stays silent.
    if (k + 1 >= frames) break;
    const double f = src - static_cast<double>(k);
    auto sample = [&](size_t n) { return static_cast<int16_t>(u16(dataAt + n * 2u * static_cast<size_t>(channels))) / 32768.0; };
    s.samples[i] = sample(k) * (1.0 - f) + sample(k + 1) * f;
  }
  return s;
}

// Trims the silence espeak leaves around a line, shapes it a little like a voice heard in the
// street (no rumble, softened highs), and levels it.
Sound clean(Sound s) {
  // Moves both ends inward past samples quieter than 0.01. If the whole line is that quiet they
  // meet, and the result is 0.1 s of silence.
  size_t first = 0, last = s.samples.size();
  while (first < last && std::fabs(s.samples[first]) < 0.01) ++first;
  while (last > first && std::fabs(s.samples[last - 1]) < 0.01) --last;
  // The extra 0.1 s is longer than the 0.08 s fade-out, so the fade does not cut into the last
  // word.
  Sound out(static_cast<double>(last - first) / kRate + 0.1);
  LowPass rumble(120.0), highs(4500.0);
  for (size_t i = first; i < last; ++i) {
    const double x = s.samples[i];
    // Subtracting the low-passed signal leaves what lies above about 120 Hz; the second filter
    // then dulls the top.
    out.samples[i - first] = highs(x - rumble(x));
  }
  out.fade(0.005, 0.08);
  out.normalise(0.8);
  return out;
}

}  // namespace

std::vector<NamedSound> voiceLines() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("krv-soundgen-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Its destructor also runs when speak or readWav throws. The error_code form of remove_all
  // reports failure without throwing, which a destructor must not do while another exception is in
  // flight.
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup{dir};
  std::vector<NamedSound> out;
  for (size_t i = 0; i < kLines.size(); ++i) {
    const std::filesystem::path wav = dir / ("line" + std::to_string(i) + ".wav");
    speak(kLines[i], wav);
    out.push_back({kLines[i].file, clean(readWav(wav))});
  }
  return out;
}

}  // namespace soundgen
