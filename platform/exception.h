// The program's error classes. An error that escapes an event handler is shown by the
// application's standard error display with its message.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that is not a whole number.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace platform
