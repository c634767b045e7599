#pragma once

#include <QString>

namespace hxt {

// The folder of the running executable with a trailing "/", or empty when unknown.
QString executable_dir();

}  // namespace hxt
