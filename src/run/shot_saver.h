#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/screenshot.h"
#include "pdf/page_png.h"

namespace folivex {

// One page file of a shot: which columns go to which file.
struct PageFile {
  ColumnRange columns;
  std::filesystem::path path;
};

// Writes the pages of one shot on a thread of its own, so that a run can turn the page and
// wait for the next one meanwhile. One shot at a time: finish() before the next start().
class ShotSaver {
 public:
  using PageSaved = std::function<void(const std::filesystem::path& page)>;

  // Pages show at `screen_dpi` (page_png_dpi reads it back). `page_saved` hears of each page
  // file once it is complete, on the saver's thread.
  explicit ShotSaver(double screen_dpi, PageSaved page_saved = {})
      : _screen_dpi(screen_dpi), _page_saved(std::move(page_saved)) {}
  ShotSaver(const ShotSaver&) = delete;
  ShotSaver& operator=(const ShotSaver&) = delete;
  // Waits for the shot being written; its failure, if any, is dropped (a run only gets here
  // through another failure, which is the one it reports).
  ~ShotSaver();

  // Starts writing the pages in order; the first failure stops the rest.
  void start(std::shared_ptr<const Screenshot> shot, std::vector<PageFile> pages);
  // Returns once every page started last is complete on disk, or rethrows the failure that
  // stopped it. Does nothing when no shot is being written.
  void finish();

 private:
  double _screen_dpi;
  PageSaved _page_saved;
  std::thread _thread;
  std::exception_ptr _failure;
};

}  // namespace folivex
