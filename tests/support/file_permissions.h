#pragma once

#include <exception>
#include <functional>
#include <thread>

#if defined(__linux__)
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace folivex::test_support {

#if defined(__linux__)
// Runs `check` on a thread of its own that lacks the capabilities with which root passes over
// file permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that a file's permissions bind
// there even when the tests run as root, as in CI. Capabilities belong to the thread; the
// rest of the process keeps them. Rethrows what `check` threw.
inline void with_file_permissions_binding(const std::function<void()>& check) {
  std::exception_ptr failure;
  std::thread thread([&] {
    try {
      __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
      if (syscall(SYS_capget, &header, data) == 0) {
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
          data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        }
        syscall(SYS_capset, &header, data);
      }
      check();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  thread.join();
  if (failure) std::rethrow_exception(failure);
}
#else
// Elsewhere file permissions bind every user the tests run as.
inline void with_file_permissions_binding(const std::function<void()>& check) {
  check();
}
#endif

}  // namespace folivex::test_support
