#pragma once
// A temporary program folder with helpers to put files into it.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class TestFolder {
public:
    // The folder path, ending with the separator as ProgramDir does.
    QString path() const { return dir_.path() + u'/'; }
    QString file(const QString& name) const { return path() + name; }

    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};
