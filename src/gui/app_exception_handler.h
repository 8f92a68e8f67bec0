#pragma once
// The application-wide error handler: whatever a handler of the window throws ends that handler and is shown here,
// through Prompts, as an error box. guarded.h wraps handlers so that every exception arrives here.

#include <QString>

#include <exception>
#include <stdexcept>

namespace relvo {

class Prompts;

// A unit that could not be reached: its text is "Could not connect to " followed by the host, as the engines
// report it, and the handler beeps before showing it.
class UnitConnectionError : public std::runtime_error {
public:
    explicit UnitConnectionError(const QString& host);
    const QString& host() const { return host_; }

private:
    QString host_;
};

// Shown for an exception that carries no text of its own.
inline constexpr char kUnexpectedErrorText[] = "An unexpected error ended the action";

// The text shown for a thrown exception: what() of any std::exception (storage, address, connection failures
// included), kUnexpectedErrorText for anything else or an empty what().
QString exceptionText(const std::exception_ptr& error);

// Shows error as an error box with the program's title (after a beep for a UnitConnectionError). Never throws: a
// failure while showing is dropped, since there is nobody left to tell.
void AppExceptionHandler(Prompts& prompts, const std::exception_ptr& error) noexcept;

} // namespace relvo
