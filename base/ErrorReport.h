#pragma once
// The slot boundary. What a slot throws is shown by the general error report
// (dialogy::ErrorBox) and goes no further, so no exception crosses Qt's event
// delivery: a connection to a slot that can throw runs its body through
// reportErrors.

#include "base/AppError.h"
#include "base/Dialogy.h"

#include <exception>

namespace dialogy {

// Runs body; an error it throws is reported and ends there.
template <typename Body> void reportErrors(Body&& body) {
    try {
        body();
    } catch (const AppError& e) {
        ErrorBox(e.message(), e.details());
    } catch (const std::exception& e) {
        ErrorBox(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace dialogy
