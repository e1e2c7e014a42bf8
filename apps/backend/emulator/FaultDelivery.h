// Carrying out an injected fault on one answer: the delay, the status in place of the real
// answer, and a body cut short by a stall or a dropped connection.
#pragma once

#include <chrono>
#include <functional>

#include "FaultSet.h"
#include "StopSignal.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace Backend {

// A stall ends when the server stops, or after this long (the client is taken to have gone).
inline constexpr std::chrono::seconds MaxStall{60};

// Answers through `answer` unless a fault picks this request; /faults itself is never faulted,
// so that a fault set can always be cleared.
void AnswerWithFaults(FaultSet& faults, const StopSignal& stopping, const httplib::Request& request,
                      httplib::Response& response, const std::function<void()>& answer);

}  // namespace Backend
