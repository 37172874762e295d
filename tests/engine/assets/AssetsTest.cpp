/*
 * Loads textures, sprites, materials, sounds and fonts through the asset service and checks both
 * the results and the wording of failures. The tests write or copy their input into the fixture's
 * content folder, then load it by a path relative to that folder. Loaded assets are shared
 * pointers, so comparing addresses shows whether a material, a sprite or a scene field got the
 * cached object or a copy. Failures arrive as exceptions, whose text messageOf captures so that it
 * can be searched for the path and the reason. The font tests also need the DejaVu Sans file
 * installed on the system.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "engine/assets/Assets.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/assets/VorbisWriter.h"
#include "tests/engine/assets/ContentDir.h"

using engine::AssetError;
using engine::Assets;

namespace {

/// A component whose fields hold every kind of asset, as game components will.
class AssetHolder : public engine::Component {
  KRV_COMPONENT(AssetHolder)
 public:
  std::shared_ptr<engine::Texture> texture;
  std::shared_ptr<engine::Sprite> sprite;
  std::shared_ptr<engine::Material> material;
  std::shared_ptr<engine::AudioClip> clip;
  std::shared_ptr<engine::Font> font;
};
// Registration lets scene JSON create this component by its type name, as the two scene tests
// below do.
KRV_REGISTER(AssetHolder, engine::Component)
void AssetHolder::reflect(engine::TypeBuilder<AssetHolder>& t) {
  // These names are the keys under "fields" in the scene JSON, where each value has the form
  // {"asset": path}.
  t.field("texture", &AssetHolder::texture)
      .field("sprite", &AssetHolder::sprite)
      .field("material", &AssetHolder::material)
      .field("clip", &AssetHolder::clip)
      .field("font", &AssetHolder::font);
}

// Makes interleaved samples in which channel c carries a sine of 440 * (c + 1) Hz: a stereo tone
// has 440 Hz in the first channel and 880 Hz in the second, so swapped or merged channels would
// not match. The peak of 12000 stays well inside the 16-bit range, leaving room for the error of
// lossy coding.
std::vector<int16_t> tone(int channels, int frames, int rate) {
  std::vector<int16_t> pcm(static_cast<size_t>(channels * frames));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm[static_cast<size_t>(i * channels + c)] =
          static_cast<int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * 440.0 * (c + 1) * i / rate)));
  return pcm;
}

// Runs f and returns the text of what it threw. The "(no error)" result makes a load that wrongly
// succeeds fail the caller's text search, with a readable message. Anything not derived from
// std::exception passes through.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

class AssetsTest : public krv::test::ContentFixture {
 protected:
  Assets& assets() { return eng().service<Assets>(); }
};

TEST_F(AssetsTest, TextureDecodesPngSizeAndPixels) {
  content_.writePng("textures/grid.png", 5, 3);
  auto t = assets().load<engine::Texture>("textures/grid.png");
  ASSERT_EQ(t->width, 5);
  ASSERT_EQ(t->height, 3);
  EXPECT_EQ(t->pixel(0, 0), (std::array<uint8_t, 4>{0, 0, 200, 255}));
  // The corner opposite to (0, 0), differing from it in both red and green, so a picture flipped
  // along either axis or with swapped channels would not pass.
  EXPECT_EQ(t->pixel(4, 2), (std::array<uint8_t, 4>{64, 32, 200, 255}));
  EXPECT_EQ(t->path, "textures/grid.png");
}

TEST_F(AssetsTest, SamePathLoadedTwiceIsOneSharedInstance) {
  content_.writePng("textures/coin.png", 2, 2);
  content_.write("materials/coin.json", R"({"mainTexture": "textures/coin.png"})");
  auto a = assets().load<engine::Texture>("textures/coin.png");
  auto b = assets().load<engine::Texture>("textures/coin.png");
  // Compared by address, since equal pixels would not rule out a second decode. Both pointers are
  // still held, so the addresses cannot coincide by reuse.
  EXPECT_EQ(a.get(), b.get());
  // The material's texture is the cached one, not a second decode.
  EXPECT_EQ(assets().load<engine::Material>("materials/coin.json")->mainTexture.get(), a.get());
}

TEST_F(AssetsTest, BrokenOrMissingFilesFailNamingThePath) {
  content_.write("textures/broken.png", "not a png at all");
  // Begins with the Ogg page marker, so a check of the first four bytes alone would let it
  // through.
  content_.write("sounds/broken.ogg", "OggS but not really");
  content_.write("fonts/broken.ttf", "definitely not a font file");
  content_.write("materials/bad.json", R"({"mainTexture": "textures/absent.png"})");
  // One pixel over the limit in width only; a height of 1 keeps the file small.
  content_.writePng("textures/huge.png", engine::Texture::kMaxSide + 1, 1);
  struct Case {
    std::string path;
    std::function<void()> load;
    std::vector<std::string> mentions;
  };
  // All the listed fragments must appear in the message. A material whose texture is absent has to
  // name both files, so the message leads from the asset that was asked for to the one that caused
  // the failure. The first member is a label for the test output, not a content path.
  std::vector<Case> cases = {
      {"missing texture", [&] { assets().load<engine::Texture>("textures/missing.png"); },
       {"texture textures/missing.png", "cannot open"}},
      {"broken texture", [&] { assets().load<engine::Texture>("textures/broken.png"); },
       {"texture textures/broken.png", "not a readable image"}},
      {"oversized texture", [&] { assets().load<engine::Texture>("textures/huge.png"); },
       {"texture textures/huge.png", "8193x1 is larger than 8192 pixels a side"}},
      {"missing sound", [&] { assets().load<engine::AudioClip>("sounds/missing.ogg"); }, {"sound sounds/missing.ogg"}},
      {"broken sound", [&] { assets().load<engine::AudioClip>("sounds/broken.ogg"); },
       {"sound sounds/broken.ogg", "not a readable Ogg Vorbis"}},
      {"broken font", [&] { assets().load<engine::Font>("fonts/broken.ttf"); },
       {"font fonts/broken.ttf", "not a TrueType font"}},
      {"material with missing texture", [&] { assets().load<engine::Material>("materials/bad.json"); },
       {"material materials/bad.json", "texture textures/absent.png"}},
      {"missing sprite image", [&] { assets().load<engine::Sprite>("textures/none.png"); }, {"textures/none.png"}},
  };
  for (auto& c : cases) {
    std::string m = messageOf(c.load);
    for (auto& want : c.mentions) EXPECT_NE(m.find(want), std::string::npos) << c.path << ": " << m;
  }
  // A failed load is not cached: fixing the file makes it load.
  content_.writePng("textures/missing.png", 1, 1);
  EXPECT_EQ(assets().load<engine::Texture>("textures/missing.png")->width, 1);
}

// Inputs the fuzzers found (tests/engine/assets/damaged/): each made its decoder read or write
// outside its buffers, or ask for terabytes.
TEST_F(AssetsTest, DamagedFilesFoundByFuzzingFailNamingThePath) {
  struct Case {
    const char* file;
    std::function<void(Assets&, const std::string&)> load;
    const char* reason;
  };
  const Case cases[] = {
      {"font_cmap_past_the_end.ttf", [](Assets& a, const std::string& p) { a.load<engine::Font>(p); }, "cannot be used"},
      {"font_glyph_box_inside_out.ttf", [](Assets& a, const std::string& p) { a.load<engine::Font>(p); },
       "bounding box is inside out"},
      {"ogg_huge_comment_count.ogg", [](Assets& a, const std::string& p) { a.load<engine::AudioClip>(p); },
       "not a readable Ogg Vorbis"},
      {"png_empty_data_chunk.png", [](Assets& a, const std::string& p) { a.load<engine::Texture>(p); },
       "not a readable image"},
      {"png_jpeg_huffman_counts_past_256.png", [](Assets& a, const std::string& p) { a.load<engine::Texture>(p); },
       "not a PNG file"},
      {"png_empty_data_chunk_cut_short.png", [](Assets& a, const std::string& p) { a.load<engine::Texture>(p); },
       "not a readable image"},
  };
  for (const Case& c : cases) {
    const std::string path = std::string("damaged/") + c.file;
    // Loads accept only paths inside the content folder, so each sample is copied there from the
    // test sources first.
    std::filesystem::copy_file(std::string(KRV_TEST_DIR) + "/engine/assets/damaged/" + c.file, content_.file(path));
    const std::string m = messageOf([&] { c.load(assets(), path); });
    EXPECT_NE(m.find(path), std::string::npos) << m;
    // Checking the reason as well as the path shows that the file was refused for the expected
    // cause and not, say, because it could not be opened.
    EXPECT_NE(m.find(c.reason), std::string::npos) << m;
  }
}

TEST_F(AssetsTest, AnEmptyPngDataChunkIsPassedOverAndThePictureDecodesAsBefore) {
  content_.writePng("textures/plain.png", 5, 3);
  std::ifstream in(content_.dir() / "textures/plain.png", std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // This finds the type field of the first data chunk. A PNG chunk is a 4-byte length, a 4-byte
  // type, the data and a 4-byte CRC, so the chunk itself starts four bytes earlier, and that is
  // where the empty one goes in.
  const size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // The explicit count of 12 is needed because the literal starts with zero bytes; without it the
  // string would be empty and nothing would be inserted.
  png.insert(idat - 4, std::string("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12));  // length 0, the chunk's own CRC
  content_.write("textures/padded.png", png);
  auto plain = assets().load<engine::Texture>("textures/plain.png");
  auto padded = assets().load<engine::Texture>("textures/padded.png");
  ASSERT_EQ(padded->width, 5);
  ASSERT_EQ(padded->height, 3);
  EXPECT_EQ(padded->pixels, plain->pixels);
}

TEST_F(AssetsTest, AFontCutShortAnywhereIsRefusedBeforeTheRasterizerSeesIt) {
  const std::string system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::ifstream in(system, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A font that is not installed just reads as an empty string. The loop below would then try no
  // cuts at all, so the test stops here and names the file.
  ASSERT_GT(whole.size(), 100000u) << system;
  // Densely through the table directory, then across the tables.
  for (size_t cut = 0; cut < whole.size(); cut += cut < 1024 ? 1 : 24989) {
    // The cut moves by one byte up to 1024 and then by 24989, to 26013, 51002 and so on, which
    // keeps the number of loads near a thousand. A cut of 0 tries the empty file.
    content_.write("fonts/cut.ttf", whole.substr(0, cut));
    // Calls the font's own loader instead of going through the cache, because the same path holds
    // different bytes in each round and has to be read afresh.
    const std::string m = messageOf([&] { engine::Font::load(assets(), "fonts/cut.ttf"); });
    ASSERT_NE(m.find("font fonts/cut.ttf"), std::string::npos) << "cut at " << cut << ": " << m;
  }
  // The uncut file must load from the same path, which shows that the refusals above came from the
  // cut.
  content_.write("fonts/cut.ttf", whole);
  EXPECT_EQ(engine::Font::load(assets(), "fonts/cut.ttf")->bytes.size(), whole.size());
}

TEST_F(AssetsTest, PathsOutsideContentAreRefused) {
  content_.writePng("textures/ok.png", 1, 1);
  // The file ok.png exists, so spellings such as textures//ok.png or textures/./ok.png could be
  // opened by the file system. They must be refused for their form, before it matters whether a
  // file is there.
  for (std::string bad : {"../textures/ok.png", "/etc/passwd", "textures/../../x.png", "textures//ok.png",
                          "textures/./ok.png", "", "textures\\ok.png"}) {
    std::string m = messageOf([&] { assets().load<engine::Texture>(bad); });
    EXPECT_NE(m.find("bad content path"), std::string::npos) << bad << ": " << m;
  }
}

TEST_F(AssetsTest, SpriteIsAWholePngOrARectangleOfOne) {
  content_.writePng("textures/atlas.png", 8, 4);
  // A rect is x, y, width, height in pixels. This one ends at 2 + 3 = 5 of 8 across and 1 + 2 = 3
  // of 4 down, so it fits; the next ends at 6 + 3 = 9 and does not.
  content_.write("sprites/cell.json", R"({"texture": "textures/atlas.png", "rect": [2, 1, 3, 2]})");
  content_.write("sprites/outside.json", R"({"texture": "textures/atlas.png", "rect": [6, 0, 3, 2]})");
  content_.write("sprites/fraction.json", R"({"texture": "textures/atlas.png", "rect": [0.5, 0, 3, 2]})");
  auto whole = assets().load<engine::Sprite>("textures/atlas.png");
  EXPECT_EQ(whole->rect.width, 8);
  EXPECT_EQ(whole->rect.height, 4);
  auto cell = assets().load<engine::Sprite>("sprites/cell.json");
  // A sprite cut from an atlas refers to the one cached texture and holds only its own rectangle,
  // so many cells cost a single decode.
  EXPECT_EQ(cell->texture.get(), whole->texture.get());
  EXPECT_EQ((std::array<int, 4>{cell->rect.x, cell->rect.y, cell->rect.width, cell->rect.height}),
            (std::array<int, 4>{2, 1, 3, 2}));
  EXPECT_NE(messageOf([&] { assets().load<engine::Sprite>("sprites/outside.json"); }).find("does not fit its 8x4"),
            std::string::npos);
  EXPECT_NE(messageOf([&] { assets().load<engine::Sprite>("sprites/fraction.json"); }).find("whole pixels"),
            std::string::npos);
}

TEST_F(AssetsTest, MaterialIsSharedSoARuntimeTextureChangeReachesEveryUser) {
  content_.writePng("textures/a.png", 1, 1);
  content_.writePng("textures/b.png", 2, 2);
  content_.write("materials/fill.json",
                 R"({"mainTexture": "textures/a.png", "color": [1, 0.5, 0, 1], "floats": {"_Fill": 0.25}})");
  // Both objects name the same material file, so the cache should give them one instance.
  content_.write("scenes/Shop.json", R"({"objects": [
      {"name": "A", "components": [{"type": "AssetHolder", "fields": {"material": {"asset": "materials/fill.json"}}}]},
      {"name": "B", "components": [{"type": "AssetHolder", "fields": {"material": {"asset": "materials/fill.json"}}}]}]})");
  content_.write("build.json", R"({"scenes": ["Shop"]})");
  eng().loadScene("Shop");
  // loadScene leaves the scene pending; the objects are looked up only after this call has brought
  // it in.
  eng().loadPendingScene();
  auto* a = eng().findPath("/A")->getComponent<AssetHolder>();
  auto* b = eng().findPath("/B")->getComponent<AssetHolder>();
  ASSERT_TRUE(a->material && b->material);
  EXPECT_FLOAT_EQ(a->material->color.y, 0.5f);
  EXPECT_FLOAT_EQ(a->material->getFloat("_Fill"), 0.25f);
  // A float the material does not have yields the caller's fallback, not an error.
  EXPECT_FLOAT_EQ(a->material->getFloat("_Missing", -1.f), -1.f);
  // Changed through A and read back through B. The new texture is 2 pixels wide and the old one 1,
  // so the width tells which of them B sees.
  a->material->mainTexture = assets().load<engine::Texture>("textures/b.png");
  a->material->setFloat("_Fill", 0.75f);
  EXPECT_EQ(b->material->mainTexture->width, 2);
  EXPECT_FLOAT_EQ(b->material->getFloat("_Fill"), 0.75f);
}

TEST_F(AssetsTest, MalformedMaterialsAreErrorsNotDefaults) {
  // Each case breaks one rule, and the message has to say which. An unknown key is an error too,
  // so a misspelling such as "colour" cannot quietly leave the material with its default color.
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {R"({"color": [1, 1, 1]})", "\"color\" must be [r, g, b, a]"},
      {R"({"color": "red"})", "\"color\" must be [r, g, b, a]"},
      {R"({"floats": {"_Fill": "half"}})", "float \"_Fill\" must be a number"},
      {R"({"colour": [1, 1, 1, 1]})", "unknown key \"colour\""},
      {R"({"mainTexture": 3})", "\"mainTexture\" must be a path"},
      {R"([1, 2)", "not valid JSON"},
  };
  int i = 0;
  for (auto& c : cases) {
    // Each case gets its own file, m0.json to m5.json, so no result can come from a path that was
    // loaded before.
    std::string path = "materials/m" + std::to_string(i++) + ".json";
    content_.write(path, c.json);
    std::string m = messageOf([&] { assets().load<engine::Material>(path); });
    EXPECT_NE(m.find("material " + path + ": "), std::string::npos) << m;
    EXPECT_NE(m.find(c.reason), std::string::npos) << c.json << " -> " << m;
  }
}

TEST_F(AssetsTest, OggClipDecodesChannelsRateSamplesAndLength) {
  // Half a second of mono, a short stereo clip and a single frame. Vorbis codes sound in blocks,
  // so the short clips show that the padding of the last block is trimmed and not reported as
  // extra frames.
  struct Case {
    int channels, rate, frames;
  } cases[] = {{1, 22050, 11025}, {2, 44100, 1000}, {1, 8000, 1}};
  for (auto& c : cases) {
    std::vector<int16_t> pcm = tone(c.channels, c.frames, c.rate);
    std::string path = "sounds/t" + std::to_string(c.channels) + "_" + std::to_string(c.frames) + ".ogg";
    engine::VorbisWriter::writeFile(content_.file(path), c.channels, c.rate, pcm);
    auto clip = assets().load<engine::AudioClip>(path);
    ASSERT_EQ(clip->channels, c.channels) << path;
    EXPECT_EQ(clip->rate, c.rate) << path;
    // Asserted, not just expected: the loop below indexes the decoded samples by the size of pcm
    // and would read past the end of a shorter clip.
    ASSERT_EQ(clip->frames(), static_cast<size_t>(c.frames)) << path;
    EXPECT_NEAR(clip->length(), static_cast<double>(c.frames) / c.rate, 1e-9) << path;
    // The decoded wave is the one written (the writer is lossy: within a few percent of full scale).
    double err = 0;
    for (size_t i = 0; i < pcm.size(); ++i) err = std::max(err, std::fabs(double(clip->samples[i]) - pcm[i]));
    // 1000 is about 3 percent of the 16-bit peak of 32767. The check uses the largest single
    // error, so one bad stretch cannot hide in an average.
    EXPECT_LT(err, 1000) << path;
  }
}

TEST_F(AssetsTest, VorbisWriterRefusesWhatItCannotWrite) {
  // The refused inputs are no channels, nine channels, a rate of 100, and three samples for two
  // channels, which do not divide into whole frames.
  EXPECT_THROW(engine::VorbisWriter::encode(0, 22050, {}), std::invalid_argument);
  EXPECT_THROW(engine::VorbisWriter::encode(9, 22050, {}), std::invalid_argument);
  EXPECT_THROW(engine::VorbisWriter::encode(1, 100, {1, 2}), std::invalid_argument);
  EXPECT_THROW(engine::VorbisWriter::encode(2, 22050, {1, 2, 3}), std::invalid_argument);
}

TEST_F(AssetsTest, FontFromContentOrFromASystemPathNamedByJson) {
  const std::string system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_TRUE(std::filesystem::exists(system)) << "fonts-dejavu-core is installed by tools/setup.sh";
  // The JSON form may name an absolute system path, which a content path may not be. A relative
  // name still has to follow the content path rules, so "../outside.ttf" below is refused.
  content_.write("fonts/ui.json", R"({"file": ")" + system + R"("})");
  content_.write("fonts/gone.json", R"({"file": "/usr/share/fonts/none/Nothing.ttf"})");
  content_.write("fonts/escape.json", R"({"file": "../outside.ttf"})");
  std::filesystem::copy_file(system, content_.file("fonts/local.ttf"));
  auto ui = assets().load<engine::Font>("fonts/ui.json");
  auto local = assets().load<engine::Font>("fonts/local.ttf");
  EXPECT_EQ(ui->file, system);
  EXPECT_EQ(ui->bytes.size(), std::filesystem::file_size(system));
  // The same bytes by either route, so text looks the same whether the font is bundled or taken
  // from the system.
  EXPECT_EQ(local->bytes, ui->bytes);
  EXPECT_NE(messageOf([&] { assets().load<engine::Font>("fonts/gone.json"); }).find("/usr/share/fonts/none/Nothing.ttf"),
            std::string::npos);
  EXPECT_NE(messageOf([&] { assets().load<engine::Font>("fonts/escape.json"); }).find("bad content path"),
            std::string::npos);
}

TEST_F(AssetsTest, SceneFieldsOfEveryKindResolveThroughTheCache) {
  content_.writePng("textures/icon.png", 3, 3);
  content_.write("materials/m.json", R"({"mainTexture": "textures/icon.png"})");
  engine::VorbisWriter::writeFile(content_.file("sounds/beep.ogg"), 1, 22050, tone(1, 500, 22050));
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", content_.file("fonts/f.ttf"));
  content_.write("scenes/All.json", R"({"objects": [{"name": "H", "components": [{"type": "AssetHolder", "fields": {
      "texture": {"asset": "textures/icon.png"}, "sprite": {"asset": "textures/icon.png"},
      "material": {"asset": "materials/m.json"}, "clip": {"asset": "sounds/beep.ogg"},
      "font": {"asset": "fonts/f.ttf"}}}]}]})");
  content_.write("build.json", R"({"scenes": ["All"]})");
  // Loads by position in the scenes list of build.json, where the test above loads by name.
  eng().loadScene(0);
  eng().loadPendingScene();
  auto* h = eng().findPath("/H")->getComponent<AssetHolder>();
  // Asserted first because the checks below dereference these pointers.
  ASSERT_TRUE(h->texture && h->sprite && h->material && h->clip && h->font);
  // The scene's texture, the sprite made from the same picture and the material's texture are one
  // object, although each was reached by a different route.
  EXPECT_EQ(h->sprite->texture.get(), h->texture.get());
  EXPECT_EQ(h->material->mainTexture.get(), h->texture.get());
  EXPECT_EQ(h->clip->frames(), 500u);
  // A load by hand after the scene has loaded returns the scene's own font, so scenes and code
  // share one cache.
  EXPECT_EQ(h->font.get(), assets().load<engine::Font>("fonts/f.ttf").get());
}
