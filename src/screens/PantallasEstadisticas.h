#pragma once
// Plugs the own statistics, ranking menu and achievements screens into the routes the
// menu and the main screen take to them (PantallasCuenta). The application does it at
// launch; a test that starts from the menu does it too.
void ponerPantallasEstadisticas();
