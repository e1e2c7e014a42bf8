// Loading and checking the catalog of publisher and promoted apps.
#include "Catalog.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "JsonBody.h"
#include "SafeNames.h"
#include "ServerError.h"

namespace Backend {
namespace {

using Json = nlohmann::ordered_json;

// Turns the catalog file into checked publisher ids and promoted apps, or throws ServerError at
// the first bad entry, so that no half-read catalog gets out. Catalog::Load checks the outer
// structure and hands each promoted entry to ReadPromoted, whose Reader puts the file name and
// index in front of errors. Later lookups are linear searches over the two lists. TrackingId joins
// app id and unit name and FindByTrackingId takes the same text apart, so the two must change
// together.
bool IsPackageName(std::string_view name) {
  return IsValidAppId(name) && name.find('-') == std::string_view::npos;
}

// Pulls members out of one JSON object, with where_ opening each error text. Fail never returns,
// so code after a failed check can rely on what was checked.
class Reader {
 public:
  explicit Reader(std::string where) : where_(std::move(where)) {}

  [[noreturn]] void Fail(const std::string& what) const { throw ServerError(where_ + ": " + what); }

  std::string Text(const Json& object, const char* member) const {
    const auto it = object.find(member);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
      Fail(std::string("\"") + member + "\" must be non-empty text");
    }
    return it->get<std::string>();
  }

  // A missing member and an explicit null both give nullopt; an empty string is kept as a value,
  // whereas Text refuses it.
  std::optional<std::string> OptionalText(const Json& object, const char* member) const {
    const auto it = object.find(member);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) Fail(std::string("\"") + member + "\" must be text or null");
    return it->get<std::string>();
  }

  std::optional<std::string> AssetPath(const Json& assets, const char* member) const {
    auto path = OptionalText(assets, member);
    // Only the text of the path is checked; whether the file exists is not looked at here.
    if (path && !IsSafeRelativePath(*path)) Fail(std::string("asset \"") + member + "\" is not a path inside content/: " + *path);
    return path;
  }

 private:
  std::string where_;
};

PromotedApp ReadPromoted(const Json& entry, const std::string& where) {
  const Reader reader(where);
  if (!entry.is_object()) reader.Fail("must be an object");
  PromotedApp app;
  app.appId = reader.Text(entry, "app_id");
  if (!IsValidAppId(app.appId)) reader.Fail("\"app_id\" may hold only letters, digits, '.', '_' and '-'");
  app.package = reader.Text(entry, "package");
  if (!IsPackageName(app.package)) reader.Fail("\"package\" may hold only letters, digits, '.' and '_'");
  app.appName = reader.Text(entry, "app_name");
  app.appType = reader.Text(entry, "app_type");
  app.appStoreProductPageId = reader.OptionalText(entry, "app_store_product_page_id");
  app.alternativeClickUrl = reader.OptionalText(entry, "alternative_click_url");
  const auto units = entry.find("ad_units");
  if (units == entry.end() || !units->is_array()) reader.Fail("\"ad_units\" must be an array");
  for (const auto& unit : *units) {
    // The type test comes first because get<std::string>() on another type throws the JSON
    // library's own exception, which would lose the file name and index.
    const auto parsed = unit.is_string() ? ParseAdUnit(unit.get<std::string>()) : std::nullopt;
    if (!parsed) reader.Fail("\"ad_units\" holds an unknown unit: " + DumpJson(unit));
    app.adUnits.push_back(*parsed);
  }
  const auto assets = entry.find("assets");
  if (assets == entry.end() || !assets->is_object()) reader.Fail("\"assets\" must be an object");
  app.standard = reader.AssetPath(*assets, "standard");
  app.ipad = reader.AssetPath(*assets, "ipad");
  app.video = reader.AssetPath(*assets, "video");
  app.html = reader.AssetPath(*assets, "html");
  return app;
}

}  // namespace

bool PromotedApp::Offers(AdUnit unit) const { return std::find(adUnits.begin(), adUnits.end(), unit) != adUnits.end(); }

Catalog Catalog::Load(const std::filesystem::path& catalogFile) {
  const std::string name = catalogFile.string();
  std::ifstream in(catalogFile, std::ios::binary);
  if (!in) throw ServerError(name + ": cannot be read");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto root = ParseJsonBody(text);
  if (!root || !root->is_object()) throw ServerError(name + ": not a JSON object");

  Catalog catalog;
  const auto apps = root->find("apps");
  if (apps == root->end() || !apps->is_array()) throw ServerError(name + ": \"apps\" must be an array of app ids");
  for (const auto& app : *apps) {
    if (!app.is_string() || !IsValidAppId(app.get<std::string>())) {
      throw ServerError(name + ": \"apps\" holds an invalid app id: " + DumpJson(app));
    }
    catalog.apps_.push_back(app.get<std::string>());
  }
  const auto promoted = root->find("promoted");
  if (promoted == root->end() || !promoted->is_array()) throw ServerError(name + ": \"promoted\" must be an array");
  for (std::size_t i = 0; i < promoted->size(); ++i) {
    PromotedApp app = ReadPromoted((*promoted)[i], name + ": promoted[" + std::to_string(i) + "]");
    // FindByTrackingId returns the first app that fits, so a second one with the same id could be
    // hidden behind it. The index in the message counts from 0.
    const bool duplicate = std::any_of(catalog.promoted_.begin(), catalog.promoted_.end(),
                                       [&](const PromotedApp& other) { return other.appId == app.appId; });
    if (duplicate) throw ServerError(name + ": promoted[" + std::to_string(i) + "]: \"app_id\" appears twice: " + app.appId);
    catalog.promoted_.push_back(std::move(app));
  }
  return catalog;
}

bool Catalog::IsPublisherApp(std::string_view appId) const {
  return std::find(apps_.begin(), apps_.end(), appId) != apps_.end();
}

std::string Catalog::TrackingId(const PromotedApp& app, AdUnit unit) {
  return app.appId + "." + std::string(AdUnitName(unit));
}

// The result points into promoted_, so it is valid only while this catalog stays alive and
// unchanged. A missing dot, an unknown unit, an unknown app and a unit the app does not offer all
// give nullptr.
const PromotedApp* Catalog::FindByTrackingId(std::string_view trackingId) const {
  // The last dot is the separator because app ids may hold dots themselves:
  // "com.example.game.video" splits into "com.example.game" and Video.
  const auto dot = trackingId.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  const auto unit = ParseAdUnit(trackingId.substr(dot + 1));
  if (!unit) return nullptr;
  const std::string_view appId = trackingId.substr(0, dot);
  for (const auto& app : promoted_) {
    if (app.appId == appId && app.Offers(*unit)) return &app;
  }
  return nullptr;
}

}  // namespace Backend
