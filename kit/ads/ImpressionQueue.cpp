// Loading and storing the impression upload queue, and setting aside stored text it cannot read.
#include "kit/ads/ImpressionQueue.h"

#include <stdexcept>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/log/Milestones.h"
#include "engine/store/PrefsStore.h"

namespace Vantorq::HyperCasual::ImpressionQueue {
namespace {

using Event = ImpressionRecord::parse_event_t;

// Deeper text is taken as damaged: copying or writing it again would recurse without bound.
constexpr int MaxDepth = 64;

struct TooDeep : std::runtime_error {
  TooDeep() : std::runtime_error("nested deeper than " + std::to_string(MaxDepth) + " levels") {}
};

std::string Dump(const ImpressionRecord& json) { return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// The first of Key, Key_2, Key_3, ... that holds nothing.
std::string FreeSetAsideKey() {
  std::string key(SetAsideKey);
  for (int n = 2; ::Engine::PlayerPrefs::HasKey(key); ++n) key = std::string(SetAsideKey) + "_" + std::to_string(n);
  return key;
}

}  // namespace

Reading Read(std::string_view text) {
  Reading reading;
  bool list = false;
  bool first = true;
  ImpressionRecord rejected = ImpressionRecord::array();
  // The parser hands over each element of the top-level list as it completes, so the records
  // before a damaged or missing end are kept even when the whole text does not parse.
  const auto collect = [&](int depth, Event event, ImpressionRecord& parsed) {
    if (depth > MaxDepth) throw TooDeep();
    if (first) {
      list = depth == 0 && event == Event::array_start;
      first = false;
    }
    if (!list || depth != 1) return true;
    if (event == Event::object_end) reading.records.push_back(std::move(parsed));
    else if (event == Event::value || event == Event::array_end) rejected.push_back(parsed);
    return true;
  };
  try {
    [[maybe_unused]] const ImpressionRecord whole = ImpressionRecord::parse(text, collect);  // its records were moved out
  } catch (const std::exception& error) {  // the parser's errors and TooDeep
    reading.notJson = true;
    reading.problem = error.what();
    if (!text.empty()) reading.unreadable = std::string(text);
    return reading;
  }
  if (!list) {
    reading.records.clear();
    reading.problem = "the stored impression list is not a list";
    reading.unreadable = std::string(text);
  } else if (!rejected.empty()) {
    // Anything but an object is refused by the server for ever and would block the queue.
    reading.problem = std::to_string(rejected.size()) + (rejected.size() == 1 ? " element is" : " elements are") + " not a record";
    reading.unreadable = Dump(rejected);
  }
  return reading;
}

std::vector<ImpressionRecord> Load() {
  if (!::Engine::PlayerPrefs::HasKey(Key)) return {};
  Reading reading = Read(::Engine::PlayerPrefs::GetString(Key));
  if (reading.notJson) {
    ::Engine::Debug::LogError("AdImpressionTracker :: DeserializeImpressions :: Can't Deserialize impression list :: " + reading.problem);
  } else if (reading.unreadable) {
    ::Engine::Debug::LogWarning("AdImpressionTracker :: DeserializeImpressions :: " + reading.problem + "; set aside");
  } else {
    return std::move(reading.records);
  }
  std::string where = "nowhere (it was empty)";
  if (reading.unreadable) {
    where = FreeSetAsideKey();
    ::Engine::PlayerPrefs::SetString(where, *reading.unreadable);
  }
  Store(reading.records);
  ::Engine::PlayerPrefs::Save();
  ::Engine::Milestones::Write("impression", "stored queue partly unreadable: " + std::to_string(reading.records.size()) +
                                                " records kept, the rest set aside under " + where);
  return std::move(reading.records);
}

void Store(const std::vector<ImpressionRecord>& queue) {
  if (queue.empty()) {
    ::Engine::PlayerPrefs::DeleteKey(Key);
    return;
  }
  // Joined by hand: the same text as dumping an array, without copying every record into one.
  std::string text = "[";
  for (const auto& record : queue) {
    if (text.size() > 1) text += ',';
    text += Dump(record);
  }
  text += ']';
  ::Engine::PlayerPrefs::SetString(Key, text);
}

std::string Serialize(const ImpressionRecord& record) { return Dump(record); }

}  // namespace Vantorq::HyperCasual::ImpressionQueue
