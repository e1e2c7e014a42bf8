// The class registry, Java objects' method dispatch and the Java-side thread.
#include "android/JavaRuntime.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/log/Debug.h"

namespace Android {

// Keeps the table of Java classes, finds an object's methods by name and runs posted work on a
// single background thread. The registry fills itself with the standard classes on first use, and
// a mutex guards it afterwards. Callers get shared definitions and use them without the lock. The
// thread starts at the first use of JavaThread and takes work from a queue with its own mutex, so
// the two parts share no state.
void RegisterStandardClasses(const std::function<void(JavaClassDefinition)>& add);  // StandardClasses.cpp

JavaValue JavaObject::Invoke(std::string_view method, JavaArgs args) {
  const auto found = methods_.find(method);
  if (found == methods_.end()) {
    throw AndroidJavaException("java.lang.NoSuchMethodError", "no method " + std::string(method) + " in " + className_);
  }
  return found->second(args);
}

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const JavaClassDefinition>, std::less<>> classes;
};

Registry& TheRegistry() {
  static Registry registry;
  static std::once_flag standard;
  // Other threads wait here until the standard classes are in, so the callback needs no lock. It
  // writes to the map directly because Register would enter this call_once again and deadlock.
  std::call_once(standard, [] {
    RegisterStandardClasses([](JavaClassDefinition definition) {
      // The name is taken out first, since the order in which the call's arguments are evaluated
      // is not fixed and the definition is moved in one of them.
      auto name = definition.name;
      registry.classes.insert_or_assign(std::move(name), std::make_shared<const JavaClassDefinition>(std::move(definition)));
    });
  });
  return registry;
}

// One thread that runs posted work in order; joined when the program ends.
class JavaSideThread {
 public:
  JavaSideThread() : thread_([this] { Run(); }) {}
  ~JavaSideThread() {
    {
      // The flag is set under the mutex so that the thread cannot miss it between checking its
      // condition and going to sleep.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  JavaSideThread(const JavaSideThread&) = delete;
  JavaSideThread& operator=(const JavaSideThread&) = delete;

  void Post(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    wake_.notify_one();
  }
  bool IsCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping alone does not end the loop: work already queued still runs before the
      // destructor's join returns.
      if (queue_.empty()) return;  // stopping, and nothing left
      auto work = std::move(queue_.front());
      queue_.pop_front();
      // Work runs unlocked, so it can post more work itself and other threads can post meanwhile.
      lock.unlock();
      try {
        work();
      } catch (const std::exception& error) {
        Engine::Debug::LogException(error);
      }
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  // Declared last because Run starts at once and uses the mutex, queue and flag, which must be
  // constructed by then.
  std::thread thread_;
};

JavaSideThread& TheJavaThread() {
  static JavaSideThread thread;
  return thread;
}

}  // namespace

void JavaClassRegistry::Register(JavaClassDefinition definition) {
  auto& registry = TheRegistry();
  auto shared = std::make_shared<const JavaClassDefinition>(std::move(definition));
  std::lock_guard lock(registry.mutex);
  registry.classes.insert_or_assign(shared->name, std::move(shared));
}

void JavaClassRegistry::Unregister(std::string_view name) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // Erasing by iterator avoids building a std::string just for the key.
  if (const auto found = registry.classes.find(name); found != registry.classes.end()) registry.classes.erase(found);
}

// The returned pointer keeps the definition alive after Unregister or a replacement, so an
// existing AndroidJavaClass goes on using the one it found.
std::shared_ptr<const JavaClassDefinition> JavaClassRegistry::Find(std::string_view name) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.classes.find(name);
  return found == registry.classes.end() ? nullptr : found->second;
}

void JavaThread::Post(std::function<void()> work) { TheJavaThread().Post(std::move(work)); }
bool JavaThread::IsCurrent() { return TheJavaThread().IsCurrent(); }

}  // namespace Android
