#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QFuture>
#include <QObject>

#include "core/utils/AppError.h"
#include "core/utils/UiFuture.h"
#include "core/utils/WhileAlive.h"

// Continues a future on the UI thread, while `context` (by default the
// application object) lives, with either its value or its exception, so
// that a chain of steps reads as plain code with one error path. A cancelled
// future counts as an error. Call on any thread; `ok` and `fail` run on the
// UI thread and are dropped with the context.
template<class T, class Ok, class Fail>
void await(QFuture<T> future, Ok ok, Fail fail, QObject *context = QCoreApplication::instance())
{
    onUi(std::move(future)).then(whileAlive(context, [ok = std::move(ok), fail = std::move(fail)](QFuture<T> done) mutable {
        std::exception_ptr error;
        try {
            done.waitForFinished();
        } catch (...) {
            error = std::current_exception();
        }
        if (!error && done.isCanceled())
            error = std::make_exception_ptr(AppError(QStringLiteral("The operation was interrupted.")));
        if constexpr (std::is_void_v<T>) {
            if (error)
                fail(error);
            else
                ok();
        } else {
            if (!error && done.resultCount() == 0)
                error = std::make_exception_ptr(AppError(QStringLiteral("The operation gave no result.")));
            if (error)
                fail(error);
            else
                ok(done.result());
        }
    }));
}
