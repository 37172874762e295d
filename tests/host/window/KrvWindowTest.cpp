// `krv` itself in its window modes: a screenshot of the main menu shows what the scene puts
// where; without a display, or with a store it cannot trust, it refuses in one line.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/host/window/TestDisplay.h"

namespace {

namespace fs = std::filesystem;

// A status of -1 means there is no exit code: the command could not be started, or it was ended by
// a signal.
struct KrvRun {
  int status = -1;
  std::string output;
};

// `environment` is prefixed to the command ("DISPLAY=:3 " or "env -u DISPLAY "); the paths
// are the test's own temporary ones.
KrvRun krv(const std::string& environment, const std::string& args) {
  // KRV_BINARY is a string literal joined in by the compiler. The arguments go to the shell as
  // they are, so callers quote their own paths; 2>&1 puts error messages into the same output the
  // tests search.
  std::string cmd = environment + "'" KRV_BINARY "' " + args + " 2>&1";
  KrvRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 512> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  int raw = pclose(p);
  // pclose gives a wait status, not an exit code. A normal exit with 2 becomes 2, and death by a
  // signal becomes -1, so a crash can never pass for an expected status.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// The variable is tested before use because a std::string must not be built from a null pointer.
// The trailing space separates these assignments from the command that krv() appends.
std::string onDisplay() { return "DISPLAY=" + krvtest::testDisplay() + " LIBGL_ALWAYS_SOFTWARE=1 KRV_CONTENT='" + std::string(std::getenv("KRV_CONTENT") ? std::getenv("KRV_CONTENT") : "") + "' "; }

// The process id keeps test processes running side by side out of each other's folders, and
// whatever an earlier process with the same id left is cleared first. The caller removes the
// folder at its end; an ASSERT that fails returns before that, so the folder stays.
fs::path tempDir(const char* name) {
  fs::path d = fs::temp_directory_path() / (std::string("krv-window-") + name + "-" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::array<int, 3> at(int x, int y) const {  // from the top left
    // Rows follow one another from the top, three bytes a pixel: in a picture 1280 wide, (2, 1)
    // starts at byte (1280 + 2) * 3 = 3846. Nothing checks the range, so x and y must lie inside
    // the picture.
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    return {p[0], p[1], p[2]};
  }
};

Picture load(const fs::path& file) {
  Picture pic;
  int channels = 0;
  // The last argument asks for three channels whatever the file holds, which is what at() counts
  // on; `channels` only receives the file's own number. A file that cannot be decoded leaves rgb
  // empty, so the tests assert the width before they read pixels.
  unsigned char* data = stbi_load(file.c_str(), &pic.width, &pic.height, &channels, 3);
  if (data) {
    pic.rgb.assign(data, data + static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height) * 3);
    stbi_image_free(data);
  }
  return pic;
}

void expectColour(const Picture& pic, int x, int y, std::array<int, 3> want, const char* what) {
  auto got = pic.at(x, y);
  // Each channel may be off by 6, so a wanted 41 accepts 35 to 47.
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(got[static_cast<size_t>(c)], want[static_cast<size_t>(c)], 6)
        << what << " at " << x << "," << y << ": " << got[0] << " " << got[1] << " " << got[2];
}

TEST(KrvWindow, TheMainMenuScreenshotShowsThePlayButtonAndTheCoinBalance) {
  KRV_NEED_DISPLAY();
  fs::path dir = tempDir("menu");
  KrvRun r = krv(onDisplay(), "--screenshot '" + (dir / "menu.png").string() + "' --scene KRV_MainMenu --frames 3");
  ASSERT_EQ(r.status, 0) << r.output;
  Picture pic = load(dir / "menu.png");
  ASSERT_EQ(pic.width, 1280);
  ASSERT_EQ(pic.height, 720);

  // The play button: 380×120 units, 40 above the centre; its caption sits in the middle.
  expectColour(pic, 640 - 160, 320, {41, 173, 77}, "the play button's green");
  // The button spans x 450 to 830 and y 260 to 380. The probes at x 480 and 800 are 30 pixels
  // inside its ends and clear of the caption area counted below, which is x 560 to 720.
  expectColour(pic, 640 + 160, 360, {41, 173, 77}, "the play button's green");
  expectColour(pic, 300, 460, {13, 20, 38}, "the background beside the buttons");
  // A green value above 230 tells the white caption from the button, whose green is 173.
  int white = 0;
  for (int y = 300; y < 340; ++y)
    for (int x = 560; x < 720; ++x) white += pic.at(x, y)[1] > 230;
  EXPECT_GT(white, 150) << "the PLAY caption";

  // The coin balance "$ 0": white text on the dark coin bar in the top-right corner.
  int text = 0, dark = 0;
  // The area is 200 by 50, so 10000 pixels. The two counts have separate thresholds because thin
  // text covers far fewer pixels than the bar behind it.
  for (int y = 25; y < 75; ++y)
    for (int x = 1040; x < 1240; ++x) {
      auto p = pic.at(x, y);
      text += p[0] > 200 && p[1] > 200 && p[2] > 200;
      dark += p[0] < 40 && p[1] < 40 && p[2] < 40;
    }
  EXPECT_GT(text, 40) << "text pixels in the coin balance";
  EXPECT_GT(dark, 2000) << "the bar behind the balance";
  fs::remove_all(dir);
}

TEST(KrvWindow, ThePictureKeepsItsAnchorsOnAPhoneShapedWindow) {
  KRV_NEED_DISPLAY();
  fs::path dir = tempDir("wide");
  // The height is still 720, so vertical positions match the 1280 wide picture. The centre moves
  // from 640 to 780, and the coin area moves by the full 280 extra pixels, from 1040..1240 to
  // 1320..1520.
  KrvRun r = krv(onDisplay(), "--screenshot '" + (dir / "wide.png").string() + "' --scene KRV_MainMenu --frames 2 --size 1560x720");
  ASSERT_EQ(r.status, 0) << r.output;
  Picture pic = load(dir / "wide.png");
  ASSERT_EQ(pic.width, 1560);
  // Centred things stay centred; the coin bar follows the right edge.
  expectColour(pic, 780 - 160, 320, {41, 173, 77}, "the play button, centred");
  int dark = 0;
  for (int y = 25; y < 75; ++y)
    for (int x = 1320; x < 1520; ++x) dark += pic.at(x, y)[0] < 40;
  EXPECT_GT(dark, 2000) << "the coin bar at the right edge";
  fs::remove_all(dir);
}

TEST(KrvWindow, CoinsStarsAndUnlocksEarnedInTheWindowAreThereAfterARestart) {
  KRV_NEED_DISPLAY();
  fs::path dir = tempDir("progress");
  // First run: a video's coins on the main menu, then Robbery's level 3 won with two stars
  // and the next level opened, all in the window.
  std::ofstream(dir / "earn.krv") << R"(ads appopen nofill
ads latency 0
ads auto off
prefs set ConsentAd 1
load #0
seconds 8.2
expect scene == "KRV_MainMenu"
click /Canvas/BG/VideoCoins
frames 2
expect ads.showing == "rewarded"
ads complete
frames 2
expect prefs.Coins == 200
prefs set mode 2
prefs set currentlevel1 3
prefs set CLevel2 3
load KRV_GamePlay
set /Player.Transform.position value(/Levels/Mode2/Level3/Enemy1.Transform.position)
call /Levels/Mode2/Level3/Enemy1/Head PlayerShot 100
call /Levels/Mode2/Level3/Enemy2/Head PlayerShot 100
call /Levels/Mode2/Level3/Enemy3 Hit 100
call /Levels/Mode2/Level3/SpawnTrigger SpawnEnemies
frames 1
call /Enemy Hit 100
seconds 5.2
expect /HUD/WinPanel.active == true
click /HUD/WinPanel/NextButton
frames 2
)";
  // The temporary stream above is closed at the end of its statement, so the script is complete on
  // disk before the process starts. A failure here ends the test, because the second run would
  // have nothing to find.
  KrvRun earn = krv(onDisplay(), "--mute --data-dir '" + dir.string() + "' --script '" + (dir / "earn.krv").string() + "' --frames 2");
  ASSERT_EQ(earn.status, 0) << earn.output;

  // Second run, a new process on the same folder: everything is still there.
  std::ofstream(dir / "check.krv") << R"(expect prefs.Coins == 200
expect prefs.star13 == 2
expect prefs.CLevel2 == 4
load #1
frames 2
expect /Canvas/BG/CoinBar/Balance.Text.text == "$ 200"
)";
  // The check script sets no prefs, so its values can only come from the folder the first process
  // left. CLevel2 was set to 3 there, so a 4 shows that winning opened the next level; the coins
  // are read both as a pref and as the label on the menu.
  KrvRun check = krv(onDisplay(), "--mute --data-dir '" + dir.string() + "' --script '" + (dir / "check.krv").string() + "' --frames 2");
  EXPECT_EQ(check.status, 0) << check.output;
  fs::remove_all(dir);
}

