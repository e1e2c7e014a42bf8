// Finding the views' collaborators through the core.
#include "kit/privacy/views/ViewServices.h"

#include "kit/core/services/Core.h"

namespace Tamrel::Privacy {

ViewServices ViewServices::FromCore() {
  ViewServices services;
  services.config = Core::Config();
  services.localization = dynamic_cast<const ILocalizedStrings*>(Core::Localization());
  services.metadata = Core::GetService<Metadata::IApplicationMetadataService>();
  return services;
}

}  // namespace Tamrel::Privacy
