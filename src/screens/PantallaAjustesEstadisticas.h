#pragma once
// The player's own statistics, opened from the menu: the server's totals as seven
// figures and four shares (ui/CifrasEstadis.h), and a share button.
//
// From creation until the answer the spinner shows. A refused or failed answer shows its
// message in an alert and nothing else; the figures appear once, on a good answer.
// Unlike other screens the back key does nothing but log while the spinner or an alert
// shows (the alert closes only with its own button), and the share button answers every
// tap that hits it, spinner or alert shown, without popping. The back button follows the
// screen conventions.
#include "ui/Alertas.h"

class PantallaAjustesEstadisticas : public Alertas {
public:
    FABRICA_PANTALLA(PantallaAjustesEstadisticas)

    bool init() override;

    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}
    void teclaAtras() override;

    void recibirEstadisticas(eng::HttpClient* client, eng::HttpResponse* response);

protected:
    PantallaAjustesEstadisticas() = default;
};
