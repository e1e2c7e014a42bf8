// Standard names of HTTP status codes as the connector's messages print them ("NotFound",
// "ServiceUnavailable"); codes without a name print as their number.
#pragma once

#include <string>

namespace Tamrel::CrossPromo::Quib {

std::string HttpStatusName(long statusCode);

}  // namespace Tamrel::CrossPromo::Quib
