// An image module whose entry table is not this program's: of another version when
// ANOTHER_VERSION is 1, else of this version but ending before its first entry. No entry may be
// called.
#include "images/module_abi.h"

namespace {

const FolivexImageModule TABLE =
    ANOTHER_VERSION ? FolivexImageModule{.version = FOLIVEX_IMAGE_MODULE_VERSION + 1,
                                         .table_size = sizeof(FolivexImageModule)}
                    : FolivexImageModule{.version = FOLIVEX_IMAGE_MODULE_VERSION, .table_size = 8};

}  // namespace

const FolivexImageModule* folivex_image_module() {
  return &TABLE;
}
