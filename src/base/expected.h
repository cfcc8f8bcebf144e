#pragma once

// The one shape of failure at our seams: a value, or an error with a kind and a message.
//
// Files, profiles, CSV, the accounts table and the serial link all answer with this, so a caller
// checks one way and shows one text. The kind is for decisions (retry, exit status, which box
// to mark); the message is for people and already names what failed ("/dev/ttyUSB0: permission
// denied"). A failure of a system call keeps its errno for whoever needs the exact cause.

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace cid {

enum class ErrorKind {
    NotFound,     // no such file, port or row
    Permission,   // the caller may not: file mode, group, a link the kernel would not follow
    Busy,         // someone else holds it (a port in use, a locked file)
    Invalid,      // what was given cannot be used as it stands: a bad value, a wrong kind of file
    Format,       // a file or answer that does not have the form it must
    Unsupported,  // asked for something this system or device cannot do (a line speed)
    Io,           // a read or write that failed on the way
    Gone,         // the other side went away (a line hung up, a device unplugged)
    Other,
};

struct Error {
    ErrorKind kind = ErrorKind::Other;
    std::string message;  // UTF-8, whole: it names what failed and why
    int sysErrno = 0;     // the system's errno when a system call failed, else 0
};

inline Error makeError(ErrorKind kind, std::string message, int sysErrno = 0)
{
    return Error{kind, std::move(message), sysErrno};
}

// A value of T, or the error that kept it from being made. The error is an Error, or a type
// derived from it that carries more for the caller (profile/smscsv.h's CsvRefusal), so that
// whoever only shows or sorts failures reads every one the same way.
template <typename T, typename E = Error>
class [[nodiscard]] Expected {
    static_assert(std::is_base_of_v<Error, E>, "an error is an Error");

public:
    Expected(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Expected(E error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value()
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    const T &value() const
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    T &operator*() { return value(); }
    const T &operator*() const { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    const E &error() const
    {
        assert(!ok());
        return std::get<1>(m_state);
    }

    template <typename U>
    T valueOr(U &&fallback) const
    {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> m_state;
};

// Success with nothing to carry, or the error.
template <typename E>
class [[nodiscard]] Expected<void, E> {
    static_assert(std::is_base_of_v<Error, E>, "an error is an Error");

public:
    Expected() = default;
    Expected(E error) : m_failed(true), m_error(std::move(error)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const E &error() const
    {
        assert(m_failed);
        return m_error;
    }

private:
    bool m_failed = false;
    E m_error;
};

using Status = Expected<void>;

}  // namespace cid
