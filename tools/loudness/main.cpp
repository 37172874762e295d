// krv-loudness FILE.wav: the loudness of a recording, second by second: RMS and peak in dBFS
// over all channels, and the samples at full scale (clipped). Ends with a summary line and
// exits 0 when the recording is neither silent nor clipped, 1 when it is, 2 when it cannot be read.
//
// A second counts as silent below -60 dBFS RMS; a sample at +32767 or -32768 counts as clipped.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double kSilentBelow = -60.0;  // dBFS, RMS over a second

double dbfs(double x) { return x > 0 ? 20.0 * std::log10(x) : -120.0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: krv-loudness FILE.wav\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, d.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, d.data() + at, 2);
    return v;
  };
  if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0) {
    std::fprintf(stderr, "krv-loudness: %s is not a WAV file\n", argv[1]);
    return 2;
  }
  int channels = 0, rate = 0, bits = 0;
  size_t at = 12, data = 0, bytes = 0;
  while (at + 8 <= d.size()) {
    const std::string id = d.substr(at, 4);
    size_t size = u32(at + 4);
    // A recording cut short leaves its sizes unwritten: the data then runs to the end.
    if (id == "data" && (size == 0 || size == 0xffffffffu || at + 8 + size > d.size())) size = d.size() - at - 8;
    if (at + 8 + size > d.size()) break;
    if (id == "fmt " && size >= 16) {
      channels = u16(at + 10);
      rate = static_cast<int>(u32(at + 12));
      bits = u16(at + 22);
    } else if (id == "data") {
      data = at + 8;
      bytes = size;
    }
    at += 8 + size + (size & 1);
  }
  if (!data || bits != 16 || channels < 1 || rate <= 0) {
    std::fprintf(stderr, "krv-loudness: %s is not 16-bit PCM\n", argv[1]);
    return 2;
  }
  const size_t frames = bytes / (2u * static_cast<size_t>(channels));
  const size_t perSecond = static_cast<size_t>(rate);
  size_t silent = 0, clippedAll = 0, seconds = 0;
  double loudest = -120.0;
  for (size_t start = 0; start < frames; start += perSecond, ++seconds) {
    const size_t end = std::min(frames, start + perSecond);
    double sum = 0, peak = 0;
    size_t clipped = 0;
    for (size_t f = start; f < end; ++f)
      for (int c = 0; c < channels; ++c) {
        const auto s = static_cast<int16_t>(u16(data + (f * static_cast<size_t>(channels) + static_cast<size_t>(c)) * 2));
        if (s == 32767 || s == -32768) ++clipped;
        const double x = s / 32768.0;
        sum += x * x;
        peak = std::max(peak, std::fabs(x));
      }
    const double rms = dbfs(std::sqrt(sum / static_cast<double>((end - start) * static_cast<size_t>(channels))));
    if (rms < kSilentBelow) ++silent;
    loudest = std::max(loudest, rms);
    clippedAll += clipped;
    std::printf("second %3zu: rms %6.1f dBFS, peak %6.1f dBFS, clipped %zu\n", seconds, rms, dbfs(peak), clipped);
  }
  const bool ok = seconds > 0 && silent < seconds && clippedAll == 0;
  std::printf("%zu seconds at %d Hz, %d channels: %zu silent, %zu clipped samples, loudest second %.1f dBFS RMS: %s\n",
              seconds, rate, channels, silent, clippedAll, loudest,
              ok ? "sound, no clipping" : (clippedAll ? "CLIPPED" : "SILENT"));
  return ok ? 0 : 1;
}
