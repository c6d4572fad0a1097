#pragma once
// E-invoice packages made by the tests themselves: a PDF that carries files
// as attachments (written object by object, as small as a PDF can be), and
// an ISDOCX zip. A suite that makes zips links QuaZip.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace testfiles {

// A one-page PDF with each (name, bytes) attached as an embedded file, listed
// in the catalogue's EmbeddedFiles name tree and as associated files (as a
// PDF/A-3 invoice carries its XML).
inline QByteArray pdfWithAttachments(const QList<QPair<QString, QByteArray>>& files) {
    QByteArray pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    // 1 catalogue, 2 pages, 3 page, then a file specification and its stream per file.
    QByteArray names;
    QByteArray associated;
    for (int i = 0; i < files.size(); ++i) {
        const int spec = 4 + 2 * i;
        names += "(" + files[i].first.toLatin1() + ") " + QByteArray::number(spec) + " 0 R ";
        associated += QByteArray::number(spec) + " 0 R ";
    }
    object("<< /Type /Catalog /Pages 2 0 R" +
           (files.isEmpty()
                ? QByteArray()
                : " /Names << /EmbeddedFiles << /Names [" + names + "] >> >> /AF [" + associated + "]") +
           " >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    for (int i = 0; i < files.size(); ++i) {
        const QByteArray name = files[i].first.toLatin1();
        const int stream = 5 + 2 * i;
        object("<< /Type /Filespec /F (" + name + ") /UF (" + name +
               ") /AFRelationship /Alternative /EF << /F " + QByteArray::number(stream) + " 0 R /UF " +
               QByteArray::number(stream) + " 0 R >> >>");
        object("<< /Type /EmbeddedFile /Subtype /text#2Fxml /Length " +
               QByteArray::number(files[i].second.size()) + " >>\nstream\n" + files[i].second +
               "\nendstream");
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace testfiles

#ifdef ORDOVAN_TEST_ZIP
#include <QBuffer>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace testfiles {

// A zip holding each (name, bytes), compressed.
inline QByteArray zipOf(const QList<QPair<QString, QByteArray>>& files) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto& [name, data] : files) {
        QuaZipFile member(&zip);
        if (!member.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return {};
        member.write(data);
        member.close();
    }
    zip.close();
    return bytes;
}

// The manifest of an ISDOCX naming its main document.
inline QByteArray isdocxManifest(const QString& main) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest "
           "xmlns=\"http://isdoc.cz/namespace/2013/manifest\"><maindocument filename=\"" +
           main.toUtf8() + "\"/></manifest>\n";
}

} // namespace testfiles
#endif
