#include "model/DatosRanking.h"

std::string DatosRanking::getListaNombres(int i) const { return textoDe(elemento("listaNombres", i)); }

int DatosRanking::getListaNumPartidasGanadas(int i) const { return enteroDe(elemento("listaNumPartidasGanadas", i)); }

std::string DatosRanking::numeroComoTexto(const char* lista, int i) const {
    const rapidjson::Value* e = elemento(lista, i);
    if (!e) return "0";
    if (e->IsString()) return std::string(e->GetString(), e->GetStringLength());
    // Printed from 64 bits, so 3000000000 keeps its digits where enteroDe would stop at
    // 2147483647.
    if (e->IsInt64()) return std::to_string(e->GetInt64());
    if (e->IsUint64()) return std::to_string(e->GetUint64());
    return "0";
}

std::string DatosRanking::fueraDeRango() const {
    std::string clave = claveFueraDeRango(
        {"posicionUsuario", "totalUsu", "maxPreguntasAcertadasSolo", "ultimaPreguntasAcertadasSolo"});
    for (const char* lista : {"listaNumPartidasGanadas", "listaNumGanadas", "listaNumPerdidas"}) {
        if (clave.empty()) clave = filaFueraDeRango(lista, nullptr);
    }
    return clave;
}
