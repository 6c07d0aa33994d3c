#pragma once
// How every step of a Run says that it ended because its stop was asked:
// its result is a variant that may hold Stopped, and a front end asks
// WasStopped of any of them in the same way.
#include <variant>

namespace orvalen {

// The step ended because its stop was asked; what it had begun is undone.
struct Stopped {};

// A step that gives nothing but its end went to its end.
struct Finished {};

// What a step that can be stopped gives: Stopped or its value.
template <class T> using OrStopped = std::variant<Stopped, T>;

template <class... Values> bool WasStopped(const std::variant<Values...>& result) {
    return std::holds_alternative<Stopped>(result);
}

} // namespace orvalen
