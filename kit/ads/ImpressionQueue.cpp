// Loading and storing the impression upload queue.
#include "kit/ads/ImpressionQueue.h"

#include "engine/log/Debug.h"
#include "engine/store/PrefsStore.h"

namespace Vantorq::HyperCasual::ImpressionQueue {

std::vector<ImpressionRecord> Load() {
  if (!::Engine::PlayerPrefs::HasKey(Key)) return {};
  ImpressionRecord parsed;
  try {
    parsed = ImpressionRecord::parse(::Engine::PlayerPrefs::GetString(Key));
  } catch (const nlohmann::json::exception& error) {
    ::Engine::Debug::LogError(std::string("AdImpressionTracker :: DeserializeImpressions :: Can't Deserialize impression list :: ") +
                              error.what());
    return {};
  }
  if (!parsed.is_array()) return {};
  std::vector<ImpressionRecord> queue;
  for (auto& element : parsed) {
    // Anything but an object is refused by the server for ever and would block the queue.
    if (element.is_object()) queue.push_back(std::move(element));
    else ::Engine::Debug::LogWarning("AdImpressionTracker :: DeserializeImpressions :: dropped an element that is no record");
  }
  return queue;
}

void Store(const std::vector<ImpressionRecord>& queue) {
  if (queue.empty()) {
    ::Engine::PlayerPrefs::DeleteKey(Key);
    return;
  }
  ImpressionRecord array = ImpressionRecord::array();
  for (const auto& record : queue) array.push_back(record);
  ::Engine::PlayerPrefs::SetString(Key, array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string Serialize(const ImpressionRecord& record) {
  return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Vantorq::HyperCasual::ImpressionQueue
