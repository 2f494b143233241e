#pragma once
// The organisation name, kept in the shared settings file (the data
// folder's "setup.sdc") under "*^*" in our scrambled form.
#include <QString>

// The unscrambled name; empty when the file, the key or a value in our form
// is missing.
QString ReadOrgName();

class Tzelt_o;
// Panel 0 of the main window's status bar names the organisation
// (OrganisationTitle); the maker's name stands there while none is set.
void ShowOrganisation(Tzelt_o *main);
// The stored form of a name: "~" and two letters of "bcdfghjkmnpqrstv" per
// Windows Cyrillic byte, so it never holds a line break, a key of the
// settings file or a character the code page lacks.
QString ScrambleOrgName(const QString &name);
// The name back; empty for a text that is not in our form.
QString UnscrambleOrgName(const QString &stored);
