// Routes for the developer and the tests: /inspect/<table>, /faults and the index page.
#include <variant>

#include "IndexPage.h"
#include "Inspection.h"
#include "JsonBody.h"
#include "Reply.h"
#include "Routes.h"

namespace Backend {
namespace {

using Json = nlohmann::ordered_json;

// Wires the inspection, fault and index routes to the shared Services object. The handlers hold
// references to it, and the index handler one to the router too, so both must outlive the
// registered routes. PostFaults parses the whole body before it touches the live set: one bad
// fault gives a 400 and leaves the earlier faults in force.
void PostFaults(Services& services, const httplib::Request& request, httplib::Response& response) {
  const auto body = ParseJsonBody(request.body);
  if (!body) return ReplyError(response, 400, "the body is not JSON");
  auto parsed = ParseFaults(*body);
  if (const auto* error = std::get_if<std::string>(&parsed)) return ReplyError(response, 400, *error);
  services.faults.Replace(std::get<std::vector<Fault>>(std::move(parsed)));
  ReplyJson(response, 200, services.faults.Describe());
}

}  // namespace

void AddAdminRoutes(Router& router, Services& services) {
  for (const Table table : {Table::Impressions, Table::Events, Table::Clicks, Table::Queue}) {
    const std::string path = "/inspect/" + std::string(TableName(table));
    // The table is captured by value because the loop variable is gone by the time a request
    // arrives.
    router.Exact("GET", path, [&services, table](const auto&, auto& response, auto) {
      ReplyJson(response, 200, RowsToJson(table, services.store.List(table)));
    });
    router.Exact("DELETE", path, [&services, table](const auto&, auto& response, auto) {
      services.store.Clear(table);
      ReplyJson(response, 200, Json{{"status", "ok"}});
    });
  }
  router.Exact("GET", "/faults", [&services](const auto&, auto& response, auto) { ReplyJson(response, 200, services.faults.Describe()); });
  router.Exact("POST", "/faults", [&services](const auto& request, auto& response, auto) { PostFaults(services, request, response); });
  router.Exact("DELETE", "/faults", [&services](const auto&, auto& response, auto) {
    services.faults.Clear();
    ReplyJson(response, 200, Json{{"status", "ok"}});
  });
  // Describe() runs on each request rather than here, so the page also lists routes registered
  // after this one.
  router.Exact("GET", "/", [&services, &router](const auto&, auto& response, auto) {
    response.set_content(RenderIndexPage(router.Describe(), services.store), "text/html; charset=utf-8");
  });
}

}  // namespace Backend
