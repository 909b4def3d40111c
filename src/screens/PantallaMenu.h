#pragma once
// The menu: the hub of the secondary screens. Three rows open the settings, the own
// statistics and the ranking menu; a row holds the two social-page icons; and, outside
// the Amazon-store build, a row offers the store popup that removes the advertising. It
// sends no request and keeps no state; the back button and the back key go back to a new
// main screen.
#include "ui/Alertas.h"

class PantallaMenu : public Alertas {
public:
    FABRICA_PANTALLA(PantallaMenu)

    bool init() override;

    // A popup closed here (the store popup) only closes.
    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}

    // The heights of the four rows (settings, statistics, ranking, social) in the
    // ordinary build and in the Amazon-store build, where they stand lower.
    static constexpr float Y_FILAS[4] = {625, 525, 425, 325};
    static constexpr float Y_FILAS_AMAZON[4] = {605, 485, 365, 245};
    // The remove-advertising row (ordinary build only).
    static constexpr float Y_QUITAR_PUBLICIDAD = 225;
};
