#pragma once
// The pictures of the command table, by their index in the image list.

#include <QIcon>

// The picture at index; a null icon for an index without one.
QIcon ImageList1(int index);
