#pragma once
// The program's one clock. Every "today" and "now" of the program comes from
// it: a new record's dates and number, the overdue figures and rows, the day's
// copy of the book, the report periods' quick choices, the date a report is
// printed on, the refresh after midnight. It reads the system's clock unless
// it was given another source, which is how a test moves the program across
// midnight.

#include <QDateTime>
#include <functional>

class Clock {
public:
    using Source = std::function<QDateTime()>;

    Clock() = default;
    explicit Clock(Source source) : source_(std::move(source)) {}

    QDateTime now() const { return source_ ? source_() : systemNow(); }
    QDate today() const { return now().date(); }

    // Another source; an empty one brings the system's clock back.
    void setSource(Source source) { source_ = std::move(source); }

    // The system's local time: the one place the program reads it.
    static QDateTime systemNow();

private:
    Source source_;
};
