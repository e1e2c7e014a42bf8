// Injected faults applied to answers.
#include "FaultDelivery.h"

#include <httplib.h>

#include <algorithm>
#include <memory>

#include "Reply.h"

namespace Backend {
namespace {

// Sends the headers and the first `limit` bytes of the body, then stalls or drops the connection.
void CutBody(httplib::Response& response, std::size_t limit, bool stall, const StopSignal& stopping) {
  if (response.body.size() <= limit) return;  // nothing withheld
  auto body = std::make_shared<std::string>(std::move(response.body));
  response.body.clear();
  const std::string type = response.has_header("Content-Type") ? response.get_header_value("Content-Type") : "application/octet-stream";
  response.headers.erase("Content-Type");
  if (response.status == -1) response.status = 200;
  response.set_content_provider(body->size(), type, [body, limit, stall, &stopping](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    if (offset < limit) {
      const std::size_t count = std::min(limit - offset, length);
      return sink.write(body->data() + offset, count);
    }
    if (stall) stopping.WaitFor(MaxStall);
    return false;  // ends the answer short: the connection is closed
  });
}

}  // namespace

void AnswerWithFaults(FaultSet& faults, const StopSignal& stopping, const httplib::Request& request,
                      httplib::Response& response, const std::function<void()>& answer) {
  const bool faultable = request.path != "/faults";
  const auto fault = faultable ? faults.Decide(request.path) : std::nullopt;
  if (!fault) return answer();
  if (fault->delayMs > 0 && stopping.WaitFor(std::chrono::milliseconds(fault->delayMs))) {
    return ReplyError(response, 503, "the server is stopping");
  }
  if (fault->status) {
    const int status = *fault->status;
    if (status < 200 || status == 204 || status == 304) response.status = status;  // answers without a body
    else ReplyError(response, status, "injected fault");
  } else {
    answer();
  }
  if (fault->stallAfterBytes) CutBody(response, *fault->stallAfterBytes, true, stopping);
  if (fault->dropAfterBytes) CutBody(response, *fault->dropAfterBytes, false, stopping);
}

}  // namespace Backend
