#pragma once
// The report's print preview: the pages are laid out once, and only those on
// screen are drawn, when they come into view, so that neither the time to the
// first page nor the memory grows with the report. A few drawn pages are kept
// for scrolling back and forth.
//
// The window has no signals or slots of its own (the module declares no meta
// types that could outlive it when it is unloaded).

#include "printmodule/ReportRenderer.h"

#include <QDialog>
#include <QString>
#include <functional>

class QAction;
class QLabel;
class QSpinBox;

namespace pm01 {

class PreviewView;

class PreviewWindow : public QDialog {
public:
    // layout is the renderer's, laid out beforehand. Printing the report
    // closes the window, and so does a failure while drawing or printing;
    // failure() then tells it.
    PreviewWindow(const ReportRenderer& renderer, ReportLayout layout, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    const QString& failure() const { return failure_; }
    // What stands behind it: a database engine's own words.
    const QString& failureDetails() const { return failureDetails_; }

private:
    void fail(const QString& text, const QString& details = QString());
    void print();
    void showPage(int page);
    void pageShown(int page);

    const ReportRenderer& renderer_;
    ReportLayout layout_;
    PreviewView* view_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCount_ = nullptr;
    QAction* first_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* next_ = nullptr;
    QAction* last_ = nullptr;
    QString failure_;
    QString failureDetails_;
};

} // namespace pm01
