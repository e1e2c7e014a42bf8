// Service contracts of the core and the two bases. The core calls only the guarded entry
// points (the ICoreServiceBase operations); a service implements the hooks behind them.
#pragma once

#include <functional>
#include <string>

#include "engine/async/Event.h"
#include "kit/core/services/ReflectionUtility.h"

namespace Tamrel {

class ICoreServiceBase : public virtual Utility::ReflectedObject {
 public:
  virtual bool IsInitialized() const = 0;
  virtual void Initialize() = 0;
  virtual void Deinitialize() = 0;
  // The registered full dotted name of the object's class (used in messages).
  virtual std::string FullTypeName() const = 0;
};

// The mark of every service.
class ICoreService : public virtual ICoreServiceBase {};

class IAsyncCoreService : public virtual ICoreServiceBase {
 public:
  virtual ::Engine::Event<>& WillInitialize() = 0;
  virtual ::Engine::Event<>& InitializationSucceeded() = 0;
  virtual ::Engine::Event<>& InitializationFailed() = 0;
  virtual ::Engine::Event<>& WillDeinitialize() = 0;
  virtual ::Engine::Event<>& Deinitialized() = 0;
};

// Base of synchronous services.
class CoreService : public virtual ICoreService {
 public:
  bool IsInitialized() const final { return isInitialized_; }
  void Initialize() final;
  void Deinitialize() final;

 protected:
  // The service's own start and stop.
  virtual void InitializeService() = 0;
  virtual void DeinitializeService() = 0;
  void SetIsInitialized(bool value) { isInitialized_ = value; }

 private:
  bool isInitialized_ = false;
};

// Base of services that finish starting or stopping later.
class AsyncCoreService : public virtual ICoreService, public virtual IAsyncCoreService {
 public:
  bool IsInitialized() const final { return isInitialized_; }
  void Initialize() final;
  void Deinitialize() final;

  ::Engine::Event<>& WillInitialize() final { return willInitialize_; }
  ::Engine::Event<>& InitializationSucceeded() final { return initializationSucceeded_; }
  ::Engine::Event<>& InitializationFailed() final { return initializationFailed_; }
  ::Engine::Event<>& WillDeinitialize() final { return willDeinitialize_; }
  ::Engine::Event<>& Deinitialized() final { return deinitialized_; }

 protected:
  virtual void Initialize(std::function<void(bool)> callback) = 0;
  virtual void Deinitialize(std::function<void()> callback) = 0;
  void SetIsInitialized(bool value) { isInitialized_ = value; }

 private:
  bool isInitialized_ = false;
  ::Engine::Event<> willInitialize_;
  ::Engine::Event<> initializationSucceeded_;
  ::Engine::Event<> initializationFailed_;
  ::Engine::Event<> willDeinitialize_;
  ::Engine::Event<> deinitialized_;
};

}  // namespace Tamrel
