#pragma once

// The errors the library raises. Handlers never catch them: the event that raised one ends
// there, and the application shows the message in its standard error box.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A failed file operation; ErrorCode() is the number of the failure's kind (2 "File not
// found", 3 "Invalid filename", 4 "Too many open files", 5 "File access denied", 15 "Invalid
// drive", 101 "Disk full"), or the system's error number for any other failure, which is
// then shown as "I/O error N" whatever the number.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    int ErrorCode() const { return errorCode_; }
    // The failure that the system's errno stands for.
    static EInOutError FromErrno(int error);

private:
    EInOutError(int errorCode, const std::string& message);
    int errorCode_;
};

class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class EComponentError : public Exception {
public:
    using Exception::Exception;
};

class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

class EMenuError : public Exception {
public:
    using Exception::Exception;
};

class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// A stored design that names an unknown class, property or method, or holds a malformed line.
class EDesignError : public Exception {
public:
    EDesignError(int line, const std::string& problem);
    int Line() const { return line_; }

private:
    int line_;
};

}  // namespace vcl
