// Routes the kit calls: /api/queue, /api/event, /send-data/... and /remote-config/<app id>.
#include <variant>

#include "JsonBody.h"
#include "QueueAnswer.h"
#include "Reply.h"
#include "Routes.h"
#include "SafeNames.h"
#include "Validators.h"

namespace Backend {
namespace {

using Json = nlohmann::ordered_json;

// Answers the kit's requests and records them for later inspection, with RecordingOf copying the
// common parts of a request. What gets recorded differs by route: Queue keeps every request with
// the status it got, Event and Impression keep only bodies that pass validation, and RemoteConfig
// keeps none. The order of reply and record also matters, since Impression must know that storing
// worked before it answers ok.
Recording RecordingOf(const httplib::Request& request, int status) {
  Recording recording;
  recording.route = request.path;
  recording.status = status;
  recording.body = request.body;
  if (request.has_header("User-Agent")) recording.userAgent = request.get_header_value("User-Agent");
  return recording;
}

void Queue(Services& services, const httplib::Request& request, httplib::Response& response) {
  const auto body = ParseJsonBody(request.body);
  if (!body) {
    ReplyError(response, 400, "the body is not JSON");
  } else {
    auto validated = ValidateQueuePayload(*body);
    if (const auto* error = std::get_if<std::string>(&validated)) {
      ReplyError(response, 400, *error);
    } else {
      // A reference into validated, which has to stay alive until the answer is built.
      const auto& queue = std::get<QueueRequest>(validated);
      if (!services.catalog.IsPublisherApp(queue.appId)) {
        // A well-formed request from an app outside the catalog's publisher list gets an empty
        // 204, not an error.
        response.status = 204;
      } else {
        const std::string base = RequestBaseUrl(request, services.baseUrl());
        ReplyJson(response, 200, BuildQueueAnswer(services.catalog, queue.appId, queue.units, base));
      }
    }
  }
  // Runs after every branch, refusals included, and reads the status that the reply has set by
  // then.
  services.store.Record(Table::Queue, RecordingOf(request, response.status));
}

void Event(Services& services, const httplib::Request& request, httplib::Response& response) {
  const auto body = ParseJsonBody(request.body);
  const auto error = body ? ValidateEventPayload(*body) : std::optional<std::string>("the body is not JSON");
  if (error) return ReplyError(response, 400, *error);
  ReplyJson(response, 200, Json{{"status", "ok"}});
  services.store.Record(Table::Events, RecordingOf(request, 200));
}

void Impression(Services& services, const httplib::Request& request, httplib::Response& response) {
  const auto body = ParseJsonBody(request.body);
  const auto error = body ? ValidateImpressionRecord(*body) : std::optional<std::string>("the body is not JSON");
  // Errors here have the form {"status", "message"}, unlike the {"error"} object that ErrorJson
  // builds.
  if (error) return ReplyJson(response, 400, Json{{"status", "error"}, {"message", *error}});
  Recording recording = RecordingOf(request, 200);
  // The key is computed from the parsed body, so this has to follow validation.
  recording.dedupKey = ImpressionKey(*body);
  if (!services.store.Record(Table::Impressions, recording)) {
    // Answering ok would make the kit drop a record that was never kept.
    return ReplyJson(response, 503, Json{{"status", "error"}, {"message", "the record could not be stored"}});
  }
  ReplyJson(response, 200, Json{{"status", "ok"}});
}

void RemoteConfig(Services& services, const httplib::Request& request, httplib::Response& response, std::string_view appId) {
  // The target is the raw request text, before percent-decoding and with the query, so an escape
  // anywhere in it leads to the 404 below.
  const bool plainTarget = request.target.find('%') == std::string::npos;
  const Json* map = plainTarget && IsValidAppId(appId) ? services.remoteConfig.Find(std::string(appId)) : nullptr;
  if (!map) return ReplyError(response, 404, "no remote parameters for this app id");
  ReplyJson(response, 200, *map);
}

}  // namespace

void AddKitRoutes(Router& router, Services& services) {
  router.Exact("POST", "/api/queue", [&services](const auto& request, auto& response, auto) { Queue(services, request, response); });
  router.Exact("POST", "/api/event", [&services](const auto& request, auto& response, auto) { Event(services, request, response); });
  // Both paths share one handler; the recorded route still tells them apart.
  for (const char* path : {"/send-data/ironsource/v1", "/send-data/v1"}) {
    router.Exact("POST", path, [&services](const auto& request, auto& response, auto) { Impression(services, request, response); });
  }
  router.Prefix("GET", "/remote-config/", [&services](const auto& request, auto& response, std::string_view appId) {
    RemoteConfig(services, request, response, appId);
  });
}

}  // namespace Backend
