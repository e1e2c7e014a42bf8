// A text-keyed map that enumerates in insertion order, for the members of configuration trees.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tamrel {

// Keeps the entries in a vector, in insertion order, and a hash index from each key to its entry's
// position. Lookups go through the index and enumeration walks the vector, so Insert and Erase
// must change both for the positions to stay true.
template <class V>
class OrderedMap {
 public:
  using value_type = std::pair<std::string, V>;

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  // The pointer leads into the vector, so a later Insert or Erase can invalidate it.
  const V* Find(std::string_view key) const {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &items_[found->second].second;
  }
  bool Contains(std::string_view key) const { return index_.find(key) != index_.end(); }

  // False (and nothing changes) when the key is present.
  bool Insert(std::string key, V value) {
    if (Contains(key)) return false;
    // The size before the append is the new entry's position; the key is copied here since the
    // next line moves it.
    index_.emplace(key, items_.size());
    items_.emplace_back(std::move(key), std::move(value));
    return true;
  }
  bool Erase(std::string_view key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return false;
    const std::size_t position = found->second;
    index_.erase(found);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    // Entries behind the gap moved down by one: erasing b from a, b, c takes c from slot 2 to 1.
    for (auto& [name, slot] : index_) {
      if (slot > position) --slot;
    }
    return true;
  }
  void Clear() {
    items_.clear();
    index_.clear();
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  std::vector<value_type> items_;
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

}  // namespace Tamrel
