#pragma once
// What an invoice rule says about a command: go on, refuse with a Czech text,
// or ask a question first. The rules decide; the windows only show the
// verdicts (an information box for a refusal, a question box for a question,
// whose "No" keeps everything as it was).

#include "base/Dialogy.h"

#include <QList>
#include <QString>

struct Verdict {
    enum class Kind { GoOn, Refuse, Ask };

    Kind kind = Kind::GoOn;
    QString caption; // of a question; a refusal's box has the program's caption
    QString text;
    // The question's buttons and icon, as AskBox takes them; No is the
    // default answer of every question.
    unsigned askKind = 2;
    dialogy::Button defaultButton = dialogy::No;

    static Verdict goOn() { return {}; }
    static Verdict refuse(const QString& text) {
        Verdict v;
        v.kind = Kind::Refuse;
        v.text = text;
        return v;
    }
    static Verdict ask(const QString& caption, const QString& text, unsigned askKind = 2) {
        Verdict v;
        v.kind = Kind::Ask;
        v.caption = caption;
        v.text = text;
        v.askKind = askKind;
        return v;
    }

    bool goesOn() const { return kind == Kind::GoOn; }
    bool operator==(const Verdict&) const = default;
};

// The verdicts before a record is stored: a refusal ends there; otherwise
// each question in turn, and the first "No" keeps the record pending.
struct StoreVerdicts {
    Verdict refusal;
    QList<Verdict> questions;
};
