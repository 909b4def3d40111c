/*
 * Plays the game's sounds on SDL_mixer channels. The game names a sound by its id and the mixer by
 * a channel, so the class remembers which id last started on each channel and looks it up for
 * later volume changes and stops. Decoded files stay cached by path until the end. The device is
 * opened before the object is made, and the object's destructor closes it.
 */
#include "sonido_sdl.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <map>
#include <string>

#include "eng/log.h"

namespace {

constexpr int kCanales = 16;

class SonidoSdl : public eng::AudioOutput {
public:
    // Playback stops before the chunks it reads are freed, and the chunks go before the mixer and
    // SDL's audio close.
    ~SonidoSdl() override {
        Mix_HaltChannel(-1);
        for (auto& [ruta, trozo] : trozos_)
            if (trozo) Mix_FreeChunk(trozo);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void play(int id, const std::string& path, bool loop, float volume) override {
        Mix_Chunk* trozo = cargar(path);
        if (!trozo) return;
        // Channel -1 means the first free one; a loop count of -1 repeats without end and 0 plays
        // once.
        const int canal = Mix_PlayChannel(-1, trozo, loop ? -1 : 0);
        if (canal < 0) return;  // every channel busy: this one is not heard
        // A channel keeps the volume of its previous sound, so it is set at each start: 0.5 gives
        // 64 of 128.
        Mix_Volume(canal, static_cast<int>(volume * MIX_MAX_VOLUME));
        duenos_[canal] = id;
    }

    void setVolume(int id, float volume) override {
        if (int canal = canalDe(id); canal >= 0) Mix_Volume(canal, static_cast<int>(volume * MIX_MAX_VOLUME));
    }

    void stop(int id) override {
        if (int canal = canalDe(id); canal >= 0) Mix_HaltChannel(canal);
    }

    void stopAll() override { Mix_HaltChannel(-1); }

private:
    Mix_Chunk* cargar(const std::string& ruta) {
        if (ruta.empty()) return nullptr;
        auto it = trozos_.find(ruta);
        if (it != trozos_.end()) return it->second;
        Mix_Chunk* trozo = Mix_LoadWAV(ruta.c_str());
        if (!trozo) eng::log("host: cannot play %s: %s", ruta.c_str(), Mix_GetError());
        // A failed load is stored as well, so a bad file is tried and logged once.
        trozos_[ruta] = trozo;
        return trozo;
    }

    // The channel still playing that sound (a finished channel may play another since).
    int canalDe(int id) const {
        for (const auto& [canal, dueno] : duenos_)
            if (dueno == id && Mix_Playing(canal)) return canal;
        return -1;
    }

    std::map<std::string, Mix_Chunk*> trozos_;  // nullptr: cannot be played
    std::map<int, int> duenos_;                  // channel -> the id of its last sound
};

}  // namespace

std::shared_ptr<eng::AudioOutput> abrirSonido() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        eng::log("host: no sound device (%s): the game plays silent", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // 44100 Hz stereo in blocks of 1024 samples, about 23 ms each.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        eng::log("host: no sound device (%s): the game plays silent", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kCanales);
    eng::log("host: sound on");
    return std::make_shared<SonidoSdl>();
}
