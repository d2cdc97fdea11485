#include "store/config_repository.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "core/errors.h"
#include "core/number_parser.h"
#include "core/paths.h"
#include "support/file_permissions.h"
#include "support/temp_folder.h"

namespace folivex {

// Readable failure output for records.
void PrintTo(const Settings& s, std::ostream* os) {
  const auto text = [&](const std::string& t) { *os << ::testing::PrintToString(t) << ", "; };
  *os << "Settings{";
  for (const std::string* t : {&s.save_dir, &s.key, &s.count, &s.interval}) text(*t);
  *os << s.split << ", ";
  text(s.split_order);
  *os << s.cover_enabled << ", ";
  text(s.cover_path);
  if (s.coords) {
    *os << "(" << s.coords->left << "," << s.coords->top << "," << s.coords->right << ","
        << s.coords->bottom << "), ";
  } else {
    *os << "no coords, ";
  }
  text(s.input_method);
  if (s.click_point) {
    *os << "(" << s.click_point->x << "," << s.click_point->y << "), ";
  } else {
    *os << "no click point, ";
  }
  text(s.window_title);
  *os << ::testing::PrintToString(s.window_executable) << "}";
}

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::TempFolder;
using test_support::write_bytes;

const std::string BOM = "\xEF\xBB\xBF";
const std::string TOO_FEW_FIELDS = "設定CSVの列数が不足しています";
const std::string BAD_COORDS = "設定CSVの座標が不正です";
const std::string BAD_CLICK_POINT = "設定CSVのクリック位置が不正です";

// The first example line of the file format and the record it holds.
const std::string EXAMPLE_LINE =
    "D:\\books,Left,120,1.5,True,右→左,False,,\"100,80,1820,1000\",keyboard,\"1700,540\","
    "\"Viewer - \"\"Book\"\" 1\",C:\\Program Files\\Viewer\\viewer.exe\r\n";
const Settings EXAMPLE{
    .save_dir = "D:\\books",
    .key = "Left",
    .count = "120",
    .interval = "1.5",
    .split = true,
    .split_order = "右→左",
    .cover_enabled = false,
    .cover_path = "",
    .coords = Rect{100, 80, 1820, 1000},
    .input_method = "keyboard",
    .click_point = Point{1700, 540},
    .window_title = "Viewer - \"Book\" 1",
    .window_executable = "C:\\Program Files\\Viewer\\viewer.exe",
};

// A plain 13-field record whose fields the reading cases replace one at a time.
const std::vector<std::string> BASE_FIELDS = {"D:\\out", "Right",  "5",    "0.5", "False",
                                              "左→右",   "False",  "",     "",    "click",
                                              "",        "Viewer", "v.exe"};
const Settings BASE{
    .save_dir = "D:\\out",
    .key = "Right",
    .count = "5",
    .interval = "0.5",
    .split_order = "左→右",
    .window_title = "Viewer",
    .window_executable = "v.exe",
};

std::string joined(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t n = 0; n < fields.size(); ++n) line += (n == 0 ? "" : ",") + fields[n];
  return line;
}

// The base record with some fields (numbered from 1) replaced by raw CSV text.
std::string base_line(const std::map<std::size_t, std::string>& raw, const char* end = "\r\n") {
  std::vector<std::string> fields = BASE_FIELDS;
  for (const auto& [number, text] : raw) fields.at(number - 1) = text;
  return joined(fields) + end;
}

std::string base_line(std::size_t number, const std::string& raw, const char* end = "\r\n") {
  return base_line({{number, raw}}, end);
}

Settings base_with(const std::function<void(Settings&)>& change) {
  Settings s = BASE;
  change(s);
  return s;
}

std::string parser_message(std::string_view piece) {
  try {
    parse_integer(piece);
  } catch (const InvalidValueError& error) {
    return error.what();
  }
  ADD_FAILURE() << "parses: " << piece;
  return "";
}

enum class Kind { invalid_value, text_decoding, file_system };

struct Failure {
  Kind kind;
  std::optional<std::string> message;  // nothing: any message of the kind
};

struct ReadCase {
  std::string name;
  std::string bytes;
  std::variant<Settings, Failure> expected;
};

