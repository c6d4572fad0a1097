#pragma once
// The errors that reach the general error report: each carries the text the
// user sees.

#include <QString>
#include <exception>

class AppError : public std::exception {
public:
    explicit AppError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A write to the settings file that the system refused.
class EIniFileException : public AppError {
public:
    using AppError::AppError;
};
