#pragma once
// The outcome of an operation: success with data, or an error with a text.
// Asynchronous operations return it instead of throwing across the loop.

#include <QString>
#include <optional>

#include "enum/enums.h"

template <class T>
struct Result {
    std::optional<T> data;
    ResultType type = ResultType::success;
    QString message;

    static Result success(T value) { return Result{std::move(value), ResultType::success, QString()}; }
    static Result error(QString message) { return Result{std::nullopt, ResultType::error, std::move(message)}; }

    bool isSuccess() const { return type == ResultType::success; }
    bool isError() const { return type == ResultType::error; }
    bool operator==(const Result &) const = default;
};

// For operations that succeed without a value.
struct Unit {
    bool operator==(const Unit &) const = default;
};
using VoidResult = Result<Unit>;
