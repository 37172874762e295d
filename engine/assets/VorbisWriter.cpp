/*
 * Encodes interleaved 16-bit samples as an Ogg Vorbis stream with one fixed setup: 256-sample
 * blocks, a flat floor per channel and block, and one 256-entry residue codebook. encode()
 * transforms each block, picks its level, quantizes it and packs a packet with BitWriter, then
 * hands the headers and packets to OggStream, which frames them as pages. setup() tells the
 * decoder how to read the bits encode() emits, so the two must change together. The stream is
 * built in memory; writeFile() only stores it.
 */
#include "engine/assets/VorbisWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

constexpr int kBlockExp = 8;                  // 256-sample blocks
constexpr int kBlock = 1 << kBlockExp;
constexpr int kHalf = kBlock / 2;             // coefficients per block, and samples each block adds
constexpr int kPartition = 16;                // residue partition, in coefficients
constexpr int kPartitions = kHalf / kPartition;
// Entry 0 stands for -2 and entry 255 for 127/64, so the range is not symmetric.
constexpr double kStep = 1.0 / 64;            // residue codebook step (values -2 .. +2 - 1/64)

// Vorbis packs bits from the least significant end.
class BitWriter {
 public:
  // put(1, 1) and then put(5, 3) give the byte 1 | 5 << 1 = 11. Unused high bits of the last byte
  // stay 0.
  void put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (bit_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1u) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (1u << bit_));
      bit_ = (bit_ + 1) & 7;
    }
  }
  // Huffman codewords go out most significant bit first.
  void codeword(uint32_t code, int length) {
    // The bits go in one at a time to reverse put()'s order: the two-bit codeword 10 fills a fresh
    // byte with 1, where put(2, 2) would give 2.
    for (int b = length - 1; b >= 0; --b) put((code >> b) & 1u, 1);
  }
  void text(const char* s) {
    for (; *s; ++s) put(static_cast<uint8_t>(*s), 8);
  }
  // Moves the bytes out without resetting bit_, so it has to be the last call on a writer.
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  // Next free bit in the last byte; 0 means that the next bit opens a new byte.
  int bit_ = 0;
};

// 1/64 is 0.5 * 2^-5, so the mantissa becomes 2^20 and the exponent -5 - 21 + 788 = 762; read
// back, 2^20 * 2^(762 - 788) is 2^-6.
uint32_t packFloat(double v) {
  // Vorbis float: 21-bit mantissa, exponent biased by 788, sign bit.
  uint32_t sign = v < 0 ? 0x80000000u : 0u;
  v = std::fabs(v);
  if (v == 0) return 0;
  int e2 = 0;
  double frac = std::frexp(v, &e2);  // v = frac * 2^e2, frac in [0.5, 1)
  auto mant = static_cast<uint32_t>(std::lround(frac * (1 << 21)));
  int exp = e2 - 21 + 788;
  // Rounding can reach 2^21, which needs a 22nd bit and would spill into the exponent; halving it
  // and raising the exponent keeps the value.
  if (mant >= (1u << 21)) {
    mant >>= 1;
    ++exp;
  }
  return sign | (static_cast<uint32_t>(exp) << 21) | mant;
}

// The decoder's floor amplitude for a floor value 0..255 (multiplier 1): 140 dB in equal steps up to 1.
double floorAmplitude(int y) { return std::exp((y - 255) * (std::log(1.0 / 1.0649863e-07) / 255.0)); }

std::vector<uint8_t> identification(int channels, int rate) {
  BitWriter w;
  w.put(1, 8);
  w.text("vorbis");
  w.put(0, 32);
  w.put(static_cast<uint32_t>(channels), 8);
  w.put(static_cast<uint32_t>(rate), 32);
  // The three bitrate fields are left at 0, which means not given.
  w.put(0, 32);
  w.put(0, 32);
  w.put(0, 32);
  // Both block sizes are the same.
  w.put(kBlockExp, 4);
  w.put(kBlockExp, 4);
  w.put(1, 1);
  return w.take();
}

std::vector<uint8_t> comment() {
  BitWriter w;
  w.put(3, 8);
  w.text("vorbis");
  const char* vendor = "krv";
  // The length of the vendor text in bytes; it has to follow any change to that text.
  w.put(3, 32);
  w.text(vendor);
  w.put(0, 32);
  w.put(1, 1);
  return w.take();
}

