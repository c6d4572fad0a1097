#include "dialogs/FileDialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace filedialogs {
namespace {

// The icon and the type of a file from its name; a folder, a device or a pipe
// is told apart by the system's description of it, which reads nothing.
class NameOnlyIcons : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        if (!info.isFile())
            return QFileIconProvider::icon(info);
        const QIcon themed = QIcon::fromTheme(byName(info).iconName());
        return themed.isNull() ? QFileIconProvider::icon(QAbstractFileIconProvider::File) : themed;
    }

    QString type(const QFileInfo& info) const override {
        if (info.isDir())
            return QStringLiteral("Složka");
        const QMimeType mime = byName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType byName(const QFileInfo& info) const {
        return mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }

    QMimeDatabase mimes_;
};

} // namespace

void tellTypesByName(QFileDialog& dialog) {
    // One for every dialog: a dialog does not own its icon provider.
    static NameOnlyIcons icons;
    dialog.setIconProvider(&icons);
}

} // namespace filedialogs
