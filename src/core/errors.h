#pragma once

#include <stdexcept>
#include <string>

namespace folivex {

// Base of every failure the program reports; what() is UTF-8 text shown to the user.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value the user or a file supplied breaks a rule.
class InvalidValueError : public Error {
 public:
  using Error::Error;
};

// A file or folder cannot be created, read, written or replaced.
class FileSystemError : public Error {
 public:
  using Error::Error;
};

// Bytes that should be UTF-8 are not.
class TextDecodingError : public Error {
 public:
  using Error::Error;
};

// The desktop changed under a run (for example the target window lost the focus).
class RunTimeError : public Error {
 public:
  using Error::Error;
};

}  // namespace folivex
