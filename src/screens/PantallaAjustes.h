#pragma once
// The settings: three rows that open the account settings and the game settings, and
// log the player out. The back button and the back key go back to a new menu.
#include "ui/Alertas.h"

class PantallaAjustes : public Alertas {
public:
    FABRICA_PANTALLA(PantallaAjustes)

    bool init() override;

    // The guest's log-out question: cancel keeps the account, accept logs out.
    void onCancel() override {}
    void onConfirmar() override { salirDeLaCuenta(); }
    void onSalir() override {}

    // The popup of the question a guest gets before the log-out.
    static constexpr const char* IMAGEN_PREGUNTA = "pop_ventana.png";
    static constexpr const char* ICONO_PREGUNTA = "caution_ico.png";

    // The log-out row. A guest has no password to come back with, so leaving loses the
    // account for good: a guest is asked first (accepting logs out); a player with a
    // name and password logs out at once.
    void pedirSalida();

    // Log-out, at once: tells the Java layer ("logoutFB" with the user
    // id), forgets every value of the account on this device (token, name, e-mail,
    // Facebook id, guest flag, saved ladder and solo games, and all the rest) keeping only
    // the device's own id and country, marks the first-run defaults as due and the account
    // as none, disconnects the realtime client (it carries the old player's name) and
    // slides back to a new entry screen.
    void salirDeLaCuenta();
};
