#pragma once
// Another program holding a book: a connection of its own, on a thread of its
// own, takes the book with BEGIN EXCLUSIVE and lets it go after a while, so
// the program under test meets a real lock and real waiting.

#include "db/Database.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <thread>

class BookLock {
public:
    // Returns once the lock is held; it is released after holdMs.
    BookLock(const QString& path, int holdMs) {
        thread_ = std::thread([this, path, holdMs] {
            Database other;
            try {
                other.open(path);
                other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            } catch (const DbError&) {
                failed_ = true;
            }
            held_ = true;
            if (failed_)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            other.exec(QStringLiteral("ROLLBACK"));
        });
        while (!held_)
            std::this_thread::yield();
    }
    ~BookLock() { thread_.join(); }
    BookLock(const BookLock&) = delete;
    BookLock& operator=(const BookLock&) = delete;

    // Whether the lock was really taken.
    bool held() const { return !failed_; }

private:
    std::thread thread_;
    std::atomic<bool> held_{false};
    std::atomic<bool> failed_{false};
};
