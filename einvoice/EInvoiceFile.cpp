#include "einvoice/EInvoiceFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>

#include <poppler-qt6.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace einvoice {

namespace {

Outcome refused(Problem problem, const QString& detail = {}) {
    Outcome out;
    out.refusal = {problem, detail, {}};
    return out;
}

bool startsWith(const QByteArray& bytes, const char* magic) {
    return bytes.startsWith(magic);
}

// Whether the bytes may be XML: a byte order mark or "<" after blanks.
bool looksLikeXml(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return true;
    for (const char c : bytes) {
        if (c == '<')
            return true;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return false;
}

// The name of the main document an ISDOCX's manifest names; empty when none.
QString manifestMainDocument(const QByteArray& manifest) {
    QXmlStreamReader xml(manifest);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"maindocument")
            return xml.attributes().value(QStringLiteral("filename")).toString();
    }
    return {};
}

// Reads one member of the zip, at most kMaxFileSize bytes of it.
bool readMember(QuaZip& zip, const QString& name, QByteArray* out) {
    if (!zip.setCurrentFile(name))
        return false;
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info) || info.uncompressedSize > quint64(kMaxFileSize))
        return false;
    QuaZipFile member(&zip);
    if (!member.open(QIODevice::ReadOnly))
        return false;
    *out = member.read(kMaxFileSize + 1);
    const bool whole = member.atEnd() && out->size() <= kMaxFileSize;
    member.close();
    return whole && member.getZipError() == UNZ_OK;
}

Outcome readIsdocx(const QByteArray& bytes) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return refused(Problem::Damaged, QStringLiteral("archiv ZIP je poškozený"));
    const QStringList names = zip.getFileNameList();
    QStringList isdocs;
    for (const QString& name : names)
        if (name.endsWith(QStringLiteral(".isdoc"), Qt::CaseInsensitive))
            isdocs.append(name);
    QString main;
    if (isdocs.size() == 1) {
        main = isdocs.first();
    } else {
        // Several: the manifest says which one is the invoice.
        QByteArray manifest;
        for (const QString& name : names)
            if (name.compare(QStringLiteral("manifest.xml"), Qt::CaseInsensitive) == 0 &&
                readMember(zip, name, &manifest)) {
                const QString named = manifestMainDocument(manifest);
                for (const QString& isdoc : isdocs)
                    if (isdoc == named)
                        main = isdoc;
            }
    }
    if (main.isEmpty())
        return refused(Problem::NotEInvoice,
                       isdocs.isEmpty() ? QStringLiteral("Archiv ZIP neobsahuje soubor ISDOC.")
                                        : QStringLiteral("Archiv ZIP neříká, který z jeho souborů ISDOC je "
                                                         "faktura."));
    QByteArray xml;
    if (!readMember(zip, main, &xml))
        return refused(Problem::Damaged, QStringLiteral("soubor „%1“ v archivu ZIP je poškozený nebo příliš "
                                                        "velký")
                                             .arg(main));
    Outcome out = readXml(xml);
    if (out.invoice)
        out.invoice->package = Package::Isdocx;
    return out;
}

void quiet(const QString&, const QVariant&) {}

Outcome readPdf(const QByteArray& bytes) {
    // Poppler's own complaints about a broken PDF are not the user's business:
    // the refusal says what matters.
    Poppler::setDebugErrorFunction(quiet, QVariant());
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document)
        return refused(Problem::Damaged, QStringLiteral("PDF je poškozené"));
    if (document->isLocked())
        return refused(Problem::Damaged, QStringLiteral("PDF je chráněné heslem"));
    // The first attachment that is an e-invoice; when none is, the most
    // telling refusal of one that claimed to be (a version the program does
    // not read rather than "not an e-invoice").
    std::optional<Outcome> best;
    for (Poppler::EmbeddedFile* file : document->embeddedFiles()) {
        if (!file || !file->isValid())
            continue;
        const QByteArray data = file->data();
        if (data.size() > kMaxFileSize || !looksLikeXml(data))
            continue;
        Outcome out = readXml(data);
        if (out.invoice) {
            out.invoice->package = Package::Pdf;
            return out;
        }
        if (!best || best->refusal.problem == Problem::NotEInvoice)
            best = out;
    }
    if (best && best->refusal.problem != Problem::NotEInvoice)
        return *best;
    return refused(Problem::NotEInvoice, QStringLiteral("PDF nenese e-fakturu jako přílohu."));
}

} // namespace

Outcome read(const QByteArray& bytes) {
    Outcome out;
    if (startsWith(bytes, "%PDF-"))
        out = readPdf(bytes);
    else if (startsWith(bytes, "PK\x03\x04"))
        out = readIsdocx(bytes);
    else if (looksLikeXml(bytes))
        out = readXml(bytes);
    else
        out = refused(Problem::NotEInvoice);
    if (out.invoice)
        out.invoice->digest =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return out;
}

Outcome readFile(const QString& path) {
    // A pipe or a device would make the program wait for data that may never come.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return refused(Problem::Unreadable, QStringLiteral("není to obyčejný soubor"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(Problem::Unreadable, file.errorString());
    if (file.size() > kMaxFileSize)
        return refused(Problem::TooLarge, QLocale().formattedDataSize(file.size()));
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(Problem::Unreadable, file.errorString());
    if (bytes.size() > kMaxFileSize)
        return refused(Problem::TooLarge, QLocale().formattedDataSize(bytes.size()));
    return read(bytes);
}

} // namespace einvoice
