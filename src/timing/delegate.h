// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A "method of object" reference: an object pointer and a plain function that
// calls one of its operations. Two words, copied freely, calling it allocates
// nothing and costs one indirect call. Used for the driver events and the
// millisecond timer callbacks.
//
//   driver.OnMsgReceived = TCanMsgEvent::bind<&TMainForm::HandleMsgReceived>(this);
//   timer->Callback = TMsTimerCallback::fromCallable(someFunctionObject);  // not owned
//
// The delegate never owns its target: whoever assigns it keeps the target alive
// while it is assigned.

#include <cstddef>
#include <functional>
#include <type_traits>

template <typename Signature>
class TDelegate;

template <typename R, typename... Args>
class TDelegate<R(Args...)> {
public:
    using Thunk = R (*)(void *, Args...);

    constexpr TDelegate() = default;
    constexpr TDelegate(std::nullptr_t) {}
    // A plain function that receives the context as its first argument.
    constexpr TDelegate(void *context, Thunk function) : m_context(context), m_function(function) {}

    // One operation of an object: TDelegate::bind<&Class::Operation>(object).
    template <auto Method, typename Class>
    static TDelegate bind(Class *object)
    {
        return TDelegate(const_cast<void *>(static_cast<const void *>(object)), [](void *context, Args... args) -> R {
            return std::invoke(Method, static_cast<Class *>(context), std::forward<Args>(args)...);
        });
    }

    // A function object that lives elsewhere (a lambda kept by the caller).
    template <typename Callable>
    static TDelegate fromCallable(Callable &callable)
    {
        return TDelegate(const_cast<void *>(static_cast<const void *>(&callable)), [](void *context, Args... args) -> R {
            return (*static_cast<Callable *>(context))(std::forward<Args>(args)...);
        });
    }
    template <typename Callable>
    static TDelegate fromCallable(const Callable &&) = delete;  // a temporary would dangle

    // A free function known at compile time.
    template <R (*Function)(Args...)>
    static TDelegate fromFunction()
    {
        return TDelegate(nullptr, [](void *, Args... args) -> R { return Function(std::forward<Args>(args)...); });
    }

    explicit operator bool() const { return m_function != nullptr; }
    R operator()(Args... args) const { return m_function(m_context, std::forward<Args>(args)...); }

    friend bool operator==(const TDelegate &a, const TDelegate &b)
    {
        return a.m_context == b.m_context && a.m_function == b.m_function;
    }

private:
    void *m_context = nullptr;
    Thunk m_function = nullptr;
};
