#pragma once

#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include "core/utils/AppError.h"
#include "core/utils/UiFuture.h"

// A future's continuation for a QObject that may be deleted before it runs.
//
// The continuation runs on the UI thread (see core/utils/UiFuture.h), where
// the page is deleted too; this wrapper runs fn only while the context lives,
// so the check and the deletion happen on the same thread.
//
//     onUi(future).then(whileAlive(this, [this](const Rows &rows) { ... }));
//
// The wrapper keeps fn's own signature, so then() and onFailed() read its
// argument as they read fn's. When the context is gone, a continuation that
// must give a value fails instead ("The page was closed."), and the steps
// after it, wrapped alike, do nothing.
template<class F, class R, class... Args>
class WhileAlive {
public:
    WhileAlive(QObject *context, F fn) : m_context(context), m_fn(std::move(fn)) {}
    R operator()(Args... args)
    {
        if (!m_context) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                throw AppError(QStringLiteral("The page was closed."));
        }
        return m_fn(std::forward<Args>(args)...);
    }

private:
    QPointer<QObject> m_context;
    F m_fn;
};

namespace WhileAliveDetail {
template<class F, class Call>
struct For;
template<class F, class R, class C, class... Args>
struct For<F, R (C::*)(Args...) const> {
    using type = WhileAlive<F, R, Args...>;
};
template<class F, class R, class C, class... Args>
struct For<F, R (C::*)(Args...)> {
    using type = WhileAlive<F, R, Args...>;
};
} // namespace WhileAliveDetail

template<class F>
auto whileAlive(QObject *context, F &&fn)
{
    using Fn = std::decay_t<F>;
    using Wrapper = typename WhileAliveDetail::For<Fn, decltype(&Fn::operator())>::type;
    return Wrapper(context, std::forward<F>(fn));
}
