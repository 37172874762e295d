/*
 * Turns the gun and vehicle catalogue into the JSON scene files of the menus and into the flat
 * pictures they show. Catalogue::read checks the two lists first, and the builders then rely on
 * its limits, such as at least one gun and one vehicle. Each scene is put together from small
 * helpers (canvas, curtain, statRow, videoButton) and handed back in a map from content path to
 * document. Nodes, operations and component fields are tied together by path strings alone, so
 * renaming or moving a node means changing each path that names it. An entry's place in the
 * catalogue is its identity: the same index names its model, picture, stats panel and price.
 */
#include "tools/menuart/MenuScenes.h"

#include <fstream>
#include <stdexcept>

#include "game/menus/Cycle_Selection.h"
#include "game/menus/KR_LevelSelection.h"
#include "game/menus/vornENV.h"
#include "tools/menuart/MenuArt.h"

namespace menuart {

using engine::Vec3;

using namespace palette;

namespace {

// Paths relative to the content directory. The scenes name the pictures by them and writeMenuArt
// saves to them, so both sides stay in step through these constants.
const char* const kStar = "textures/menus/star.png";
const char* const kLock = "textures/menus/lock.png";
const char* const kCoin = "textures/menus/coin.png";

// The error text in Catalogue::read spells this limit out as "1 to 10 guns", so the two change
// together.
constexpr int kMaxGuns = 10;
// The other loading panels take their wait from a constant of the game class that does the
// waiting; this one is a number of its own here and has to follow a change on the game's side by
// hand.
constexpr double kPlayWait = 3;  // seconds the main menu's play waits before the gun shop loads
// Levels in each of the four modes. levelSpot lays them out five to a row, so 10 gives two rows.
constexpr int kLevels = 10;

// ---- reading the catalogue ----

nlohmann::json readJson(const std::filesystem::path& file) {
  // Opening is tested apart from parsing, so a missing file and a malformed one give different
  // messages.
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  try {
    return nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    // The parser's own message knows nothing of the file, so it is wrapped with the path in front.
    throw std::runtime_error(file.string() + ": not valid JSON: " + e.what());
  }
}

// Reads and checks the fields of one list entry. It holds references to the path and the entry, so
// it must not outlive the document; Catalogue::read makes a new one for each pass of its loops.
struct EntryReader {
  const std::filesystem::path& file;
  const nlohmann::json& entry;
  size_t index;

  // The index counts from 0, so the first entry of a file is reported as "entry 0". Being noreturn
  // lets the readers below go on after a failed check as if the value were good, and lets shape
  // end without a return.
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error(file.string() + ": entry " + std::to_string(index) + ": " + why);
  }
  std::string text(const char* key) const {
    auto it = entry.find(key);
    // The order of the tests matters: the iterator may only be read once it is known not to be the
    // end, and get<std::string> on another type would throw the JSON library's error, without file
    // and entry.
    if (it == entry.end() || !it->is_string() || it->get<std::string>().empty()) fail(std::string(key) + " must be a text");
    return it->get<std::string>();
  }
  // Both limits are allowed values. A number written with a fraction, even 5.0, is parsed as
  // floating point and refused.
  int count(const char* key, int min, int max) const {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_number_integer()) fail(std::string(key) + " must be a whole number");
    // Compared as long long before it is narrowed: 3000000000 is reported as out of range instead
    // of turning into some other int.
    long long v = it->get<long long>();
    if (v < min || v > max)
      fail(std::string(key) + " must lie between " + std::to_string(min) + " and " + std::to_string(max));
    return static_cast<int>(v);
  }
  // The three listed values fill the first three components; the fourth keeps what the initialiser
  // gave it, as a catalogue entry has no say over alpha.
  Vec4 color() const {
    auto it = entry.find("color");
    if (it == entry.end() || !it->is_array() || it->size() != 3) fail("color must be [r, g, b]");
    Vec4 c{1.f};
    for (int i = 0; i < 3; ++i) {
      const auto& v = (*it)[static_cast<size_t>(i)];
      // The type is tested first, because get<double> on a text would throw an error that doesn't
      // name the entry. Whole numbers 0 and 1 count as numbers here too.
      if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1) fail("color values lie between 0 and 1");
      c[i] = v.get<float>();
    }
    return c;
  }
  // Returns the entry's shape if it is exactly one of the allowed words; the comparison minds
  // case, so "Pistol" is refused. A new shape also needs a place in the tables of writeMenuArt and
  // in the size choices of gunModels or vehicleModels, which otherwise fall back to a default
  // without a word.
  std::string shape(std::initializer_list<const char*> allowed) const {
    std::string s = text("shape");
    for (const char* a : allowed)
      if (s == a) return s;
    fail("unknown shape \"" + s + "\"");
  }
};

// The result refers into `doc`, so the document has to stay alive as long as the list is used; a
// temporary passed here would leave it dangling.
const nlohmann::json& listOf(const nlohmann::json& doc, const char* key, const std::filesystem::path& file) {
  // On a document that is not an object, such as a bare array, find gives the end iterator, and
  // the check below turns that into the error about the expected form.
  auto it = doc.find(key);
  if (!doc.is_object() || it == doc.end() || !it->is_array()) throw std::runtime_error(file.string() + ": expected {\"" + key + "\": [...]}");
  return *it;
}

constexpr int kMaxPrice = 1000000;  // coins; far above anything a player can earn in a run

}  // namespace

// Throws at the first bad value, so a caller gets either a complete catalogue or none. Entries
// keep the order of the files, which fixes the numbers used in names such as "Gun0" and
// "vehicle_2.glb".
Catalogue Catalogue::read(const std::filesystem::path& contentDir) {
  Catalogue c;
  const auto gunsFile = contentDir / "catalogue" / "guns.json";
  // Kept in a named local because `guns` and the entry readers refer into it.
  const nlohmann::json gunsDoc = readJson(gunsFile);
  const auto& guns = listOf(gunsDoc, "guns", gunsFile);
  if (guns.empty() || guns.size() > kMaxGuns) throw std::runtime_error(gunsFile.string() + ": the shop holds 1 to 10 guns");
  for (size_t i = 0; i < guns.size(); ++i) {
    EntryReader r{gunsFile, guns[i], i};
    Gun g;
    g.name = r.text("name");
    g.price = r.count("price", 0, kMaxPrice);
    g.shape = r.shape({"pistol", "shotgun", "smg", "rifle", "sniper", "lmg"});
    // The upper limits of damage, fire rate and range are the same numbers gunStats divides by,
    // which keeps those bars within their track: damage 50 of 100 fills half. Raising a limit here
    // needs the divisor raised there.
    g.damage = r.count("damage", 1, 100);
    g.fireRate = r.count("fireRate", 1, 20);
    g.range = r.count("range", 1, 200);
    // May go up to 200 although the bar in gunStats is full at 100; the share is capped there.
    g.magazine = r.count("magazine", 1, 200);
    g.color = r.color();
    c.guns.push_back(g);
  }
  const auto vehiclesFile = contentDir / "catalogue" / "vehicles.json";
  const nlohmann::json vehiclesDoc = readJson(vehiclesFile);
  const auto& vehicles = listOf(vehiclesDoc, "vehicles", vehiclesFile);
  // Only the lower limit is checked: unlike the guns, the number of vehicles is open. At least one
  // is needed because the shop opens showing the vehicle at index 0.
  if (vehicles.empty()) throw std::runtime_error(vehiclesFile.string() + ": the shop needs at least one vehicle");
  for (size_t i = 0; i < vehicles.size(); ++i) {
    EntryReader r{vehiclesFile, vehicles[i], i};
    Vehicle v;
    v.name = r.text("name");
    v.price = r.count("price", 0, kMaxPrice);
    v.shape = r.shape({"scooter", "car", "van", "bike"});
    // The speed bar in vehicleShop is full at 250, so a faster vehicle gets a capped bar but keeps
    // its true figure in the text.
    v.speed = r.count("speed", 1, 400);
    v.handling = r.count("handling", 1, 10);
    v.armour = r.count("armour", 1, 10);
    v.color = r.color();
    c.vehicles.push_back(v);
  }
  return c;
}

// Numbered from 0 like the entries: the first gun's picture is textures/menus/gun_0.png. The path
// is relative to the content directory.
std::string gunPicture(size_t k) { return "textures/menus/gun_" + std::to_string(k) + ".png"; }
std::string vehiclePicture(size_t n) { return "textures/menus/vehicle_" + std::to_string(n) + ".png"; }

