// `krv sim` commands and queries that steer and watch the simulated ad network.
//
//   ads FORMAT fill|nofill      FORMAT: banner, mrec, interstitial, rewarded, appopen
//   ads latency SECONDS         real seconds a load takes to answer
//   ads complete | close | displayfail | click   the full-screen ad now showing
//   ads auto on|off             full-screen ads end by themselves, or wait for the commands above
//
//   ads.showing  ads.banner.visible  ads.mrec.visible  ads.interstitial.ready
//   ads.rewarded.ready  ads.appopen.ready  ads.calls
#include <cmath>
#include <string>

#include "engine/ads/AdNetwork.h"
#include "host/sim/SimCommands.h"

namespace host::sim {

namespace {

using engine::ads::AdFormat;
using engine::ads::AdNetwork;

const char* const kUsage =
    "ads: expected 'ads FORMAT fill|nofill', 'ads latency SECONDS', 'ads complete|close|displayfail|click' "
    "or 'ads auto on|off'";

void adsCommand(SimContext& ctx, const Args& a) {
  AdNetwork& net = ctx.engine.service<AdNetwork>();
  if (a.size() < 2) throw ScriptError(kUsage);
  const std::string& what = a[1];
  auto needArgs = [&](size_t n) {
    if (a.size() != n) throw ScriptError(kUsage);
  };
  if (auto format = engine::ads::parseFormat(what)) {
    needArgs(3);
    if (a[2] == "fill") net.setFill(*format, true);
    else if (a[2] == "nofill") net.setFill(*format, false);
    else throw ScriptError("ads " + what + ": expected fill or nofill, got '" + a[2] + "'");
    return;
  }
  if (what == "latency") {
    needArgs(3);
    double s = parseNumber(a[2], "ads latency");
    if (!(s >= 0) || !std::isfinite(s)) throw ScriptError("ads latency: expected seconds, 0 or more, got '" + a[2] + "'");
    net.setLatency(s);
    return;
  }
  if (what == "auto") {
    needArgs(3);
    if (a[2] == "on") net.setAutoClose(true);
    else if (a[2] == "off") net.setAutoClose(false);
    else throw ScriptError("ads auto: expected on or off, got '" + a[2] + "'");
    return;
  }
  bool acted = false;
  if (what == "complete") acted = (needArgs(2), net.complete());
  else if (what == "close") acted = (needArgs(2), net.close());
  else if (what == "displayfail") acted = (needArgs(2), net.failDisplay());
  else if (what == "click") acted = (needArgs(2), net.click());
  else throw ScriptError(kUsage);
  if (!acted) throw ScriptError("ads " + what + ": no ad is showing");
}

std::optional<engine::Json> adsQuery(SimContext& ctx, std::string_view q) {
  AdNetwork& net = ctx.engine.service<AdNetwork>();
  if (q == "ads.showing") {
    const AdNetwork::ShowingAd* s = net.showing();
    return engine::Json(s ? std::string(engine::ads::formatName(s->format)) : std::string());
  }
  if (q == "ads.calls") {
    engine::Json list = engine::Json::array();
    for (std::string_view c : net.calls()) list.push_back(std::string(c));
    return list;
  }
  if (q == "ads.banner.visible") return engine::Json(net.anyVisible(AdFormat::Banner));
  if (q == "ads.mrec.visible") return engine::Json(net.anyVisible(AdFormat::MRec));
  if (q == "ads.interstitial.ready") return engine::Json(net.anyReady(AdFormat::Interstitial));
  if (q == "ads.rewarded.ready") return engine::Json(net.anyReady(AdFormat::Rewarded));
  if (q == "ads.appopen.ready") return engine::Json(net.anyReady(AdFormat::AppOpen));
  return std::nullopt;
}

CommandRegistrar adsCommandRegistrar("ads", adsCommand);
QueryRegistrar adsQueryRegistrar("ads.", adsQuery);

}  // namespace

}  // namespace host::sim
