/*
 * Registers one scene factory for each of the three account routes; no scene is built here, since
 * each lambda runs only when PantallasCuenta::crear picks it.
 */
#include "screens/PantallasEstadisticas.h"

#include "screens/PantallaAjustesEstadisticas.h"
#include "screens/PantallaLogros.h"
#include "screens/PantallaMenuRanking.h"
#include "screens/PantallasCuenta.h"

void ponerPantallasEstadisticas() {
    using Ruta = PantallasCuenta::Ruta;
    PantallasCuenta::poner(Ruta::ESTADISTICAS, [] { return PantallaAjustesEstadisticas::createScene(); });
    PantallasCuenta::poner(Ruta::RANKING, [] { return PantallaMenuRanking::createScene(); });
    PantallasCuenta::poner(Ruta::LOGROS, [] { return PantallaLogros::scene(); });
}