TEST(KrvWindow, ASceneThatCannotLoadIsShownAsAMessageNotACrash) {
  KRV_NEED_DISPLAY();
  fs::path dir = tempDir("badscene");
  KrvRun r = krv(onDisplay(), "--mute --screenshot '" + (dir / "bad.png").string() + "' --scene NoSuchScene --frames 2");
  // A scene that cannot load still counts as a successful run: the screenshot must be written and
  // the exit code must be 0.
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("NoSuchScene"), std::string::npos) << "the log names the scene: " << r.output;
  Picture pic = load(dir / "bad.png");
  ASSERT_EQ(pic.width, 1280);
  // `strip` counts along the single row y = 30, where letters may interrupt the red; asking for
  // 1000 of 1280 pixels leaves room for them. `words` counts over rows 8 to 31 by a green value
  // the dark red never reaches.
  int strip = 0, words = 0;
  for (int x = 0; x < 1280; ++x) {
    auto p = pic.at(x, 30);
    strip += p[0] > 100 && p[1] < 40 && p[2] < 40;  // the dark red line
    for (int y = 8; y < 32; ++y) words += pic.at(x, y)[1] > 200;
  }
  EXPECT_GT(strip, 1000) << "the message strip across the top";
  EXPECT_GT(words, 300) << "its white words";
  fs::remove_all(dir);
}

