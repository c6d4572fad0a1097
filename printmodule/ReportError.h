#pragma once
// An error of the print module, carrying the Czech text the user sees.

#include <QByteArray>
#include <QString>
#include <exception>

namespace pm01 {

class ReportError : public std::exception {
public:
    explicit ReportError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace pm01
