#pragma once

namespace folivex {

// Standard input and output pass bytes unchanged (no line-end translation on Windows).
void use_binary_stdio();

}  // namespace folivex
