#pragma once

#include <stdexcept>
#include <string>

namespace folivex {

// Base of every failure the program reports; what() is UTF-8 text shown to the user.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // The class's name, for the log.
  virtual const char* kind() const noexcept { return "Error"; }
};

// A value the user or a file supplied breaks a rule.
class InvalidValueError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "InvalidValueError"; }
};

// A file or folder cannot be created, read, written or replaced.
class FileSystemError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "FileSystemError"; }
};

// Bytes that should be UTF-8 are not.
class TextDecodingError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "TextDecodingError"; }
};

// The desktop changed under a run (for example the target window lost the focus).
class RunTimeError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "RunTimeError"; }
};

}  // namespace folivex
