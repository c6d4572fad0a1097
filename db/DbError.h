#pragma once
// A database error. What the user reads says in Czech what happened and what
// to do; the engine's own message follows on a line of its own, for support.

#include "base/AppError.h"

class DbError : public AppError {
public:
    // Codes of the program's own refusals, below the engine's; their message
    // is already the program's own Czech text.
    static constexpr int kNotOpen = -1;
    static constexpr int kBusy = -2;
    static constexpr int kStatementInUse = -3;

    DbError(const QString& engineMessage, int code);
    int code() const noexcept { return code_; }
    const QString& engineMessage() const noexcept { return engine_; }

    // The Czech sentence for an engine's error; empty when there is none
    // better than the engine's own text.
    static QString userText(int code, const QString& engineMessage);

private:
    QString engine_;
    int code_;
};
