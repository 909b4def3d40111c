#pragma once
// One ranking list: the type's title, the server's list of that type in a scrolling list
// of rows, and a share button.
//
// The five global rankings (and the solo ranking of the Amazon-store build) show the
// player's own position (the number of players when the player is not ranked), the number
// of players, and a numbered row per player with its name and value. The friends ranking
// shows a row per friend with the duels won and lost against them, as the server gives
// them. Names that are not texts read as empty; values are read as whole numbers (a
// number, or a text holding one; anything else is 0).
//
// The screen skips the scene base initialisation, so it carries no screen tag and the
// background and foreground hooks never reach it. From creation until the answer the
// spinner shows; a refused or failed answer shows its message in an alert and leaves
// the fixed parts. The back and share buttons do not pop and answer every tap that hits
// them except while the spinner shows; the back key follows the screen conventions.
#include <cstdint>

#include "ui/Alertas.h"

class DatosRanking;

class PantallaRanking : public Alertas {
public:
    // The ranking types.
    static constexpr int TOP_GANADAS = 1;     // ladders won
    static constexpr int TOP_PUNTOS = 2;      // points
    static constexpr int TOP_PANELES = 3;     // questions answered right
    static constexpr int TOP_PORCENTAJE = 4;  // share of duels won
    static constexpr int TOP_DUELOS = 5;      // duels won
    static constexpr int AMIGOS = 6;          // duels won and lost against each friend
    static constexpr int TOP_SOLO = 7;        // solo mode (Amazon-store build)

    // A new list screen of that type (null for a type that is not one of the above).
    static PantallaRanking* create(int tipo);
    static eng::Scene* createScene(int tipo);

    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}
    virtual bool init(int tipo);

    void recibirRanking(eng::HttpClient* client, eng::HttpResponse* response);

    std::int32_t tipoRanking = 0;

protected:
    PantallaRanking() = default;

private:
    eng::ListView* crearLista();
    void ponerAmigos(const DatosRanking& bean);
    void ponerTop(const DatosRanking& bean);
    // A row without a name is left out of the list.
    static bool sinNombre(const DatosRanking& bean, int i);
};
