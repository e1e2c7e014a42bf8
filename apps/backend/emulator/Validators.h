// Checks of the three kinds of bodies the kit sends: the queue payload, the display event and
// the impression record. Each names the first member at fault.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "AdUnit.h"

namespace Backend {

struct QueueRequest {
  std::string appId;
  std::vector<AdUnit> units;
};

// A valid queue payload, or the message saying what is wrong with it.
std::variant<QueueRequest, std::string> ValidateQueuePayload(const nlohmann::ordered_json& body);

// Nothing when the event payload is valid, else what is wrong.
std::optional<std::string> ValidateEventPayload(const nlohmann::ordered_json& body);

// Nothing when the impression record is valid, else what is wrong.
std::optional<std::string> ValidateImpressionRecord(const nlohmann::ordered_json& body);

// The record without "request_timestamp", in a canonical form: equal for two uploads of the same
// impression.
std::string ImpressionKey(const nlohmann::ordered_json& record);

}  // namespace Backend