// The fields have no markers between them, so a wrong width or order shifts everything after it.
// Counts and sizes are often stored less one, which is why many of the values below are 0 or end
// in - 1.
std::vector<uint8_t> setup() {
  BitWriter w;
  w.put(5, 8);
  w.text("vorbis");
  w.put(1, 8);  // two codebooks
  // Book 0: residue classes, one bit: coded (0) or silent (1).
  w.put(0x564342, 24);
  w.put(1, 16);
  w.put(2, 24);
  w.put(0, 1);
  w.put(0, 1);
  w.put(0, 5);
  w.put(0, 5);
  w.put(0, 4);
  // Book 1: residue values, 256 entries of 8 bits, value = min + step * entry.
  w.put(0x564342, 24);
  w.put(1, 16);
  w.put(256, 24);
  w.put(0, 1);
  w.put(0, 1);
  // 7 stands for a length of 8. As all 256 codewords are equally long, they are handed out in
  // order and entry i gets codeword i, which lets encode() write the entry number directly.
  for (int i = 0; i < 256; ++i) w.put(7, 5);
  w.put(1, 4);
  w.put(packFloat(-128 * kStep), 32);
  w.put(packFloat(kStep), 32);
  w.put(7, 4);
  w.put(0, 1);
  for (int i = 0; i < 256; ++i) w.put(static_cast<uint32_t>(i), 8);
  // Time domain transforms: one placeholder.
  w.put(0, 6);
  w.put(0, 16);
  // Floor: type 1 with only its two end points, so one level per block.
  w.put(0, 6);
  w.put(1, 16);
  w.put(0, 5);
  w.put(0, 2);
  // Seven bits of range put the end points at 0 and 128, the whole width of kHalf. With multiplier
  // 1, each level takes 8 bits in a packet.
  w.put(kBlockExp - 1, 4);
  // Residue: type 1, two classes, partitions of 16.
  w.put(0, 6);
  w.put(1, 16);
  w.put(0, 24);
  w.put(kHalf, 24);
  w.put(kPartition - 1, 24);
  w.put(1, 6);
  w.put(0, 8);
  w.put(1, 3);  // class 0: pass 0 coded
  w.put(0, 1);
  w.put(0, 3);  // class 1: nothing
  w.put(0, 1);
  // The one book listed for class 0, pass 0: book 1, the residue values.
  w.put(1, 8);
  // Mapping: one submap, channels uncoupled.
  w.put(0, 6);
  w.put(0, 16);
  w.put(0, 1);
  w.put(0, 1);
  w.put(0, 2);
  w.put(0, 8);
  w.put(0, 8);
  w.put(0, 8);
  // Mode: short blocks.
  w.put(0, 6);
  w.put(0, 1);
  w.put(0, 16);
  w.put(0, 16);
  w.put(0, 8);
  // Framing bit that closes the header. With a single mode declared, audio packets spend no bits
  // on choosing one.
  w.put(1, 1);
  return w.take();
}

class OggStream {
 public:
  // Appends one page holding whole packets. The pointers are used only during the call, and
  // `granule` is the number of samples finished by the end of the page.
  void page(const std::vector<const std::vector<uint8_t>*>& packets, int64_t granule, uint8_t flags) {
    std::vector<uint8_t> lacing;
    size_t body = 0;
    for (auto* p : packets) {
      size_t n = p->size();
      while (n >= 255) {
        lacing.push_back(255);
        n -= 255;
      }
      // A value below 255 ends the packet, so one is written even when it is 0: 600 bytes give
      // 255, 255, 90, and 510 bytes give 255, 255, 0.
      lacing.push_back(static_cast<uint8_t>(n));
      body += p->size();
    }
    if (lacing.size() > 255) throw std::logic_error("ogg page overfull");
    size_t start = out_.size();
    const uint8_t head[] = {'O', 'g', 'g', 'S', 0, flags};
    out_.insert(out_.end(), head, head + 6);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i)));
    // Serial, page number and a zero checksum. The checksum covers its own field, so that has to
    // be 0 until the sum is known.
    for (uint32_t v : {kSerial, seq_++, 0u})
      for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    out_.push_back(static_cast<uint8_t>(lacing.size()));
    out_.insert(out_.end(), lacing.begin(), lacing.end());
    out_.reserve(out_.size() + body);
    for (auto* p : packets) out_.insert(out_.end(), p->begin(), p->end());
    uint32_t crc = 0;
    for (size_t i = start; i < out_.size(); ++i) crc = (crc << 8) ^ table()[((crc >> 24) ^ out_[i]) & 0xff];
    // The field sits at 6 + 8 + 4 + 4 = 22 bytes into the page.
    for (int i = 0; i < 4; ++i) out_[start + 22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
  }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  // Must be the same on every page, as it ties them to one stream.
  static constexpr uint32_t kSerial = 0x6b7276;
  static const std::array<uint32_t, 256>& table() {
    static const std::array<uint32_t, 256> t = [] {
      std::array<uint32_t, 256> r{};
      for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        // The checksum works from the top bit down, so each byte enters at bit 24 and the shifts
        // go left.
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04c11db7u : c << 1;
        r[i] = c;
      }
      return r;
    }();
    return t;
  }
  std::vector<uint8_t> out_;
  uint32_t seq_ = 0;
};

}  // namespace

