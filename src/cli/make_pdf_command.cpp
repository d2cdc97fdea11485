#include "cli/make_pdf_command.h"

#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <map>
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
#include "run/capture_service.h"

namespace folivex {

namespace fs = std::filesystem;

namespace {

constexpr const char* PAGE_PREFIX = "cap_";
constexpr const char* PAGE_SUFFIX = ".png";

// The page number of a name "cap_<at least four digits>.png", or 0.
std::size_t page_number(const std::string& name) {
  const std::string_view prefix = PAGE_PREFIX, suffix = PAGE_SUFFIX;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return 0;
  const std::string_view digits(name.data() + prefix.size(),
                                name.size() - prefix.size() - suffix.size());
  if (digits.size() < 4 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() && end == digits.data() + digits.size() ? number : 0;
}

std::string page_name(std::size_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return PAGE_PREFIX + digits + PAGE_SUFFIX;
}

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

std::vector<fs::path> capture_pages(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) {
    throw FileSystemError("フォルダを開けません: " + path_to_utf8(folder) + ": " + error.message());
  }
  std::map<std::size_t, fs::path> pages;
  for (const fs::directory_entry& entry : entries) {
    const std::size_t number = page_number(path_to_utf8(entry.path().filename()));
    if (number > 0) pages.emplace(number, entry.path());
  }
  if (pages.empty()) {
    throw InvalidValueError("ページ画像 (" + page_name(1) +
                            " …) がありません: " + path_to_utf8(folder));
  }
  std::vector<fs::path> files;
  for (const auto& [number, path] : pages) {
    if (number != files.size() + 1) {
      throw InvalidValueError(page_name(files.size() + 1) + " がありません（ページ番号が " +
                              page_name(number) + " まで飛んでいます）: " + path_to_utf8(folder));
    }
    files.push_back(path);
  }
  return files;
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
