#pragma once
// Statistics: in an upload ("mandar_estaditicas") the counters gathered since the last
// reset(); in the answer of "obtener_estadis_totales" the player's totals.
#include "model/BaseBean.h"

class Estadis : public BaseBean {
public:
    std::string serialize() override { return BaseBean::serialize(); }

    int getDuelosGanados() const { return getInt("duelosGanados"); }
    void setDuelosGanados(int v) { setInt("duelosGanados", v); }
    int getDuelosPerdidos() const { return getInt("duelosPerdidos"); }
    void setDuelosPerdidos(int v) { setInt("duelosPerdidos", v); }
    int getPartidas10() const { return getInt("partidas10"); }
    void setPartidas10(int v) { setInt("partidas10", v); }
    int getPuntos() const { return getInt("puntos"); }
    void setPuntos(int v) { setInt("puntos", v); }
    int getPreguntasAcertadas() const { return getInt("preguntasAcertadas"); }
    void setPreguntasAcertadas(int v) { setInt("preguntasAcertadas", v); }
    int getPreguntasFalladas() const { return getInt("preguntasFalladas"); }
    void setPreguntasFalladas(int v) { setInt("preguntasFalladas", v); }
    void setPreguntasAcertadasSolo(int v) { setInt("preguntasAcertadasSolo", v); }
    void setIdContrario(int v) { setInt("idContrario", v); }
    // The achievements an upload newly earned.
    const char* getLogros() const { return getString("logros"); }

    // Drops the six counters; "accion", "idUsuario", "preguntasAcertadasSolo" and
    // "idContrario" stay.
    void reset();

protected:
    // The six counters.
    std::string fueraDeRango() const override {
        return claveFueraDeRango(
            {"duelosGanados", "duelosPerdidos", "partidas10", "puntos", "preguntasAcertadas", "preguntasFalladas"});
    }
};
