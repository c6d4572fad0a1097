#pragma once
// The errors that reach the general error report: each carries the text the
// user sees and, apart from it, the details behind it (a database engine's own
// words), which a message box keeps behind its "Podrobnosti" button.

#include <QString>
#include <exception>

class AppError : public std::exception {
public:
    explicit AppError(QString message, QString details = QString())
        : message_(std::move(message)), details_(std::move(details)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const QString& details() const noexcept { return details_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QString details_;
    QByteArray utf8_;
};

// A write to the settings file that the system refused.
class EIniFileException : public AppError {
public:
    using AppError::AppError;
};
