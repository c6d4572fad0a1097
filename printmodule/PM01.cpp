// The print module's entry points. Everything the module does happens inside
// one call: it leaves no window, timer or statement behind when it returns.

#include "printmodule/PM01.h"
#include "base/Clock.h"
#include "base/Win1250.h"
#include "printmodule/PreviewWindow.h"
#include "printmodule/ReportRenderer.h"
#include "printmodule/ReportSource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringDecoder>
#include <cstdio>
#include <memory>

#if defined(_WIN32)
#define PM01_EXPORT __declspec(dllexport)
#else
#define PM01_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The host's day, once it has said it; the system's until then.
QDate hostToday;

QString fromHost(const char* text) {
    return text ? win1250::decode(QByteArray(text)) : QString();
}

// The template path: UTF-8, or Windows-1250 from a host that sends every text
// in it (such a path with Czech letters is never valid UTF-8).
QString pathFromHost(const char* text) {
    if (!text)
        return QString();
    const QByteArray bytes(text);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString path = utf8(bytes);
    return utf8.hasError() ? win1250::decode(bytes) : path;
}

// The details (a database engine's own words) wait behind the box's button,
// named in Czech as in the program's own boxes.
void showError(const QString& text, const QString& details = QString()) {
    QString caption = QCoreApplication::applicationName();
    if (caption.isEmpty())
        caption = QStringLiteral("PM01");
    QMessageBox box(QMessageBox::Critical, caption, QString(), QMessageBox::Ok, QApplication::activeWindow());
    // A template's or a book's name in the text is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (!details.isEmpty()) {
        box.setDetailedText(details);
        for (QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
            if (box.standardButton(button) != QMessageBox::NoButton)
                continue;
            button->setObjectName(QStringLiteral("Tl_Podrobnosti"));
            button->setText(QStringLiteral("Podrobnosti"));
            // The box puts its own label back on each click: ours follows once the click is handled.
            QObject::connect(
                button, &QAbstractButton::clicked, button,
                [button, shown = false]() mutable {
                    shown = !shown;
                    button->setText(shown ? QStringLiteral("Skrýt podrobnosti")
                                          : QStringLiteral("Podrobnosti"));
                },
                Qt::QueuedConnection);
        }
    }
    box.exec();
}

// Lays the report out and shows it. A failure while laying out is reported
// by the caller; one while drawing or printing closes the preview and is
// reported after it, with nothing of the preview's left open.
void preview(const pm01::ReportRenderer& renderer) {
    QString failure;
    QString details;
    {
        const std::unique_ptr<pm01::ReportSnapshot> held = renderer.holdForPreview();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        pm01::ReportLayout layout;
        try {
            layout = renderer.layOut();
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        pm01::PreviewWindow window(renderer, std::move(layout), QApplication::activeWindow());
        window.exec();
        failure = window.failure();
        details = window.failureDetails();
    }
    if (!failure.isEmpty())
        showError(failure, details);
}

// The report's whole run, whichever engine holds the book. The fourth text
// is empty for the whole book, or names the period a report is limited to.
void runReport(std::shared_ptr<pm01::ReportSource> source, const char* templatePath, const char* heading,
               const char* dataText, const char* extra) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fputs("PM01: sestavu lze zobrazit jen z programu s oknem.\n", stderr);
        return;
    }
    try {
        pm01::ReportData data = pm01::ReportData::parse(fromHost(dataText));
        if (data.value(QStringLiteral("Nadpis")).isEmpty())
            data.set(QStringLiteral("Nadpis"), fromHost(heading));
        pm01::ReportTemplate tpl = pm01::ReportTemplate::load(pathFromHost(templatePath));
        const pm01::ReportPeriod period = pm01::ReportPeriod::parse(fromHost(extra));
        const pm01::ReportRenderer renderer(std::move(source), std::move(tpl), std::move(data),
                                            hostToday.isValid() ? hostToday : Clock().today(), QLocale(),
                                            period);
        renderer.check();
        preview(renderer);
    } catch (const pm01::ReportError& e) {
        showError(e.message(), e.details());
    } catch (const std::bad_alloc&) {
        showError(QStringLiteral("Na sestavu nestačí paměť."));
    } catch (const std::exception& e) {
        showError(QStringLiteral("Sestavu se nepodařilo vytvořit: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        showError(QStringLiteral("Sestavu se nepodařilo vytvořit."));
    }
}

} // namespace

extern "C" {

PM01_EXPORT void PM01_CALL SestavaADO(void* application, const char* templatePath, const char* heading,
                                      const char* dataText, const char* extra, std::int32_t a, std::int32_t b,
                                      sqlite3* connection) {
    // The host's application object is the one this library sees through Qt;
    // the two numbers carry nothing this module needs.
    (void)application;
    (void)a;
    (void)b;
    runReport(pm01::ReportSource::file(connection), templatePath, heading, dataText, extra);
}

PM01_EXPORT void PM01_CALL SestavaServer(void* application, const char* templatePath, const char* heading,
                                         const char* dataText, const char* extra, std::int32_t a,
                                         std::int32_t b, pg_conn* connection) {
    (void)application;
    (void)a;
    (void)b;
    runReport(pm01::ReportSource::server(connection), templatePath, heading, dataText, extra);
}

PM01_EXPORT void PM01_CALL NastavDnes(std::int32_t year, std::int32_t month, std::int32_t day) {
    hostToday = QDate(year, month, day);
}

PM01_EXPORT const char* PM01_CALL OznaceniVerzeDLL() {
    return PM01_VERSION_TEXT;
}

} // extern "C"
