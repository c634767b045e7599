#include "app/app_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function and must be used outside any namespace.
static void register_hxt8120_resources() {
  Q_INIT_RESOURCE(hxt8120);
}

namespace hxt {

void init_app_resources() {
  static const bool registered = (register_hxt8120_resources(), true);
  (void)registered;
}

}  // namespace hxt
