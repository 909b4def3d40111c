/*
 * Clears the gathered counters by removing their keys, so getters read 0.
 */
#include "model/Estadis.h"

void Estadis::reset() {
    for (const char* key : {"duelosGanados", "duelosPerdidos", "partidas10", "puntos", "preguntasAcertadas",
                            "preguntasFalladas"}) {
        quitar(key);
    }
}
