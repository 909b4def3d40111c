#pragma once
// The pictures of a duel's timed presenters, named once for every board that shows them.
namespace presentador {

inline constexpr const char* ACIERTO = "alerta_acierto.png";
inline constexpr const char* ACIERTO_CONTRARIO = "alerta_acierto_contrario.png";
inline constexpr const char* FALLO_REBOTE = "alerta_fallo_rebote.png";
inline constexpr const char* ACIERTO_REBOTE = "alerta_acierto_rebote.png";
inline constexpr const char* GANAR_REBOTE = "alerta_ganar_rebote.png";
inline constexpr const char* PERDER_VIDA = "alerta_perder_vida.png";
inline constexpr const char* NADIE_ACIERTA = "alerta_nadie_acierta.png";
inline constexpr const char* GANAR_PARTIDA = "alerta_ganar_partida.png";
inline constexpr const char* PERDER_PARTIDA = "alerta_perder_partida.png";
inline constexpr const char* TRAMPAS = "alerta_trampas.png";

}  // namespace presentador
