#pragma once
// The whole game against this machine's own game server: the application started as the
// engine starts it, every screen the game's own, the server the real `vorlindo-server`
// process on loopback (a fresh one with its own data folder for each test), the realtime
// service the in-process one. The steps a player takes again and again (entering as a
// guest, playing a bot duel to its end, opening a row of the menu, logging in and out)
// are the fixture's, so that each test reads as the player's story.
//
// Nothing here waits on the clock: every server answer is awaited with settleHttp(),
// which waits (bounded, real time) for what is in flight and then delivers it, and the
// game's time moves only with advance().
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/board_kit.h"
#include "support/game_test.h"
#include "support/list_kit.h"
#include "support/local_game_server.h"
#include "support/popup_kit.h"

namespace eng {
class Label;
}

class JuegoCompletoTest : public GameTest, public PopupKit, public ListKit, public BoardKit {
protected:
    JuegoCompletoTest() : PopupKit(*this), ListKit(*this), BoardKit(*this) {}

    void SetUp() override;
    void TearDown() override;

    // --- getting in ---
    // The first launch of the game on this device: the splash, then the entry screen.
    void primerArranque();
    // On the entry screen: the guest button, and the main screen once the server has
    // made the guest.
    void entrarComoInvitado();
    // On the entry screen: the log-in row, the name and the password, the play button.
    // Leaves the player where the game puts him (the main screen, or the log-in screen
    // with an alert).
    void entrar(const std::string& nombre, const std::string& clave);
    // The same on the log-in screen: its two boxes emptied and typed into, then play.
    void iniciarSesion(const std::string& nombre, const std::string& clave);
    // On the entry screen: a new account made through the new-account screen.
    void crearCuenta(const std::string& nombre, const std::string& clave, const std::string& correo);
    // On the main screen: its requests answered and its realtime connection in the lobby.
    void esperarPrincipal();

    // --- moving about ---
    // The running scene changes and its slide ends.
    void pasarPantalla();
    // Taps the image and lets the screen it leads to slide in.
    void irPorImagen(const std::string& imagen);
    // Taps the text of the key and lets the screen it leads to slide in.
    void irPorTexto(const std::string& clave);
    // From the main screen: the menu, then its row of that key (and the answer of the
    // screen it opens).
    void abrirDesdeElMenu(const std::string& clave);
    // From the main screen: the settings, then the account settings.
    void abrirAjustesDeUsuario();
    // From the main screen: the settings' log-out row, to the entry screen.
    void salirDeLaCuenta();
    // From a screen with a back button ("ico_volver.png"), as many times as needed to
    // reach the main screen.
    void volverAlPrincipal();

    // --- playing ---
    // From the main screen or the ladder: the ladder, its help put away, marker `marcador`
    // tapped, the wait until nobody comes and the bot does, and the bot duel played to
    // its end with every question the player gets answered right; back on the ladder once
    // its win animation is over. Answers the questions the player answered.
    int ganarDueloContraElBot(int marcador = 1);
    // The same, the player giving up every question he gets, until he has no life left;
    // back on the ladder's elimination screen. Answers the questions he gave up.
    int perderDueloContraElBot(int marcador = 1);
    // On a board: waits until the player may type (the keyboard out, a question on the
    // board, no popup over it), delivering server answers on the way; false when the
    // board went first or the time ran out.
    bool esperarTurnoPropio(double maxSegundos = 120);
    // The letters of the answer still to type on the board, as its keys are labelled.
    std::string letrasQueFaltan() const;

    // --- reading ---
    // The text of the visible label at that place, "(none)" when there is none.
    std::string textoEn(float x, float y) const;
    // The label showing the key's text; fails the test when none does.
    eng::Label* etiquetaDe(const std::string& clave) const;
    // The own statistics screen's figure and share on the row of that key.
    std::string cifraDe(const std::string& clave) const;
    std::string porcentajeDe(const std::string& clave) const;
    // The accept button ("bt_verde.png") nearest below the edit box of that placeholder.
    void tocarAceptarBajo(const std::string& placeholder);
    // The alert that slid in: its text, or "" when none shows; closed with its button.
    std::string alertaCerrada();

    // --- the server's side ---
    // What the server answers the game's stored session for this body's action (the
    // body gets "version", "token" and the stored user id as "idUsuario").
    std::string preguntarAlServidor(const std::string& accion) const;

    std::unique_ptr<LocalGameServer> servidor;

private:
    int jugarDueloContraElBot(int marcador, bool ganar);
};
