#pragma once

#include "core/models.h"

namespace folivex {

// Where the main window keeps its settings between starts.
class SettingsRepository {
 public:
  virtual ~SettingsRepository() = default;
  // `default_settings` when nothing is stored yet. Throws FileSystemError, TextDecodingError
  // or InvalidValueError.
  virtual Settings load(const Settings& default_settings) const = 0;
  // Throws FileSystemError or InvalidValueError; what was stored before then stays.
  virtual void save(const Settings& settings) const = 0;
};

}  // namespace folivex
