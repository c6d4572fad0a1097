#pragma once
// The program's file dialogs tell a file's type by its name alone. Reading a
// file to learn its type would hang the dialog on a file whose reading never
// ends (/proc/kmsg among the files of /proc, a device) and would wake every
// disk the user merely passes by.

class QFileDialog;

namespace filedialogs {

// Puts the name-only icons and types in the dialog.
void tellTypesByName(QFileDialog& dialog);

} // namespace filedialogs
