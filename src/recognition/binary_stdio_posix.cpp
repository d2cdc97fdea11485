#include "recognition/binary_stdio.h"

namespace folivex {

void use_binary_stdio() {}

}  // namespace folivex
