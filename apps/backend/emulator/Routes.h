// The emulator's routes, grouped by who calls them: the kit (queue, events, impression upload,
// remote parameters), what ads load and report (content, click and impression tracking, probe),
// and the developer (inspection, faults, index page).
#pragma once

#include <functional>
#include <string>

#include "Catalog.h"
#include "FaultSet.h"
#include "RecordingStore.h"
#include "RemoteConfigStore.h"
#include "Router.h"
#include "StaticContent.h"

namespace Backend {

// What the handlers use; owned by the server, which outlives its routes.
struct Services {
  const Catalog& catalog;
  const RemoteConfigStore& remoteConfig;
  const StaticContent& content;
  RecordingStore& store;
  FaultSet& faults;
  std::function<std::string()> baseUrl;  // used when a request's Host header is unusable
};

void AddKitRoutes(Router& router, Services& services);
void AddTrackingRoutes(Router& router, Services& services);
// The index page lists the routes of `router` as they stand when it is asked for.
void AddAdminRoutes(Router& router, Services& services);

}  // namespace Backend
