/*
 * Turns a thrown exception into an error box: exceptionText rethrows it to read what(), and
 * AppExceptionHandler rethrows it again only to beep first for a unit connection failure.
 */
#include "gui/app_exception_handler.h"

#include "gui/prompts.h"
#include "protocol/unit_messages.h"

namespace relvo {

UnitConnectionError::UnitConnectionError(const QString& host)
    : std::runtime_error((QString::fromLatin1(msg::kCouldNotConnect) + host).toStdString()), host_(host)
{}

QString exceptionText(const std::exception_ptr& error)
{
    QString text;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    return text.isEmpty() ? QString::fromLatin1(kUnexpectedErrorText) : text;
}

void AppExceptionHandler(Prompts& prompts, const std::exception_ptr& error) noexcept
{
    try {
        // The outer try keeps the function noexcept by dropping anything that prompts or the text
        // lookup throws.
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const UnitConnectionError&) {
            prompts.beep();
        } catch (...) {
        }
        prompts.error(exceptionText(error));
    } catch (...) {
    }
}

} // namespace relvo
