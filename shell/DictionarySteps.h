#pragma once
// Puts the creation of the card and timesheet dictionaries and of the
// personnel tables into the start-up's steps. Called once where the program
// starts.
void RegisterDictionaries();
