#pragma once
// An error of the print module, carrying the Czech text the user sees and the
// details behind it (a database engine's own words), shown only on request.

#include <QByteArray>
#include <QString>
#include <exception>

namespace pm01 {

class ReportError : public std::exception {
public:
    explicit ReportError(QString message, QString details = QString())
        : message_(std::move(message)), details_(std::move(details)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const QString& details() const noexcept { return details_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QString details_;
    QByteArray utf8_;
};

} // namespace pm01
