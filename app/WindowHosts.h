#pragma once
// The main window's commands that open the editing window. The hosts the
// other windows get are built in WindowHosts.cpp (THlavni::editaceHost,
// THlavni::searchHost).

class THlavni;

// The new-record command: appends a record and opens the editing window on it.
void EditaceNovyZaznam(THlavni& hlavni);
// The edit-record command: opens the editing window on the current record.
void EditaceOpravaZaznamu(THlavni& hlavni);