Failure invalid(std::string message) {
  return {Kind::invalid_value, std::move(message)};
}

const Failure NOT_UTF8{Kind::text_decoding, std::nullopt};

std::vector<ReadCase> reading_cases() {
  const auto coords = [](Rect r) { return base_with([=](Settings& s) { s.coords = r; }); };
  return {
      // How much of the file makes the record.
      {"empty_file", "", invalid(TOO_FEW_FIELDS)},
      {"byte_order_mark_only", BOM, invalid(TOO_FEW_FIELDS)},
      {"empty_first_line_before_a_record", "\r\n" + EXAMPLE_LINE, invalid(TOO_FEW_FIELDS)},
      {"lf_first_line_before_a_record", "\n" + EXAMPLE_LINE, invalid(TOO_FEW_FIELDS)},
      {"seven_fields", "a,b,c,d,e,f,g\r\n", invalid(TOO_FEW_FIELDS)},
      {"eight_fields", "D:\\books,Left,3,2.5,True,左→右,True,C:\\cover.png\r\n",
       Settings{.save_dir = "D:\\books",
                .key = "Left",
                .count = "3",
                .interval = "2.5",
                .split = true,
                .split_order = "左→右",
                .cover_enabled = true,
                .cover_path = "C:\\cover.png"}},
      {"eight_empty_fields", ",,,,,,,",
       Settings{.save_dir = "", .key = "", .count = "", .interval = "", .split_order = ""}},
      {"nine_fields", ",,,,,,,,\"1,2,3,4\"",
       Settings{
           .key = "", .count = "", .interval = "", .split_order = "", .coords = Rect{1, 2, 3, 4}}},
      {"ten_fields_with_empty_tenth", ",,,,,,,,,",
       Settings{.key = "", .count = "", .interval = "", .split_order = "", .input_method = ""}},
      {"twelve_fields", ",,,,,,,,,keyboard,\"7,8\",Title\r\n",
       Settings{.key = "",
                .count = "",
                .interval = "",
                .split_order = "",
                .input_method = "keyboard",
                .click_point = Point{7, 8},
                .window_title = "Title"}},
      {"thirteen_fields", EXAMPLE_LINE, EXAMPLE},
      {"fourteenth_field_and_second_record_ignored",
       EXAMPLE_LINE.substr(0, EXAMPLE_LINE.size() - 2) + ",\"more\",x\r\n" + joined(BASE_FIELDS),
       EXAMPLE},
      {"fourteenth_field_true_waits_for_change",
       EXAMPLE_LINE.substr(0, EXAMPLE_LINE.size() - 2) + ",True\r\n",
       [] {
         Settings s = EXAMPLE;
         s.wait_for_change = true;
         return s;
       }()},
      {"fourteenth_field_lower_case_does_not", base_line(13, "v.exe,true"),
       base_with([](Settings&) {})},
      {"fourteenth_field_with_a_space_does_not", base_line(13, "v.exe, True"),
       base_with([](Settings&) {})},
      {"fourteenth_field_empty_does_not", base_line(13, "v.exe,"), base_with([](Settings&) {})},

      // Field 15, the recognition language: exactly one of the three, else off.
      {"fifteenth_field_language_with_waiting_off", base_line(13, "v.exe,False,jpn"),
       base_with([](Settings& s) { s.recognition_language = "jpn"; })},
      {"fifteenth_field_language_with_waiting_on", base_line(13, "v.exe,True,jpn_vert"),
       base_with([](Settings& s) {
         s.wait_for_change = true;
         s.recognition_language = "jpn_vert";
       })},
      {"sixteenth_field_other_than_true_ignored", base_line(13, "v.exe,False,eng,more\r\nx"),
       base_with([](Settings& s) { s.recognition_language = "eng"; })},
      {"fifteenth_field_unknown_is_off", base_line(13, "v.exe,True,chi_sim"),
       base_with([](Settings& s) { s.wait_for_change = true; })},
      {"fifteenth_field_in_upper_case_is_off", base_line(13, "v.exe,False,JPN"),
       base_with([](Settings&) {})},
      {"fifteenth_field_with_a_space_is_off", base_line(13, "v.exe,False,eng "),
       base_with([](Settings&) {})},
      {"fifteenth_field_empty_is_off", base_line(13, "v.exe,False,"), base_with([](Settings&) {})},

      // Field 16, continuing the newest capture folder: on only as "True".
      {"sixteenth_field_true_continues", base_line(13, "v.exe,False,,True"),
       base_with([](Settings& s) { s.continue_run = true; })},
      {"sixteenth_field_with_every_option", base_line(13, "v.exe,True,jpn,True"),
       base_with([](Settings& s) {
         s.wait_for_change = true;
         s.recognition_language = "jpn";
         s.continue_run = true;
       })},
      {"sixteenth_field_lower_case_does_not", base_line(13, "v.exe,False,,true"),
       base_with([](Settings&) {})},
      {"byte_order_mark_skipped", BOM + EXAMPLE_LINE, EXAMPLE},
      {"second_byte_order_mark_kept", BOM + BOM + joined(BASE_FIELDS),
       base_with([](Settings& s) { s.save_dir = "\uFEFFD:\\out"; })},
      {"record_ends_at_lf", base_line(13, "v.exe", "\nnext,line"), base_with([](Settings&) {})},
      {"record_ends_at_cr", base_line(13, "v.exe", "\rnext,line"), base_with([](Settings&) {})},
      {"record_ends_at_end_of_input", joined(BASE_FIELDS), base_with([](Settings&) {})},

      // Quoting.
      {"quoted_field_with_crlf_comma_and_doubled_quotes", base_line(12, "\"a \"\"b\"\"\r\nc,d\""),
       base_with([](Settings& s) { s.window_title = "a \"b\"\r\nc,d"; })},
      {"text_after_closing_quote_appended", base_line(12, "\"ab\"c\"d"),
       base_with([](Settings& s) { s.window_title = "abc\"d"; })},
      {"input_ending_inside_quotes_ends_the_record", base_line(13, "\"C:\\x,y\r\nz", ""),
       base_with([](Settings& s) { s.window_executable = "C:\\x,y\r\nz"; })},
      {"empty_quoted_field", base_line(12, "\"\""),
       base_with([](Settings& s) { s.window_title = ""; })},
      {"quote_inside_bare_field_is_ordinary", base_line(12, "a\"b\"c"),
       base_with([](Settings& s) { s.window_title = "a\"b\"c"; })},
      {"space_before_quote_makes_a_bare_field", base_line(12, " \"a,b\""),
       base_with([](Settings& s) {
         s.window_title = " \"a";
         s.window_executable = "b\"";
       })},
      {"white_space_kept", base_line(2, " Left\t"),
       base_with([](Settings& s) { s.key = " Left\t"; })},

      // Truth values: only the exact text True sets them.
      {"split_true_in_lower_case", base_line(5, "true"), base_with([](Settings&) {})},
      {"split_one", base_line(5, "1"), base_with([](Settings&) {})},
      {"cover_true_in_upper_case", base_line(7, "TRUE"), base_with([](Settings&) {})},
      {"cover_true_after_a_space", base_line(7, " True"), base_with([](Settings&) {})},
      {"split_and_cover_exactly_True", base_line({{5, "True"}, {7, "True"}}),
       base_with([](Settings& s) { s.split = s.cover_enabled = true; })},

      // Field 9, the rectangle.
      {"coords_with_blanks_after_commas", base_line(9, "\"10, 20, 300, 400\""),
       coords({10, 20, 300, 400})},
      {"coords_negative", base_line(9, "\"-1920,0,-1,1080\""), coords({-1920, 0, -1, 1080})},
      {"coords_full_width_digits", base_line(9, "\"１０,２０,３００,４００\""),
       coords({10, 20, 300, 400})},
      {"coords_ideographic_space_tab_sign_underscore", base_line(9, "\"\u3000+1_0\t,٣,-0,0_1\""),
       coords({10, 3, 0, 1})},
      {"coords_at_the_int_limits", base_line(9, "\"-2147483648,0,2147483647,0\""),
       coords({INT_MIN, 0, INT_MAX, 0})},
      {"coords_beyond_int", base_line(9, "\"2147483648,0,0,0\""),
       Failure{Kind::invalid_value, std::nullopt}},
      {"coords_trailing_comma", base_line(9, "\"10,20,300,400,\""), invalid(parser_message(""))},
      {"coords_three_pieces", base_line(9, "\"10,20,300\""), invalid(BAD_COORDS)},
      {"coords_five_pieces", base_line(9, "\"1,2,3,4,5\""), invalid(BAD_COORDS)},
      {"coords_bad_piece_reported_before_count", base_line(9, "\"1,2,3,x,5\""),
       invalid(parser_message("x"))},
      {"coords_single_space", base_line(9, " "), invalid(parser_message(" "))},
      {"coords_doubled_underscore", base_line(9, "\"1__0,0,1,1\""),
       invalid(parser_message("1__0"))},
      {"coords_decimal_point", base_line(9, "\"1.0,0,1,1\""), invalid(parser_message("1.0"))},

      // Field 11, the click point, and the order of the failures.
      {"click_point", base_line(11, "\"1700, -540\""), base_with([](Settings& s) {
         s.click_point = Point{1700, -540};
       })},
      {"click_point_three_pieces", base_line(11, "\"1,2,3\""), invalid(BAD_CLICK_POINT)},
      {"click_point_one_piece", base_line(11, "5"), invalid(BAD_CLICK_POINT)},
      {"click_point_single_space", base_line(11, " "), invalid(parser_message(" "))},
      {"click_point_bad_piece", base_line(11, "\"a,b\""), invalid(parser_message("a"))},
      {"coords_fail_before_click_point", ",,,,,,,,\"1,2,3\",click,x,,", invalid(BAD_COORDS)},

      // Bytes: the whole file must be strict UTF-8.
      {"japanese_and_four_byte_text", base_line(12, "本を読む 📖"),
       base_with([](Settings& s) { s.window_title = "本を読む 📖"; })},
      {"nul_byte_is_text", base_line(12, std::string("a\0b", 3)),
       base_with([](Settings& s) { s.window_title = std::string("a\0b", 3); })},
      {"invalid_byte", base_line(12, "\xFF"), NOT_UTF8},
      {"overlong_slash", base_line(12, "\xC0\xAF"), NOT_UTF8},
      {"overlong_three_bytes", base_line(12, "\xE0\x80\xAF"), NOT_UTF8},
      {"encoded_surrogate", base_line(12, "\xED\xA0\x80"), NOT_UTF8},
      {"above_u10ffff", base_line(12, "\xF4\x90\x80\x80"), NOT_UTF8},
      {"truncated_at_end_of_file", joined(BASE_FIELDS) + "\xE3\x81", NOT_UTF8},
      {"invalid_in_ignored_second_record", EXAMPLE_LINE + "\x80", NOT_UTF8},
      {"invalid_before_too_few_fields", "\xFF", NOT_UTF8},
  };
}

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class Reading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reading, LoadsTheRecordOrFailsAsExpected) {
  const ReadCase& c = GetParam();
  const TempFolder folder;
  write_bytes(folder / "config.csv", c.bytes);
  const CsvSettingsRepository repository(folder / "config.csv");
  const Settings fallback{.save_dir = "fallback"};

  if (const auto* expected = std::get_if<Settings>(&c.expected)) {
    EXPECT_EQ(repository.load(fallback), *expected);
    return;
  }
  const auto& failure = std::get<Failure>(c.expected);
  try {
    repository.load(fallback);
    FAIL() << "loaded";
  } catch (const InvalidValueError& error) {
    EXPECT_EQ(failure.kind, Kind::invalid_value) << error.what();
    if (failure.message) {
      EXPECT_EQ(error.what(), *failure.message);
    }
  } catch (const TextDecodingError& error) {
    EXPECT_EQ(failure.kind, Kind::text_decoding) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Reading, ::testing::ValuesIn(reading_cases()),
                         [](const auto& test) { return test.param.name; });

TEST(Loading, GivesTheDefaultWhenNoFileExistsAndCreatesNothing) {
  const TempFolder folder;
  const Settings fallback{.save_dir = "C:\\tool\\out", .count = "7"};
  EXPECT_EQ(CsvSettingsRepository(folder / "config.csv").load(fallback), fallback);
  EXPECT_EQ(CsvSettingsRepository(folder / "missing" / "config.csv").load(fallback), fallback);
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(Loading, FailsWithAFileSystemErrorForAFolderAtThePath) {
  const TempFolder folder;
  fs::create_directory(folder / "config.csv");
  EXPECT_THROW(CsvSettingsRepository(folder / "config.csv").load(BASE), FileSystemError);
}

TEST(Loading, RefusesAFileAboveTheSizeLimitWithAFileSystemError) {
  const TempFolder folder;
  const fs::path path = folder / "config.csv";
  const CsvSettingsRepository repository(path);
  std::string bytes = EXAMPLE_LINE;
  bytes.resize(CsvSettingsRepository::MAX_FILE_BYTES, 'x');
  write_bytes(path, bytes);
  EXPECT_EQ(repository.load(BASE), EXAMPLE);
  write_bytes(path, bytes + "x");
  EXPECT_THROW(repository.load(BASE), FileSystemError);
}

TEST(Loading, FailsWithAFileSystemErrorForAnUnreadableFile) {
  const TempFolder folder;
  const fs::path path = folder / "config.csv";
  write_bytes(path, EXAMPLE_LINE);
  fs::permissions(path, fs::perms::none);
  bool binding = false;
  test_support::with_file_permissions_binding([&] {
    binding = !std::ifstream(path).is_open();
    if (binding) {
      EXPECT_THROW(CsvSettingsRepository(path).load(BASE), FileSystemError);
    }
  });
  // Windows has no "no permissions" a file's attributes can give.
  if (!binding) GTEST_SKIP() << "file permissions do not bind here";
}

// Writing.

TEST(Saving, WritesTheExampleLinesByteForByte) {
  const TempFolder folder;
  const CsvSettingsRepository repository(folder / "config.csv");
  repository.save(EXAMPLE);
  EXPECT_EQ(read_bytes(folder / "config.csv"), EXAMPLE_LINE);

  repository.save(Settings{.save_dir = "C:\\tool\\out"});
  EXPECT_EQ(read_bytes(folder / "config.csv"),
            "C:\\tool\\out,Left,1,1.0,False,右→左,False,,,click,,,\r\n");

  // Waiting for changes adds a 14th field, and only then.
  repository.save(Settings{.save_dir = "C:\\tool\\out", .wait_for_change = true});
  EXPECT_EQ(read_bytes(folder / "config.csv"),
            "C:\\tool\\out,Left,1,1.0,False,右→左,False,,,click,,,,True\r\n");
}

// Waiting, recognition and continuing add the 14th to 16th fields only as far as the last one
// that is on: a file written with them off is the one written before they existed.
TEST(Saving, LaterFieldsAreWrittenOnlyUpToTheLastOneOn) {
  const TempFolder folder;
  const CsvSettingsRepository repository(folder / "config.csv");
  const std::string base = "C:\\out,Left,1,1.0,False,右→左,False,,,click,,,";
  const struct {
    bool wait;
    std::string language;
    bool continue_run;
    std::string line;
  } cases[] = {
      {false, "jpn", false, base + ",False,jpn\r\n"},
      {true, "jpn_vert", false, base + ",True,jpn_vert\r\n"},
      {false, "eng", false, base + ",False,eng\r\n"},
      {false, "", false, base + "\r\n"},
      {true, "", false, base + ",True\r\n"},
      // One that would read back as off is written as off.
      {false, "fra", false, base + "\r\n"},
      {false, "", true, base + ",False,,True\r\n"},
      {true, "", true, base + ",True,,True\r\n"},
      {false, "eng", true, base + ",False,eng,True\r\n"},
      {false, "fra", true, base + ",False,,True\r\n"},
  };
  for (const auto& c : cases) {
    repository.save(Settings{.save_dir = "C:\\out",
                             .wait_for_change = c.wait,
                             .recognition_language = c.language,
                             .continue_run = c.continue_run});
    EXPECT_EQ(read_bytes(folder / "config.csv"), c.line) << c.language << c.continue_run;
  }
}

TEST(Saving, CreatesMissingFoldersAndLeavesOnlyTheFile) {
  const TempFolder folder;
  const fs::path config = folder.path() / path_from_utf8("設定/下") / "config.csv";
  CsvSettingsRepository(config).save(EXAMPLE);
  EXPECT_EQ(read_bytes(config), EXAMPLE_LINE);
  EXPECT_EQ(std::distance(fs::directory_iterator(config.parent_path()), fs::directory_iterator()),
            1);
}

TEST(Saving, ReplacesALongerFileWhole) {
  const TempFolder folder;
  write_bytes(folder / "config.csv", EXAMPLE_LINE + EXAMPLE_LINE);
  CsvSettingsRepository(folder / "config.csv").save(Settings{.save_dir = "x"});
  EXPECT_EQ(read_bytes(folder / "config.csv"), "x,Left,1,1.0,False,右→左,False,,,click,,,\r\n");
}

struct RoundTrip {
  std::string name;
  Settings settings;
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
  *os << c.name;
}

class RoundTrips : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTrips, LoadGivesBackWhatWasSaved) {
  const TempFolder folder;
  const CsvSettingsRepository repository(folder / "config.csv");
  repository.save(GetParam().settings);
  EXPECT_EQ(repository.load(BASE), GetParam().settings);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RoundTrips,
    ::testing::Values(
        RoundTrip{"example", EXAMPLE},
        RoundTrip{
            "all_texts_empty",
            Settings{
                .key = "", .count = "", .interval = "", .split_order = "", .input_method = ""}},
        RoundTrip{"commas_quotes_and_line_ends",
                  Settings{.save_dir = "a,b",
                           .key = "\"",
                           .count = "\"\"",
                           .interval = "1\r\n2",
                           .cover_path = "c\rd",
                           .input_method = "e\nf",
                           .window_title = "\"quoted\" title, \r\n \"",
                           .window_executable = ","}},
        RoundTrip{"leading_and_trailing_spaces", Settings{.save_dir = " D:\\out ",
                                                          .key = " Left",
                                                          .count = "\t3 ",
                                                          .window_title = " \"x\" ",
                                                          .window_executable = "  "}},
        RoundTrip{"japanese_and_flags",
                  Settings{.save_dir = "D:\\本\\出力",
                           .split = true,
                           .split_order = "左→右",
                           .cover_enabled = true,
                           .cover_path = "表紙.png",
                           .window_title = "ビューア — 『本』 📖",
                           .window_executable = "C:\\プログラム\\viewer.exe"}},
        RoundTrip{"extreme_coordinates", Settings{.save_dir = "d",
                                                  .coords = Rect{INT_MIN, -1, 0, INT_MAX},
                                                  .click_point = Point{INT_MAX, INT_MIN}}},
        RoundTrip{"waiting_for_changes", Settings{.save_dir = "d", .wait_for_change = true}},
        RoundTrip{"recognition_alone", Settings{.save_dir = "d", .recognition_language = "eng"}},
        RoundTrip{
            "recognition_and_waiting",
            Settings{.save_dir = "d", .wait_for_change = true, .recognition_language = "jpn_vert"}},
        RoundTrip{"continuing_alone", Settings{.save_dir = "d", .continue_run = true}},
        RoundTrip{"continuing_with_every_option", Settings{.save_dir = "d",
                                                           .split = true,
                                                           .cover_enabled = true,
                                                           .cover_path = "c.png",
                                                           .wait_for_change = true,
                                                           .recognition_language = "jpn",
                                                           .continue_run = true}},
        RoundTrip{"leading_feff_in_a_quoted_folder", Settings{.save_dir = "\uFEFF\"x\""}},
        RoundTrip{"second_byte_order_mark_inside_a_text",
                  Settings{.save_dir = "a\uFEFF", .window_title = "\uFEFF"}}),
    [](const auto& test) { return test.param.name; });

// The one record that does not come back: written bare, the folder's leading U+FEFF
// becomes a byte-order mark at the start of the file.
TEST(RoundTrips, ALeadingByteOrderMarkInABareFolderIsLost) {
  const TempFolder folder;
  const CsvSettingsRepository repository(folder / "config.csv");
  repository.save(Settings{.save_dir = "\uFEFFD:\\out"});
  EXPECT_TRUE(read_bytes(folder / "config.csv").starts_with(BOM + "D:\\out,"));
  EXPECT_EQ(repository.load(BASE), Settings{.save_dir = "D:\\out"});
}

// Failed saves: the folder tree is as it was, old file and all, and no temporary file.

using Tree = std::map<std::string, std::string>;

Tree tree_of(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = path_to_utf8(fs::relative(entry.path(), root));
    tree[name] = entry.is_directory() ? "<folder>" : read_bytes(entry.path());
  }
  return tree;
}

