#pragma once
// Ranking lists and the solo results.
#include <string>

#include "model/BaseBean.h"

class DatosRanking : public BaseBean {
public:
    std::string serialize() override { return BaseBean::serialize(); }

    // Rows of the ranking: the count of "listaNombres" (0 when absent or not an array).
    int countListaNombres() const { return countArray("listaNombres"); }
    // Name of row i ("" when the element is missing or not a text).
    std::string getListaNombres(int i) const;
    // The ranked value of row i, read with the integer rule (0 when missing).
    int getListaNumPartidasGanadas(int i) const;
    // Won and lost of row i as a text: a text element as it is, an integer as its
    // digits, anything else (and a missing list or row) "0".
    std::string getListaNumGanadas(int i) const { return numeroComoTexto("listaNumGanadas", i); }
    std::string getListaNumPerdidas(int i) const { return numeroComoTexto("listaNumPerdidas", i); }

    int getPosicionUsuario() const { return getInt("posicionUsuario"); }  // 0: not in the ranking
    int getTotalUsu() const { return getInt("totalUsu"); }
    int getMaxPregJugSolo() const { return getInt("maxPreguntasAcertadasSolo"); }
    int getUltimasPregJugSolo() const { return getInt("ultimaPreguntasAcertadasSolo"); }

protected:
    // The position, the totals, the solo results and every row's numbers.
    std::string fueraDeRango() const override;

private:
    std::string numeroComoTexto(const char* lista, int i) const;
};
