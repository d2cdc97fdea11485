// Starts a program and prints the milliseconds until it maps its first window on the X display
// of DISPLAY (a bare server: without a window manager the map shows on the root window), the
// number of shared libraries it has loaded by then and how many of those are libvips or
// Folivex's image module (which a start should not load), then ends it.
// Usage: first_window PROGRAM [ARGUMENTS...]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace {

// The shared objects mapped into the process: Qt's plugins count, as they are loaded libraries.
std::set<std::string> loaded_libraries(pid_t process) {
  std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
  std::set<std::string> files;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t path = line.find('/');
    if (path == std::string::npos) continue;
    const std::string file = line.substr(path);
    const std::size_t name = file.rfind('/');
    if (file.find(".so", name) != std::string::npos) files.insert(file);
  }
  return files;
}

std::size_t image_libraries(const std::set<std::string>& files) {
  std::size_t count = 0;
  for (const std::string& file : files) {
    const std::string name = file.substr(file.rfind('/') + 1);
    if (name.starts_with("libvips") || name.starts_with("folivex_images")) ++count;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_request_check(
      connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  for (;;) {
    const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
        xcb_wait_for_event(connection), &std::free);
    if (!event) break;
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
    if (map->override_redirect) continue;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const std::set<std::string> libraries = loaded_libraries(child);
    std::printf("%.1f %zu %zu\n", took.count(), libraries.size(), image_libraries(libraries));
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
    xcb_disconnect(connection);
    return 0;
  }
  kill(child, SIGTERM);
  waitpid(child, &status, 0);
  return 1;
}
