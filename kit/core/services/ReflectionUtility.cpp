// The class registry's table: registration order is kept, since the core lists services in it.
#include "kit/core/services/ReflectionUtility.h"

#include <algorithm>

namespace Tamrel::Utility {

// Holds the type records in one mutex-guarded vector, searched linearly by name. Records are
// immutable and shared, so a caller may keep one after it has been replaced or removed here.
std::mutex ReflectionUtility::mutex_;
std::vector<TypePtr> ReflectionUtility::types_;

namespace {
// The result is a view into the caller's text, so it must not outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}
}  // namespace

bool TypeInfo::Implements(std::string_view name) const {
  return std::find(interfaces.begin(), interfaces.end(), name) != interfaces.end();
}

TypePtr ReflectionUtility::Register(TypeInfo info) {
  auto type = std::make_shared<const TypeInfo>(std::move(info));
  const std::lock_guard lock(mutex_);
  // Replacing in place keeps the position of the first registration; erasing and appending would
  // change the order that GetImplementers returns.
  for (auto& existing : types_) {
    if (existing->fullName == type->fullName) {
      existing = type;
      return type;
    }
  }
  types_.push_back(type);
  return type;
}

void ReflectionUtility::Unregister(std::string_view fullName) {
  const std::lock_guard lock(mutex_);
  std::erase_if(types_, [&](const TypePtr& t) { return t->fullName == fullName; });
}

void ReflectionUtility::Clear() {
  const std::lock_guard lock(mutex_);
  types_.clear();
}

TypePtr ReflectionUtility::GetType(std::string_view name) {
  // Cuts at the first comma, so "A.B, Lib" is looked up as "A.B".
  if (const auto comma = name.find(','); comma != std::string_view::npos) name = name.substr(0, comma);
  name = Trim(name);
  if (name.empty()) return nullptr;
  const std::lock_guard lock(mutex_);
  // Full names are tried over the whole table first, so a current name wins even over a former
  // name registered earlier.
  for (const auto& type : types_)
    if (type->fullName == name) return type;
  for (const auto& type : types_)
    for (const auto& former : type->declarations.formerlyKnownAs)
      if (former.PreviousName == name) return type;
  return nullptr;
}

std::unique_ptr<ReflectedObject> ReflectionUtility::CreateInstance(std::string_view name) {
  const auto type = GetType(name);
  if (!type || type->isAbstract || !type->factory) return nullptr;
  // GetType has released the mutex by now, so a constructor may itself use the registry without
  // deadlock.
  return type->factory();
}

std::vector<TypePtr> ReflectionUtility::GetImplementers(std::string_view interfaceName) {
  // Only the listed interfaces are compared, so an interface is not found by its own name unless
  // it lists itself.
  const std::lock_guard lock(mutex_);
  std::vector<TypePtr> found;
  for (const auto& type : types_)
    if (type->Implements(interfaceName)) found.push_back(type);
  return found;
}

std::vector<TypePtr> ReflectionUtility::AllTypes() {
  const std::lock_guard lock(mutex_);
  return types_;
}

}  // namespace Tamrel::Utility
