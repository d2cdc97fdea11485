#include "core/pdf_builder.h"

#include "core/errors.h"

namespace folivex {

std::optional<std::filesystem::path> PdfWriter::write(const std::filesystem::path&,
                                                      const std::vector<std::filesystem::path>&,
                                                      const std::optional<std::filesystem::path>&,
                                                      const CancelSignal*) {
  throw RunTimeError("not yet written");
}

std::optional<std::filesystem::path> build_pdf(const std::filesystem::path& save,
                                               const std::vector<std::filesystem::path>& files,
                                               const std::optional<std::filesystem::path>& cover) {
  std::vector<std::filesystem::path> paths;
  for (const auto& name : files) paths.push_back(save / name);
  return PdfWriter().write(save / "cap_output.pdf", paths, cover);
}

}  // namespace folivex
