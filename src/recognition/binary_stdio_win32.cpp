#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "recognition/binary_stdio.h"

namespace folivex {

void use_binary_stdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace folivex
