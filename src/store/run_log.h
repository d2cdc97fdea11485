#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folivex {

// What the last few runs said (their summaries and warnings), in a UTF-8 text file a user can
// open: a program without a console has no other place for it. A run is a heading line that
// starts with "== ", then its lines, each indented by two blanks.
class RunLog {
 public:
  static constexpr std::size_t KEPT_RUNS = 5;

  explicit RunLog(std::filesystem::path file, std::size_t kept_runs = KEPT_RUNS);

  const std::filesystem::path& path() const { return _file; }
  // Adds a run under `heading`; the runs before the last kept ones go. The file is replaced
  // as a whole. Throws FileSystemError.
  void add(const std::string& heading, const std::vector<std::string>& lines) const;

 private:
  std::filesystem::path _file;
  std::size_t _kept_runs;
};

// The text of a run log `log` with the run `run` (a heading and its lines, as RunLog writes
// them) at its end, keeping only the last `kept` runs. Text before the first heading goes.
std::string log_with_run(std::string_view log, std::string_view run, std::size_t kept);

}  // namespace folivex