TEST(KrvWindow, WithoutADisplayItSaysSoInOneLineAndNamesTheHeadlessRun) {
  // Both variables are removed from the child's environment, so the test gives the same result on
  // a machine that has a display, and it needs no KRV_NEED_DISPLAY.
  KrvRun r = krv("env -u DISPLAY -u WAYLAND_DISPLAY ", "");
  EXPECT_EQ(r.status, 2);
  // krv() merges both output streams, so a stray warning from anywhere in the process would also
  // break the count of one.
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  EXPECT_NE(r.output.find("krv sim"), std::string::npos) << r.output;
}

TEST(KrvWindow, AStoreItCannotTrustStopsTheGameAndIsLeftAsItIs) {
  KRV_NEED_DISPLAY();
  fs::path dir = tempDir("store");
  const std::string junk = "not a progress file, but somebody's data\n";
  // The junk sits under the store's own file name, so the run has to open it, recognise that it is
  // not a store, and stop with status 1 before writing anything.
  std::ofstream(dir / "progress.db") << junk;
  KrvRun r = krv(onDisplay(), "--data-dir '" + dir.string() + "' --frames 2");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find((dir / "progress.db").string()), std::string::npos) << r.output;
  std::ifstream in(dir / "progress.db");
  // The extra parentheses round the first iterator keep this from being read as a function
  // declaration. The whole content is compared, so even an appended byte fails the test.
  std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, junk);
  fs::remove_all(dir);
}

}  // namespace
