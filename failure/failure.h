// The base of the failure families that the libraries raise about a file: a
// table that cannot be opened or read, a result that cannot be written. Each
// family keeps its own message() (the line a program prints, unchanged by
// this base); the base carries beside it the file the failure concerns, as
// the user named it, and the reason in plain words, so that a program can
// say what to fix and a checker can explain a table without reading it a
// second time.
#ifndef FAILURE_FAILURE_H_
#define FAILURE_FAILURE_H_

#include <string>

class Failure {
 public:
  virtual ~Failure() = default;

  // The line a program prints for the failure.
  virtual std::string message() const = 0;

  // The file the failure concerns, as named in message(); empty when it
  // concerns none.
  const std::string& path() const { return path_; }

  // Why, as a phrase whose subject is the file: "does not exist", "is a
  // folder, not a table", "cannot be written: the disk is full". Empty
  // when nothing more is known than message() says.
  const std::string& reason() const { return reason_; }

 protected:
  Failure() = default;
  Failure(std::string path, std::string reason)
      : path_(std::move(path)), reason_(std::move(reason)) {}

 private:
  std::string path_;
  std::string reason_;
};

#endif  // FAILURE_FAILURE_H_