struct FailedSave {
  std::string name;
  // Prepares the folder and gives the path to save to.
  std::function<fs::path(const fs::path& root)> arrange;
  Settings settings;
  Kind kind;
};

const std::string OLD_FILE = "old,Left,1,1.0,False,右→左,False,,,click,,,\r\n";

fs::path with_old_file(const fs::path& root) {
  write_bytes(root / "config.csv", OLD_FILE);
  return root / "config.csv";
}

void PrintTo(const FailedSave& c, std::ostream* os) {
  *os << c.name;
}

class FailedSaves : public ::testing::TestWithParam<FailedSave> {};

TEST_P(FailedSaves, LeaveEverythingAsItWas) {
  const FailedSave& c = GetParam();
  const TempFolder folder;
  const fs::path path = c.arrange(folder.path());
  const Tree before = tree_of(folder.path());
  try {
    CsvSettingsRepository(path).save(c.settings);
    ADD_FAILURE() << "saved";
  } catch (const InvalidValueError& error) {
    EXPECT_EQ(c.kind, Kind::invalid_value) << error.what();
  } catch (const FileSystemError& error) {
    EXPECT_EQ(c.kind, Kind::file_system) << error.what();
  }
  EXPECT_EQ(tree_of(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedSaves,
    ::testing::Values(FailedSave{"unpaired_surrogate_in_the_window_title", with_old_file,
                                 Settings{.save_dir = "d", .window_title = "Viewer \xED\xA0\x80"},
                                 Kind::invalid_value},
                      FailedSave{"invalid_utf8_in_the_folder", with_old_file,
                                 Settings{.save_dir = "\xFF"}, Kind::invalid_value},
                      FailedSave{"truncated_sequence_in_the_executable", with_old_file,
                                 Settings{.save_dir = "d", .window_executable = "C:\\\xE3\x81"},
                                 Kind::invalid_value},
                      FailedSave{"folder_at_the_path",
                                 [](const fs::path& root) {
                                   fs::create_directories(root / "config.csv" / "inner");
                                   write_bytes(root / "config.csv" / "inner" / "f", "kept");
                                   return root / "config.csv";
                                 },
                                 EXAMPLE, Kind::file_system},
                      FailedSave{"file_where_the_folder_should_be",
                                 [](const fs::path& root) {
                                   write_bytes(root / "blocker", OLD_FILE);
                                   return root / "blocker" / "config.csv";
                                 },
                                 EXAMPLE, Kind::file_system},
                      FailedSave{"file_where_a_folder_above_should_be",
                                 [](const fs::path& root) {
                                   write_bytes(root / "blocker", OLD_FILE);
                                   return root / "blocker" / "sub" / "config.csv";
                                 },
                                 EXAMPLE, Kind::file_system}),
    [](const auto& test) { return test.param.name; });

TEST(FailedSaves, ReadOnlyFolderLeavesTheOldFile) {
  const TempFolder folder;
  const fs::path path = with_old_file(folder.path());
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  bool binding = false;
  test_support::with_file_permissions_binding([&] {
    binding = !std::ofstream(folder / "probe").is_open();
    if (binding) {
      EXPECT_THROW(CsvSettingsRepository(path).save(EXAMPLE), FileSystemError);
    }
  });
  fs::permissions(folder.path(), fs::perms::owner_all);
  if (!binding) GTEST_SKIP() << "folder permissions do not bind here";
  EXPECT_EQ(tree_of(folder.path()), (Tree{{"config.csv", OLD_FILE}}));
}

}  // namespace
}  // namespace folivex
