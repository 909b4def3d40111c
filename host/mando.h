#pragma once
// A test's hand on the phone (the host's --control): line commands read from a stream at
// frame boundaries, each answered on an output stream once done. Not a game feature: the
// commands touch, press and type as a player does, through Entrada, and read the screen.
//
//   tap X Y      a touch down and up at (X, Y), design coordinates (y up from the
//                lower-left corner); on an edit box it gives the box the keyboard
//   back         the back key (first closes an open keyboard)
//   type TEXT    TEXT (the rest of the line) typed into the box that has the keyboard
//   erase        the keyboard's delete key;  enter: its return key
//   screen       what the screen shows, one line each, in draw order:
//                  screen NAME        the running screen's class ("-" while none or in
//                                     a transition)
//                  label X Y TEXT     each visible text, at its centre
//                  image X Y NAME     each visible image (sprite frame or file)
//                  box X Y TEXT       each visible edit box and the text it shows
//                                     (bullets in a password box)
//
// Every command ends with the line "ok", or "error WHY" for a line that is not one of the
// above (a blank line is no command). Coordinates are printed rounded to whole units;
// line breaks inside a text print as "\n".
#include <cstdio>
#include <string>

#include "entrada.h"

class Mando {
public:
    // Reads from `fd` (left open) and answers on `salida`.
    Mando(int fd, std::FILE* salida);

    // Runs every whole line that has come in, without waiting for more. False once the
    // stream has ended: the hand has let go, and the host stops.
    bool atender();

    // Runs one command line and writes its answer.
    void ejecutar(const std::string& linea);

    // The "screen" command's lines, "ok" apart.
    static std::string describirPantalla();

private:
    void responder(const std::string& texto);

    int fd_;
    std::FILE* salida_;
    std::string pendiente_;  // what came after the last whole line
    Entrada entrada_;
};
