// Building queue answers from the catalog.
#include "QueueAnswer.h"

#include "SafeNames.h"

namespace Backend {
namespace {

using Json = nlohmann::ordered_json;

// Builds the queue answer: for each requested unit, an array of the promoted apps that offer it.
// BuildQueueAnswer selects the apps, Element describes one of them, and Assets picks the creatives
// that suit the unit. Optional values that are absent are written as null, so the members of an
// element are the same for every app.
Json TextOrNull(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

Json ContentUrl(const std::string& baseUrl, const std::optional<std::string>& file) {
  return file ? Json(baseUrl + "/content/" + EncodePath(*file)) : Json(nullptr);
}

Json Assets(const PromotedApp& app, AdUnit unit, const std::string& baseUrl) {
  switch (unit) {
    case AdUnit::Banner:
      return Json{{"standard", ContentUrl(baseUrl, app.standard)}, {"ipad", ContentUrl(baseUrl, app.ipad)}};
    case AdUnit::Video:
      return Json{{"video", ContentUrl(baseUrl, app.video)}};
    // These two units share the html and video pair returned after the switch.
    case AdUnit::Interstitial:
    case AdUnit::Rewarded:
      break;
  }
  return Json{{"html", ContentUrl(baseUrl, app.html)}, {"video", ContentUrl(baseUrl, app.video)}};
}

Json Element(const PromotedApp& app, AdUnit unit, const std::string& baseUrl) {
  // One identifier serves both URLs, in the form that Catalog::FindByTrackingId takes apart.
  const std::string id = Catalog::TrackingId(app, unit);
  Json element;
  element["app_id"] = app.appId;
  element["app_store_product_page_id"] = TextOrNull(app.appStoreProductPageId);
  element["alternative_click_url"] = TextOrNull(app.alternativeClickUrl);
  element["app_name"] = app.appName;
  element["click_url"] = baseUrl + "/click/" + EncodePath(id);
  element["impression_url"] = baseUrl + "/impression/" + EncodePath(id);
  element["app_type"] = app.appType;
  element["assets"] = Assets(app, unit, baseUrl);
  return element;
}

}  // namespace

Json BuildQueueAnswer(const Catalog& catalog, const std::string& appId, const std::vector<AdUnit>& units,
                      const std::string& baseUrl) {
  Json adUnits = Json::object();
  for (const AdUnit unit : units) {
    Json elements = Json::array();
    for (const auto& app : catalog.promoted()) {
      // An app is never offered to itself, even when it is both publisher and promoted.
      if (app.appId != appId && app.Offers(unit)) elements.push_back(Element(app, unit, baseUrl));
    }
    // A unit with no offers keeps its empty array. A unit requested twice still gives one member,
    // as the second list replaces an equal first one.
    adUnits[std::string(AdUnitName(unit))] = std::move(elements);
  }
  return Json{{"app", appId}, {"ad_units", std::move(adUnits)}};
}

}  // namespace Backend
