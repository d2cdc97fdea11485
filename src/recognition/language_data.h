#pragma once

#include <filesystem>
#include <string>

#include "recognition/recognition_job.h"

namespace folivex {

// The recogniser's languages, as config.csv and the command line name them.
bool is_recognition_language(const std::string& language);

// The folder of the recogniser's data for `language`: TESSDATA_PREFIX when set; else the data
// installed with the program when it holds the language (the more accurate models the build
// fetched); else the system's (Linux: Debian's packages).
std::filesystem::path language_data_folder(const std::filesystem::path& program_folder,
                                           const std::string& language);

// Throws InvalidValueError for an unknown language, FileSystemError when its data file is
// not in `folder`, saying what to install.
void check_language_data(const std::filesystem::path& folder, const std::string& language);

// The worker program beside the program in `program_folder`, with the language data of
// language_data_folder(program_folder, language). Throws FileSystemError when the worker is
// missing.
WorkerCommand recognition_worker_command(const std::filesystem::path& program_folder,
                                         const std::string& language);

// Platform parts (language_data_posix.cpp, language_data_win32.cpp): the data installed with the
// program (Linux: share/folivex/tessdata beside bin; Windows: the "tessdata" folder beside the
// program), and the system's.
std::filesystem::path own_language_data_folder(const std::filesystem::path& program_folder);
std::filesystem::path system_language_data_folder(const std::filesystem::path& program_folder);
std::string missing_language_data_advice(const std::string& language);
std::filesystem::path recognition_worker_name();

}  // namespace folivex
