// Routes that ads load and report to: /content/..., /click/<id>, /impression/<id>, /probe.
#include "JsonBody.h"
#include "Reply.h"
#include "Routes.h"

namespace Backend {
namespace {

// Ends in "id=" because Click appends the promoted app's package name directly to it, and the
// joined text becomes the redirect target.
constexpr const char* StorePage = "https://play.google.com/store/apps/details?id=";

// Builds the row that clicks and impressions share. The status comes in as a plain value, so the
// response must be filled in before this is called.
Recording TrackingRecording(const httplib::Request& request, std::string_view id, int status) {
  Recording recording;
  recording.route = request.path;
  recording.status = status;
  recording.body = request.body;
  recording.query = RawQuery(request);
  // Without the header, userAgent keeps its default value.
  if (request.has_header("User-Agent")) recording.userAgent = request.get_header_value("User-Agent");
  recording.targetId = std::string(id);
  return recording;
}

// An unknown id gets a 404 rather than a redirect, but the attempt is recorded all the same.
void Click(Services& services, const httplib::Request& request, httplib::Response& response, std::string_view id) {
  const PromotedApp* app = services.catalog.FindByTrackingId(id);
  if (!app) {
    ReplyError(response, 404, "no such promoted app or ad unit");
  } else {
    response.status = 302;
    response.set_header("Location", StorePage + app->package);
  }
  // Comes after both branches, because the row stores the status that the chosen branch left in
  // the response.
  services.store.Record(Table::Clicks, TrackingRecording(request, id, response.status));
}

// Differs from Click in answering with a small JSON object instead of a redirect, and in recording
// to Events instead of Clicks.
void ImpressionPixel(Services& services, const httplib::Request& request, httplib::Response& response, std::string_view id) {
  if (!services.catalog.FindByTrackingId(id)) {
    ReplyError(response, 404, "no such promoted app or ad unit");
  } else {
    ReplyJson(response, 200, nlohmann::ordered_json{{"status", "ok"}});
  }
  services.store.Record(Table::Events, TrackingRecording(request, id, response.status));
}

}  // namespace

// The handlers capture services by reference, so it must outlive the router's use of them.
void AddTrackingRoutes(Router& router, Services& services) {
  router.Prefix("GET", "/content/", [&services](const auto& request, auto& response, std::string_view rest) {
    services.content.Serve(request, rest, response);
  });
  router.Prefix("GET", "/click/", [&services](const auto& request, auto& response, std::string_view id) {
    Click(services, request, response, id);
  });
  router.Prefix("GET", "/impression/", [&services](const auto& request, auto& response, std::string_view id) {
    ImpressionPixel(services, request, response, id);
  });
  // Answers with an empty 204 and records nothing.
  router.Exact("GET", "/probe", [](const auto&, auto& response, auto) { response.status = 204; });
}

}  // namespace Backend
