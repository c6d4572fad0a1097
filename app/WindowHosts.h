#pragma once
// The adapters that hand the other windows what they need of the main window,
// and the main window's commands that open them.

#include "editing/Editace_f.h"
#include "search/Hledat_f.h"

class THlavni;

// What the editing window reads and changes of the main window.
EditaceHost editaceHost(THlavni& hlavni);
// The new-record command: appends a record and opens the editing window on it.
void EditaceNovyZaznam(THlavni& hlavni);
// The edit-record command: opens the editing window on the current record.
void EditaceOpravaZaznamu(THlavni& hlavni);

// The main window as the search window sees it: its grid's columns in their
// present order, its record set, its first-record command.
SearchHost searchHost(THlavni& main);
