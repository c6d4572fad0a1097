#pragma once
// Test seam for message boxes: records every box and answers questions from a script.

#include "base/Dialogy.h"

#include <QList>
#include <functional>

class MessageRecorder : public dialogy::MessagePresenter {
public:
    MessageRecorder() { previous_ = dialogy::setMessagePresenter(this); }
    ~MessageRecorder() override { dialogy::setMessagePresenter(previous_); }

    dialogy::Button present(const dialogy::MessageRequest& request) override {
        boxes.append(request);
        // A copy: the call may replace or clear whileShown.
        if (const auto shown = whileShown)
            shown(request);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return request.defaultButton;
    }

    // Answers for the next questions, in order; without one the default button answers.
    QList<dialogy::Button> answers;
    QList<dialogy::MessageRequest> boxes;
    // Runs while a box is up, before it is answered: what happens meanwhile
    // (another workstation's change, say).
    std::function<void(const dialogy::MessageRequest&)> whileShown;

    QString lastText() const { return boxes.isEmpty() ? QString() : boxes.back().text; }

private:
    dialogy::MessagePresenter* previous_ = nullptr;
};
