#pragma once
// The handler boundary: no exception leaves a slot into Qt's event loop. guarded() wraps a handler for connect();
// runGuarded() runs one at once. Whatever the handler throws ends it and goes to AppExceptionHandler, which shows
// it through the given Prompts.
//
//     connect(loginBtn, &QPushButton::clicked, this, guarded(prompts, [this] { loginBtnClick(); }));
//     connect(loginBtn, &QPushButton::clicked, this, guarded(prompts, this, &MainWindow::loginBtnClick));
//
// Always pass the receiver (this) as the context object, so the connection ends with it. The wrapper takes the
// signal's arguments the handler accepts (leading ones, as Qt does for plain slots). The Prompts must outlive the
// connection.

#include "gui/app_exception_handler.h"

#include <concepts>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace relvo {

class Prompts;

// Runs f(args...); an exception from it is shown by AppExceptionHandler and goes no further. True when f ended
// normally.
template <typename F, typename... Args> bool runGuarded(Prompts& prompts, F&& f, Args&&... args) noexcept
{
    try {
        std::invoke(std::forward<F>(f), std::forward<Args>(args)...);
        return true;
    } catch (...) {
        AppExceptionHandler(prompts, std::current_exception());
        return false;
    }
}

// A handler wrapped by guarded(). Its call operator exists only for the argument lists the handler accepts, which
// is how Qt finds how many of a signal's arguments to pass.
template <typename F> class Guarded {
public:
    Guarded(Prompts& prompts, F f) : prompts_(&prompts), f_(std::move(f)) {}

    template <typename... Args>
    requires std::invocable<F&, Args...>
    void operator()(Args&&... args) { runGuarded(*prompts_, f_, std::forward<Args>(args)...); }

private:
    Prompts* prompts_;
    F f_;
};

template <typename F> Guarded<std::decay_t<F>> guarded(Prompts& prompts, F&& f)
{
    return Guarded<std::decay_t<F>>(prompts, std::forward<F>(f));
}

// guarded() for a member function of object, e.g. guarded(prompts, this, &MainWindow::loginBtnClick).
template <typename Object, typename Method>
requires std::is_member_function_pointer_v<Method>
auto guarded(Prompts& prompts, Object* object, Method method)
{
    return guarded(
        prompts,
        [ object, method ]<typename... Args>(Args && ... args) requires std::invocable<Method, Object*, Args...> {
            std::invoke(method, object, std::forward<Args>(args)...);
        });
}

} // namespace relvo