std::vector<uint8_t> VorbisWriter::encode(int channels, int rate, const std::vector<int16_t>& pcm) {
  if (channels < 1 || channels > 8) throw std::invalid_argument("vorbis: 1 to 8 channels");
  if (rate < 8000 || rate > 192000) throw std::invalid_argument("vorbis: rate must be 8000..192000 Hz");
  // Empty input passes and yields a stream with one priming packet and a length of 0.
  if (pcm.size() % static_cast<size_t>(channels) != 0)
    throw std::invalid_argument("vorbis: sample count is not a multiple of the channel count");
  const int64_t frames = static_cast<int64_t>(pcm.size() / static_cast<size_t>(channels));

  // The squares of window[n] and window[n + 128] add up to 1. The window is applied here and again
  // by the decoder, so overlapping halves sum to the original level.
  std::array<double, kBlock> window{};
  for (int i = 0; i < kBlock; ++i) {
    double s = std::sin((i + 0.5) / kBlock * std::numbers::pi);
    window[static_cast<size_t>(i)] = std::sin(std::numbers::pi / 2 * s * s);
  }
  // Forward transform matching the decoder's inverse, scaled so that levels come back unchanged.
  std::vector<double> basis(static_cast<size_t>(kHalf) * kBlock);
  for (int k = 0; k < kHalf; ++k)
    for (int n = 0; n < kBlock; ++n)
      basis[static_cast<size_t>(k) * kBlock + static_cast<size_t>(n)] =
          window[static_cast<size_t>(n)] * 4.0 / kBlock *
          std::cos(2 * std::numbers::pi / kBlock * (n + 0.5 + kBlock / 4.0) * (k + 0.5));

  // Block b is centred on sample b * kHalf; block 0 only primes the decoder.
  const int64_t blocks = 1 + (frames + kHalf - 1) / kHalf;
  std::vector<std::vector<uint8_t>> packets;
  packets.reserve(static_cast<size_t>(blocks));
  std::array<double, kBlock> x{};
  std::array<double, kHalf> coeff{};
  std::array<int, kHalf> q{};
  for (int64_t b = 0; b < blocks; ++b) {
    BitWriter w;
    w.put(0, 1);  // audio packet; one mode, so no mode bits
    std::vector<std::array<int, kHalf>> quant(static_cast<size_t>(channels));
    std::vector<bool> coded(static_cast<size_t>(channels));
    std::vector<int> level(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
      for (int n = 0; n < kBlock; ++n) {
        // Block 0 covers samples -128 to 127 and block 1 covers 0 to 255. Positions before the
        // start or past the end read as silence.
        int64_t f = (b - 1) * kHalf + n;
        x[static_cast<size_t>(n)] =
            (f >= 0 && f < frames) ? pcm[static_cast<size_t>(f * channels + c)] / 32768.0 : 0.0;
      }
      double peak = 0;
      for (int k = 0; k < kHalf; ++k) {
        double s = 0;
        const double* row = &basis[static_cast<size_t>(k) * kBlock];
        for (int n = 0; n < kBlock; ++n) s += row[n] * x[static_cast<size_t>(n)];
        coeff[static_cast<size_t>(k)] = s;
        peak = std::max(peak, std::fabs(s));
      }
      // The quietest floor that keeps the peak inside the codebook's range.
      int y = 0;
      while (y < 255 && peak / floorAmplitude(y) > 127 * kStep) ++y;
      // The decoder multiplies entry value by floor, so dividing by both recovers the coefficient:
      // at level 255 the floor is 1, 0.5 becomes 32, and 32/64 gives 0.5 again.
      double scale = floorAmplitude(y) * kStep;
      bool any = false;
      for (int k = 0; k < kHalf; ++k) {
        long v = std::lround(coeff[static_cast<size_t>(k)] / scale);
        // Matters when the level search stops at 255 with the peak still out of range: the value
        // then saturates at an end of the codebook.
        q[static_cast<size_t>(k)] = static_cast<int>(std::clamp(v, -128L, 127L));
        any = any || q[static_cast<size_t>(k)] != 0;
      }
      quant[static_cast<size_t>(c)] = q;
      coded[static_cast<size_t>(c)] = any;
      level[static_cast<size_t>(c)] = y;
    }
    // The floors of all channels come before any residue. A channel with only zeros sends a single
    // 0 bit and takes no part in the partitions below.
    for (int c = 0; c < channels; ++c) {
      w.put(coded[static_cast<size_t>(c)] ? 1 : 0, 1);
      if (coded[static_cast<size_t>(c)]) {
        // The same level at both end points makes the floor a flat line.
        w.put(static_cast<uint32_t>(level[static_cast<size_t>(c)]), 8);
        w.put(static_cast<uint32_t>(level[static_cast<size_t>(c)]), 8);
      }
    }
    // Book 0 codes one class at a time, so each partition sends the classes of the coded channels
    // first and their values after.
    for (int p = 0; p < kPartitions; ++p) {
      std::vector<bool> silent(static_cast<size_t>(channels), true);
      for (int c = 0; c < channels; ++c) {
        if (!coded[static_cast<size_t>(c)]) continue;
        for (int i = 0; i < kPartition; ++i)
          if (quant[static_cast<size_t>(c)][static_cast<size_t>(p * kPartition + i)] != 0)
            silent[static_cast<size_t>(c)] = false;
        w.codeword(silent[static_cast<size_t>(c)] ? 1 : 0, 1);
      }
      for (int c = 0; c < channels; ++c) {
        if (!coded[static_cast<size_t>(c)] || silent[static_cast<size_t>(c)]) continue;
        // Adding 128 turns a value into its codebook entry: -128 becomes 0, 0 becomes 128 and 127
        // becomes 255.
        for (int i = 0; i < kPartition; ++i)
          w.codeword(static_cast<uint32_t>(quant[static_cast<size_t>(c)][static_cast<size_t>(p * kPartition + i)] + 128), 8);
      }
    }
    packets.push_back(w.take());
  }

  OggStream ogg;
  auto id = identification(channels, rate);
  auto cm = comment();
  auto st = setup();
  // The identification header has to stand alone on the first page, flagged 0x02 as the start;
  // audio begins on a fresh page after the other two headers.
  ogg.page({&id}, 0, 0x02);
  ogg.page({&cm, &st}, 0, 0);
  // The last packet gets a page of its own, so that the reader knows where the stream stood
  // before it and can cut the final block to the exact length.
  size_t i = 0;
  const size_t last = packets.size() - 1;
  while (i < last) {
    std::vector<const std::vector<uint8_t>*> onPage;
    size_t segments = 0;
    while (i < last && onPage.size() < 32) {
      // The same count page() arrives at, including the closing value. The largest packet, 8
      // channels fully coded, is 1050 bytes or 5 segments, so at least one packet fits on each
      // page.
      size_t need = packets[i].size() / 255 + 1;
      if (segments + need > 255) break;
      segments += need;
      onPage.push_back(&packets[i++]);
    }
    // Packet i - 1 is the last on this page, and the first packet yields no samples: 32 packets
    // finish 31 * 128 = 3968.
    int64_t done = std::min<int64_t>(static_cast<int64_t>(i - 1) * kHalf, frames);
    ogg.page(onPage, done, 0);
  }
  // For 300 frames there are 4 packets, which decode to 384 samples; the final position of 300 and
  // the end flag 0x04 cut the rest.
  ogg.page({&packets[last]}, frames, 0x04);
  return ogg.take();
}

void VorbisWriter::writeFile(const std::filesystem::path& file, int channels, int rate,
                             const std::vector<int16_t>& interleaved) {
  // Encoding comes first, so rejected arguments throw before an existing file is truncated.
  std::vector<uint8_t> data = encode(channels, rate, interleaved);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace engine
