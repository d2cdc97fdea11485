#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace folivex::test_support {

// The message of the `Exception` that `call` throws; nothing when it returns. Other exceptions
// pass out and fail the test as gtest reports them.
template <class Exception, class Call>
std::optional<std::string> thrown_message(Call&& call) {
  try {
    call();
  } catch (const Exception& failure) {
    return std::string(failure.what());
  }
  return std::nullopt;
}

}  // namespace folivex::test_support

// Expects `statement` to throw `exception` with exactly `message`.
#define EXPECT_THROW_MSG(statement, exception, message)                             \
  EXPECT_EQ(::folivex::test_support::thrown_message<exception>([&] { statement; }), \
            std::optional<std::string>(message))
