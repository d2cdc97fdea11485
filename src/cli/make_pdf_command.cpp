#include "cli/make_pdf_command.h"

#include <QTemporaryDir>

#include <algorithm>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>

#include "core/errors.h"
#include "core/paths.h"
#include "core/replacement_file.h"
#include "images/image_library.h"
#include "pdf/page_png.h"
#include "pdf/pdf_builder.h"
#include "recognition/book_text.h"
#include "recognition/language_data.h"
#include "recognition/worker_pool.h"
#include "run/capture_folder.h"
#include "run/capture_service.h"

namespace folivex {

namespace fs = std::filesystem;

namespace {

// `folder` as the path of the folder itself: a trailing separator (as tab completion gives it)
// or "." would otherwise make the folder its own parent.
fs::path named_folder(const fs::path& folder) {
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error);
  if (error) absolute = folder;
  absolute = absolute.lexically_normal();
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return absolute;
}

// The cover as a run makes it: scaled to the width of the pages, on black to their height.
fs::path prepared_cover(const fs::path& cover, const fs::path& first_page, const fs::path& temp) {
  const ImageSize page = image_file_size(first_page);
  Settings settings;
  settings.cover_enabled = true;
  settings.cover_path = path_to_utf8(cover);
  settings.coords = Rect{0, 0, page.width, page.height};
  return prepare_cover(settings, temp);
}

}  // namespace

MakePdfOptions parse_make_pdf_arguments(const std::vector<std::string>& arguments) {
  MakePdfOptions options;
  bool have_folder = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--ocr" || argument == "--cover" || argument == "--output" ||
        argument == "--title") {
      if (i + 1 == arguments.size()) throw InvalidValueError(argument + " の値がありません");
      const std::string& value = arguments[++i];
      if (argument == "--ocr") {
        if (!is_recognition_language(value)) {
          throw InvalidValueError("--ocr は jpn、jpn_vert、eng のどれかです: " + value);
        }
        options.language = value;
      } else if (argument == "--cover") {
        options.cover = path_from_utf8(value);
      } else if (argument == "--title") {
        options.title = value;
      } else {
        options.output = path_from_utf8(value);
      }
    } else if (argument.starts_with("--") || have_folder) {
      throw InvalidValueError("不明な引数です: " + argument);
    } else {
      options.folder = path_from_utf8(argument);
      have_folder = true;
    }
  }
  if (!have_folder || options.folder.empty()) throw InvalidValueError("フォルダを指定してください");
  return options;
}

MakePdfCommand::MakePdfCommand(DocumentWriter& writer,
                               std::function<WorkerCommand(const std::string& language)> worker,
                               int workers, std::ostream& log, const WallClock& wall_clock)
    : _writer(writer),
      _worker(std::move(worker)),
      _workers(std::max(1, workers)),
      _log(log),
      _wall_clock(wall_clock) {}

MakePdfCommand::Made MakePdfCommand::run(const MakePdfOptions& options) {
  const fs::path folder = named_folder(options.folder);
  const std::vector<fs::path> pages = capture_pages(folder);
  const fs::path output = options.output.value_or(folder.parent_path() / "cap_output.pdf");
  // Pages keep the density of the screen they were taken on; those of one run share it.
  const double dpi = page_png_dpi(pages.front());
  // Checked before any page is read, so that a missing language costs no time.
  std::optional<WorkerCommand> worker;
  if (options.language) {
    worker = _worker(*options.language);
    check_language_data(worker->tessdata, *options.language);
  }
  // What would fail the PDF fails now, not after the whole book has been recognised.
  QTemporaryDir temp;
  std::optional<fs::path> cover;
  if (options.cover) {
    if (!temp.isValid()) throw FileSystemError("一時フォルダを作成できません");
    cover = prepared_cover(*options.cover, pages.front(),
                           path_from_utf8(temp.path().toUtf8().toStdString()));
  } else if (std::error_code error; fs::is_regular_file(folder / "cover.png", error)) {
    cover = folder / "cover.png";
  }
  std::vector<fs::path> inputs = pages;
  if (cover) inputs.insert(inputs.begin(), *cover);
  check_document_inputs(inputs, dpi);
  { const ReplacementFile writable(output, ".pdf"); }

  std::vector<std::optional<PageText>> texts(pages.size());
  std::vector<std::string> failures;
  if (worker) {
    WorkerPool pool(*worker, _workers);
    for (const fs::path& page : pages) pool.submit(RecognitionJob{page, *options.language, dpi});
    pool.wait(nullptr, [this](WorkerPool::Progress progress) {
      _log << "文字認識 " << progress.done << "/" << progress.submitted << std::endl;
    });
    for (std::size_t i = 0; i < pages.size(); ++i) {
      std::optional<RecognitionOutcome> outcome = pool.outcome(pages[i]);
      if (outcome && outcome->text) {
        texts[i] = std::move(outcome->text);
      } else {
        failures.push_back(path_to_utf8(pages[i].filename()) + ": " +
                           (outcome ? outcome->failure : std::string("中止しました")));
      }
    }
  }

  _log << "PDF を作成しています: " << path_to_utf8(output) << std::endl;
  const std::size_t first_page = cover ? 1 : 0;
  const PageTextSource text = [&texts, first_page](std::size_t index) -> std::optional<PageText> {
    if (index < first_page || index - first_page >= texts.size()) return std::nullopt;
    return texts[index - first_page];
  };
  BookTextFile text_file(output, worker ? std::optional(texts) : std::nullopt);
  const std::optional<fs::path> pdf =
      _writer.write(output, pages, cover, nullptr, dpi, worker ? text : PageTextSource{},
                    DocumentInfo{.title = options.title, .created = _wall_clock.now()});
  if (!pdf) throw RunTimeError("中止しました");
  Made made{.pdf = *pdf, .text_failure = text_file.publish(*pdf)};
  for (const std::string& failure : failures) {
    _log << "文字を認識できなかったページ: " << failure << std::endl;
  }
  made.without_text = worker && failures.size() == pages.size();
  return made;
}

int make_pdf_main(const std::vector<std::string>& arguments, const fs::path& program_folder,
                  std::ostream& log) {
  MakePdfOptions options;
  try {
    options = parse_make_pdf_arguments(arguments);
  } catch (const Error& failure) {
    log << "エラー: " << failure.what() << "\n" << MAKE_PDF_USAGE << std::endl;
    return 2;
  }
  try {
    PdfWriter writer;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    MakePdfCommand command(
        writer,
        [&program_folder](const std::string& language) {
          return recognition_worker_command(program_folder, language);
        },
        int(cores), log);
    const MakePdfCommand::Made made = command.run(options);
    log << "作成しました: " << path_to_utf8(made.pdf) << std::endl;
    if (made.text_failure) log << "警告: " << *made.text_failure << std::endl;
    if (made.without_text) {
      log << "エラー: どのページの文字も認識できませんでした" << std::endl;
      return 1;
    }
    return 0;
  } catch (const Error& failure) {
    log << "エラー: " << failure.what() << std::endl;
    return 1;
  }
}

}  // namespace folivex