namespace {

// Every menu shows the banner while it is up (the banner sits at the top centre, 50 units
// tall: titles stay below it).
// Every button of a menu clicks (the canvas's ClickSound).
Json canvas(std::vector<Json> children) {
  // Boxes in this file are measured in units of this 1280 by 720 reference. Children are drawn in
  // order, later ones on top, so callers pass the background first and the loading panels last.
  return plain("Canvas",
               {component("Canvas", Json{{"referenceResolution", Json::array({1280, 720})}, {"matchWidthOrHeight", 1}}),
                component("BannerAdz"),
                component("AudioSource", Json{{"playOnAwake", false}, {"group", 2}}),
                component("ClickSound", Json{{"clip", asset("sounds/ui/click.ogg")}})},
               std::move(children));
}

// The menus' music loop, under the effects (the music group).
Json music() {
  // Kept as a node of its own beside the canvas. It starts by itself through playOnAwake, whereas
  // the canvas's audio source waits for a click; the different group numbers keep music and
  // effects apart.
  return plain("Music", {component("AudioSource", Json{{"clip", asset("sounds/music/menu.ogg")},
                                                       {"loop", true},
                                                       {"playOnAwake", true},
                                                       {"group", 1}})});
}

/// A button that plays a rewarded video through its own RewardedVideoAdz.
Json videoButton(const std::string& path, const Box& box, const std::string& caption, const char* handler, int size,
                 bool active = true) {
  // The name is what follows the last slash: "/Canvas/BG/VideoCoins" gives "VideoCoins". The
  // button's press calls back to `path` itself, so `path` must be exactly where the caller puts
  // the node, or the call finds no target.
  std::string name = path.substr(path.rfind('/') + 1);
  Json b = captionButton(name, box, caption, kAction, {call(path, "RewardedVideoAdz", handler)}, size, active);
  // This is the component the press above is aimed at, so it has to sit on the button node and not
  // on a parent.
  b["components"].push_back(component("RewardedVideoAdz"));
  return b;
}

Json background() { return node("Background", fillParent(), {image(kNight)}); }

/// The badge beside a shop's price while the shown item is owned (the shop shows and words it).
Json ownedBadge(const std::string& words) {
  // Both shops put their price label at (-235, -110), so this one fixed spot to its right serves
  // both.
  return node("Owned", at({0.5f, 0.5f}, {-85, -110}, {150, 44}), {image(kShade, {}, false), text(words, 20, kGold)}, {},
              false);
}

/// The back key of a panel: a press taps the button at `button`; with none it is taken and dropped.
Json backKey(const std::string& button = {}) {
  // The path may start at the scene root, as in the menus' own panels, or be relative to the
  // panel, as in settingsPanel, whose file can sit under different canvases.
  return button.empty() ? component("BackKey") : component("BackKey", Json{{"button", pathRef(button)}});
}

/// A dark full-screen panel with one line of text: the loading and waiting panels. While one is
/// up the back key does nothing: the scene change or the video it waits for is already asked.
/// `writable`: buttons may change the line (TextSwitch), to say what loads.
Json curtain(const std::string& name, const std::string& line, std::vector<Json> extra = {}, bool writable = false) {
  // The name "Text" is relied on elsewhere: loadingCurtain hands it to RPB4, and the level menu
  // writes to "/Canvas/LevelLoading/Text".
  Json text = label("Text", at({0.5f, 0.5f}, {0, 40}, {900, 80}), line, 44, kWhite);
  // Without this component a button's `say` has nothing to act on, so a panel whose line is to
  // change must be asked for as writable.
  if (writable) text["components"].push_back(component("TextSwitch"));
  std::vector<Json> children{std::move(text)};
  for (Json& e : extra) children.push_back(std::move(e));
  // Built hidden; the component that holds the panel's path shows it when the wait begins.
  return node(name, fillParent(), {image(kCurtain), backKey()}, std::move(children), false);
}

/// A loading panel whose bar fills over the panel's fixed wait of `seconds` (RPB4 at 100 / seconds
/// percent a second), so the pause reads as progress; the line goes and "Done" shows once it is full.
Json loadingCurtain(const std::string& name, const std::string& line, double seconds, bool writable = false) {
  // `seconds` must be above zero, as the bar's speed is 100 divided by it.
  Json fill = image(kPlay, {}, false);
  fill["fields"]["fillMethod"] = 1;  // horizontal, from the left
  Json panel = curtain(name, line,
                       {node("Bar", at({0.5f, 0.5f}, {0, -40}, {700, 26}), {image(kGrey, {}, false)},
                             {node("Fill", fillParent(3), {fill})}),
                        label("Percent", at({0.5f, 0.5f}, {0, -95}, {200, 50}), "0%", 30, kWhite)},
                       writable);
  // The paths start at the panel itself, so the same panel works under any parent. With a wait of
  // 3 seconds the speed is 33.3 percent a second, which brings the bar to 100 just as the wait
  // ends.
  panel["components"].push_back(component("RPB4", Json{{"LoadingBar", pathRef("Bar/Fill")},
                                                      {"TextIndicator", pathRef("Percent")},
                                                      {"TextLoading", pathRef("Text")},
                                                      {"speed", 100.0 / seconds}}));
  return panel;
}

/// `button` with a shine sweeping over it again and again, through a material of its own.
Json shining(Json button, const std::string& material) {
  // Index 0 of a node's components is the one made from its box, so those given in the list start
  // at 1; for a caption button that is its picture. Another order there would put the material on
  // the wrong component.
  Json& img = button["components"][1];
  img["fields"]["material"] = asset(material);
  // Adding a component may move the array's elements, which would leave `img` dangling, so the
  // material is set before this line and `img` is not used after it.
  button["components"].push_back(
      component("ShiningItem", Json{{"shiningTime", 0.8}, {"width", 0.25}, {"Min", -0.3}, {"Max", 1.3}}));
  return button;
}

/// A line of a stats panel: name, value, and a bar filled to `share` (0..1).
Json statRow(const std::string& name, float y, const std::string& value, float share) {
  // Boxes are placed by their centre, so the bar's centre moves as it grows to keep its left end
  // on the track's start at 10. A share of 0.5 gives centre 85 and width 150, from 10 to 160; a
  // share of 1 gives 10 to 310, the whole track. Anything above 1 would run past the end, so
  // callers cap their shares.
  return node(name, at({0.5f, 1.f}, {0, y}, {320, 56}), {},
              {node("Name", at({0.f, 0.5f}, {85, 10}, {150, 30}), {text(name, 22, kWhite, 3)}),     // left, on the bar's start
               node("Value", at({1.f, 0.5f}, {-70, 10}, {120, 30}), {text(value, 22, kGold, 5)}),  // right, on its end
               node("Track", at({0.5f, 0.f}, {0, 10}, {300, 10}), {image(kGrey, {}, false)}),
               node("Bar", at({0.f, 0.f}, {10 + 150 * share, 10}, {300 * share, 10}), {image(kAction, {}, false)})});
}

// ---- the settings panel (the main menu's and, behind the pause panel, the gameplay HUD's) ----

const char* const kSettingsPanelFile = "scenes/menus/settings_panel.json";

/// A slider of the settings: a track filled from the left as far as the value, whole numbers;
/// moving it is heard at once, lifting the finger writes it.
Json settingSlider(const std::string& name, const Box& box, const std::string& target, const char* type, const char* moved,
                   const char* released) {
  // "Fill" is looked up from the slider's own node, where it is added as the child below. Both
  // events go to one component on `target`, which is a path as seen from the slider.
  Json slider = component("Slider", Json{{"fillRect", pathRef("Fill")},
                                         {"wholeNumbers", true},
                                         {"onValueChanged", Json::array({call(target, type, moved)})},
                                         {"onRelease", Json::array({call(target, type, released)})}});
  return node(name, box, {image(kGrey), std::move(slider)}, {node("Fill", fillParent(), {image(kPlay, {}, false)})});
}

// Builds the panel as a file of its own that other scenes include. The controls only send
// operations to the SettingsPanel component on the root node, and that component gets the paths of
// the controls and texts it works with.
Json settingsPanel() {
  // Paths inside start at the panel, so the file sits under any canvas.
  const std::string panel = "../..";  // from a button or slider of the box
  // Traced from Box/Close: one step up is Box, two steps up is the root, which carries both
  // SettingsPanel and PanelSwitch. A control must therefore stay a direct child of Box, or its
  // calls land on the wrong node.
  auto on = [&](const char* op) { return call(panel, "SettingsPanel", op); };
  auto slider = [&](const std::string& name, float y) {
    return settingSlider(name, at({0.5f, 1.f}, {-215, y}, {380, 26}), panel, "SettingsPanel", "SliderMoved", "SliderReleased");
  };
  // The text is left empty on purpose: the row's path goes to the SettingsPanel component, which
  // has the value to put in it.
  auto row = [&](const std::string& name, float y) {
    return node(name, at({0.5f, 1.f}, {-215, y}, {400, 36}), {text("", 26, kWhite, 3)});
  };
  // A toggle's caption is empty for the same reason. The component gets the path of its "Caption"
  // child, so the button can say which state it is in.
  auto toggle = [&](const std::string& name, float y, const char* op, const Vec4& color) {
    return captionButton(name, at({0.5f, 1.f}, {225, y}, {380, 64}), "", color, {on(op)}, 22);
  };
  // Two columns. On the left each text stands 40 units above its slider (-105 and -145) and the
  // pairs follow every 90; on the right the buttons follow every 80, from -110 to -430. A new
  // setting has to keep clear of CLOSE at the bottom of the 560-high box.
  std::vector<Json> box{
      label("Title", at({0.5f, 1.f}, {0, -40}, {500, 56}), "SETTINGS", 40, kGold),
      row("MusicText", -105),      slider("Music", -145),      row("EffectsText", -195),   slider("Effects", -235),
      row("TouchLookText", -285),  slider("TouchLook", -325),  row("MouseLookText", -375), slider("MouseLook", -415),
      toggle("InvertLook", -110, "ToggleInvertLook", kBlue),   toggle("AutoFire", -190, "ToggleAutoFire", kBlue),
      toggle("Quality", -270, "NextQuality", kBlue),
      captionButton("EditHud", at({0.5f, 1.f}, {225, -350}, {380, 64}), "EDIT HUD CONTROLS", kAction, {on("EditHud")}, 22),
      captionButton("Reset", at({0.5f, 1.f}, {225, -430}, {380, 64}), "RESET SETTINGS", kRed, {on("ResetSettings")}, 22),
      captionButton("Close", at({0.5f, 0.f}, {0, 50}, {240, 64}), "CLOSE", kPlay, {call(panel, "PanelSwitch", "Hide")}, 26),
  };
  // Over a paused level the pause key closes it too, rather than resuming the game behind it.
  Json back = backKey("Box/Close");
  // Set before `back` is moved into the root node below; afterwards the variable no longer holds
  // the component.
  back["fields"]["inputs"] = Json::array({"Go Back", "Pause"});
  Json root = node("SettingsPanel", fillParent(), {image(kCurtain), component("PanelSwitch"), std::move(back)},
                   {node("Box", at({0.5f, 0.5f}, {0, 0}, {900, 560}), {image(kPanel)}, std::move(box))}, false);
  // Added to the root because the controls' "../.." calls are aimed there. The paths run from the
  // root down through Box, and a control renamed above needs its path changed here.
  root["components"].push_back(component("SettingsPanel", Json{{"music", pathRef("Box/Music")},
                                                                {"effects", pathRef("Box/Effects")},
                                                                {"touchLook", pathRef("Box/TouchLook")},
                                                                {"mouseLook", pathRef("Box/MouseLook")},
                                                                {"musicText", pathRef("Box/MusicText")},
                                                                {"effectsText", pathRef("Box/EffectsText")},
                                                                {"touchLookText", pathRef("Box/TouchLookText")},
                                                                {"mouseLookText", pathRef("Box/MouseLookText")},
                                                                {"invertText", pathRef("Box/InvertLook/Caption")},
                                                                {"autoFireText", pathRef("Box/AutoFire/Caption")},
                                                                {"qualityText", pathRef("Box/Quality/Caption")},
                                                                {"editHudButton", pathRef("Box/EditHud")}}));
  return file({root});
}

// ---- main menu ----

Json mainMenuScene() {
  // Must match the name of the controller node made near the end of this function, which stands at
  // the root of the scene and not under the canvas.
  const std::string menu = "/MainMenu";
  auto onMenu = [&](const char* op) { return call(menu, "KRV_MainMenu", op); };
  // Both ways into the game choose the graphics quality for the device first.
  const Json bestGraphics = call("/Graphics", "SystemCompatability", "BestGraphics");
  // These become the children of "/Canvas/BG", the path the video button and the controller use.
  // FREE 1000 COINS first shows the offer panel and then starts its timed offer. PLAY and MISSIONS
  // list the graphics choice before the operation that leaves the menu.
  std::vector<Json> bgChildren{
      label("Title", at({0.5f, 1.f}, {0, -205}, {900, 80}), "CITY POLICE: MAFIA WARS", 52, kGold),
      node("CoinBar", at({1.f, 1.f}, {-170, -50}, {300, 70}), {image(kShade)},
           {node("Icon", at({0.f, 0.5f}, {40, 0}, {52, 52}), {image(kWhite, kCoin, false)}),
            label("Balance", at({0.5f, 0.5f}, {30, 0}, {220, 60}), "$ 0", 34, kWhite)}),
      captionButton("FreeCoins", at({0.f, 1.f}, {170, -50}, {300, 70}), "FREE 1000 COINS", kAction,
                    {call("/Canvas/TimePanel", "PanelSwitch", "Show"), onMenu("RewardedVideoTimerCoin")}, 26),
      videoButton("/Canvas/BG/VideoCoins", at({0.f, 1.f}, {170, -130}, {300, 60}), "+200 COINS VIDEO", "VideoReward", 24),
      shining(captionButton("PlayButton", at({0.5f, 0.5f}, {0, 40}, {380, 120}), "PLAY", kPlay,
                            {bestGraphics, onMenu("play")}, 54),
              "materials/shine_play.json"),
      captionButton("MapButton", at({0.5f, 0.5f}, {0, -100}, {320, 86}), "MISSIONS", kBlue, {bestGraphics, onMenu("map")},
                    36),
      captionButton("MoreGames", at({0.f, 0.f}, {130, 60}, {220, 70}), "MORE GAMES", kGrey, {onMenu("MoreApp")}, 24),
      captionButton("RateUs", at({0.f, 0.f}, {370, 60}, {220, 70}), "RATE US", kGrey, {onMenu("Rateus")}, 24),
      captionButton("Privacy", at({0.f, 0.f}, {610, 60}, {220, 70}), "PRIVACY", kGrey,
                    {call("/Canvas/PrivacyPanel", "PanelSwitch", "Show")}, 24),
      captionButton("Settings", at({1.f, 1.f}, {-170, -130}, {300, 60}), "SETTINGS", kBlue,
                    {call("/Canvas/SettingsPanel", "PanelSwitch", "Show")}, 24),
      captionButton("Exit", at({1.f, 0.f}, {-130, 60}, {200, 70}), "EXIT", kRed, {onMenu("ExitCalling")}, 28),
  };
  // The back key on the menu itself asks whether to leave, as EXIT does.
  Json bg = node("BG", fillParent(),
                 {component("Animation", Json{{"mode", 2}, {"playAutomatically", true}, {"loop", false}}),
                  backKey("/Canvas/BG/Exit")},
                 std::move(bgChildren));
  // Index 1 is the Animation, the first component listed for BG, after the one made from its box.
  // Putting another component before it in the list would switch that one off instead, for example
  // the back key.
  bg["components"][1]["enabled"] = false;  // MainAnim switches it on

  // Full-screen shade: while the offer is up the menu behind it takes no taps. The box sits
  // under the title, which stays readable.
  Json timePanel = node(
      "TimePanel", fillParent(), {image(kShade), component("PanelSwitch"), backKey("/Canvas/TimePanel/Box/NoThanks")},
      {node("Box", at({0.5f, 0.5f}, {0, -40}, {620, 300}), {image(kPanel)},
            {label("Offer", at({0.5f, 1.f}, {0, -50}, {580, 60}), "WATCH A VIDEO FOR 1000 COINS", 30, kWhite),
             label("TimeText", at({0.5f, 0.5f}, {0, 15}, {200, 100}), "5", 80, kGold),
             captionButton("WatchNow", at({0.5f, 0.f}, {-140, 60}, {240, 70}), "WATCH NOW", kPlay,
                           {onMenu("NoThanks"), onMenu("StartRewardedVideoCoin")}, 26),
             captionButton("NoThanks", at({0.5f, 0.f}, {140, 60}, {240, 70}), "NO THANKS", kGrey, {onMenu("NoThanks")},
                           26)})},
      false);

  // Both quit questions (here and in a level's pause menu) put NO on the left in green and
  // YES on the right in red.
  Json exitPanel = node(
      "ExitPanel", at({0.5f, 0.5f}, {0, 0}, {620, 300}), {image(kPanel), backKey("/Canvas/ExitPanel/No")},
      {label("Question", at({0.5f, 1.f}, {0, -80}, {580, 80}), "LEAVE THE CITY?", 40, kWhite),
       captionButton("No", at({0.5f, 0.f}, {-130, 70}, {200, 76}), "NO", kPlay, {onMenu("Exit_No"), onMenu("MainAnim")}, 32),
       captionButton("Yes", at({0.5f, 0.f}, {130, 70}, {200, 76}), "YES", kRed, {onMenu("Exit_Yes")}, 32)},
      false);

  // Withdrawing the advertising consent is as easy as giving it was: one tap, said on screen.
  Json privacyPanel = node(
      "PrivacyPanel", fillParent(), {image(kCurtain), component("PanelSwitch"), backKey("/Canvas/PrivacyPanel/Box/Close")},
      {node("Box", at({0.5f, 0.5f}, {0, -20}, {780, 380}), {image(kPanel)},
            {label("Title", at({0.5f, 1.f}, {0, -50}, {500, 60}), "PRIVACY", 40, kGold),
             node("Line", at({0.5f, 0.5f}, {0, 20}, {700, 110}), {text("", 24, kWhite)}),
             captionButton("Policy", at({0.5f, 0.f}, {-250, 60}, {230, 70}), "PRIVACY POLICY", kGrey, {onMenu("PrivacyCall")},
                           20),
             captionButton("Withdraw", at({0.5f, 0.f}, {0, 60}, {230, 70}), "WITHDRAW CONSENT", kRed,
                           {call("/Canvas/PrivacyPanel", "ConsentWithdrawal", "Withdraw")}, 20),
             captionButton("Close", at({0.5f, 0.f}, {250, 60}, {230, 70}), "CLOSE", kPlay,
                           {call("/Canvas/PrivacyPanel", "PanelSwitch", "Hide")}, 24)})},
      false);
  // Sits on the panel's root because the WITHDRAW button calls it at "/Canvas/PrivacyPanel".
  // "Line" starts empty and is handed over here so the outcome can be told on screen.
  privacyPanel["components"].push_back(component(
      "ConsentWithdrawal", Json{{"line", pathRef("Box/Line")}, {"withdrawButton", pathRef("Box/Withdraw")}}));

  // The controller stands outside the canvas, so its references start at the scene root. Its
  // `time` of 5 is the same number TimeText shows at first; change both, or the countdown jumps
  // when it starts.
  Json controller = plain(
      "MainMenu", {component("KRV_MainMenu", Json{{"loadingpannel", pathRef("/Canvas/LoadingPanel")},
                                                  {"BG", pathRef("/Canvas/BG")},
                                                  {"exitpanel", pathRef("/Canvas/ExitPanel")},
                                                  {"totalTxt", pathRef("/Canvas/BG/CoinBar/Balance")},
                                                  {"time", 5},
                                                  {"timeText", pathRef("/Canvas/TimePanel/Box/TimeText")},
                                                  {"timePanel", pathRef("/Canvas/TimePanel")}})});
  // The "Graphics" node is the target of the graphics call made by PLAY and MISSIONS. In the
  // canvas the panels follow the menu they cover, and the loading panel comes last so that nothing
  // shows over it.
  return file({controller, plain("Graphics", {component("SystemCompatability")}), music(),
               canvas({background(), bg, timePanel, exitPanel, privacyPanel, include(kSettingsPanelFile),
                       loadingCurtain("LoadingPanel", "LOADING...", kPlayWait)})});
}

// ---- gun shop and vehicle shop ----

const std::string kGunShop = "/GunSelection";

// ---- the turning stand of the shops ----
//
// The shops show their guns and vehicles as turning models under /Stage, seen by the stage's
// own camera; the canvas has no picture behind it there, so the models show through where the
// old pictures were (0.5 of the screen's height is 0.91 m at the stand's 2.5 m through 40
// degrees: 170 units left of the middle is 0.43 m).
constexpr float kStandDistance = 2.5f;            // metres in front of the stage camera
// Half the screen's height is 360 units, and 2.5 m times the tangent of 20 degrees is 0.91 m. The
// figure holds only for that distance and for the 40 degree camera in stage(); a change to either
// needs it worked out again, or the models slip away from the canvas around them.
constexpr float kMetresPerUnit = 0.91f / 360.f;   // at that distance, per canvas unit of the 720-high reference
// The padlocks of both shops sit at the same (-170, 40), so they lie over the middle of the model;
// the names and arrows are placed around this point too.
const Vec2 kStandAt{-170.f, 40.f};                // canvas units from the middle, where the pictures were

// A model of about `length` metres along its longest side, centred at `centre` (model space),
// shown `fit` metres long on a stand turning slowly.
Json standModel(const std::string& name, const std::string& model, float length, const Vec3& centre, float fit,
                bool active, float degreesPerSecond) {
  // The scale is the wanted size over the real one: a pistol of 0.26 m shown at 0.55 m is enlarged
  // about 2.1 times, a van of 5 m shown at 0.95 m shrinks to 0.19. `length` must not be zero.
  const float scale = fit / length;
  Json m = plain("Model", {component("MeshRenderer", Json{{"model", asset(model)}})});
  // Moves the model's middle onto the stand's origin. The centre is given in model space, so it
  // has to be scaled as well: for a pistol 0.07 m times 2.115 gives a shift of about -0.148 m.
  // Left out, the gun would swing round its grip instead of turning in place.
  m["position"] = Json::array({-centre.x * scale, -centre.y * scale, -centre.z * scale});
  m["scale"] = Json::array({scale, scale, scale});
  // The turning is on the parent and the shift on the child, so the rotation goes round the
  // centred middle.
  Json stand = plain(name, {component("Turntable", Json{{"degreesPerSecond", degreesPerSecond}})}, {m});
  // Only the entry shown first starts active; the shop's component switches between the stands
  // through their paths.
  if (!active) stand["active"] = false;
  return stand;
}

// One stand per gun, named "Gun0", "Gun1" and so on to match the GunList paths in gunShopScene.
// The model files carry the same index, so reordering the catalogue pairs guns with other models
// unless the files are renumbered too.
Json gunModels(const Catalogue& c) {
  std::vector<Json> models;
  for (size_t k = 0; k < c.guns.size(); ++k) {
    const std::string& shape = c.guns[k].shape;
    // Length and middle of each shape's model (tools/modelgen): the grip is the origin.
    const bool pistol = shape == "pistol";
    // The last value, 0.95, serves both shotgun and rifle. The lengths matter only as divisors for
    // the scale: an smg at 0.56 is enlarged about 1.7 times and an lmg at 1.12 shrinks to about
    // 0.85, so both appear 0.95 m long.
    const float length = pistol ? 0.26f : shape == "smg" ? 0.56f : shape == "sniper" ? 1.05f : shape == "lmg" ? 1.12f : 0.95f;
    const Vec3 centre(0.f, 0.f, pistol ? 0.07f : shape == "smg" ? 0.03f : 0.2f);
    models.push_back(standModel("Gun" + std::to_string(k), "models/weapons/gun_" + std::to_string(k) + ".glb", length,
                                centre, pistol ? 0.55f : 0.95f, k == 0, 40.f));
  }
  return file(std::move(models));
}

// The vehicles' counterpart of gunModels; the names "Model0" onwards are the ones vehicleShop
// lists in Cars_Model.
Json vehicleModels(const Catalogue& c) {
  std::vector<Json> models;
  for (size_t n = 0; n < c.vehicles.size(); ++n) {
    const std::string& shape = c.vehicles[n].shape;
    const bool twoWheels = shape == "scooter" || shape == "bike";
    // The last value, 4.4, is the car's. All vehicles are fitted to 0.95 m, so a scooter and a van
    // look equally long on the stand.
    const float length = shape == "van" ? 5.f : shape == "scooter" ? 1.7f : shape == "bike" ? 2.1f : 4.4f;
    // The middle lies above the model's origin, so the model is lowered to turn about its own
    // height: a car is scaled by 0.95 / 4.4 = 0.216 and goes down by about 0.17 m.
    const Vec3 centre(0.f, twoWheels ? 0.55f : 0.8f, 0.f);
    models.push_back(standModel("Model" + std::to_string(n), "models/vehicles/vehicle_" + std::to_string(n) + ".glb", length,
                                centre, 0.95f, n == 0, 30.f));
  }
  return file(std::move(models));
}

// The stage: its camera, light and backdrop, and the guns' and vehicles' stands (the vehicles
// hidden until the vehicle panel shows).
Json stage() {
  // No position is set, so the camera stays at the stage's origin and the stands' z is their
  // distance from it. The field of view is part of the sum behind kMetresPerUnit.
  Json camera = plain("Camera", {component("Camera", Json{{"fieldOfView", 40}, {"nearClipPlane", 0.1}, {"farClipPlane", 50}})});
  camera["tag"] = "MainCamera";
  Json sun = plain("Sun", {component("Light", Json{{"intensity", 0.9}})});
  sun["rotation"] = Json::array({35, -30, 0});
  // The gun shop's canvas has no background picture, so this colour is what shows behind the
  // models; it is the same kNight the other menus use for theirs.
  Json look = plain("Look", {component("RenderSettings", Json{{"backgroundColor", Json::array({kNight.x, kNight.y, kNight.z, 1})},
                                                              {"ambientColor", Json::array({0.5, 0.52, 0.58, 1})}})});
  // Works out to about (-0.43, 0.10, 2.5) metres, shared by guns and vehicles so that both appear
  // in the same spot.
  const Json at = Json::array({kStandAt.x * kMetresPerUnit, kStandAt.y * kMetresPerUnit, kStandDistance});
  // The PanelSwitch lets the tab buttons hide one set of models and show the other along with the
  // canvas panels; a tab that switched only the canvas would leave the wrong models on the stage.
  // The included stands become children of this node, giving paths such as "/Stage/Guns/Gun0".
  Json guns = plain("Guns", {component("PanelSwitch")}, {include("scenes/menus/gun_models.json")});
  guns["position"] = at;
  // The tilt is on this parent while the turning happens on the stands below it, so the model
  // keeps its tilt towards the viewer through the whole turn.
  guns["rotation"] = Json::array({12, 0, 0});
  Json vehicles = plain("Vehicles", {component("PanelSwitch")}, {include("scenes/menus/vehicle_models.json")});
  vehicles["position"] = at;
  vehicles["rotation"] = Json::array({15, 0, 0});
  // Starts hidden like the vehicle panel it belongs to, since the scene opens on the guns.
  vehicles["active"] = false;
  return plain("Stage", {}, {camera, sun, look, guns, vehicles});
}

// Makes one panel per gun, with only the first one showing. The file is included under
// "/Canvas/Shop/Stats", which gives the paths "/Canvas/Shop/Stats/Stats0" and on that the
// controller uses.
Json gunStats(const Catalogue& c) {
  std::vector<Json> stats;
  for (size_t k = 0; k < c.guns.size(); ++k) {
    const Gun& g = c.guns[k];
    // The divisors are floats so that whole numbers don't divide down to 0: 30 rounds give a share
    // of 0.3. A magazine may hold up to 200, hence the cap, and 150 rounds simply fill the bar.
    stats.push_back(node("Stats" + std::to_string(k), fillParent(), {image(kPanel, {}, false)},
                         {label("Heading", at({0.5f, 1.f}, {0, -30}, {320, 40}), "STATS", 24, kGold),
                          statRow("Damage", -80, std::to_string(g.damage), g.damage / 100.f),
                          statRow("Fire rate", -140, std::to_string(g.fireRate) + "/s", g.fireRate / 20.f),
                          statRow("Range", -200, std::to_string(g.range) + " m", g.range / 200.f),
                          statRow("Magazine", -260, std::to_string(g.magazine), g.magazine / 100.f > 1 ? 1.f : g.magazine / 100.f)},
                         k == 0));
  }
  return file(std::move(stats));
}

// The vehicle panel, kept in its own file but bound to the gun shop scene: its paths start at
// "/Canvas/VehiclePanel" and "/Stage", so it works only when included directly under that scene's
// canvas.
Json vehicleShop(const Catalogue& c) {
  const std::string panel = "/Canvas/VehiclePanel";
  auto onShop = [&](const char* op) { return call(panel, "Cycle_Selection", op); };
  std::vector<Json> stats, names;
  // These four lists run in parallel: the same index must mean the same vehicle in each, so an
  // entry is added to all of them in one pass of the loop.
  Json carsModel = Json::array(), prices = Json::array(), statsList = Json::array(), nameList = Json::array();
  for (size_t n = 0; n < c.vehicles.size(); ++n) {
    const Vehicle& v = c.vehicles[n];
    const std::string i = std::to_string(n);
    // A speed of 200 fills 0.8 of the bar and 300 is capped at full. Handling and armour end at 10
    // when read, so their shares need no cap.
    stats.push_back(node("Stats" + i, fillParent(), {image(kPanel, {}, false)},
                         {label("Heading", at({0.5f, 1.f}, {0, -30}, {320, 40}), "STATS", 24, kGold),
                          statRow("Top speed", -80, std::to_string(v.speed) + " km/h", v.speed / 250.f > 1 ? 1.f : v.speed / 250.f),
                          statRow("Handling", -140, std::to_string(v.handling), v.handling / 10.f),
                          statRow("Armour", -200, std::to_string(v.armour), v.armour / 10.f)},
                         n == 0));
    // Each vehicle has a name label of its own, shown and hidden along with its stats, while the
    // gun shop has a single label and gets its names as plain texts.
    names.push_back(label("Name" + i, fillParent(), v.name, 36, kWhite));
    if (n != 0) names.back()["active"] = false;
    carsModel.push_back(pathRef("/Stage/Vehicles/Model" + i));
    prices.push_back(v.price);
    statsList.push_back(pathRef(panel + "/Stats/Stats" + i));
    nameList.push_back(pathRef(panel + "/NamePlate/Name" + i));
  }
  // Added to the panel's root, as the buttons below send their operations to that path. SELECT
  // covers the same ground as BUY and FREE BY VIDEO, so those two start hidden. The two waiting
  // panels take their length from Cycle_Selection's own delays, which keeps the bars in step with
  // the real waits.
  Json shop = component("Cycle_Selection", Json{{"CarsBuy", pathRef(panel + "/BuyButton")},
                                                {"watchVideoToBuy", pathRef(panel + "/WatchVideo")},
                                                {"Cars_Model", carsModel},
                                                {"prices", prices},
                                                {"specification", statsList},
                                                {"gunnames", nameList},
                                                {"Selectbtn", pathRef(panel + "/SelectButton")},
                                                {"LowCashText", pathRef(panel + "/LowCash")},
                                                {"LockImage", pathRef(panel + "/LockImage")},
                                                {"cash", pathRef(panel + "/CoinBar/Balance")},
                                                {"CashRequired", pathRef(panel + "/Price")},
                                                {"loading", pathRef(panel + "/Loading")},
                                                {"loading2", pathRef(panel + "/WaitingForVideo")},
                                                {"ownedBadge", pathRef(panel + "/Owned")}});
  // The back key goes back to the gun shop's tab, as GUN SHOP does.
  Json vehiclePanel = node(
      "VehiclePanel", fillParent(), {component("PanelSwitch"), shop, backKey(panel + "/GunsTab")},
      {label("Title", at({0.5f, 1.f}, {0, -112}, {360, 60}), "VEHICLE SHOP", 40, kGold),
       node("CoinBar", at({1.f, 1.f}, {-170, -50}, {300, 70}), {image(kShade)},
            {node("Icon", at({0.f, 0.5f}, {40, 0}, {52, 52}), {image(kWhite, kCoin, false)}),
             label("Balance", at({0.5f, 0.5f}, {30, 0}, {220, 60}), "$ 0", 34, kWhite)}),
       captionButton("HomeButton", at({0.f, 1.f}, {110, -50}, {180, 70}), "HOME", kGrey, {onShop("back")}, 28),
       captionButton("GunsTab", at({1.f, 1.f}, {-150, -130}, {260, 64}), "GUN SHOP", kBlue,
                     {call(panel, "PanelSwitch", "Hide"), call("/Stage/Vehicles", "PanelSwitch", "Hide"),
                      call("/Canvas/Shop", "PanelSwitch", "Show"), call("/Stage/Guns", "PanelSwitch", "Show")},
                     26),
       node("NamePlate", at({0.5f, 0.5f}, {-170, 190}, {400, 60}), {}, std::move(names)),
       node("Stats", at({0.5f, 0.5f}, {300, 30}, {340, 300}), {}, std::move(stats)),
       node("LockImage", at({0.5f, 0.5f}, {-170, 40}, {120, 120}), {image(kWhite, kLock, false)}, {}, false),
       label("Price", at({0.5f, 0.5f}, {-235, -110}, {170, 50}), "0", 34, kGold),
       ownedBadge("OWNED"),
       captionButton("Previous", at({0.5f, 0.5f}, {-420, 40}, {80, 110}), "<", kGrey, {onShop("PreviousModleBtn")}, 60),
       captionButton("Next", at({0.5f, 0.5f}, {80, 40}, {80, 110}), ">", kGrey, {onShop("NextModleBtn")}, 60),
       captionButton("BuyButton", at({0.5f, 0.f}, {-330, 70}, {200, 76}), "BUY", kAction, {onShop("buy_Cars")}, 30, false),
       captionButton("WatchVideo", at({0.5f, 0.f}, {-110, 70}, {220, 76}), "FREE BY VIDEO", kBlue,
                     {onShop("LoadVideoCycle")}, 24, false),
       captionButton("SelectButton", at({0.5f, 0.f}, {-215, 70}, {300, 76}), "SELECT", kPlay,
                     {onShop("Cars_Selected"), onShop("selectmode")}, 32),
       captionButton("FreeCoins", at({0.5f, 0.f}, {135, 70}, {220, 76}), "+500 COINS", kAction,
                     {onShop("LoadVideoCoins")}, 26),
       captionButton("MapButton", at({0.5f, 0.f}, {370, 70}, {200, 76}), "MISSIONS", kBlue, {onShop("gotomap")}, 28),
       // A notice over the whole shop: what is behind goes dark instead of showing round its edges.
       node("LowCash", fillParent(), {image(kCurtain), backKey(panel + "/LowCash/Box/Ok")},
            {node("Box", at({0.5f, 0.5f}, {0, 0}, {560, 240}), {image(kPanel)},
                  {label("Text", at({0.5f, 1.f}, {0, -70}, {520, 80}), "NOT ENOUGH COINS", 36, kWhite),
                   captionButton("Ok", at({0.5f, 0.f}, {0, 60}, {200, 70}), "OK", kPlay, {onShop("NoThanks")}, 30)})},
            false),
       loadingCurtain("WaitingForVideo", "PLEASE WAIT...", game::Cycle_Selection::kVideoDelay),
       loadingCurtain("Loading", "LOADING...", game::Cycle_Selection::kSceneDelay)},
      false);
  return file({vehiclePanel});
}

// Needs at least one gun, since the name and price labels start out with those of guns[0];
// Catalogue::read makes sure of that.
Json gunShopScene(const Catalogue& c) {
  auto onShop = [&](const char* op) { return call(kGunShop, "KRV_GunSelection", op); };
  // Parallel lists again: model, price, stats panel and name of one gun share an index.
  Json gunList = Json::array(), prices = Json::array(), stats = Json::array(), names = Json::array();
  for (size_t k = 0; k < c.guns.size(); ++k) {
    gunList.push_back(pathRef("/Stage/Guns/Gun" + std::to_string(k)));
    prices.push_back(c.guns[k].price);
    stats.push_back(pathRef("/Canvas/Shop/Stats/Stats" + std::to_string(k)));
    names.push_back(c.guns[k].name);
  }
  // The node's name has to agree with kGunShop, the target of the shop buttons' calls. The loading
  // bar and percent text are handed over here because on this scene the controller moves them
  // itself, with no RPB4 on the panel.
  Json controller = plain(
      "GunSelection",
      {component("KRV_GunSelection", Json{{"totalEarningTxt", pathRef("/Canvas/Shop/CoinBar/Balance")},
                                          {"GunPrice", pathRef("/Canvas/Shop/GunPrice")},
                                          {"GunNameText", pathRef("/Canvas/Shop/GunName")},
                                          {"playButton", pathRef("/Canvas/Shop/PlayButton")},
                                          {"Lock", pathRef("/Canvas/Shop/Lock")},
                                          {"BuyButton", pathRef("/Canvas/Shop/BuyButton")},
                                          {"watchvideobutton", pathRef("/Canvas/Shop/WatchVideo")},
                                          {"LoadingPanel", pathRef("/Canvas/LoadingPanel")},
                                          {"insuficientCash", pathRef("/Canvas/InsufficientCash")},
                                          {"leftButton", pathRef("/Canvas/Shop/Previous")},
                                          {"rightButton", pathRef("/Canvas/Shop/Next")},
                                          {"GunList", gunList},
                                          {"GunsPrice", prices},
                                          {"Specifications", stats},
                                          {"NameofGun", names},
                                          {"loadingslider", pathRef("/Canvas/LoadingPanel/Bar")},
                                          {"loadingtext", pathRef("/Canvas/LoadingPanel/Percent")},
                                          {"Shop", pathRef("/Canvas/Shop")},
                                          {"GunPenal", pathRef("/Canvas/GunPanel")},
                                          {"ownedBadge", pathRef("/Canvas/Shop/Owned")}}),
       component("AudioSource", Json{{"playOnAwake", false}})});

  // The shop opens at the first gun, so Previous is built with the false flag in any case; with a
  // single gun there is nothing to step to either way, and Next gets the same flag.
  const bool single = c.guns.size() == 1;
  // BUY spans -430 to -230 and the coin video -220 to 0, the ground PLAY covers from -365 to -65.
  // Only one of the two sets can be up at a time, so BUY and the video start hidden. The VEHICLES
  // tab switches four things, the canvas panel and the stage models on each side.
  Json shop = node(
      "Shop", fillParent(), {component("PanelSwitch"), backKey("/Canvas/Shop/Back")},
      {label("Title", at({0.5f, 1.f}, {0, -112}, {360, 60}), "GUN SHOP", 40, kGold),
       captionButton("Back", at({0.f, 1.f}, {110, -50}, {180, 70}), "BACK", kGrey, {onShop("Back")}, 28),
       captionButton("VehiclesTab", at({1.f, 1.f}, {-150, -130}, {260, 64}), "VEHICLES", kBlue,
                     {call("/Canvas/Shop", "PanelSwitch", "Hide"), call("/Stage/Guns", "PanelSwitch", "Hide"),
                      call("/Canvas/VehiclePanel", "PanelSwitch", "Show"), call("/Stage/Vehicles", "PanelSwitch", "Show")},
                     26),
       node("CoinBar", at({1.f, 1.f}, {-170, -50}, {300, 70}), {image(kShade)},
            {node("Icon", at({0.f, 0.5f}, {40, 0}, {52, 52}), {image(kWhite, kCoin, false)}),
             label("Balance", at({0.5f, 0.5f}, {30, 0}, {220, 60}), "$ 0", 34, kWhite)}),
       label("GunName", at({0.5f, 0.5f}, {-170, 190}, {400, 60}), c.guns[0].name, 36, kWhite),
       label("GunPrice", at({0.5f, 0.5f}, {-235, -110}, {170, 50}), "$" + std::to_string(c.guns[0].price), 34, kGold),
       ownedBadge("OWNED"),
       node("Stats", at({0.5f, 0.5f}, {300, 30}, {340, 300}), {}, {include("scenes/menus/gun_stats.json")}),
       node("Lock", at({0.5f, 0.5f}, {-170, 40}, {120, 120}), {image(kWhite, kLock, false)}, {}, false),
       node("Previous", at({0.5f, 0.5f}, {-420, 40}, {80, 110}), {image(kGrey), button({onShop("PreviousVehicle")}, false)},
            {label("Caption", fillParent(6), "<", 60, kWhite)}),
       node("Next", at({0.5f, 0.5f}, {80, 40}, {80, 110}), {image(kGrey), button({onShop("NextVehicle")}, !single)},
            {label("Caption", fillParent(6), ">", 60, kWhite)}),
       captionButton("BuyButton", at({0.5f, 0.f}, {-330, 70}, {200, 76}), "BUY", kAction, {onShop("ShowDialogs")}, 30,
                     false),
       // The coin video of the gun panel, offered right beside BUY.
       videoButton("/Canvas/Shop/WatchVideo", at({0.5f, 0.f}, {-110, 70}, {220, 76}), "+500 COINS", "CoinReward", 26,
                   false),
       captionButton("PlayButton", at({0.5f, 0.f}, {-215, 70}, {300, 76}), "PLAY", kPlay, {onShop("Play")}, 34),
       captionButton("MapButton", at({0.5f, 0.f}, {250, 70}, {260, 76}), "MISSIONS", kBlue, {onShop("gotomap")}, 30)});

  // Built hidden and handed to the controller as GunPenal. The back key presses OK, so leaving by
  // key takes the same path as by touch, and the video button's path has to follow if this panel
  // is moved or renamed.
  Json gunPanel = node(
      "GunPanel", at({0.5f, 0.5f}, {0, 0}, {620, 340}), {image(kPanel), backKey("/Canvas/GunPanel/Ok")},
      {label("Text", at({0.5f, 1.f}, {0, -70}, {580, 90}), "YOU NEED MORE COINS FOR THIS GUN", 30, kWhite),
       videoButton("/Canvas/GunPanel/VideoCoins", at({0.5f, 0.5f}, {0, 0}, {440, 64}), "WATCH VIDEO: +500 COINS",
                   "CoinReward", 26),
       captionButton("Ok", at({0.5f, 0.f}, {-130, 55}, {220, 76}), "OK", kPlay, {onShop("nobuy")}, 30),
       captionButton("Home", at({0.5f, 0.f}, {130, 55}, {220, 76}), "MAIN MENU", kGrey, {onShop("Bact_To_MainMenu")}, 26)},
      false);

  // Uses curtain and not loadingCurtain, because the controller sets this bar through a Slider
  // instead of filling it over a fixed time. It is not interactable, so the player can't drag the
  // progress.
  Json loading = curtain(
      "LoadingPanel", "LOADING...",
      {node("Bar", at({0.5f, 0.5f}, {0, -40}, {700, 30}),
            {image(kGrey), component("Slider", Json{{"fillRect", pathRef("/Canvas/LoadingPanel/Bar/Fill")}, {"interactable", false}})},
            {node("Fill", fillParent(), {image(kPlay, {}, false)})}),
       label("Percent", at({0.5f, 0.5f}, {0, -100}, {200, 50}), "0%", 30, kWhite)});


  // The stage stands beside the canvas, as its models are seen by the camera and not drawn as
  // canvas children. The vehicle shop comes after the gun shop's panels and before the loading
  // panel, which has to cover both.
  return file({controller, music(), stage(),
               canvas({shop, gunPanel,
                       node("InsufficientCash", at({0.5f, 0.5f}, {0, 0}, {560, 200}), {image(kPanel)},
                            {label("Text", fillParent(20), "NOT ENOUGH COINS", 36, kWhite)}, false),
                       include("scenes/menus/vehicle_shop.json"), loading})});
}

// ---- mode and level selection ----

struct ModeInfo {
  // Used for the mode's button and, with " MISSIONS" added, as the title of its level panel.
  const char* name;
  // Serves both as the key buildMenuScenes files the panel under and as the path the level scene
  // includes, so the two can't drift apart.
  const char* file;
  const char* select;  // level button operation
  const char* video;   // one more level by video (modes 2..4; mode 1 moves videoBtn)
  // Shared by the mode's button and its level tiles, so the player sees which mode the tiles
  // belong to.
  Vec4 color;
};
// The order is fixed: index m becomes panel "Levels" m + 1, button "Mode" m + 1 and operation
// "Envbtn" m + 1. The operation names are matched as text, so their odd capitals must stay as they
// are.
const ModeInfo kModes[4] = {
    {"SQUAD", "scenes/menus/levels_squad.json", "selectlevel", "LOadRewardedLevelsSquad", {0.20f, 0.45f, 0.85f, 1.f}},
    {"ROBBERY", "scenes/menus/levels_robbery.json", "selectlevel1", "LoadRewardedLevelsRobbery", {0.85f, 0.35f, 0.15f, 1.f}},
    {"INVESTIGATION", "scenes/menus/levels_investigation.json", "selectlevel2", "LoadRewardedLevelsInvestigation",
     {0.25f, 0.60f, 0.45f, 1.f}},
    {"MAFIA", "scenes/menus/levels_mafia.json", "selectlevel3", "LoadRewardedLevelsMafia", {0.45f, 0.25f, 0.55f, 1.f}},
};
const std::string kLevelScreen = "/Canvas/LevelScreen";

// Column is i % 5 and row is i / 5: level 0 lands at (-360, 60) and level 7 at (0, -120). A third
// row would be centred at -300 and, with tiles 140 high, reach -370, past the lower edge of the
// screen at -360.
Vec2 levelSpot(int i) { return {-360.f + 180.f * static_cast<float>(i % 5), 60.f - 180.f * static_cast<float>(i / 5)}; }

// Builds the tiles, stars and locks of one mode; `m` runs from 0 to 3. Each level's tile and lock
// share the spot given by levelSpot, so a lock covers its tile exactly.
Json levelPanel(int m) {
  const ModeInfo& info = kModes[m];
  const std::string panel = "Levels" + std::to_string(m + 1);
  std::vector<Json> children{label("Title", at({0.5f, 1.f}, {0, -100}, {700, 70}), std::string(info.name) + " MISSIONS", 44, kGold)};
  for (int i = 0; i < kLevels; ++i) {
    // The stars are built hidden and numbered from 1, unlike the levels and locks, which count
    // from 0.
    std::vector<Json> stars;
    for (int s = 0; s < 3; ++s)
      stars.push_back(node("Star" + std::to_string(s + 1), at({0.5f, 0.5f}, {-38.f + 38.f * s, 0}, {34, 34}),
                           {image(kWhite, kStar, false)}, {}, false));
    // The press passes the level's index from 0, while the label shows it from 1: the tile marked
    // 8 sends 7.
    Json b = node("Level" + std::to_string(i), at({0.5f, 0.5f}, levelSpot(i), {150, 140}),
                  {image(info.color), button({call(kLevelScreen, "KR_LevelSelection", info.select, i)}, false),
                   component("Animation", Json{{"mode", 1}})},
                  {label("Label", at({0.5f, 0.5f}, {0, 18}, {140, 70}), std::to_string(i + 1), 48, kWhite),
                   node("Stars", at({0.5f, 0.f}, {0, 24}, {130, 40}), {}, std::move(stars))});
    // Counts as box, picture, button, Animation, so the Animation is at 3. A component put in
    // before it in the list above shifts the number.
    b["components"][3]["enabled"] = false;  // the set-up highlights the highest unlocked level
    children.push_back(std::move(b));
  }
  // Locks after the buttons: drawn over them and taking their taps. The shade dims the number,
  // which stays readable, and the padlock sits in the tile's corner beside it.
  for (int i = 0; i < kLevels; ++i)
    children.push_back(node("Lock" + std::to_string(i), at({0.5f, 0.5f}, levelSpot(i), {150, 140}), {image(kLockShade)},
                            {node("Icon", at({0.5f, 0.5f}, {54, 46}, {30, 30}), {image(kWhite, kLock, false)})}));
  // Mode 1 has one small button that travels to the lock it can open, and the controller knows it
  // by the path "Levels1/VideoBtn". The other modes get a fixed button at the bottom of the panel.
  if (m == 0) {
    // The level screen moves it onto a lock and zeroes its position: these anchors put it along
    // the tile's foot.
    Json video = node("VideoBtn", at({0.5f, 0.f}, {0, 0}, {140, 44}), {image(kPlay), button({call(kLevelScreen, "KR_LevelSelection", info.video)})},
                      {label("Caption", fillParent(4), "UNLOCK", 22, kWhite)}, false);
    // Index 0 is the component made from the box. With pivot and anchor both at the middle of the
    // lower edge, a position of zero rests the button's lower edge on the tile's; a centred pivot
    // would hang half of it below.
    video["components"][0]["fields"]["pivot"] = Json::array({0.5, 0.0});
    children.push_back(std::move(video));
  } else {
    children.push_back(captionButton("UnlockVideo", at({0.5f, 0.f}, {0, 60}, {420, 70}), "NEXT LEVEL BY VIDEO", kPlay,
                                     {call(kLevelScreen, "KR_LevelSelection", info.video)}, 26));
  }
  // Hidden at first: the mode controller holds the four panels in its `levelpannel` list and shows
  // the one chosen.
  return file({node(panel, fillParent(), {}, std::move(children), false)});
}

// Puts mode choice and level choice in one scene: vornENV on a node of its own runs the modes,
// KR_LevelSelection on the level screen runs the levels, and their buttons reach them through the
// two lambdas below.
Json levelSelectionScene() {
  const std::string modeCtl = "/ModeController";
  auto onModes = [&](const std::string& op) { return call(modeCtl, "vornENV", op); };
  auto onLevels = [&](const char* op) { return call(kLevelScreen, "KR_LevelSelection", op); };

  // SHOP and HOME name the scene they load on the loading panel the level buttons share.
  auto sayLoading = [](const char* line) { return say("/Canvas/LevelLoading/Text", line); };
  // In HOME's list the new line for the loading panel comes before the operation that leaves, so
  // the right words are in place when the panel comes up.
  std::vector<Json> modePanel{
      label("Title", at({0.5f, 1.f}, {0, -95}, {600, 70}), "SELECT MODE", 48, kGold),
      label("Alert", at({0.5f, 1.f}, {0, -155}, {900, 50}), "NEW: ROBBERY, INVESTIGATION AND MAFIA MISSIONS", 26, kWhite),
      captionButton("Home", at({0.f, 1.f}, {110, -50}, {180, 70}), "HOME", kGrey,
                    {sayLoading("LOADING GUN SHOP..."), onLevels("Home")}, 28),
      captionButton("MoreGames", at({1.f, 1.f}, {-140, -50}, {240, 70}), "MORE GAMES", kGrey, {onLevels("MoreGameApp")}, 24)};
  // The buttons stand at -345, -115, 115 and 345, each 210 wide with 20 between them. The third
  // gets a smaller size because INVESTIGATION is too long for that width at 32.
  for (int m = 0; m < 4; ++m)
    modePanel.push_back(captionButton("Mode" + std::to_string(m + 1), at({0.5f, 0.5f}, {-345.f + 230.f * m, -40}, {210, 300}),
                                      kModes[m].name, kModes[m].color, {onModes("Envbtn" + std::to_string(m + 1))},
                                      m == 2 ? 20 : 32));
  // Lock overlays lie over modes 2, 3 and 4, drawn after them so they take the taps.
  const char* unlockOps[] = {"ModeUnlockWatchVideo", "Mode2UnlockWatchVideo", "Mode3UnlockWatchVideo"};
  // Lock n covers mode n + 2: n = 0 is placed at -115, right on the second button. The operation
  // names count one lower than the modes, so "ModeUnlockWatchVideo" opens mode 2 and
  // "Mode2UnlockWatchVideo" mode 3.
  for (int n = 0; n < 3; ++n)
    modePanel.push_back(node("Mode" + std::to_string(n + 2) + "Lock", at({0.5f, 0.5f}, {-115.f + 230.f * n, -40}, {210, 300}),
                             {image(kShade)},
                             {node("Icon", at({0.5f, 0.5f}, {0, 85}, {72, 72}), {image(kWhite, kLock, false)}),
                              captionButton("WatchVideo", at({0.5f, 0.f}, {0, 50}, {190, 64}), "UNLOCK BY VIDEO", kPlay,
                                            {onModes(unlockOps[n])}, 20)}));

  std::vector<Json> levelScreen;
  // The included panels go in before the MODES and SHOP buttons, which are thus drawn over
  // whichever panel is showing and stay within reach.
  for (int m = 0; m < 4; ++m) levelScreen.push_back(include(kModes[m].file));
  levelScreen.push_back(captionButton("Modes", at({0.f, 1.f}, {110, -50}, {180, 70}), "MODES", kGrey, {onLevels("Map")}, 28));
  levelScreen.push_back(captionButton("Home", at({1.f, 1.f}, {-110, -50}, {180, 70}), "SHOP", kGrey,
                                      {sayLoading("LOADING GUN SHOP..."), onLevels("Home")}, 28));

  // Gives the ten paths of one kind of node in level order: list("Levels1", "Lock") runs from
  // "/Canvas/LevelScreen/Levels1/Lock0" to Lock9. The position in the list is the level's index,
  // so the names must go on counting from 0.
  auto list = [](const std::string& panel, const char* item) {
    Json l = Json::array();
    for (int i = 0; i < kLevels; ++i) l.push_back(pathRef(kLevelScreen + "/" + panel + "/" + item + std::to_string(i)));
    return l;
  };
  // Goes on the LevelScreen node, where the level buttons aim their calls. The first mode's fields
  // are called levels and locks, the others level2 to level4 and lock2 to lock4.
  Json levelsCtl = component("KR_LevelSelection", Json{{"levels", list("Levels1", "Level")},
                                                        {"level2", list("Levels2", "Level")},
                                                        {"level3", list("Levels3", "Level")},
                                                        {"level4", list("Levels4", "Level")},
                                                        {"locks", list("Levels1", "Lock")},
                                                        {"lock2", list("Levels2", "Lock")},
                                                        {"lock3", list("Levels3", "Lock")},
                                                        {"lock4", list("Levels4", "Lock")},
                                                        {"loadingpannel", pathRef("/Canvas/LevelLoading")},
                                                        {"loadingforads", pathRef("/Canvas/LoadingForAds")},
                                                        {"timePanel", pathRef("/Canvas/TimePanel")},
                                                        {"videoBtn", pathRef(kLevelScreen + "/Levels1/VideoBtn")},
                                                        {"MsgBox", pathRef("/Canvas/MsgBox")},
                                                        {"Description", pathRef("/Canvas/MsgBox/Description")}});

  // The names here mislead: playBtn holds the whole level screen, and mode1unlockvideo to
  // mode3unlockvideo hold the locks of modes 2 to 4, as the first mode has none.
  Json modesCtl = plain(
      "ModeController",
      {component("vornENV", Json{{"showalert", pathRef("/Canvas/ModePanel/Alert")},
                                 {"playBtn", pathRef(kLevelScreen)},
                                 {"modeselect", pathRef("/Canvas/ModePanel")},
                                 {"loadingpnl", pathRef("/Canvas/ModeLoading")},
                                 {"levelpannel", Json::array({pathRef(kLevelScreen + "/Levels1"), pathRef(kLevelScreen + "/Levels2"),
                                                              pathRef(kLevelScreen + "/Levels3"), pathRef(kLevelScreen + "/Levels4")})},
                                 {"mode1unlockvideo", pathRef("/Canvas/ModePanel/Mode2Lock")},
                                 {"mode2unlockvideo", pathRef("/Canvas/ModePanel/Mode3Lock")},
                                 {"mode3unlockvideo", pathRef("/Canvas/ModePanel/Mode4Lock")}})});

  // The scene opens on the mode panel with the level screen hidden. ModeLoading and LevelLoading
  // take their lengths from the pauses of the classes that wait, and only LevelLoading is
  // writable, because SHOP and HOME change its line.
  return file(
      {modesCtl, music(),
       canvas({background(), node("ModePanel", fillParent(), {backKey("/Canvas/ModePanel/Home")}, std::move(modePanel)),
               node("LevelScreen", fillParent(), {levelsCtl, backKey(kLevelScreen + "/Modes")}, std::move(levelScreen), false),
               node("MsgBox", at({0.5f, 0.5f}, {0, 0}, {620, 200}), {image(kPanel)},
                    {label("Description", fillParent(20), "", 32, kWhite)}, false),
               node("TimePanel", at({0.5f, 0.5f}, {0, 0}, {560, 240}), {image(kPanel), backKey("/Canvas/TimePanel/NoThanks")},
                    {captionButton("NoThanks", at({0.5f, 0.f}, {0, 60}, {240, 70}), "NO THANKS", kGrey, {onLevels("NoThanks")}, 26)},
                    false),
               curtain("LoadingForAds", "PLEASE WAIT..."), loadingCurtain("ModeLoading", "LOADING...", game::vornENV::kLoadingPause),
               loadingCurtain("LevelLoading", "LOADING MISSION...", game::KR_LevelSelection::kLoadingPause, true)})});
}

}  // namespace

