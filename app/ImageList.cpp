#include "app/ImageList.h"

#include <QHash>

// The pictures are compiled into the static library; this pulls them in.
static void loadPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace {

const QHash<int, QString>& pictureFiles() {
    static const QHash<int, QString> files{
        {1, "01-export"},     {2, "02-sestava"},      {3, "03-tisk"},        {4, "04-konec"},
        {5, "05-kopirovat"},  {6, "06-hledat"},       {7, "07-hledatdalsi"}, {8, "08-prechod"},
        {11, "11-novy"},      {12, "12-oprava"},      {13, "13-smazat"},     {14, "14-prvni"},
        {15, "15-predchozi"}, {16, "16-nasledujici"}, {17, "17-posledni"},   {19, "19-nastaveni"},
        {20, "20-napoveda"},  {25, "25-kniha"},
    };
    return files;
}

} // namespace

QIcon ImageList1(int index) {
    static const bool loaded = (loadPictures(), true);
    Q_UNUSED(loaded);
    const auto it = pictureFiles().find(index);
    if (it == pictureFiles().end())
        return QIcon();
    return QIcon(QStringLiteral(":/pictures/") + *it + QStringLiteral(".svg"));
}
