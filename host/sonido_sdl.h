#pragma once
// The game's sound effects through the machine's sound device (SDL_mixer), for the
// desktop window. Files are read by their contents (WAV, MP3, OGG ...), each once.
#include <memory>

#include "eng/audio.h"

// The output, or nullptr (logged) when there is no sound device: the game plays silent.
std::shared_ptr<eng::AudioOutput> abrirSonido();