// Only builds the documents and writes nothing to disk. Each key is the file's path under the
// content directory, and for the partial files it must equal the text given to `include`, or the
// scene that uses it won't find it.
std::map<std::string, Json> buildMenuScenes(const Catalogue& c) {
  std::map<std::string, Json> out;
  out["scenes/KRV_MainMenu.json"] = mainMenuScene();
  out[kSettingsPanelFile] = settingsPanel();
  out["scenes/KRV_GunSelections.json"] = gunShopScene(c);
  out["scenes/menus/gun_models.json"] = gunModels(c);
  out["scenes/menus/vehicle_models.json"] = vehicleModels(c);
  out["scenes/menus/gun_stats.json"] = gunStats(c);
  out["scenes/menus/vehicle_shop.json"] = vehicleShop(c);
  out["scenes/KRV_LevelSelection.json"] = levelSelectionScene();
  // The level panels come from kModes alone and take nothing from the catalogue.
  for (int m = 0; m < 4; ++m) out[kModes[m].file] = levelPanel(m);
  return out;
}

// Draws one picture per catalogue entry besides the three fixed ones. A picture that cannot be
// saved throws, and those after it are then not written.
void writeMenuArt(const Catalogue& c, const std::filesystem::path& contentDir) {
  MenuArt::star().save(contentDir / kStar);
  MenuArt::lock().save(contentDir / kLock);
  MenuArt::coin().save(contentDir / kCoin);
  // The position in this table is the `kind` number MenuArt::gun expects, pistol 0 up to lmg 5, so
  // it must not be sorted or have a word put in the middle.
  const char* gunShapes[] = {"pistol", "shotgun", "smg", "rifle", "sniper", "lmg"};
  for (size_t k = 0; k < c.guns.size(); ++k) {
    // Pistol if no word matches, which cannot happen with a catalogue from Catalogue::read, as it
    // accepts just these six.
    int kind = 0;
    for (int s = 0; s < 6; ++s)
      if (c.guns[k].shape == gunShapes[s]) kind = s;
    MenuArt::gun(kind, c.guns[k].color).save(contentDir / gunPicture(k));
  }
  // Again in the order of MenuArt's kinds: "van" is found at 2 and is drawn as kind 2.
  const char* vehicleShapes[] = {"scooter", "car", "van", "bike"};
  for (size_t n = 0; n < c.vehicles.size(); ++n) {
    // The fallback here is the car, at 1, and not the first entry.
    int kind = 1;
    for (int s = 0; s < 4; ++s)
      if (c.vehicles[n].shape == vehicleShapes[s]) kind = s;
    MenuArt::vehicle(kind, c.vehicles[n].color).save(contentDir / vehiclePicture(n));
  }
}

}  // namespace menuart
