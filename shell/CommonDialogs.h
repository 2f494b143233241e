#pragma once
// Puts the common windows the main window opens by class name into the
// window registry: "TFormOpro", "Tperi" (modal), "Tcalc_f", "TKalendar"
// (free-standing). Called once at start-up.
void RegisterCommonDialogs();
