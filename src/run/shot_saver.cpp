#include "run/shot_saver.h"

#include <utility>

namespace folivex {

ShotSaver::~ShotSaver() {
  if (_thread.joinable()) _thread.join();
}

void ShotSaver::start(std::shared_ptr<const Screenshot> shot, std::vector<PageFile> pages) {
  finish();
  _thread = std::thread([this, shot = std::move(shot), pages = std::move(pages)] {
    try {
      for (const PageFile& page : pages) {
        save_page_png(*shot, page.columns, page.path, _screen_dpi);
        if (_page_saved) _page_saved(page.path);
      }
    } catch (...) {
      _failure = std::current_exception();  // read only after join()
    }
  });
}

void ShotSaver::finish() {
  if (!_thread.joinable()) return;
  _thread.join();
  if (_failure) std::rethrow_exception(std::exchange(_failure, nullptr));
}

}  // namespace folivex
