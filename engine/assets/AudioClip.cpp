#include "engine/assets/AudioClip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/assets/Assets.h"

namespace engine {

namespace {

constexpr long kMaxRate = 384000;  // samples per second
constexpr int kMaxChannels = 8;
constexpr int kMaxSeconds = 600;   // the longest sound (music) a level plays

// libvorbisfile reads the file through these, from memory.
struct Source {
  const std::string& bytes;
  size_t at = 0;
};

size_t readSource(void* out, size_t size, size_t count, void* source) {
  auto& s = *static_cast<Source*>(source);
  if (size == 0) return 0;
  const size_t items = std::min(count, (s.bytes.size() - s.at) / size);
  std::memcpy(out, s.bytes.data() + s.at, items * size);
  s.at += items * size;
  return items;
}

int seekSource(void* source, ogg_int64_t offset, int whence) {
  auto& s = *static_cast<Source*>(source);
  const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s.at)
                                                                       : static_cast<ogg_int64_t>(s.bytes.size());
  if (offset < -base || offset > static_cast<ogg_int64_t>(s.bytes.size()) - base) return -1;
  s.at = static_cast<size_t>(base + offset);
  return 0;
}

long tellSource(void* source) { return static_cast<long>(static_cast<Source*>(source)->at); }

}  // namespace

double AudioClip::length() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0.0; }

// Decoded with libvorbisfile, the reference decoder, which is made to meet damaged streams:
// stb_vorbis sized its buffers from header fields it did not check and wrote past them.
std::shared_ptr<AudioClip> AudioClip::load(Assets& assets, const std::string& path) {
  std::string data;
  try {
    data = assets.readFile(path);
  } catch (const AssetError& e) {
    throw AssetError("sound " + path + ": " + e.what());
  }
  auto unreadable = [&](const std::string& why) { return AssetError("sound " + path + ": " + why); };
  Source source{data};
  OggVorbis_File file;
  const ov_callbacks callbacks{&readSource, &seekSource, nullptr, &tellSource};
  if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) throw unreadable("not a readable Ogg Vorbis file");
  struct Clear {
    OggVorbis_File* file;
    ~Clear() { ov_clear(file); }
  } clear{&file};
  const vorbis_info* info = ov_info(&file, -1);
  if (!info || info->channels < 1 || info->channels > kMaxChannels || info->rate < 1 || info->rate > kMaxRate)
    throw unreadable("not a readable Ogg Vorbis file");

  auto clip = std::make_shared<AudioClip>();
  clip->channels = info->channels;
  clip->rate = static_cast<int>(info->rate);
  // A few bytes of stream can stand for a long sound: the samples are capped, not the file.
  const size_t maxSamples = static_cast<size_t>(kMaxSeconds) * static_cast<size_t>(info->rate) * static_cast<size_t>(info->channels);
  char chunk[16384];
  for (;;) {
    int section = 0;
    const long bytes = ov_read(&file, chunk, sizeof chunk, /*bigendianp=*/0, /*word=*/2, /*sgned=*/1, &section);
    if (bytes == 0) break;
    if (bytes == OV_HOLE) continue;  // a gap in the stream: decoding goes on after it
    if (bytes < 0) throw unreadable("a damaged Ogg Vorbis stream");
    const vorbis_info* now = ov_info(&file, section);
    if (!now || now->channels != clip->channels || now->rate != info->rate)
      throw unreadable("the stream changes its channels or rate part-way");
    const size_t n = static_cast<size_t>(bytes) / sizeof(int16_t);
    if (clip->samples.size() + n > maxSamples)
      throw unreadable("longer than " + std::to_string(kMaxSeconds) + " seconds");
    const size_t at = clip->samples.size();
    clip->samples.resize(at + n);
    std::memcpy(clip->samples.data() + at, chunk, n * sizeof(int16_t));
  }
  return clip;
}

}  // namespace engine
