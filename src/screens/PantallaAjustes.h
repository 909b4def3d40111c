#pragma once
// The settings: three rows that open the account settings and the game settings, and
// log the player out. The back button and the back key go back to a new menu.
#include "ui/Alertas.h"

class PantallaAjustes : public Alertas {
public:
    FABRICA_PANTALLA(PantallaAjustes)

    bool init() override;

    void onCancel() override {}
    void onConfirmar() override {}
    void onSalir() override {}

    // Log-out, at once and without asking: tells the Java layer ("logoutFB" with the user
    // id), forgets every value of the account on this device (token, name, e-mail,
    // Facebook id, guest flag, saved ladder and solo games, and all the rest) keeping only
    // the device's own id and country, marks the first-run defaults as due and the account
    // as none, disconnects the realtime client (it carries the old player's name) and
    // slides back to a new entry screen.
    void salirDeLaCuenta();
};
