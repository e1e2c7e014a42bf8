// Makes the cross-promotion service's embedded-square controller hand out EmbeddedSquare
// objects (the controller keeps its queues but makes no ads until this is done).
#pragma once

namespace Tamrel::CrossPromo {

class CrossPromoService;

// Installs the square factory on the service's controller; safe to call again.
void EnableEmbeddedSquares(CrossPromoService& service);

}  // namespace Tamrel::CrossPromo
